// The Node server side held to the shared session vectors and to its contract.
import assert from "node:assert/strict";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import {
  KolvaneServerError, ReplayGuard, makeSessionKey, openResult, reasons, wrapSessionKey,
} from "../../web/server/kolvane-server.mjs";
import { serverVectors } from "./server_vectors.mjs";

const { wraps, opens } = serverVectors(
  fileURLToPath(new URL("../security/session_vectors.txt", import.meta.url)));
const MASTER = wraps[0].master;
const SESSION = wraps[0].session;
const sample = opens.find((v) => v.plain.length === 16 && v.session === SESSION);

function rejects(reason, call) {
  assert.throws(call, (e) => e instanceof KolvaneServerError && e.reason === reason && reason in reasons);
}

test("wraps each vector's session key to its wrapped key", () => {
  assert.ok(wraps.length >= 2);
  for (const v of wraps) assert.equal(wrapSessionKey(v.session, v.master), v.wrapped, v.where);
});

test("opens each vector's pair of encryptions to its plaintext", () => {
  assert.ok(opens.length >= 8);
  for (const v of opens) {
    const result = { TrancNo: v.cbc, TAC: v.cbc, TACMAC: v.ecb };
    if (v.plain === "") rejects("malformed-input", () => openResult(result, v.session, v.master));
    else assert.deepEqual(openResult(result, v.session, v.master), { serial: v.plain, tac: v.plain }, v.where);
  }
});

test("a TAC and a TACMAC of different TACs are refused", () => {
  const other = opens.find((v) => v.session === SESSION && v.plain !== sample.plain && v.plain);
  rejects("tac-mismatch", () =>
    openResult({ TrancNo: sample.cbc, TAC: sample.cbc, TACMAC: other.ecb }, SESSION, MASTER));
});

test("malformed input and another transaction's key are refused, naming the reason", () => {
  const good = { TrancNo: sample.cbc, TAC: sample.cbc, TACMAC: sample.ecb };
  const otherSession = wraps.find((v) => v.session !== SESSION).session;
  const cases = [
    ["malformed-input", null, SESSION, MASTER],
    ["malformed-input", "TrancNo", SESSION, MASTER],
    ["malformed-input", { ...good, TAC: undefined }, SESSION, MASTER],
    ["malformed-input", { ...good, TAC: 42 }, SESSION, MASTER],
    ["malformed-input", { ...good, TAC: "" }, SESSION, MASTER],
    ["malformed-input", { ...good, TAC: sample.cbc.slice(2) }, SESSION, MASTER],
    ["malformed-input", { ...good, TAC: `${sample.cbc.slice(1)}G` }, SESSION, MASTER],
    ["malformed-input", { ...good, TAC: `0x${sample.cbc.slice(2)}` }, SESSION, MASTER],
    ["malformed-input", { ...good, TrancNo: "00".repeat(264) }, SESSION, MASTER],
    ["malformed-input", good, SESSION.slice(2), MASTER],
    ["malformed-input", good, SESSION, `${MASTER}00`],
    ["malformed-input", good, undefined, MASTER],
    ["does-not-decrypt", good, otherSession, MASTER],
  ];
  for (const [reason, result, session, master] of cases)
    rejects(reason, () => openResult(result, session, master));
  rejects("malformed-input", () => makeSessionKey("00"));
  rejects("malformed-input", () => wrapSessionKey(SESSION, "zz".repeat(16)));
});

test("a fresh session key is new each time and its wrapped key opens results under it", () => {
  const a = makeSessionKey(MASTER);
  const b = makeSessionKey(MASTER);
  assert.match(a.sessionKey, /^[0-9A-F]{32}$/);
  assert.match(a.wrappedKey, /^[0-9A-F]{48}$/);
  assert.notEqual(a.sessionKey, b.sessionKey);
  assert.equal(wrapSessionKey(a.sessionKey, MASTER), a.wrappedKey);
});

test("the replay guard refuses a serial it has seen, per scope, and refuses past its capacity", () => {
  const guard = new ReplayGuard({ capacity: 3 });
  guard.accept("3030303030303031");
  rejects("replayed", () => guard.accept("3030303030303031"));
  rejects("replayed", () => guard.accept("3030303030303031".toLowerCase()));
  guard.accept("3030303030303031", "card-2");
  guard.accept("3030303030303032");
  rejects("guard-full", () => guard.accept("3030303030303033"));
  rejects("replayed", () => guard.accept("3030303030303032"));
  rejects("malformed-input", () => guard.accept(""));
  rejects("malformed-input", () => guard.accept("0".repeat(513)));
  rejects("malformed-input", () => guard.accept("01", "x".repeat(513)));
  const store = new Set();
  new ReplayGuard({ seen: store }).accept("01");
  rejects("replayed", () => new ReplayGuard({ seen: store }).accept("01"));
});
