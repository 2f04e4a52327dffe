// The bank page in Firefox ESR (the system's), through puppeteer-core over WebDriver BiDi, with
// the extension installed as a temporary add-on and the host registered in a temporary HOME.
import { test } from "node:test";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { extension, hostEnvironment, makeWorld, register, startBank, startBed, stopAll } from "./harness.mjs";
import { missingParts, scenarios } from "./scenarios.mjs";

const FIREFOX = process.env.KOLVANE_FIREFOX ?? "/usr/bin/firefox-esr";

async function launch(home, env, withExtension = true) {
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: FIREFOX,
    headless: true,
    userDataDir: join(home, "profile"),
    env: { ...process.env, HOME: home, ...env },
    extraPrefsFirefox: { "app.update.enabled": false, "extensions.update.enabled": false },
  });
  if (withExtension) await browser.installExtension(extension);
  return {
    browser,
    driver: {
      async open(url) {
        const page = await browser.newPage();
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
  const h = mkdtempSync(join(tmpdir(), "kolvane-firefox-"));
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

test("Firefox: the bank page and the component", async (t) => {
  const h = home();
  register("firefox", h);
  const { browser, driver } = await launch(h, hostEnvironment(world, bed));
  try {
    for (const c of scenarios({ world, bed, bank, driver })) await t.test(c.name, c.fn);
  } finally {
    await browser.close();
  }
});

test("Firefox: without the host or the extension the page is told which is missing", async (t) => {
  await t.test("host-missing", async () => {
    const { browser, driver } = await launch(home(), hostEnvironment(world, bed));
    try {
      await missingParts({ bank, driver, expect: "host-missing" });
    } finally {
      await browser.close();
    }
  });
  await t.test("extension-missing", async () => {
    const h = home();
    register("firefox", h);
    const { browser, driver } = await launch(h, hostEnvironment(world, bed), false);
    try {
      await missingParts({ bank, driver, expect: "extension-missing" });
    } finally {
      await browser.close();
    }
  });
});
