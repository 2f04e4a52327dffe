// The system's Chromium through playwright-core, with the extension loaded from the source tree
// and the profile in `home`, whose NativeMessagingHosts is where `kolvane register` writes.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { extension, isRoot } from "./harness.mjs";

export const CHROMIUM = process.env.KOLVANE_CHROMIUM ?? "/usr/bin/chromium";

// `env` is added to the browser's environment, which it hands on to the hosts it starts.
// `anyCertificate`: https pages load whatever their certificate (the tests' own https site). With
// `installed`, no extension is loaded from the source tree: the one the system installed (its
// external extension files) is started and waited for, by its id; playwright's
// --disable-default-apps would keep Chromium from reading those files. With `updater`, the
// extension updater runs, which a policy's force-install needs to read its update manifest
// (a file:// one: nothing leaves the machine).
export async function launchChromium(home, env, { withExtension = true, headless = true, viewport, anyCertificate = false, installed, updater } = {}) {
  const args = [
    ...(headless ? ["--headless=new"] : []),
    ...(updater ? [] : ["--disable-background-networking"]),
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
    ignoreDefaultArgs: [
      "--disable-extensions",
      ...(installed ? ["--disable-default-apps"] : []),
      ...(updater ? ["--disable-background-networking"] : []),
    ],
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config"), ...env },
    ignoreHTTPSErrors: anyCertificate,
    ...(viewport ? { viewport } : {}),
  });
  if (installed) {
    // Installed in the background (a policy's only after its update manifest is read), and its
    // service worker may be idle by then: chrome://extensions says when it is there.
    for (const until = Date.now() + 60000; (await installedExtension(context, installed))?.state !== "ENABLED"; ) {
      if (Date.now() > until) throw new Error(`extension ${installed} not installed and enabled within 60 s`);
      await new Promise((r) => setTimeout(r, 250));
    }
  } else if (withExtension && context.serviceWorkers().length === 0) {
    await context.waitForEvent("serviceworker");
  }
  return context;
}

// What chrome://extensions knows of the extension `id` (undefined when it is not installed).
export async function installedExtension(context, id) {
  const page = await context.newPage();
  try {
    await page.goto("chrome://extensions");
    const info = await page.evaluate(() => new Promise((r) => chrome.developerPrivate.getExtensionsInfo({ includeDisabled: true }, r)));
    return info.find((e) => e.id === id);
  } finally {
    await page.close();
  }
}
