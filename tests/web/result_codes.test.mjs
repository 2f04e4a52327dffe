// The page library's result codes as a page uses them, with the extension played by a stand-in
// that answers the library's messages.
import assert from "node:assert/strict";
import { test } from "node:test";

const listeners = [];
let answer = () => ({});
globalThis.addEventListener = (type, listener) => listeners.push(listener);
globalThis.postMessage = (message) => {
  const data = { ...answer(message), tag: message.tag, to: "page", seq: message.seq };
  setImmediate(() => listeners.forEach((listener) => listener({ source: globalThis, data })));
};
const { Kolvane } = await import("../../web/kolvane.mjs");

test("each named code describes as itself, signed or unsigned", () => {
  const names = Object.keys(Kolvane.ResultCode);
  assert.ok(names.includes("RC_SESSION_KEY_LENGTH") && names.includes("SCARD_W_REMOVED_CARD"));
  for (const name of names) {
    const code = Kolvane.ResultCode[name];
    assert.equal(code, code | 0, `${name} is the signed value an operation returns`);
    for (const form of [code, code >>> 0]) {
      const row = Kolvane.describe(form);
      assert.equal(row.name, name);
      assert.equal(row.code, code);
      assert.match(row.hex, /^0x[0-9A-F]{8}$/);
      assert.ok(String(row).startsWith(`${row.hex} ${name} `), String(row));
    }
  }
});

test("the cancel codes are the cardholder's three, in either form", () => {
  const { RC_READER_CANCELLED, RC_PIN_CANCELLED, RC_CONFIRM_CANCELLED } = Kolvane.ResultCode;
  const cancels = Object.values(Kolvane.ResultCode).filter((code) => Kolvane.isCancel(code));
  assert.deepEqual(cancels.sort(), [RC_READER_CANCELLED, RC_PIN_CANCELLED, RC_CONFIRM_CANCELLED].sort());
  assert.equal(Kolvane.isCancel(0x8011000f), true);
  assert.equal(Kolvane.isCancel(0x80100099), false);
});

test("a code in no row gets its family's description", () => {
  const cases = [
    [0x80100099, "PC/SC"],
    [-2146435047, "PC/SC"], // 0x80100019 signed
    [0x80090099, "CryptoAPI"],
    [5, "Win32"],
    [0x12345678, "unknown"],
  ];
  for (const [code, source] of cases) {
    const row = Kolvane.describe(code);
    assert.equal(row.name, "");
    assert.equal(row.source, source, row.hex);
    assert.ok(row.when.length > 0 && row.check.length > 0);
  }
});

test("a value that is no 32-bit integer is refused", () => {
  for (const value of ["0x8011000E", 1.5, 2 ** 32, -(2 ** 31) - 1, null, undefined, NaN])
    assert.throws(() => Kolvane.describe(value), TypeError, String(value));
});

test("a failed HRESULT's message names the code in hex", async () => {
  answer = (message) =>
    message.type === "call" ? { hresult: 0x8010001d | 0, properties: {} } : {};
  const vorn = await Kolvane.create();
  await assert.rejects(vorn.Login("00", true), (error) => {
    assert.equal(error.code, "hresult");
    assert.equal(error.number, 0x8010001d | 0);
    assert.match(error.message, /^Login failed with 0x8010001D SCARD_E_NO_SERVICE /);
    return true;
  });
});
