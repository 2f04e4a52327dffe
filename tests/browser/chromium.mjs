// The system's Chromium through playwright-core, with the extension loaded from the source tree
// and the profile in `home`, whose NativeMessagingHosts is where `kolvane register` writes.
import { join } from "node:path";
import { chromium } from "playwright-core";
import { extension, isRoot } from "./harness.mjs";

export const CHROMIUM = process.env.KOLVANE_CHROMIUM ?? "/usr/bin/chromium";

// `env` is added to the browser's environment, which it hands on to the hosts it starts. With
// `installed`, no extension is loaded from the source tree: the one the system installed (its
// external extension files) is started and waited for, by its id; playwright's
// --disable-default-apps would keep Chromium from reading those files.
export async function launchChromium(home, env, { withExtension = true, headless = true, viewport, installed } = {}) {
  const args = [
    ...(headless ? ["--headless=new"] : []),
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
    ignoreDefaultArgs: ["--disable-extensions", ...(installed ? ["--disable-default-apps"] : [])],
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config"), ...env },
    ...(viewport ? { viewport } : {}),
  });
  if (installed) {
    const ours = (worker) => worker.url().startsWith(`chrome-extension://${installed}/`);
    if (!context.serviceWorkers().some(ours)) await context.waitForEvent("serviceworker", { predicate: ours, timeout: 60000 });
  } else if (withExtension && context.serviceWorkers().length === 0) {
    await context.waitForEvent("serviceworker");
  }
  return context;
}
