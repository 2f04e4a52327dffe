// The demo bank: serves its page and the page library on 127.0.0.1 only, makes a fresh session
// key per transaction, wraps it under the bank's master key, and checks the encrypted results as
// the bank's server would, with the project's own `kolvane key` and `kolvane decrypt`.
//
//   node server.mjs --kolvane PATH --master-key-file FILE [--port N]
//
// Prints "listening http://127.0.0.1:PORT/" once it serves.
import { randomBytes, randomUUID } from "node:crypto";
import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const options = { port: "0" };
for (let i = 2; i < process.argv.length; i += 2)
  options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
if (!options.kolvane || !options["master-key-file"]) {
  console.error("usage: node server.mjs --kolvane PATH --master-key-file FILE [--port N]");
  process.exit(2);
}
const master = readFileSync(options["master-key-file"], "utf8").trim();
if (!/^[0-9A-Fa-f]{32}$/.test(master)) {
  console.error("the master key file holds 32 hex digits");
  process.exit(2);
}

// The transaction the page runs: its GenTAC text and confirmation data.
const ORDER = {
  pcode1: "0001",
  pcode2: "0002",
  genTac: "1:PCode;2:OutAcno;3:100000;",
  confirm: "轉帳金額:TAC3:N;轉出銀行:OutBankID:S;",
  toBank: "822",
};

const sessions = new Map(); // transaction id -> session key (hex); used once

// Runs kolvane with the keys on standard input, never on its command line.
function kolvane(args, input) {
  return new Promise((resolve, reject) => {
    const child = execFile(options.kolvane, args, (error, stdout, stderr) => {
      if (error) reject(new Error(stderr.trim() || error.message));
      else resolve(stdout.trim());
    });
    child.stdin.end(input);
  });
}

async function newSession() {
  const session = randomBytes(16).toString("hex").toUpperCase();
  const wrappedKey = await kolvane(["key", "wrap", "--master", "-", "-"], `${master}\n${session}\n`);
  const txn = randomUUID();
  sessions.set(txn, session);
  return { txn, wrappedKey, ...ORDER };
}

const HEX = /^(?:[0-9A-F]{16})+$/;

// The TAC decrypted from TAC (CBC, the master key's first half as IV) and from TACMAC (ECB)
// must agree, and TrancNo must decrypt under the same session key.
async function check(body) {
  const session = sessions.get(body.txn);
  if (!session) return { ok: false, reason: "unknown or used transaction" };
  sessions.delete(body.txn);
  for (const name of ["TrancNo", "TAC", "TACMAC"])
    if (typeof body[name] !== "string" || !HEX.test(body[name]))
      return { ok: false, reason: `${name} is not encrypted hex` };
  try {
    const cbc = (cipher) =>
      kolvane(["decrypt", "--session", "-", "--cbc", "--master", "-", cipher], `${session}\n${master}\n`);
    const trancNo = await cbc(body.TrancNo);
    const tac = await cbc(body.TAC);
    const tacMac = await kolvane(["decrypt", "--session", "-", "--ecb", body.TACMAC], `${session}\n`);
    const ok = tac.length === 16 && tac === tacMac.slice(0, 16);
    return { ok, trancNo, tac, tacMac, reason: ok ? "TAC and TACMAC agree" : "TAC and TACMAC differ" };
  } catch (e) {
    return { ok: false, reason: `decryption failed: ${e.message}` };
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
      return send(200, "application/json", JSON.stringify(await newSession()));
    if (request.method === "POST" && path === "/api/check") {
      let body;
      try {
        body = JSON.parse(await readBody(request));
      } catch {
        return send(400, "application/json", JSON.stringify({ ok: false, reason: "not JSON" }));
      }
      const result = await check(body ?? {});
      console.log(`check ${result.ok ? "passed" : "failed"}: ${result.reason}`);
      return send(200, "application/json", JSON.stringify(result));
    }
    send(404, "text/plain", "not found");
  } catch (e) {
    send(500, "text/plain", String(e.message));
  }
});

server.listen(Number(options.port), "127.0.0.1", () => {
  console.log(`listening http://127.0.0.1:${server.address().port}/`);
});
