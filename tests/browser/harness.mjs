// What the browser tests share: the card bed, the settings, the demo bank, the scripted dialogs
// and a look at the hosts the browser started. Everything started here is stopped by its PID.
import { spawn, execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, writeFileSync, readFileSync, readdirSync, readlinkSync, rmSync, chmodSync, existsSync, realpathSync } from "node:fs";
import { createServer } from "node:http";
import { createServer as createTlsServer } from "node:https";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

export const source = resolve(process.env.KOLVANE_SOURCE_DIR ?? new URL("../..", import.meta.url).pathname);
export const bin = resolve(process.env.KOLVANE_BIN_DIR ?? join(source, "build/test/bin"));
export const extension = join(source, "web/extension");
export const hostPath = realpathSync(join(bin, "kolvane-host"));

const children = [];
export function stopAll() {
  for (const child of children.splice(0).reverse()) {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
  }
}
process.on("exit", stopAll);

// A child whose stdout is read line by line.
function start(command, args, env) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ["pipe", "pipe", "inherit"] });
  children.push(child);
  // A program that cannot start fails the wait for its output, not the whole script.
  let failed;
  child.on("error", (e) => (failed = e));
  const lines = [];
  const waiters = [];
  createInterface({ input: child.stdout }).on("line", (line) => {
    const waiter = waiters.shift();
    if (waiter) waiter(line);
    else lines.push(line);
  });
  child.nextLine = (limitMs = 60000) =>
    lines.length
      ? Promise.resolve(lines.shift())
      : new Promise((resolve, reject) => {
          if (failed) return reject(failed);
          const exited = (code) => reject(new Error(`${command} exited with ${code}`));
          const timer = setTimeout(() => reject(new Error(`${command}: no output in ${limitMs} ms`)), limitMs);
          waiters.push((line) => {
            clearTimeout(timer);
            child.off("exit", exited);
            child.off("error", reject);
            resolve(line);
          });
          child.once("exit", exited);
          child.once("error", reject);
        });
  // After `graceMs` (for a child that ends at the end of its input) it is told to stop.
  child.stopped = (graceMs = 0) =>
    new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      const timer = setTimeout(() => child.kill("SIGTERM"), graceMs);
      child.once("exit", () => {
        clearTimeout(timer);
        resolve();
      });
    });
  return child;
}

// Where the private pcscd cannot run, the test file ends at once with the exit status ctest reads
// as a skip (SKIP_RETURN_CODE), saying why.
export const kSkipStatus = 77;

// The card bed; `args` may ask it for a display ("--xvfb", or "--display", D).
export async function startBed(args = []) {
  const bed = start(join(bin, "kolvane_browser_pcsc_bed"), args);
  const info = JSON.parse(await bed.nextLine(120000));
  if (info.skip) {
    console.log(`SKIPPED: ${info.skip}`);
    process.exit(kSkipStatus);
  }
  const ask = async (line, limitMs) => {
    bed.stdin.write(line + "\n");
    return bed.nextLine(limitMs);
  };
  return { ...info, ask, stop: () => { bed.stdin.end(); return bed.stopped(5000); } };
}

// A temporary folder with the settings, the dialog script and its log.
export function makeWorld() {
  const folder = mkdtempSync(join(tmpdir(), "kolvane-browser-"));
  const master = randomBytes(16).toString("hex").toUpperCase();
  writeFileSync(join(folder, "master.key"), master + "\n", { mode: 0o600 });
  const world = {
    folder,
    master,
    config: join(folder, "kolvane.conf"),
    script: join(folder, "dialogs.json"),
    log: join(folder, "dialogs.log"),
    startsFile: join(folder, "host-starts"),
    setOrigins(origins) {
      writeFileSync(this.config, `master_key = ${master}\nallowed_origins = ${origins.join(" ")}\n`);
      chmodSync(this.config, 0o600);
    },
    // A fresh script and an empty log, for the next host.
    setSteps(steps) {
      writeFileSync(this.script, JSON.stringify({ steps }));
      writeFileSync(this.log, "");
    },
    dialogs() {
      if (!existsSync(this.log)) return [];
      return readFileSync(this.log, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
    },
    // How many hosts the browsers have started so far.
    starts() {
      return existsSync(this.startsFile) ? readFileSync(this.startsFile, "utf8").split("\n").filter(Boolean).length : 0;
    },
    remove() {
      rmSync(folder, { recursive: true, force: true });
    },
  };
  world.setSteps([]);
  return world;
}

// The cardholders' language, Traditional Chinese: the locale zh_TW.UTF-8, made beside the build's
// programs (or in the temporary folder, for installed ones), for the browser and its hosts.
export function chineseLocale() {
  const locales = bin.startsWith("/usr/") ? join(tmpdir(), "kolvane-locale") : join(bin, "..", "locale");
  execFileSync(join(source, "tests/support/zh_tw_locale.sh"), [locales], { stdio: "inherit" });
  return { LOCPATH: locales, LC_ALL: "zh_TW.UTF-8", LANG: "zh_TW.UTF-8", LANGUAGE: "zh_TW" };
}

// What the host needs in its environment; the browser passes it on to the hosts it starts.
export function hostEnvironment(world, bed) {
  return {
    ...chineseLocale(),
    KOLVANE_CONFIG: world.config,
    KOLVANE_TEST_UI: world.script,
    KOLVANE_TEST_UI_LOG: world.log,
    KOLVANE_TEST_HOST_STARTS: world.startsFile,
    PCSCLITE_CSOCK_NAME: bed.socket,
  };
}

export async function startBank(world) {
  const server = start(process.execPath, [
    join(source, "web/demo/server.mjs"),
    "--master-key-file", join(world.folder, "master.key"),
  ]);
  const line = await server.nextLine();
  const port = Number(line.match(/:(\d+)\//)[1]);
  return { port, listed: `http://127.0.0.1:${port}`, unlisted: `http://localhost:${port}`, stop: () => server.stopped() };
}

// Registers the host for a browser whose manifests live under `home` (and its XDG config): a
// script that notes each start in $KOLVANE_TEST_HOST_STARTS, then becomes the host (by default
// kolvane-host; `command` is another's words, already quoted for the shell); with
// `extensionKey`, for the Chromium extension signed with that key.
export function register(browser, home, command = `'${hostPath}'`, extensionKey = undefined) {
  const counted = join(home, "kolvane-host-counted");
  writeFileSync(counted, `#!/bin/sh\necho $$ >> "$KOLVANE_TEST_HOST_STARTS"\nexec ${command} "$@"\n`, { mode: 0o755 });
  const key = extensionKey ? ["--extension-key", extensionKey] : [];
  execFileSync(join(bin, "kolvane"), ["register", "--browser", browser, "--host", counted, ...key], {
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config") },
  });
}

const EMPTY_PAGE = "<!doctype html><title>elsewhere</title><body></body>";

function listen(server, address) {
  return new Promise((resolve) => server.listen(0, address, () => resolve(server.address().port)));
}

// A site of another origin, on a loopback address the extension does not take for this machine
// (so a frame under it never reaches a host): an empty page at "/".
export async function startForeignSite() {
  const server = createServer((request, response) => {
    response.writeHead(200, { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" });
    response.end(EMPTY_PAGE);
  });
  const port = await listen(server, "127.0.0.2");
  return { url: `http://127.0.0.2:${port}`, stop: () => new Promise((r) => server.close(r)) };
}

// An https site that allowed_origins does not list, with a certificate of its own (the test
// browsers take any): an empty page at "/" with the page library.
export async function startTlsSite(folder) {
  const key = join(folder, "site.key");
  const cert = join(folder, "site.crt");
  execFileSync("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                           "-days", "2", "-keyout", key, "-out", cert], { stdio: "ignore" });
  const library = readFileSync(join(source, "web/kolvane.js"));
  const server = createTlsServer({ key: readFileSync(key), cert: readFileSync(cert) }, (request, response) => {
    const script = request.url === "/kolvane.js";
    response.writeHead(200, { "content-type": script ? "text/javascript" : "text/html; charset=utf-8" });
    response.end(script ? library : EMPTY_PAGE.replace("<body>", '<script src="/kolvane.js"></script><body>'));
  });
  const port = await listen(server, "127.0.0.1");
  return { url: `https://127.0.0.1:${port}`, stop: () => new Promise((r) => server.close(r)) };
}

// The kolvane-host processes that run with this world's dialog script.
export function hosts(world) {
  const found = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (readlinkSync(`/proc/${name}/exe`) !== hostPath) continue;
      const env = readFileSync(`/proc/${name}/environ`, "latin1").split("\0");
      if (env.includes(`KOLVANE_TEST_UI=${world.script}`)) found.push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

export async function waitFor(predicate, limitMs, what) {
  const until = Date.now() + limitMs;
  for (;;) {
    if (await predicate()) return;
    if (Date.now() > until) throw new Error(`not within ${limitMs} ms: ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export const isRoot = process.getuid?.() === 0;
