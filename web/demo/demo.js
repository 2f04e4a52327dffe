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
    `結果：${Kolvane.describe(outcome.result).hex} ${outcome.message}`.trim(),
    `交易序號（加密）：${outcome.properties.TrancNo}`,
    `交易驗證碼 TAC（加密）：${outcome.properties.TAC}`,
    `交易驗證碼 TACMAC（加密）：${outcome.properties.TACMAC}`,
    `銀行檢查：${outcome.check ? (outcome.check.ok ? "通過" : "未通過") + "（" + outcome.check.reason + "）" : "未執行"}`,
  ];
  if (outcome.check?.tac) lines.push(`交易驗證碼（銀行解密）：${outcome.check.tac}`);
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
  $("result").className = "";
  $("result").textContent = "交易進行中";
  const order = await post("/api/session");
  const vorn = await Kolvane.create();
  try {
    progress(`${name}：請依對話框操作`);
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
  return transaction("單筆交易", (vorn, o) =>
    vorn.GenerateTAC(o.pcode1, o.pcode2, o.genTac, o.confirm, o.toBank, o.wrappedKey, true));
}

async function runLoginTransact() {
  return transaction("登入後交易", async (vorn, o) => {
    const login = await vorn.Login(o.wrappedKey, false);
    if (login !== 0) return login;
    return vorn.Transact(o.pcode1, o.pcode2, o.genTac, o.confirm, o.toBank, o.wrappedKey, false);
  });
}

// What the cardholder is told when a part of the component is missing or refuses the page.
const MISSING = {
  "extension-missing": "請安裝並啟用晶片金融卡元件的瀏覽器擴充功能",
  "host-missing": "請安裝晶片金融卡元件",
  "origin-not-allowed": "本網站未獲准使用晶片金融卡元件",
  "settings-invalid": "晶片金融卡元件的設定無法讀取",
};

function failed(e) {
  window.demo.last = { error: { code: e.code, number: e.number, message: e.message } };
  progress("");
  $("result").className = "failed";
  const code = e.number !== undefined ? ` ${Kolvane.describe(e.number).hex}` : "";
  $("result").textContent = `元件錯誤（${e.code ?? "不明"}${code}）：${MISSING[e.code] ?? e.message}`;
}

$("gentac").addEventListener("click", () => runGenerateTAC().catch(failed));
$("transact").addEventListener("click", () => runLoginTransact().catch(failed));

Kolvane.status().then(
  (s) => ($("component").textContent = `元件已安裝：擴充功能 ${s.extension}，元件 ${s.host}`),
  (e) => ($("component").textContent = `${MISSING[e.code] ?? "元件無法使用"}（${e.code}）`),
);

// The last transaction's outcome (or its error), for whoever drives the page.
window.demo = { runGenerateTAC, runLoginTransact, last: undefined };
