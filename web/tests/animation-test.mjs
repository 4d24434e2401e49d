// The page of an animated picture (`korina export --animate`) as Chromium
// and Firefox ESR play it, from its file: at chosen moments of its
// animation (set through the animation's own clock, never by waiting) the
// box shows the right frame's cells; the pause check box stops it; with
// reduced motion the first frame stands still. Fixtures are made here.
//
//   node animation-test.mjs --korina build/app/korina [--browser chrome|firefox]...
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import url from "node:url";
import zlib from "node:zlib";

import { launch, option, options } from "./browsers.mjs";

const korina = path.resolve(option("--korina", "build/app/korina"));
const browsers = options("--browser").length > 0 ? options("--browser") : ["chrome", "firefox"];
const work = fs.mkdtempSync(path.join(os.tmpdir(), "korina-animation-test-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));
let failures = 0;
function check(ok, what) {
  console.log((ok ? "  ok   " : "  FAIL ") + what);
  if (!ok) failures++;
}

// Four frames of one colour each, with delays of 0, 1, 30 and 50
// hundredths: they start at 0, 100, 200 and 500 ms of 1,000.
const colours = ["#FF0000", "#00FF00", "#0000FF", "#FFFF00"];
const delays = [0, 1, 30, 50];
const gif = path.join(work, "four.gif");
execFileSync("convert", [
  ...colours.flatMap((c, i) => ["-delay", String(delays[i]), "-size", "40x40", `xc:${c}`]),
  "-loop", "0", gif,
]);
const pagePath = path.join(work, "four.html");
execFileSync(korina, ["export", "--animate", "--whole", "-n", "32", "--glyph", "■", "--square", "-q", gif,
  "-o", pagePath]);
const pageUrl = url.pathToFileURL(pagePath).href;
// The same with plain cells, and the still page of its first frame: the
// frames' lines must be the still page's, which the preview and the page's
// picture draw.
const plainUrls = [["--animate"], []].map((animate, i) => {
  const file = path.join(work, `plain${i}.html`);
  execFileSync(korina, ["export", ...animate, "--whole", "-n", "32", "-q", gif, "-o", file]);
  return url.pathToFileURL(file).href;
});

// The colour of one screen pixel, as "#RRGGBB", from a 1 × 1 screenshot.
async function pixel(page, x, y) {
  const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 }, type: "png" });
  let at = 8;
  let type = 0;
  const idat = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const name = png.toString("latin1", at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (name === "IHDR") type = data[9];
    if (name === "IDAT") idat.push(data);
    at += 12 + length;
  }
  // The screenshot may be scaled: the first pixel of its first row.
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const hex = (v) => v.toString(16).padStart(2, "0").toUpperCase();
  if (type !== 2 && type !== 6) throw new Error(`unexpected PNG colour type ${type}`);
  return "#" + hex(raw[1]) + hex(raw[2]) + hex(raw[3]);
}

// The middle of the box's first cell: a pixel of its full-block glyph.
async function firstCell(page) {
  return page.evaluate(() => {
    const box = document.getElementById("k").getBoundingClientRect();
    const em = parseFloat(getComputedStyle(document.getElementById("k")).lineHeight);
    const strip = document.getElementById("s").getBoundingClientRect();
    const rowWidth = document.getElementById("k").querySelector("font").getBoundingClientRect();
    return { x: Math.round(rowWidth.left + em / 2), y: Math.round(box.top + em / 2), strip: strip.height };
  });
}

async function at(page, ms) {
  await page.evaluate((t) => {
    const a = document.getAnimations()[0];
    a.pause();
    a.currentTime = t;
  }, ms);
  // The next frame is drawn with the time set.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

for (const kind of browsers) {
  console.log(`${kind}:`);
  {
    const { browser, profile } = await launch(kind);
    try {
      const page = await browser.newPage();
      await page.setViewport({ width: 800, height: 600 });
      await page.goto(pageUrl, { waitUntil: "load" });
      const html = await page.content();
      check(!/<script/i.test(html), "the page holds no script");
      check((await page.evaluate(() => document.getAnimations().length)) === 1, "one animation plays");
      const cell = await firstCell(page);
      const box = await page.evaluate(() => document.getElementById("k").getBoundingClientRect().height);
      check(Math.abs(cell.strip - 4 * box) < 1, `the strip is four boxes high (${cell.strip} / ${box})`);
      for (const [ms, frame] of [[50, 0], [150, 1], [350, 2], [700, 3], [999, 3], [1050, 0], [2250, 2]]) {
        await at(page, ms);
        const got = await pixel(page, cell.x, cell.y);
        check(got === colours[frame], `at ${ms} ms frame ${frame + 1} (${colours[frame]}): ${got}`);
      }
      // The pause box: the animation stands while it is ticked. A fresh
      // page: once a script has paused an animation, its style's play
      // state no longer counts.
      await page.goto(pageUrl, { waitUntil: "load" });
      await page.click("#p");
      const state = await page.evaluate(() => getComputedStyle(document.getElementById("s")).animationPlayState);
      // The pause takes hold when the next frame is drawn.
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      const before = await page.evaluate(() => document.getAnimations()[0].currentTime);
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      const after = await page.evaluate(() => document.getAnimations()[0].currentTime);
      check(state === "paused" && before === after, `the pause box stops it (${state}, ${before} → ${after})`);
      await page.click("#p");
      check(
        (await page.evaluate(() => getComputedStyle(document.getElementById("s")).animationPlayState)) === "running",
        "unticked, it plays on");
      const pitches = [];
      for (const plainUrl of plainUrls) {
        await page.goto(plainUrl, { waitUntil: "load" });
        pitches.push(await page.evaluate(() => {
          const tops = [...document.querySelectorAll("br")].slice(0, 2).map((b) => b.getBoundingClientRect().top);
          return tops[1] - tops[0];
        }));
      }
      check(Math.abs(pitches[0] - pitches[1]) < 0.01, `plain frames' lines are the still page's (${pitches.join(" / ")} px)`);
    } finally {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
  {
    const { browser, profile } = await launch(kind, ["--force-prefers-reduced-motion"], {
      firefoxPrefs: { "ui.prefersReducedMotion": 1 },
    });
    try {
      const page = await browser.newPage();
      await page.setViewport({ width: 800, height: 600 });
      await page.goto(pageUrl, { waitUntil: "load" });
      const cell = await firstCell(page);
      const running = await page.evaluate(() => document.getAnimations().length);
      const got = await pixel(page, cell.x, cell.y);
      check(running === 0 && got === colours[0], `reduced motion shows frame 1 still (${running}, ${got})`);
    } finally {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
}
if (failures > 0) {
  console.log(`${failures} failed`);
  process.exit(1);
}
console.log("all passed");
