// The demo bank's page: one transaction per button, through the Kolvane page library.
"use strict";

const $ = (id) => document.getElementById(id);

function progress(text) {
  $("progress").textContent = text;
}

function show(outcome) {
  const box = $("result");
  box.className = outcome.check?.ok ? "ok" : "failed";
  const lines = [
    `結果: ${outcome.result} ${outcome.message}`.trim(),
    `TrancNo: ${outcome.properties.TrancNo}`,
    `TAC: ${outcome.properties.TAC}`,
    `TACMAC: ${outcome.properties.TACMAC}`,
    `伺服器檢查: ${outcome.check ? (outcome.check.ok ? "通過" : "失敗") + " (" + outcome.check.reason + ")" : "未執行"}`,
  ];
  if (outcome.check?.tac) lines.push(`TAC (解密): ${outcome.check.tac}`);
  box.textContent = lines.join("\n");
}

async function post(path, body) {
  const response = await fetch(path, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body ?? {}),
  });
  return response.json();
}

// Runs one transaction on a fresh object and has the bank check its results.
async function transaction(name, run) {
  progress("向銀行取得交易金鑰…");
  const order = await post("/api/session");
  const vorn = await Kolvane.create();
  try {
    progress(`${name}: 請依對話框操作`);
    const result = await run(vorn, order);
    const message = await vorn.GetErrMsg(result);
    const properties = { TrancNo: vorn.TrancNo, TAC: vorn.TAC, TACMAC: vorn.TACMAC, ErrCode: vorn.ErrCode };
    let check = null;
    if (result === 0) {
      progress("銀行檢查交易結果…");
      check = await post("/api/check", { txn: order.txn, ...properties });
    }
    const outcome = { name, result, message, properties, check };
    window.demo.last = outcome;
    show(outcome);
    progress(check?.ok ? "交易完成" : "交易未完成");
    return outcome;
  } finally {
    await vorn.release();
  }
}

function runGenerateTAC() {
  return transaction("GenerateTAC", (vorn, o) =>
    vorn.GenerateTAC(o.pcode1, o.pcode2, o.genTac, o.confirm, o.toBank, o.wrappedKey, true));
}

async function runLoginTransact() {
  return transaction("Login + Transact", async (vorn, o) => {
    const login = await vorn.Login(o.wrappedKey, false);
    if (login !== 0) return login;
    return vorn.Transact(o.pcode1, o.pcode2, o.genTac, o.confirm, o.toBank, o.wrappedKey, false);
  });
}

function failed(e) {
  window.demo.last = { error: { code: e.code, number: e.number, message: e.message } };
  progress("");
  $("result").className = "failed";
  $("result").textContent = `錯誤 ${e.code ?? ""} ${e.number !== undefined ? "0x" + (e.number >>> 0).toString(16) : ""}: ${e.message}`;
}

$("gentac").addEventListener("click", () => runGenerateTAC().catch(failed));
$("transact").addEventListener("click", () => runLoginTransact().catch(failed));

Kolvane.status().then(
  (s) => ($("component").textContent = `元件已安裝: 擴充功能 ${s.extension}, 元件 ${s.host}`),
  (e) => ($("component").textContent = `請安裝元件 (${e.code}): ${e.message}`),
);

// The last transaction's outcome (or its error), for whoever drives the page.
window.demo = { runGenerateTAC, runLoginTransact, last: undefined };
