// A real result from the virtual card: GenerateTAC through `kolvane call` with a key the Node
// library made, opened by Node and by Java to the card's own TAC; and `kolvane gentac input`
// with the card's values gives the very bytes the card signed.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, test } from "node:test";
import { existsSync } from "node:fs";
import { join } from "node:path";

import { bin, hostEnvironment, makeWorld, startBed, stopAll } from "../browser/harness.mjs";
import { makeSessionKey, openResult } from "../../web/server/kolvane-server.mjs";

const ORDER = { pcode1: "0001", pcode2: "0002", genTac: "1:PCode;2:OutAcno;3:100000;",
                confirm: "轉帳金額:TAC3:N;轉出銀行:OutBankID:S;", toBank: "822" };
const PIN = { dialog: "pin", digits: "123456" };
let bed;
let world;

before(async () => {
  bed = await startBed(); // ends the file as skipped where the private pcscd cannot run
  world = makeWorld();
  world.setOrigins([]);
});
after(async () => {
  await bed?.stop();
  world?.remove();
  stopAll();
});

test("a GenerateTAC result opens in Node and Java to the card's TAC over the bytes shown", async () => {
  world.setSteps([{ dialog: "reader", choose: bed.reader }, PIN, { dialog: "confirm" }, PIN]);
  const key = makeSessionKey(world.master);
  const o = ORDER;
  const call = ["call", "GenerateTAC", o.pcode1, o.pcode2, o.genTac, o.confirm, o.toBank, key.wrappedKey, "true"];
  const env = { ...process.env, ...hostEnvironment(world, bed) };
  const reply = JSON.parse(execFileSync(join(bin, "kolvane"), call, { env, encoding: "utf8", timeout: 60000 }));
  assert.equal(reply.value, 0, JSON.stringify(reply));
  const { TrancNo, TAC, TACMAC, OutAxno, PCode } = reply.properties;

  const opened = openResult({ TrancNo, TAC, TACMAC }, key.sessionKey, world.master);
  assert.equal(opened.tac, await bed.ask("tac"), "Node opened the card's own TAC");
  assert.match(Buffer.from(opened.serial, "hex").toString("latin1"), /^\d{8}$/);
  const java = execFileSync(process.env.KOLVANE_JAVA,
    ["-cp", process.env.KOLVANE_JAVA_CLASSPATH, "kolvane.server.LineDriver"],
    { input: `open ${TrancNo} ${TAC} ${TACMAC} ${key.sessionKey} ${world.master}\n`, encoding: "utf8" });
  assert.equal(java.trim(), `${opened.serial} ${opened.tac}`, "Java opened the same");
  // The bank's project that installed the packed npm package (the package test's) opens it too.
  const project = process.env.KOLVANE_NPM_PROJECT;
  if (project && existsSync(join(project, "node_modules", "kolvane"))) {
    const out = execFileSync(process.execPath, [join(project, "open-result.mjs"), JSON.stringify({
      results: [{ TrancNo, TAC, TACMAC }], sessionKey: key.sessionKey, masterKey: world.master })],
    { cwd: project, encoding: "utf8" });
    assert.deepEqual(JSON.parse(out), [{ serial: opened.serial, tac: opened.tac }],
      "the installed package's server side opened the same");
  }

  const shown = execFileSync(join(bin, "kolvane"),
    ["gentac", "input", "--pcode", PCode, "--outacno", OutAxno, o.genTac],
    { env: { ...process.env, KOLVANE_CONFIG: world.config }, encoding: "utf8" }).trim();
  assert.equal(shown, await bed.ask("signed"), "gentac input shows what the card signed");
});
