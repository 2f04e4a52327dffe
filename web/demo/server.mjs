// The demo bank: serves its page and the page library on 127.0.0.1 only, makes a fresh session
// key per transaction, wraps it under the bank's master key, and checks the encrypted results as
// the bank's server would, with Kolvane's server side for Node (../server/kolvane-server.mjs).
//
//   node server.mjs --master-key-file FILE [--port N]   (installed: kolvane-demo-bank)
//
// Prints "listening http://127.0.0.1:PORT/" once it serves.
import { randomUUID } from "node:crypto";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { ReplayGuard, makeSessionKey, openResult } from "../server/kolvane-server.mjs";

const here = dirname(fileURLToPath(import.meta.url));
// The program's name as it was started: the installed launcher's, or this file's under node.
const name = basename(process.argv[1]);
const synopsis = `${name} --master-key-file FILE [--port N]`;
const help = `usage: ${synopsis}

Serves the demo bank on http://127.0.0.1:N/ (any free port without --port): its page, Kolvane's
page library, a fresh session key per transaction wrapped under the bank's master key, and the
bank's check of the encrypted results. Prints "listening URL" once it serves.

  --master-key-file FILE  the bank's master key: 32 hex digits (the one in Kolvane's settings
                          for this origin); read from FILE, never printed
  --port N                the port on 127.0.0.1 (default: a free one)
  --help                  this text

Exit codes: 0 stopped by a signal, 1 failure (cannot listen), 2 bad usage or key file.
`;
const usage = (why) => {
  console.error(`${name}: ${why}\nusage: ${synopsis} | --help`);
  process.exit(2);
};
const options = { port: "0" };
for (let i = 2; i < process.argv.length; i++) {
  const arg = process.argv[i];
  if (arg === "--help") {
    process.stdout.write(help);
    process.exit(0);
  }
  if (arg !== "--master-key-file" && arg !== "--port") usage(`unknown argument ${arg}`);
  if (i + 1 >= process.argv.length) usage(`${arg} needs a value`);
  options[arg.slice(2)] = process.argv[++i];
}
if (!options["master-key-file"]) usage("no --master-key-file");
if (!/^[0-9]{1,5}$/.test(options.port) || Number(options.port) > 65535) usage(`bad port ${options.port}`);
let master;
try {
  master = readFileSync(options["master-key-file"], "utf8").trim();
} catch (e) {
  usage(`cannot read the master key file: ${e.code ?? e.message}`);
}
if (!/^[0-9A-Fa-f]{32}$/.test(master)) usage("the master key file holds 32 hex digits");

// The transaction the page runs: its GenTAC text and confirmation data.
const ORDER = {
  pcode1: "0001",
  pcode2: "0002",
  genTac: "1:PCode;2:OutAcno;3:100000;",
  confirm: "轉帳金額:TAC3:N;轉出銀行:OutBankID:S;",
  toBank: "822",
};

const sessions = new Map(); // transaction id -> session key (hex); used once
const guard = new ReplayGuard(); // the card's serials: each is accepted once

function newSession() {
  const { sessionKey, wrappedKey } = makeSessionKey(master);
  const txn = randomUUID();
  sessions.set(txn, sessionKey);
  return { txn, wrappedKey, ...ORDER };
}

// What the page shows of the bank's check: each refusal of the server library in the
// cardholder's words.
const REFUSALS = {
  "malformed-input": "交易結果格式錯誤",
  "does-not-decrypt": "交易結果無法以本次交易金鑰解密",
  "tac-mismatch": "TAC 與 TACMAC 不符",
  replayed: "交易序號已使用過",
  "guard-full": "已記錄的交易序號過多",
};

// The TAC decrypted from TAC (CBC, the master key's first half as IV) and from TACMAC (ECB)
// must agree, TrancNo must decrypt under the same session key, and its serial be new.
function check(body) {
  const session = sessions.get(body.txn);
  if (!session) return { ok: false, reason: "交易不存在或已檢查過" };
  sessions.delete(body.txn);
  try {
    const { serial, tac } = openResult(body, session, master);
    guard.accept(serial);
    return { ok: true, trancNo: serial, tac, tacMac: tac, reason: "TAC 與 TACMAC 相符" };
  } catch (e) {
    console.log(`check failed: ${e.message}`);
    return { ok: false, reason: REFUSALS[e.reason] ?? "檢查失敗" };
  }
}

const FILES = {
  "/": [join(here, "index.html"), "text/html; charset=utf-8"],
  "/demo.js": [join(here, "demo.js"), "text/javascript; charset=utf-8"],
  "/kolvane.js": [join(here, "..", "kolvane.js"), "text/javascript; charset=utf-8"],
  "/kolvane.mjs": [join(here, "..", "kolvane.mjs"), "text/javascript; charset=utf-8"],
};

function readBody(request) {
  return new Promise((resolve, reject) => {
    let text = "";
    request.setEncoding("utf8");
    request.on("data", (chunk) => {
      text += chunk;
      if (text.length > 64 * 1024) request.destroy(new Error("too large"));
    });
    request.on("end", () => resolve(text));
    request.on("error", reject);
  });
}

const server = createServer(async (request, response) => {
  const send = (status, type, body) => {
    response.writeHead(status, { "content-type": type, "cache-control": "no-store" });
    response.end(body);
  };
  try {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    if (request.method === "GET" && FILES[path]) {
      const [file, type] = FILES[path];
      return send(200, type, readFileSync(file));
    }
    if (request.method === "POST" && path === "/api/session")
      return send(200, "application/json", JSON.stringify(newSession()));
    if (request.method === "POST" && path === "/api/check") {
      let body;
      try {
        body = JSON.parse(await readBody(request));
      } catch {
        return send(400, "application/json", JSON.stringify({ ok: false, reason: "請求格式錯誤" }));
      }
      const result = check(body ?? {});
      console.log(`check ${result.ok ? "passed" : "failed"}: ${result.reason}`);
      return send(200, "application/json", JSON.stringify(result));
    }
    send(404, "text/plain", "not found");
  } catch (e) {
    send(500, "text/plain", String(e.message));
  }
});

// Stopping it is how it ends: that is no failure.
for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => process.exit(0));
server.on("error", (e) => {
  console.error(`${name}: cannot listen on 127.0.0.1:${options.port}: ${e.code ?? e.message}`);
  process.exit(1);
});
server.listen(Number(options.port), "127.0.0.1", () => {
  console.log(`listening http://127.0.0.1:${server.address().port}/`);
});
