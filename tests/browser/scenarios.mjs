// The browser tests' cases, the same in every browser. A driver opens pages: open(url) gives
// { evaluate(fn, arg), close() }.
import assert from "node:assert/strict";
import { hosts, waitFor } from "./harness.mjs";

const PIN = { dialog: "pin", digits: "123456" };

export function scenarios({ world, bed, bank, driver }) {
  const reader = { dialog: "reader", choose: bed.reader };
  const cases = [];
  const add = (name, fn) => cases.push({ name, fn });

  add("GenerateTAC on the demo page, checked by the bank", async () => {
    world.setSteps([reader, PIN, { dialog: "confirm" }, PIN]);
    const page = await driver.open(`${bank.listed}/`);
    const outcome = await page.evaluate(() => window.demo.runGenerateTAC());
    await page.close();
    assert.equal(outcome.result, 0, JSON.stringify({ outcome, dialogs: world.dialogs() }));
    assert.equal(outcome.check.ok, true, JSON.stringify(outcome.check));
    assert.equal(outcome.check.tac, await bed.ask("tac"), "the bank decrypted the card's own TAC");
    // The browser hands the host the cardholder's language: the system's text comes in Chinese.
    assert.match(outcome.message, /^[^A-Za-z]+$/, "GetErrMsg(0) in Traditional Chinese");
  });

  add("Login and Transact on the demo page, checked by the bank", async () => {
    world.setSteps([reader, PIN, { dialog: "confirm" }, PIN]);
    const page = await driver.open(`${bank.listed}/`);
    const outcome = await page.evaluate(() => window.demo.runLoginTransact());
    await page.close();
    assert.equal(outcome.result, 0, JSON.stringify({ outcome, dialogs: world.dialogs() }));
    assert.equal(outcome.check.ok, true, JSON.stringify(outcome.check));
    assert.equal(outcome.check.tac, await bed.ask("tac"));
  });

  add("the page library: properties, status, GetErrMsg, failed HRESULT, order, release", async () => {
    world.setSteps([]);
    const page = await driver.open(`${bank.listed}/`);
    const r = await page.evaluate(async () => {
      const status = await Kolvane.status();
      const vorn = await Kolvane.create();
      const fresh = { Issuer: vorn.Issuer, ErrCode: vorn.ErrCode, FontColor: vorn.FontColor, TAC: vorn.TAC };
      vorn.FontColor = -5;
      // Made together, answered in order.
      const [message, digest] = await Promise.all([vorn.GetErrMsg(0x80110002), vorn.DigestWinSCard()]);
      const colour = vorn.FontColor;
      const badKey = await vorn.GenerateTAC("0001", "0002", "1:PCode;2:OutAcno;", "x", "822", "XYZ", true);
      const errCode = vorn.ErrCode;
      let unknown;
      await vorn.GetErrMsg("not a number").catch((e) => (unknown = { code: e.code }));
      await vorn.release();
      let after;
      await vorn.GetErrMsg(0).catch((e) => (after = e.code));
      return { status, fresh, message, digest, colour, badKey, errCode, unknown, after };
    });
    await page.close();
    assert.match(r.status.extension, /^\d+\.\d+\.\d+\.\d+$/);
    assert.equal(r.status.host, r.status.extension);
    assert.deepEqual(r.fresh, { Issuer: "00000", ErrCode: 0, FontColor: 0x66ff, TAC: "" });
    assert.equal(r.message, "建立智慧卡資源錯誤");
    assert.equal(typeof r.digest.retval, "boolean");
    assert.equal(r.colour, -5);
    assert.equal(r.badKey, 0x8011000d | 0);
    assert.equal(r.errCode, 0x8011000d | 0);
    assert.deepEqual(r.unknown, { code: "bad-arguments" });
    assert.equal(r.after, "released");
    assert.deepEqual(world.dialogs(), [], "no dialog for these calls");
  });

  add("an origin that is not listed is refused, with no dialog and whatever it claims", async () => {
    world.setSteps([reader, PIN, { dialog: "confirm" }, PIN]);
    const page = await driver.open(`${bank.unlisted}/`);
    const r = await page.evaluate(async (claimed) => {
      const codes = {};
      await Kolvane.create().catch((e) => (codes.create = e.code));
      await Kolvane.status().catch((e) => (codes.status = e.code));
      // A hand-made message that names the listed origin, and a tag-alike from another window.
      codes.forged = await new Promise((resolve) => {
        addEventListener("message", (e) => {
          if (e.data?.tag === "kolvane.vorn" && e.data.to === "page" && e.data.seq === 777)
            resolve(e.data.error?.code ?? "created");
        });
        postMessage({ tag: "kolvane.vorn", to: "extension", seq: 777, type: "create", channel: 777,
                      origin: claimed, sender: { origin: claimed, url: claimed + "/" } }, "*");
      });
      return codes;
    }, bank.listed);
    await page.close();
    assert.deepEqual(r, { create: "origin-not-allowed", status: "origin-not-allowed", forged: "origin-not-allowed" });
    assert.deepEqual(world.dialogs(), [], "no dialog was shown");
  });

  add("a listed page's forged origin field does not change what it is judged by", async () => {
    const page = await driver.open(`${bank.listed}/`);
    const code = await page.evaluate(() => new Promise((resolve) => {
      addEventListener("message", (e) => {
        if (e.data?.tag === "kolvane.vorn" && e.data.to === "page" && e.data.seq === 778)
          resolve(e.data.error?.code ?? "created");
      });
      postMessage({ tag: "kolvane.vorn", to: "extension", seq: 778, type: "create", channel: 778,
                    origin: "https://elsewhere.example" }, "*");
    }));
    await page.close();
    assert.equal(code, "created");
  });

  add("closing the tab during the PIN dialog ends the host and frees the card; a second tab works", async () => {
    // Login connects the card exclusively, then its PIN dialog stays up as for a cardholder who
    // walked away.
    world.setSteps([reader, { dialog: "pin", hold: true }]);
    const first = await driver.open(`${bank.listed}/`);
    await first.evaluate(async () => {
      const o = await (await fetch("/api/session", { method: "POST" })).json();
      window.vorn = await Kolvane.create();
      window.vorn.Login(o.wrappedKey, false);
    });
    // Asking for the card only once the dialog is up, so that the ask never takes it from Login.
    await waitFor(() => world.dialogs().some((d) => d.dialog === "pin" && d.holding), 30000,
                  "the PIN dialog is up");
    assert.notEqual(await bed.ask("exclusive 300"), "ok", "the host holds the card while the PIN dialog is up");
    const running = hosts(world);
    assert.equal(running.length, 1, "one host for the one object");
    await first.close();
    await waitFor(() => hosts(world).length === 0, 3000, "the host exits once its tab is closed");
    assert.equal(await bed.ask("exclusive 1000"), "ok", "the card is free within a second");

    world.setSteps([]);
    const second = await driver.open(`${bank.listed}/`);
    const r = await second.evaluate(async () => {
      const a = await Kolvane.create();
      await a.release();
      const b = await Kolvane.create();
      const message = await b.GetErrMsg(0x80110006);
      await b.release();
      return message;
    });
    await second.close();
    assert.equal(r, "用戶取消選擇讀卡機");
    await waitFor(() => hosts(world).length === 0, 3000, "released objects leave no host");
  });

  return cases;
}

// Pages without the extension or without the host.
export async function missingParts({ bank, driver, expect }) {
  const page = await driver.open(`${bank.listed}/`);
  const r = await page.evaluate(async () => {
    const started = Date.now();
    const codes = {};
    await Kolvane.create().catch((e) => (codes.create = e.code));
    await Kolvane.status().catch((e) => (codes.status = e.code));
    return { codes, ms: Date.now() - started };
  });
  await page.close();
  assert.deepEqual(r.codes, { create: expect, status: expect });
  assert.ok(r.ms < 2 * 1500, `both rejected promptly (${r.ms} ms)`);
}
