// The server libraries against the component: keys wrapped by `kolvane key wrap` and by each
// library, results encrypted by the component's own session crypto, opened by Node, by Java and
// by `kolvane decrypt`; tampered results refused by both libraries for the same reason.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { test } from "node:test";

import {
  makeSessionKey, openResult, reasons, wrapSessionKey,
} from "../../web/server/kolvane-server.mjs";

const env = process.env;
const MASTER = randomBytes(16).toString("hex").toUpperCase(); // a test key of this run only

// Keys go on standard input, never on a command line.
const cli = (args, input) => execFileSync(env.KOLVANE_CLI, args, { input, encoding: "utf8" }).trim();
const lines = (program, args, requests) =>
  execFileSync(program, args, { input: `${requests.join("\n")}\n`, encoding: "utf8" })
    .trim()
    .split("\n");
const java = (requests) =>
  lines(env.KOLVANE_JAVA, ["-cp", env.KOLVANE_JAVA_CLASSPATH, "kolvane.server.LineDriver"], requests);
const encrypt = (requests) => lines(env.KOLVANE_ENCRYPT_RESULTS, [], requests);

function nodeOpen(r, session) {
  try {
    const { serial, tac } = openResult(r, session, MASTER);
    return `${serial} ${tac}`;
  } catch (e) {
    return `error ${e.reason}`;
  }
}

const ascii = (text) => Buffer.from(text).toString("hex").toUpperCase();
const bytes = (n, seed) => Buffer.alloc(n, seed).toString("hex").toUpperCase();
// Serial and TAC of the card's size, and the lengths about the block edges up to the most.
const ITEMS = [
  [ascii("00000001"), "0B30557A9FC4E90E"],
  [bytes(1, 1), bytes(7, 2)],
  [bytes(9, 3), bytes(16, 4)],
  [bytes(15, 5), bytes(100, 6)],
  [bytes(255, 7), bytes(255, 8)],
];

test("both libraries name their failures with the same words", () => {
  assert.deepEqual(java(["reasons"])[0].split(" "), Object.keys(reasons));
});

test("keys wrapped by each side unwrap on the others", () => {
  const session = randomBytes(16).toString("hex").toUpperCase();
  const wrapped = cli(["key", "wrap", "--master", "-", "-"], `${MASTER}\n${session}\n`);
  assert.equal(wrapSessionKey(session, MASTER), wrapped);
  assert.deepEqual(java([`wrap ${session} ${MASTER}`]), [wrapped]);
  const [javaSession, javaWrapped] = java([`make ${MASTER}`])[0].split(" ");
  assert.equal(wrapSessionKey(javaSession, MASTER), javaWrapped);
  for (const made of [makeSessionKey(MASTER).wrappedKey, javaWrapped])
    assert.equal(cli(["key", "check", "--master", "-", "-"], `${MASTER}\n${made}\n`), "0x00000000");
});

test("results the component encrypts open alike in Node, Java and kolvane decrypt", () => {
  const sessions = [makeSessionKey(MASTER), makeSessionKey(MASTER)];
  const cases = ITEMS.map(([serial, tac], i) => ({ serial, tac, key: sessions[i % 2] }));
  const encrypted = encrypt(cases.map((c) => `${MASTER} ${c.key.wrappedKey} ${c.serial} ${c.tac}`));
  const results = encrypted.map((line) => {
    const [TrancNo, TAC, TACMAC] = line.split(" ");
    assert.ok(TACMAC, line);
    return { TrancNo, TAC, TACMAC };
  });
  const requests = [];
  const want = [];
  const nodeGot = [];
  const ask = (r, session, expected) => {
    requests.push(`open ${r.TrancNo || "-"} ${r.TAC || "-"} ${r.TACMAC || "-"} ${session} ${MASTER}`);
    want.push(expected);
    nodeGot.push(nodeOpen(r, session));
  };
  cases.forEach((c, i) => {
    const r = results[i];
    const session = c.key.sessionKey;
    ask(r, session, `${c.serial} ${c.tac}`);
    const decrypt = (mode, cipher) =>
      cli(["decrypt", "--session", "-", ...mode, cipher], `${session}\n${MASTER}\n`);
    assert.equal(decrypt(["--cbc", "--master", "-"], r.TrancNo), c.serial);
    assert.equal(decrypt(["--ecb"], r.TACMAC), c.tac);
    // Tampered: the next case's TACMAC, a flipped digit, a cut block, another session's key.
    const next = results[(i + 1) % results.length];
    const flip = (hex) => (hex[0] === "0" ? "1" : "0") + hex.slice(1);
    ask({ ...r, TACMAC: next.TACMAC }, session, null);
    ask({ ...r, TAC: flip(r.TAC) }, session, null);
    ask({ ...r, TrancNo: r.TrancNo.slice(2) }, session, "error malformed-input");
    ask(r, sessions[(i + 1) % 2].sessionKey, null);
  });
  const javaGot = java(requests);
  requests.forEach((request, i) => {
    if (want[i]) assert.equal(nodeGot[i], want[i], request);
    else assert.match(nodeGot[i], /^error (tac-mismatch|does-not-decrypt)$/, request);
    assert.equal(javaGot[i], nodeGot[i], request);
  });
});
