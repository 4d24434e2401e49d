// The README's picture of the web page: a photograph at 全体 with 56 cells
// and its preview, in headless Chromium at 1280 x 800.
//   node screenshot.mjs --page build-web/web --picture sunset.jpg --out docs/web-page.png
import path from "node:path";
import url from "node:url";
import fs from "node:fs";

import { launch, option } from "./browsers.mjs";

const pageDir = path.resolve(option("--page", "build-web/web"));
const picture = path.resolve(option("--picture"));
const out = path.resolve(option("--out", "docs/web-page.png"));

const { browser, profile } = await launch("chrome");
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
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
  await page.screenshot({ path: out });
  console.log(out + " written");
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
