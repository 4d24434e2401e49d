// The web page's figures beside the native program's, in one run:
//   node bench.mjs --korina build/korina --page build-web/web [--runs 3]
// - a 24-megapixel photograph (6000 x 4000, quality 90) to its page at 全体
//   and 99 cells, from the file's bytes to the page's bytes, in headless
//   Chromium, against `korina export --whole -n 99 -j 1` on the same file;
//   meanwhile the longest task on the page's main thread;
// - the page's start from file://, navigation to usable controls;
// - the size of the page's scripts (the wasm is inside engine.js).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import url from "node:url";

import { launch, option } from "./browsers.mjs";

const korina = path.resolve(option("--korina", "build/korina"));
const pageDir = path.resolve(option("--page", "build-web/web"));
const runs = Number(option("--runs", "3"));
const work = fs.mkdtempSync(path.join(os.tmpdir(), "korina-web-bench-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The photograph: smooth gradients with noise, as a camera gives.
function photo(file, width, height) {
  const header = Buffer.from(`P6\n${width} ${height}\n255\n`);
  const pixels = Buffer.alloc(width * height * 3);
  let seed = 99;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      const n = (seed % 23) - 11;
      const i = (y * width + x) * 3;
      pixels[i] = Math.max(0, Math.min(255, 128 + 100 * Math.sin(x / 300 + y / 700) + n));
      pixels[i + 1] = Math.max(0, Math.min(255, (x * 255) / width + n));
      pixels[i + 2] = Math.max(0, Math.min(255, 200 - (y * 150) / height + n));
    }
  const ppm = file + ".ppm";
  fs.writeFileSync(ppm, Buffer.concat([header, pixels]));
  fs.writeFileSync(file, execFileSync("cjpeg", ["-quality", "90", ppm], { maxBuffer: 1 << 30 }));
  fs.rmSync(ppm);
}

const jpeg = path.join(work, "photo24.jpg");
photo(jpeg, 6000, 4000);

// Native.
const native = [];
for (let i = 0; i < runs; i++) {
  const t = process.hrtime.bigint();
  execFileSync(korina, ["export", jpeg, "-o", path.join(work, "native.html"), "--whole", "-n", "99", "-j", "1", "-q"]);
  native.push(Number(process.hrtime.bigint() - t) / 1e6);
}

const { browser, profile } = await launch("chrome");
const index = url.pathToFileURL(path.join(pageDir, "index.html")).href;
try {
  // Start: navigation to the first page built (the engine is ready, every
  // control works).
  const starts = [];
  for (let i = 0; i < runs; i++) {
    const page = await browser.newPage();
    await page.goto(index);
    await page.waitForFunction(() => document.getElementById("ByteCount").textContent.length > 0);
    starts.push(await page.evaluate(() => window.korinaReadyAt));
    await page.close();
  }

  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(index);
  await page.waitForFunction(() => document.getElementById("ByteCount").textContent.length > 0);
  const bytes = fs.readFileSync(jpeg).toString("base64");
  const web = [];
  let longest = 0;
  for (let i = 0; i < runs; i++) {
    const r = await page.evaluate(async (b64) => {
      const data = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const tasks = [];
      const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries().map((e) => e.duration)));
      observer.observe({ type: "longtask", buffered: false });
      const file = new File([data], "photo24.jpg");
      const t0 = performance.now();
      const ms = await korinaBenchWholePage(file, 99);
      await new Promise((r) => setTimeout(r, 100));
      observer.disconnect();
      return { ms, total: performance.now() - t0, longest: Math.max(0, ...tasks) };
    }, bytes);
    web.push(r.ms);
    longest = Math.max(longest, r.longest);
  }
  const size = ["engine.js", "page.js"].reduce((s, f) => s + fs.statSync(path.join(pageDir, f)).size, 0);
  const n = median(native);
  const w = median(web);
  console.log(`24-megapixel photograph, 全体, 99 cells (median of ${runs}):`);
  console.log(`  native korina export -j 1: ${n.toFixed(0)} ms`);
  console.log(`  web page in Chromium:      ${w.toFixed(0)} ms  (${(w / n).toFixed(2)} x native; at most 4)`);
  console.log(`  longest main-thread task meanwhile: ${longest.toFixed(0)} ms (at most 50)`);
  console.log(`start from file://, navigation to usable controls: ${median(starts).toFixed(0)} ms (at most 500)`);
  console.log(`scripts with the wasm: ${(size / 1e6).toFixed(2)} MB (at most 1.5)`);
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(work, { recursive: true, force: true });
}
