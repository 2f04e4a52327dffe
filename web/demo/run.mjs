// The demo bank as a cardholder uses it: the card bed (a private pcscd with the virtual card),
// the bank's server, its origin listed in the settings, the host registered in a throw-away
// Chromium profile, the page with the extension loaded; GenerateTAC, then Login and Transact,
// each checked by the bank's server. The dialogs are the host's real ones: on an X server of the
// bed's own their keys are typed with xdotool, on a person's display the person answers them.
// Either way each dialog is saved as a screenshot, and the page before and after.
// With --cli there is no browser: `kolvane call GenerateTAC` with the bank's order, whose results
// the same server checks.
//
//   node web/demo/run.mjs --out DIR [--cli] [--xvfb] [--timeout SECONDS]
//
// KOLVANE_BIN_DIR names the built programs. Exit 0 only when every transaction passed the
// bank's check and the bank decrypted the card's own TAC.
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { bin, chineseLocale, makeWorld, register, startBank, startBed, stopAll } from "../../tests/browser/harness.mjs";

const usage = "usage: node web/demo/run.mjs --out DIR [--cli] [--xvfb | --wayland] [--timeout SECONDS]";
const options = { timeout: 300 };
for (let i = 2; i < process.argv.length; i++) {
  const arg = process.argv[i];
  if (arg === "--cli" || arg === "--xvfb" || arg === "--wayland") options[arg.slice(2)] = true;
  else if (arg === "--out" || arg === "--timeout") options[arg.slice(2)] = process.argv[++i];
  else options.bad = arg;
}
if (options.bad || !options.out || !(Number(options.timeout) > 0) || (options.wayland && (options.xvfb || !options.cli))) {
  console.error(usage);
  process.exit(2);
}
const limitMs = Number(options.timeout) * 1000;
const PIN = "123456";

// The bed starts an X server of its own unless there is a display to show the dialogs on; with
// --wayland a Wayland desktop of the demo's own is started instead, and there is no X at all.
const ownDisplay = options.wayland || options.xvfb || !process.env.DISPLAY;
// The real dialogs: no dialog script, the X platform plugin.
for (const name of ["KOLVANE_TEST_UI", "KOLVANE_TEST_UI_LOG", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"])
  delete process.env[name];
let bed, world, bank, hostEnv, screen, wayland;
async function setUp() {
  say("a private pcscd with the virtual card (PIN 123456), the demo bank");
  if (options.wayland) {
    delete process.env.DISPLAY;
    const { startWayland, waylandUnavailable } = await import("../../tests/browser/wayland.mjs");
    const why = await waylandUnavailable();
    if (why) {
      console.log(`SKIPPED: ${why}`);
      process.exit(77);
    }
    bed = await startBed();
    wayland = await startWayland();
    screen = wayland;
  } else {
    bed = await startBed(ownDisplay ? ["--xvfb"] : ["--display", process.env.DISPLAY]);
    screen = bedScreen;
  }
  world = makeWorld();
  bank = await startBank(world);
  world.setOrigins([bank.listed]);
  const display = wayland ? wayland.env : { DISPLAY: bed.display };
  hostEnv = { ...chineseLocale(), KOLVANE_CONFIG: world.config, PCSCLITE_CSOCK_NAME: bed.socket, ...display };
  const where = wayland ? `Wayland ${wayland.env.WAYLAND_DISPLAY} (sway, headless)` : bed.display;
  console.log(`reader ${bed.reader}, display ${where}, bank ${bank.listed}/`);
  if (wayland) {
    // doctor picks the display as the dialogs do, so it must open the Wayland one here.
    const line = (await kolvaneDoctor()).split("\n").find((l) => / display: /.test(l)) ?? "";
    console.log(`doctor: ${line}`);
    if (!line.startsWith(`ok    display: the Wayland display '${wayland.env.WAYLAND_DISPLAY}' opens`))
      throw new Error(`doctor does not open the Wayland display: ${line}`);
  }
}
const shots = [];
const say = (text) => console.log(`\n== ${text}`);

async function ask(line, limitMs) {
  const answer = await bed.ask(line, limitMs);
  if (answer === "unknown command") throw new Error(`the card bed does not know "${line}"`);
  return answer;
}

// The X display through the bed's commands (xdotool, its screenshots).
const bedScreen = {
  dialog: async (seconds) => {
    const window = await ask(`dialog ${seconds}`, (seconds + 10) * 1000);
    return window === "none" ? null : window;
  },
  gone: async (window, seconds) => (await ask(`gone ${window} ${seconds}`, (seconds + 10) * 1000)) === "ok",
  type: async (text) => (await ask(`x type --delay 100 ${text}`)) === "ok",
  key: async (name) => (await ask(`x key ${name}`)) === "ok",
  shot: async (window, path) => (await ask(`shot ${window} ${path}`)) === "ok",
};

async function shot(window, name) {
  const path = join(options.out, `${name}.png`);
  if (await screen.shot(window, path)) shots.push(path);
}

// The dialogs of one transaction as a cardholder at the keyboard answers them: Enter on the
// reader list (its first reader, the one with the card), the PIN typed into its field and Enter,
// Enter on the confirmation (its OK), the PIN once more. Each dialog is saved as it opens, the
// PIN dialogs once more with the digits in (the field shows only stars).
async function typeAnswers(transaction, firstLimitS) {
  const steps = [["reader"], ["pin", PIN], ["confirm"], ["pin-again", PIN]];
  let limitS = firstLimitS;
  for (const [i, [name, digits]] of steps.entries()) {
    const window = await screen.dialog(limitS);
    if (!window) throw new Error(`no ${name} dialog with the keyboard within ${limitS} s`);
    limitS = 30;
    await new Promise((r) => setTimeout(r, 400)); // painted
    const stem = `dialog-${transaction}-${i + 1}-${name}`;
    await shot(window, stem);
    // The whole screen once: the dialog over the bank's page.
    if (i === 0) await shot("root", `screen-${transaction}`);
    if (digits) {
      if (!(await screen.type(digits))) throw new Error(`the digits could not be typed into the ${name} dialog`);
      await shot(window, `${stem}-typed`);
    }
    if (!(await screen.key("Return"))) throw new Error(`Enter could not be pressed in the ${name} dialog`);
    if (!(await screen.gone(window, 10))) throw new Error(`the ${name} dialog stayed up`);
  }
}

// On a person's display: each dialog saved as it opens, until the transaction has ended.
async function watchAnswers(transaction, ended) {
  let done = false;
  ended.finally(() => (done = true));
  for (let n = 1; !done; ) {
    const window = await ask("dialog 1", 5000);
    if (window === "none") continue;
    await ask("x sleep 0.4");
    await shot(window, `dialog-${transaction}-${n++}`);
    while (!done && (await ask(`gone ${window} 1`, 5000)) !== "ok");
  }
}

// Runs `transaction` (which resolves to the page's outcome) while its dialogs are answered.
async function withDialogs(name, firstLimitS, transaction) {
  const outcome = transaction();
  if (ownDisplay) {
    // A transaction that fails early leaves the dialogs waiting: its error is the one to tell.
    // One that succeeds settles nothing here, so that the answers are seen to the end.
    const failed = outcome.then((o) => {
      if (o.error || o.result !== 0) throw new Error(describe(o));
      return new Promise(() => {});
    });
    await Promise.race([typeAnswers(name, firstLimitS), failed]);
  } else {
    console.log("answer the dialogs: choose 'Virtual PCD 00 00', PIN 123456, OK, the PIN again");
    await watchAnswers(name, outcome.catch(() => {}));
  }
  return outcome;
}

function describe(outcome) {
  if (outcome.error) return `error ${outcome.error.code ?? ""} ${outcome.error.message}`;
  return `result ${outcome.result} ${outcome.message ?? ""}`.trim();
}

// The bank's verdict and the card's own TAC.
async function verdict(name, outcome) {
  console.log(describe(outcome));
  for (const property of ["TrancNo", "TAC", "TACMAC"])
    if (outcome.properties) console.log(`${property}: ${outcome.properties[property]}`);
  const card = await ask("tac");
  console.log(`bank: ${outcome.check ? (outcome.check.ok ? "passed" : "failed") + ", " + outcome.check.reason : "no check"}`);
  console.log(`TAC the bank decrypted: ${outcome.check?.tac ?? ""}`);
  console.log(`TAC from the card:      ${card}`);
  const ok = outcome.result === 0 && outcome.check?.ok === true && card !== "" && outcome.check.tac === card;
  return { name, ok };
}

async function inChromium() {
  const home = mkdtempSync(join(tmpdir(), "kolvane-demo-chromium-"));
  let context;
  try {
    // playwright-core only when there is a browser to drive.
    const { launchChromium } = await import("../../tests/browser/chromium.mjs");
    register("chromium", home);
    say("the demo bank in Chromium");
    context = await launchChromium(home, hostEnv, { headless: false, viewport: { width: 760, height: 520 } });
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(`${bank.listed}/`);
    // The page says whether it found the extension and the host before anything is pressed.
    await page.waitForFunction(() => !document.getElementById("component").textContent.startsWith("檢查"));
    console.log(`the page: ${await page.textContent("#component")}`);
    const pageShot = async (name) => {
      const path = join(options.out, `page-${name}.png`);
      await page.screenshot({ path });
      shots.push(path);
    };
    await pageShot("0-before");
    const results = [];
    for (const [n, name, button] of [[1, "GenerateTAC", "#gentac"], [2, "Login-Transact", "#transact"]]) {
      say(name);
      await page.evaluate(() => (window.demo.last = undefined));
      await page.click(button);
      let outcome;
      try {
        outcome = await withDialogs(name, 60, async () => {
          await page.waitForFunction(() => window.demo.last !== undefined, null, { timeout: limitMs });
          return page.evaluate(() => window.demo.last);
        });
      } finally {
        // What the page shows, also when the transaction failed.
        await pageShot(`${n}-after-${name}`);
      }
      results.push(await verdict(name, outcome));
      // The page speaks the cardholder's language: besides the bank's name, the property names
      // and hex, no Latin word.
      const words = (await page.innerText("body")).replace(/\b(Kolvane|TAC|TACMAC|0x[0-9A-F]+|[0-9A-F]{16,})\b/g, "");
      const latin = words.match(/[A-Za-z]+/g);
      if (latin) results.push({ name: `the page in Chinese (it shows ${latin.join(", ")})`, ok: false });
    }
    return results;
  } finally {
    await context?.close().catch(() => {});
    rmSync(home, { recursive: true, force: true });
  }
}

function kolvaneCall(args) {
  return new Promise((resolve, reject) => {
    execFile(join(bin, "kolvane"), ["call", ...args], { env: { ...process.env, ...hostEnv }, timeout: limitMs },
             (error, stdout, stderr) => (error ? reject(new Error(stderr.trim() || error.message)) : resolve(stdout)));
  });
}

// doctor's report (it exits 1 for what a throw-away setup lacks, such as the manifests).
function kolvaneDoctor() {
  return new Promise((resolve) => {
    execFile(join(bin, "kolvane"), ["doctor"], { env: { ...process.env, ...hostEnv } }, (error, stdout) => resolve(stdout));
  });
}

async function post(path, body) {
  const response = await fetch(`${bank.listed}${path}`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body ?? {}),
  });
  return response.json();
}

// The bank's order through `kolvane call`, its results checked by the same server.
async function inCli() {
  say("GenerateTAC through kolvane call");
  const o = await post("/api/session");
  const outcome = await withDialogs("GenerateTAC", 30, async () => {
    const reply = JSON.parse(await kolvaneCall(["GenerateTAC", o.pcode1, o.pcode2, o.genTac, o.confirm, o.toBank, o.wrappedKey, "true"]));
    const p = reply.properties ?? {};
    const properties = { TrancNo: p.TrancNo, TAC: p.TAC, TACMAC: p.TACMAC, ErrCode: p.ErrCode };
    const check = reply.value === 0 ? await post("/api/check", { txn: o.txn, ...properties }) : null;
    return { result: reply.value, properties, check };
  });
  return [await verdict("GenerateTAC", outcome)];
}

let results = [];
let failure = "";
try {
  await setUp();
  results = options.cli ? await inCli() : await inChromium();
} catch (e) {
  console.error(e.message);
  failure = e.message.split("\n")[0];
} finally {
  await bank?.stop();
  await bed?.stop();
  await wayland?.stop();
  stopAll();
  world?.remove();
}
console.log("\nscreenshots:");
for (const path of shots) console.log(`  ${path}`);
const passed = !failure && results.length > 0 && results.every((r) => r.ok);
const names = results.map((r) => `${r.name} ${r.ok ? "passed" : "FAILED"}`).join(", ");
if (passed) console.log(`DEMO PASSED: the bank's server checked ${names}; each TAC it decrypted is the card's own`);
else console.log(`DEMO FAILED: ${failure || names || "no transaction ran"}`);
process.exit(passed ? 0 : 1);
