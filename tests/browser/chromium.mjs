// The system's Chromium through playwright-core, with the extension loaded from the source tree
// and the profile in `home`, whose NativeMessagingHosts is where `kolvane register` writes.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { extension, isRoot } from "./harness.mjs";

export const CHROMIUM = process.env.KOLVANE_CHROMIUM ?? "/usr/bin/chromium";

// `env` is added to the browser's environment, which it hands on to the hosts it starts.
// `anyCertificate`: https pages load whatever their certificate (the tests' own https site).
export async function launchChromium(home, env, { withExtension = true, headless = true, viewport, anyCertificate = false } = {}) {
  const args = [
    ...(headless ? ["--headless=new"] : []),
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    // The cardholder's language (chromium-l10n), and no warning over the page about the test's
    // flags (--no-sandbox for root).
    "--lang=zh-TW",
    "--test-type",
    ...(withExtension ? [`--disable-extensions-except=${extension}`, `--load-extension=${extension}`] : []),
    ...(isRoot ? ["--no-sandbox"] : []),
  ];
  // The profile is $XDG_CONFIG_HOME/chromium, so its NativeMessagingHosts is where register writes.
  const profile = join(home, ".config", "chromium");
  // No offer to translate the bank's page over it.
  mkdirSync(join(profile, "Default"), { recursive: true });
  writeFileSync(join(profile, "Default", "Preferences"),
                JSON.stringify({ translate: { enabled: false }, intl: { accept_languages: "zh-TW,zh" } }));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: false,
    args,
    ignoreDefaultArgs: ["--disable-extensions"],
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config"), ...env },
    ignoreHTTPSErrors: anyCertificate,
    ...(viewport ? { viewport } : {}),
  });
  if (withExtension && context.serviceWorkers().length === 0) await context.waitForEvent("serviceworker");
  return context;
}
