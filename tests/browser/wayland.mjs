// A Wayland desktop of the test's own: sway's headless back end (Debian's sway), keys typed
// through its virtual keyboard with wtype, screenshots with grim, windows read from sway's
// tree. sway will not run as root, so it runs as nobody in a runtime folder of its own, which
// root's clients (the dialogs, wtype, grim) reach all the same. Stopped by its PID.
import { execFile, spawn } from "node:child_process";
import { chownSync, existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const kNobody = 65534;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function run(command, args, env) {
  return new Promise((resolve) => {
    execFile(command, args, { env, timeout: 20000 }, (error, stdout, stderr) =>
      resolve({ ok: !error, stdout, stderr: stderr || error?.message || "" }));
  });
}

// Why this machine cannot have such a desktop, or "".
export async function waylandUnavailable() {
  for (const tool of ["sway", "swaymsg", "wtype", "grim", "setpriv"])
    if (!(await run("sh", ["-c", `command -v ${tool}`])).ok) return `${tool} is not installed (scripts/install-deps)`;
  return "";
}

// The application windows in sway's tree, each { id, pid, focused, rect }.
function views(node, found = []) {
  if (node.pid && (node.type === "con" || node.type === "floating_con"))
    found.push({ id: String(node.id), pid: node.pid, focused: node.focused, rect: node.rect });
  for (const child of [...(node.nodes ?? []), ...(node.floating_nodes ?? [])]) views(child, found);
  return found;
}

export async function startWayland() {
  const runtime = mkdtempSync(join(tmpdir(), "kolvane-wayland-"));
  chownSync(runtime, kNobody, kNobody);
  const config = join(runtime, "sway.conf");
  // One output the size of a small screen; no Xwayland: the dialogs must come up on Wayland.
  writeFileSync(config, "output HEADLESS-1 resolution 1024x768\nxwayland disable\n");
  const env = {
    PATH: process.env.PATH,
    HOME: runtime,
    XDG_RUNTIME_DIR: runtime,
    WLR_BACKENDS: "headless",
    WLR_LIBINPUT_NO_DEVICES: "1",
    WLR_RENDERER: "pixman",
  };
  const sway = spawn("setpriv", [`--reuid=${kNobody}`, `--regid=${kNobody}`, "--clear-groups", "sway", "-c", config],
                     { env, stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  sway.stderr.on("data", (d) => (log += d));
  const stopped = new Promise((resolve) => sway.once("exit", resolve));
  const socket = () => readdirSync(runtime).find((n) => n.startsWith("sway-ipc."));
  for (let i = 0; i < 200 && !(socket() && existsSync(join(runtime, "wayland-1"))); i++) {
    if (sway.exitCode !== null) break;
    await sleep(50);
  }
  if (!socket()) {
    sway.kill("SIGTERM");
    rmSync(runtime, { recursive: true, force: true });
    throw new Error(`sway did not start:\n${log}`);
  }
  const clientEnv = { ...env, WAYLAND_DISPLAY: "wayland-1", SWAYSOCK: join(runtime, socket()) };
  // A keyboard that stays in the seat from the start, as a desktop's does: each wtype's own
  // virtual keyboard comes and goes with it, and a window that learns of a keyboard only then
  // binds it after its first key has gone by.
  const keyboard = spawn("wtype", ["-s", "86400000"], { env: clientEnv, stdio: "ignore" });
  // Also when the script ends without stop().
  const leftBehind = () => {
    for (const child of [keyboard, sway]) if (child.exitCode === null) child.kill("SIGTERM");
  };
  process.on("exit", leftBehind);
  const tree = async () => {
    const r = await run("swaymsg", ["-t", "get_tree", "-r"], clientEnv);
    return r.ok ? views(JSON.parse(r.stdout)) : [];
  };
  const within = async (seconds, test) => {
    for (const until = Date.now() + seconds * 1000; Date.now() < until; await sleep(100)) {
      const found = await test(await tree());
      if (found) return found;
    }
    return null;
  };
  return {
    // What a client needs in its environment to open its windows here (and no DISPLAY).
    env: { WAYLAND_DISPLAY: "wayland-1", XDG_RUNTIME_DIR: runtime },
    // Waits up to `seconds` for exactly one window, mapped and holding the keyboard: its id.
    dialog: (seconds) => within(seconds, (v) => v.length === 1 && v[0].focused && v[0].id),
    gone: async (id, seconds) => (await within(seconds, (v) => !v.some((w) => w.id === id))) !== null,
    type: async (text) => (await run("wtype", ["-d", "100", text], clientEnv)).ok,
    key: async (name) => (await run("wtype", ["-k", name], clientEnv)).ok,
    // A window ("root": the whole output) as a PNG.
    async shot(id, path) {
      const window = id === "root" ? null : (await tree()).find((w) => w.id === id);
      const r = window?.rect;
      const geometry = r ? ["-g", `${r.x},${r.y} ${r.width}x${r.height}`] : [];
      return (await run("grim", [...geometry, path], clientEnv)).ok;
    },
    async stop() {
      process.off("exit", leftBehind);
      leftBehind();
      await stopped;
      rmSync(runtime, { recursive: true, force: true });
    },
  };
}
