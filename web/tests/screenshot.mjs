// The docs' pictures of the web page: a photograph at 全体 with 56 cells
// and its preview, as a person sees it in one browser at one size.
//   node screenshot.mjs --page build-web/web --picture sunset.jpg --out docs/web-page.png
//     [--browser chrome|firefox] [--width 1280] [--height 800]
//     [--second SCREEN2.png] [--dark] [--scroll-bars]
// --second also takes the screen scrolled down to the preview (a phone's
// long column), --dark the browser's dark mode, --scroll-bars ordinary
// scroll bars that take room.
import path from "node:path";
import url from "node:url";
import fs from "node:fs";

import { launch, option } from "./browsers.mjs";

const args = process.argv.slice(2);
const pageDir = path.resolve(option("--page", "build-web/web"));
const picture = path.resolve(option("--picture"));
const out = path.resolve(option("--out", "docs/web-page.png"));
const kind = option("--browser", "chrome");
const width = Number(option("--width", "1280"));
const height = Number(option("--height", "800"));
const dark = args.includes("--dark");
const second = option("--second") && path.resolve(option("--second"));

const { browser, profile } = await launch(kind, [], { scrollBars: args.includes("--scroll-bars") });
try {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  if (dark) await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
  await page.goto(url.pathToFileURL(path.join(pageDir, "index.html")).href);
  await page.waitForFunction(() => document.getElementById("ByteCount").textContent.length > 0);
  await (await page.$("#OpenDialog1")).uploadFile(picture);
  await page.waitForFunction(() => !document.getElementById("Button1").disabled, { timeout: 60000 });
  await page.focus("#SpinEdit1");
  await page.$eval("#SpinEdit1", (e) => e.select());
  await page.keyboard.type("56");
  await page.keyboard.press("Tab");
  await page.click("#WholePictureButton");
  // The page built and the preview drawn.
  await page.waitForFunction(() => !building && !frameRequested && !rebuild);
  await new Promise((r) => setTimeout(r, 1500));
  // Nothing focused: no focus ring in the picture.
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await page.screenshot({ path: out });
  console.log(out + " written");
  if (second) {
    // Scrolled down to the preview, as a person does on a phone. Chromium
    // draws a frame below the fold only once it comes into view (and
    // never in a screenshot of the whole page), so the second screen is
    // taken when the preview has shown its page there.
    await page.$eval("#Preview", (e) => e.scrollIntoView({ block: "end" }));
    await page.waitForFunction(() => previewState.shown > 0 && !previewState.busy, { timeout: 60000 });
    await new Promise((r) => setTimeout(r, 1500));
    await page.screenshot({ path: second });
    console.log(second + " written");
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
