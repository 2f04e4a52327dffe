// The bank page in Firefox ESR (the system's), through puppeteer-core over WebDriver BiDi, with
// the extension installed as a temporary add-on and the host registered in a temporary HOME.
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { extension } from "./harness.mjs";
import { browserSuite, pageDriver } from "./suite.mjs";

const FIREFOX = process.env.KOLVANE_FIREFOX ?? "/usr/bin/firefox-esr";

await browserSuite({
  title: "Firefox",
  browser: "firefox",
  async launch(home, env, withExtension) {
    const browser = await puppeteer.launch({
      browser: "firefox",
      executablePath: FIREFOX,
      headless: true,
      // The tests' https site has a certificate of its own.
      acceptInsecureCerts: true,
      userDataDir: join(home, "profile"),
      env: { ...process.env, HOME: home, ...env },
      extraPrefsFirefox: { "app.update.enabled": false, "extensions.update.enabled": false },
    });
    if (withExtension) await browser.installExtension(extension);
    return { driver: pageDriver(() => browser.newPage()), close: () => browser.close() };
  },
});
