// The extension as the package installs it, in Chromium and Firefox ESR with fresh profiles: the
// package's extension files (packaging/extension-files, signed with a key made for the test) are
// put in place in this test's own mount namespace, over the browsers' folders, never on the
// machine's own; each browser starts with no extension given to it, installs Kolvane's from
// those files (Chromium also as a managed machine's policy force-installs it), and the demo
// bank's GenerateTAC passes through it.
//
// Run as `unshare --mount --propagation private node installed.test.mjs` (ctest does): the
// test refuses to mount anything in the machine's own namespace.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { bin, hostEnvironment, isRoot, kSkipStatus, makeWorld, register, source, startBank, startBed, stopAll } from "./harness.mjs";
import { installedExtension, launchChromium } from "./chromium.mjs";
import { scenarios } from "./scenarios.mjs";
import { pageDriver } from "./suite.mjs";

const FIREFOX = process.env.KOLVANE_FIREFOX ?? "/usr/bin/firefox-esr";

// unshare execs this file, so its parent (the test runner) is in the namespace it left.
if (!isRoot || readlinkSync("/proc/self/ns/mnt") === readlinkSync(`/proc/${process.ppid}/ns/mnt`)) {
  console.log(`SKIPPED: ${isRoot ? "not in a mount namespace of its own (run it under unshare --mount)" : "needs root, for its own mount namespace and the private pcscd"}`);
  process.exit(kSkipStatus);
}

// Each system folder the package writes into gets an overlay in this namespace: the machine's
// files below, the package's above, writes going to a scratch folder.
function overlay(scratch, root, target) {
  const upper = join(root, target);
  const work = join(scratch, "work", target.replaceAll("/", "_"));
  mkdirSync(upper, { recursive: true });
  mkdirSync(work, { recursive: true });
  execFileSync("mount", ["-t", "overlay", "overlay", "-o", `lowerdir=${target},upperdir=${upper},workdir=${work}`, target]);
}

const bed = await startBed();
const world = makeWorld();
const bank = await startBank(world);
world.setOrigins([bank.listed]);
const scratch = mkdtempSync(join(tmpdir(), "kolvane-installed-"));
const key = join(scratch, "extension-key.pem");
execFileSync("openssl", ["genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", key], { stdio: "ignore" });
// The test's profile needs no signature, so the add-on as web-ext built it stands in for the
// signed one.
const root = join(scratch, "root");
const xpi = join(scratch, "kolvane.xpi");
const laid = execFileSync(join(source, "packaging/extension-files"), [
  "--root", root, "--make-crx", join(bin, "kolvane_make_crx"), "--extension-key", key,
  "--xpi-out", xpi, "--signed-xpi", xpi,
], { encoding: "utf8" });
const id = laid.match(/\(id ([a-p]{32})\)/)[1];
// Only Chromium's own folder is overlaid: the other browsers' are in the package, not here.
for (const target of ["/usr/share", "/usr/lib/chromium", "/usr/lib/firefox-esr"]) overlay(scratch, root, target);

const homes = [];
const home = () => {
  const h = mkdtempSync(join(tmpdir(), "kolvane-installed-home-"));
  homes.push(h);
  return h;
};
const generateTac = (driver) =>
  scenarios({ world, bed, bank, driver }).find((c) => c.name.startsWith("GenerateTAC on the demo page")).fn();

test.after(async () => {
  await bank.stop();
  await bed.stop();
  stopAll();
  for (const h of [...homes, scratch]) rmSync(h, { recursive: true, force: true });
  world.remove();
});

test("the package's files: the signed extension for Chromium, the add-on and its policy for Firefox", () => {
  assert.deepEqual(readdirSync("/usr/lib/chromium/extensions"), [`${id}.json`]);
  assert.deepEqual(readdirSync("/usr/lib/firefox-esr/distribution/extensions"), ["vorn@kolvane.example.xpi"]);
  // The unpacked copy names the signing key, so `kolvane register` beside it would name its id.
  const manifest = JSON.parse(readFileSync("/usr/share/kolvane/extension/manifest.json", "utf8"));
  const der = execFileSync("openssl", ["pkey", "-in", key, "-pubout", "-outform", "DER"]);
  assert.equal(manifest.key, der.toString("base64"));
  // doctor finds the add-on and its policy where the package put them.
  let report = "";
  try {
    report = execFileSync(join(bin, "kolvane"), ["doctor", "--root", root], { encoding: "utf8" });
  } catch (e) {
    report = e.stdout; // exits 1 for what this machine lacks (the system-wide manifests)
  }
  assert.match(report, /^ok {4}firefox packaged extension: installed in every profile from \/usr\/lib\/firefox-esr\/distribution\/extensions\/vorn@kolvane\.example\.xpi/m);
});

test("Chromium installs the packed extension at its first start, and GenerateTAC passes through it", async () => {
  const profile = home();
  register("chromium", profile, undefined, key);
  // On Linux Chromium enables an extension its external files name without asking: the step
  // left to the cardholder is none. The browser is given no extension of its own.
  const context = await launchChromium(profile, hostEnvironment(world, bed), { withExtension: false, installed: id });
  try {
    const ours = await installedExtension(context, id);
    assert.equal(ours?.state, "ENABLED", JSON.stringify(ours));
    assert.notEqual(ours.location, "UNPACKED", "installed from the packed file, not loaded unpacked");
    await generateTac(pageDriver(() => context.newPage()));
  } finally {
    await context.close();
  }
});

test("Firefox ESR installs the add-on through the policy, and GenerateTAC passes through it", async () => {
  const profile = home();
  register("firefox", profile);
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: FIREFOX,
    headless: true,
    userDataDir: join(profile, "profile"),
    env: { ...process.env, HOME: profile, ...hostEnvironment(world, bed) },
    // A throw-away profile that takes unsigned add-ons: release and ESR builds take only signed
    // ones, which the package holds when a bank gives it one.
    extraPrefsFirefox: { "app.update.enabled": false, "extensions.update.enabled": false, "xpinstall.signatures.required": false },
  });
  try {
    await generateTac(pageDriver(() => browser.newPage()));
  } finally {
    await browser.close();
  }
});

test("Chromium on a managed machine: the policy's force-install, and GenerateTAC through it", async () => {
  // The same key's extension laid out for a managed machine instead: a policy that names its
  // update manifest, and no external extension file (hidden here under an empty folder).
  const managed = join(scratch, "managed");
  execFileSync(join(source, "packaging/extension-files"), [
    "--root", managed, "--make-crx", join(bin, "kolvane_make_crx"), "--extension-key", key,
    "--chromium-install", "policy",
  ], { stdio: ["ignore", "ignore", "inherit"] });
  execFileSync("mount", ["-t", "tmpfs", "tmpfs", "/usr/lib/chromium/extensions"]);
  execFileSync("mount", ["--bind", join(managed, "usr/share/kolvane"), "/usr/share/kolvane"]);
  overlay(scratch, managed, "/etc/chromium");
  assert.deepEqual(readdirSync("/etc/chromium/policies/managed"), ["kolvane-extension.json"]);

  const profile = home();
  register("chromium", profile, undefined, key);
  const context = await launchChromium(profile, hostEnvironment(world, bed), { withExtension: false, installed: id, updater: true });
  try {
    const ours = await installedExtension(context, id);
    assert.equal(ours?.state, "ENABLED", JSON.stringify(ours));
    assert.equal(ours.controlledInfo?.text !== undefined, true, `installed by policy: ${JSON.stringify(ours)}`);
    await generateTac(pageDriver(() => context.newPage()));
  } finally {
    await context.close();
  }
});
