// What the page's tests and benchmarks share: their options and the
// browsers they drive, each in a profile of its own that also holds
// whatever a browser keeps in the user's folders (crash reports and the
// like), so nothing lands in the user's home.
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const require = createRequire(import.meta.url);
const puppeteer = require("puppeteer-core");

const args = process.argv.slice(2);

export function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
}

export function options(name) {
  return args.filter((a, i) => args[i - 1] === name);
}

// kind: "chrome" (Debian's Chromium) or "firefox" (Firefox ESR); extraArgs
// go to Chromium. scrollBars: ordinary scroll bars that take room, as most
// people's browsers show (puppeteer hides Chromium's; GTK's overlay ones
// take none). firefoxPrefs go to Firefox. The profile is the caller's to
// remove.
export async function launch(kind, extraArgs = [], { scrollBars = false, firefoxPrefs = {} } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `korina-${kind}-profile-`));
  const env = { ...process.env, HOME: profile, XDG_CONFIG_HOME: profile, XDG_CACHE_HOME: profile };
  const common = { headless: true, userDataDir: profile, env };
  const browser =
    kind === "chrome"
      ? await puppeteer.launch({
          ...common,
          browser: "chrome",
          executablePath: "/usr/bin/chromium",
          ...(scrollBars ? { ignoreDefaultArgs: ["--hide-scrollbars"] } : {}),
          args: [
            "--no-sandbox", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--no-first-run", ...extraArgs,
          ],
        })
      : await puppeteer.launch({
          ...common,
          browser: "firefox",
          executablePath: "/usr/bin/firefox-esr",
          extraPrefsFirefox: {
            "network.proxy.type": 0,
            "browser.download.useDownloadDir": true,
            ...(scrollBars ? { "widget.gtk.overlay-scrollbars.enabled": false } : {}),
            ...firefoxPrefs,
          },
        });
  return { browser, profile };
}
