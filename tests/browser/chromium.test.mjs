// The bank page in Chromium (the system's), through playwright-core, with the extension loaded
// from the source tree and the host registered in a temporary profile.
import { test } from "node:test";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { extension, hostEnvironment, isRoot, makeWorld, register, startBank, startBed, stopAll } from "./harness.mjs";
import { missingParts, scenarios } from "./scenarios.mjs";

const CHROMIUM = process.env.KOLVANE_CHROMIUM ?? "/usr/bin/chromium";

async function launch(home, env, withExtension = true) {
  const args = [
    "--headless=new",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    ...(withExtension ? [`--disable-extensions-except=${extension}`, `--load-extension=${extension}`] : []),
    ...(isRoot ? ["--no-sandbox"] : []),
  ];
  // The profile is $XDG_CONFIG_HOME/chromium, so its NativeMessagingHosts is where register writes.
  const context = await chromium.launchPersistentContext(join(home, ".config", "chromium"), {
    executablePath: CHROMIUM,
    headless: false,
    args,
    ignoreDefaultArgs: ["--disable-extensions"],
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config"), ...env },
  });
  if (withExtension && context.serviceWorkers().length === 0) await context.waitForEvent("serviceworker");
  return {
    context,
    driver: {
      async open(url) {
        const page = await context.newPage();
        await page.goto(url);
        return { evaluate: (fn, arg) => page.evaluate(fn, arg), close: () => page.close() };
      },
    },
  };
}

// First, so that a skip leaves nothing behind.
const bed = await startBed();
const world = makeWorld();
const bank = await startBank(world);
world.setOrigins([bank.listed, "https://bank.example"]);
const homes = [];
const home = () => {
  const h = mkdtempSync(join(tmpdir(), "kolvane-chromium-"));
  homes.push(h);
  return h;
};

test.after(async () => {
  await bank.stop();
  await bed.stop();
  stopAll();
  for (const h of homes) rmSync(h, { recursive: true, force: true });
  world.remove();
});

test("Chromium: the bank page and the component", async (t) => {
  const profile = home();
  register("chromium", profile);
  const { context, driver } = await launch(profile, hostEnvironment(world, bed));
  try {
    for (const c of scenarios({ world, bed, bank, driver })) await t.test(c.name, c.fn);
  } finally {
    await context.close();
  }
});

test("Chromium: without the host or the extension the page is told which is missing", async (t) => {
  await t.test("host-missing", async () => {
    const { context, driver } = await launch(home(), hostEnvironment(world, bed));
    try {
      await missingParts({ bank, driver, expect: "host-missing" });
    } finally {
      await context.close();
    }
  });
  await t.test("extension-missing", async () => {
    const profile = home();
    register("chromium", profile);
    const { context, driver } = await launch(profile, hostEnvironment(world, bed), false);
    try {
      await missingParts({ bank, driver, expect: "extension-missing" });
    } finally {
      await context.close();
    }
  });
});
