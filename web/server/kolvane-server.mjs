// Kolvane's server side for Node: what a bank's server does around one card operation, with
// node:crypto only. Two-key triple DES (des-ede: K1, K2, K1) in OpenSSL 3's default provider.
//
//   const { sessionKey, wrappedKey } = makeSessionKey(masterKey);  // wrappedKey goes to the page
//   const { serial, tac } = openResult({ TrancNo, TAC, TACMAC }, sessionKey, masterKey);
//   guard.accept(serial);                                          // refuses a replayed serial
//
// Keys are 32 hex digits. Every failure is a KolvaneServerError whose `reason` names it.
import { createCipheriv, createDecipheriv, randomBytes } from "node:crypto";

const KEY_DIGITS = 32;
const BLOCK = 8;
// The card's items are at most 255 bytes, so an encrypted one is at most 256.
const MAX_CIPHER_DIGITS = 512;

export const reasons = Object.freeze({
  "malformed-input": "an argument is missing, of the wrong type, or not hex of the right length",
  "does-not-decrypt": "a result does not decrypt under this session key (another transaction's key?)",
  "tac-mismatch": "TAC and TACMAC hold different TACs: the result was altered or mixed up",
  replayed: "the serial has been seen before",
  "guard-full": "the replay guard holds as many serials as it may and refuses more",
});

export class KolvaneServerError extends Error {
  constructor(reason, detail) {
    super(`${reason}: ${detail}`);
    this.name = "KolvaneServerError";
    this.reason = reason;
  }
}

function fail(reason, detail) {
  throw new KolvaneServerError(reason, detail);
}

// Hex of exactly `digits` digits (any count that is a positive multiple of 16 up to the most,
// for `digits` null) into bytes.
function hexBytes(name, text, digits) {
  if (typeof text !== "string") fail("malformed-input", `${name} is not a string`);
  const fits =
    digits === null
      ? text.length > 0 && text.length <= MAX_CIPHER_DIGITS && text.length % (2 * BLOCK) === 0
      : text.length === digits;
  if (!fits || !/^[0-9A-Fa-f]*$/.test(text))
    fail("malformed-input", `${name} is not ${digits ?? "16 to 512 (in 16s)"} hex digits`);
  return Buffer.from(text, "hex");
}

function run(cipher, data) {
  try {
    return Buffer.concat([cipher.update(data), cipher.final()]);
  } finally {
    data.fill(0);
  }
}

function decrypt(name, mode, key, iv, text) {
  const data = hexBytes(name, text, null);
  try {
    return run(createDecipheriv(mode, key, iv), data);
  } catch (e) {
    if (e instanceof KolvaneServerError) throw e;
    return fail("does-not-decrypt", `${name} does not decrypt (${e.code ?? e.message})`);
  }
}

function withKeys(keys, body) {
  try {
    return body(...keys);
  } finally {
    for (const key of keys) key.fill(0);
  }
}

/** `sessionKey` wrapped under `masterKey` (CBC, zero IV, PKCS#5): 48 hex digits for the page. */
export function wrapSessionKey(sessionKey, masterKey) {
  const keys = [hexBytes("sessionKey", sessionKey, KEY_DIGITS), hexBytes("masterKey", masterKey, KEY_DIGITS)];
  return withKeys(keys, (session, master) =>
    run(createCipheriv("des-ede-cbc", master, Buffer.alloc(BLOCK)), Buffer.from(session))
      .toString("hex")
      .toUpperCase(),
  );
}

/** A fresh session key and its wrapped form, both upper-case hex; only wrappedKey goes to the page. */
export function makeSessionKey(masterKey) {
  const fresh = randomBytes(16);
  const sessionKey = fresh.toString("hex").toUpperCase();
  fresh.fill(0);
  return { sessionKey, wrappedKey: wrapSessionKey(sessionKey, masterKey) };
}

/** The card's serial and TAC (upper-case hex) from an operation's TrancNo, TAC and TACMAC. */
export function openResult(result, sessionKey, masterKey) {
  if (result === null || typeof result !== "object") fail("malformed-input", "the result is not an object");
  const { TrancNo, TAC, TACMAC } = result;
  const keys = [hexBytes("sessionKey", sessionKey, KEY_DIGITS), hexBytes("masterKey", masterKey, KEY_DIGITS)];
  return withKeys(keys, (session, master) => {
    const iv = master.subarray(0, BLOCK);
    const serial = decrypt("TrancNo", "des-ede-cbc", session, iv, TrancNo);
    const tac = decrypt("TAC", "des-ede-cbc", session, iv, TAC);
    const tacMac = decrypt("TACMAC", "des-ede", session, null, TACMAC);
    if (serial.length === 0 || tac.length === 0) fail("malformed-input", "the serial or the TAC is empty");
    if (!tac.equals(tacMac)) fail("tac-mismatch", "TAC and TACMAC differ");
    return { serial: serial.toString("hex").toUpperCase(), tac: tac.toString("hex").toUpperCase() };
  });
}

/**
 * Refuses a serial it has seen. `seen` is where it keeps them (anything with has and add, a
 * Set by default; a bank keeps them in its database, per card when `scope` names the card).
 */
export class ReplayGuard {
  #seen;
  #capacity;

  constructor({ seen = new Set(), capacity = 1_000_000 } = {}) {
    if (typeof seen?.has !== "function" || typeof seen?.add !== "function")
      throw new TypeError("seen has has() and add()");
    this.#seen = seen;
    this.#capacity = capacity;
  }

  accept(serial, scope = "") {
    if (typeof serial !== "string" || serial.length === 0 || serial.length > MAX_CIPHER_DIGITS ||
        typeof scope !== "string" || scope.length > MAX_CIPHER_DIGITS)
      fail("malformed-input", "the serial (1 to 512 characters) and the scope (at most 512) are strings");
    const entry = `${scope}\u0000${serial.toUpperCase()}`;
    if (this.#seen.has(entry)) fail("replayed", `serial ${serial} has been seen`);
    if (typeof this.#seen.size === "number" && this.#seen.size >= this.#capacity)
      fail("guard-full", `the guard holds ${this.#capacity} serials`);
    this.#seen.add(entry);
  }
}
