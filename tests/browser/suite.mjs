// The browser tests' frame, the same in every browser: one card bed and bank for the file, the
// host registered in a temporary home per browser run, the scenarios, then the missing parts.
// `launch(home, env, withExtension)` starts the browser and gives { driver, close() }; a driver
// opens pages: open(url) gives { evaluate(fn, arg), frame(url), close() }, where frame(url) gives
// { evaluate(fn, arg) } in the page's frame that shows `url`.
import { test } from "node:test";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { hostEnvironment, makeWorld, register, source, startBank, startBed, startForeignSite, startTlsSite, stopAll, waitFor } from "./harness.mjs";
import { missingParts, replyWithoutId, scenarios } from "./scenarios.mjs";

// A driver over pages that have newPage(), goto() and evaluate(), as both browser libraries give.
export function pageDriver(newPage) {
  return {
    async open(url) {
      const page = await newPage();
      await page.goto(url);
      const frame = async (shown) => {
        let found;
        await waitFor(() => (found = page.frames().find((f) => f !== page.mainFrame() && f.url() === shown)),
                      10000, `a frame shows ${shown}`);
        return { evaluate: (fn, arg) => found.evaluate(fn, arg) };
      };
      return { evaluate: (fn, arg) => page.evaluate(fn, arg), frame, close: () => page.close() };
    },
  };
}

export async function browserSuite({ title, browser, launch }) {
  // First, so that a skip leaves nothing behind.
  const bed = await startBed();
  const world = makeWorld();
  const bank = await startBank(world);
  const foreign = await startForeignSite();
  const unlistedTls = await startTlsSite(world.folder);
  world.setOrigins([bank.listed, "https://bank.example"]);
  const homes = [];
  const home = () => {
    const h = mkdtempSync(join(tmpdir(), `kolvane-${browser}-`));
    homes.push(h);
    return h;
  };
  const withBrowser = async (profile, withExtension, body) => {
    const { driver, close } = await launch(profile, hostEnvironment(world, bed), withExtension);
    try {
      await body(driver);
    } finally {
      await close();
    }
  };
  const registered = (command) => {
    const profile = home();
    register(browser, profile, command);
    return profile;
  };

  test.after(async () => {
    await bank.stop();
    await foreign.stop();
    await unlistedTls.stop();
    await bed.stop();
    stopAll();
    for (const h of homes) rmSync(h, { recursive: true, force: true });
    world.remove();
  });

  test(`${title}: the bank page and the component`, async (t) => {
    await withBrowser(registered(), true, async (driver) => {
      for (const c of scenarios({ world, bed, bank, foreign, unlistedTls, driver })) await t.test(c.name, c.fn);
    });
  });

  test(`${title}: a reply without an id goes to no other call`, () =>
    withBrowser(registered(`'${process.execPath}' '${join(source, "tests/browser/fake_host.mjs")}'`), true,
                (driver) => replyWithoutId({ bank, driver })));

  test(`${title}: without the host or the extension the page is told which is missing`, async (t) => {
    await t.test("host-missing", () =>
      withBrowser(home(), true, (driver) => missingParts({ bank, driver, expect: "host-missing" })));
    await t.test("extension-missing", () =>
      withBrowser(registered(), false, (driver) => missingParts({ bank, driver, expect: "extension-missing" })));
  });
}
