// The bank page in Chromium (the system's), through playwright-core, with the extension loaded
// from the source tree and the host registered in a temporary profile.
import { launchChromium } from "./chromium.mjs";
import { browserSuite, pageDriver } from "./suite.mjs";

await browserSuite({
  title: "Chromium",
  browser: "chromium",
  async launch(home, env, withExtension) {
    const context = await launchChromium(home, env, { withExtension, anyCertificate: true });
    return { driver: pageDriver(() => context.newPage()), close: () => context.close() };
  },
});
