// What the browser tests share: the card bed, the settings, the demo bank, the scripted dialogs
// and a look at the hosts the browser started. Everything started here is stopped by its PID.
import { spawn, execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, writeFileSync, readFileSync, readdirSync, readlinkSync, rmSync, chmodSync, existsSync, realpathSync } from "node:fs";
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
    remove() {
      rmSync(folder, { recursive: true, force: true });
    },
  };
  world.setSteps([]);
  return world;
}

// What the host needs in its environment; the browser passes it on to the hosts it starts.
export function hostEnvironment(world, bed) {
  return {
    KOLVANE_CONFIG: world.config,
    KOLVANE_TEST_UI: world.script,
    KOLVANE_TEST_UI_LOG: world.log,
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

// Registers the host for a browser whose manifests live under `home` (and its XDG config); with
// `extensionKey`, for the Chromium extension signed with that key.
export function register(browser, home, extensionKey) {
  const key = extensionKey ? ["--extension-key", extensionKey] : [];
  execFileSync(join(bin, "kolvane"), ["register", "--browser", browser, "--host", hostPath, ...key], {
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config") },
  });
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
