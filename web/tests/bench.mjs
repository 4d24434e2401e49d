// The web page's figures beside the native program's, in one run:
//   node bench.mjs --korina build/app/korina [--drag build/bench/drag_preview_bench]
//                  --page build-web/web [--runs 3]
// - a 24-megapixel photograph (6000 x 4000, quality 90) to its page at 全体
//   and 99 cells, from the file's bytes to the page's bytes, in headless
//   Chromium, against `korina export --whole -n 99 -j 1` on the same file;
//   meanwhile the longest task on the page's main thread;
// - a drag of the frame over a 12-megapixel photograph at 全体 and 99
//   cells, a mouse event every 10 ms for 3 seconds, in Chromium and in
//   Firefox: whether the frame is
//   where the pointer puts it after every event, how late the page handles
//   an event, and the preview's refreshes a second, against the window's
//   preview under the same drag (drag_preview_bench, same run);
// - the page's start from file://, navigation to the controls answering
//   (the page's script has run: every control takes input, and a picture
//   or a save asked for before the engine is there waits for it) and to
//   the engine ready (the first page built and shown);
// - the size of the page's scripts (the wasm is inside engine.js).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import url from "node:url";

import { launch, option } from "./browsers.mjs";

const korina = path.resolve(option("--korina", "build/app/korina"));
const dragBench = path.resolve(option("--drag", path.join(path.dirname(korina), "../bench/drag_preview_bench")));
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
const jpeg12 = path.join(work, "photo12.jpg");
photo(jpeg12, 4000, 3000);
const dragSeconds = 3;
const dragInterval = 10; // ms between mouse events

// The window's preview under the same drag.
function desktopDrag() {
  const out = execFileSync(dragBench, [jpeg12, "99", String(dragSeconds), String(dragInterval)], {
    env: { ...process.env, QT_QPA_PLATFORM: "offscreen" },
    stdio: ["ignore", "pipe", "ignore"],
  }).toString();
  return Number(/preview refreshes a second: ([\d.]+)/.exec(out)[1]);
}

// The page's files at 全体 (the benchmark's own entry in page.js).
async function wholePage(page, file, name, n) {
  const bytes = fs.readFileSync(file).toString("base64");
  return page.evaluate(
    async (b64, name, n) => {
      const data = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      return korinaBenchWholePage(new File([data], name), n);
    },
    bytes, name, n
  );
}

// The frame dragged 40 pixels right and back, a pixel an event.
async function webDrag(page) {
  await page.evaluate(() => {
    const frame = document.getElementById("Shape1");
    window.korinaDrag = { moves: [], loads: 0 };
    // After the page's own handler: where the frame is once it has run.
    frame.addEventListener("pointermove", (e) => {
      const r = frame.getBoundingClientRect();
      korinaDrag.moves.push({ x: e.clientX, left: r.left, late: performance.now() - e.timeStamp });
    });
  });
  const r = await page.$eval("#Shape1", (e) => e.getBoundingClientRect().toJSON());
  const x = Math.round(r.left + r.width / 2);
  const y = Math.round(r.top + r.height / 2);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.evaluate(() => {
    korinaDrag.moves.length = 0;
    korinaDrag.shownBefore = korinaBenchPreviewsShown();
  });
  const start = performance.now();
  let sent = 0;
  while (performance.now() - start < dragSeconds * 1000) {
    const step = sent % 80;
    await page.mouse.move(x + (step < 40 ? step + 1 : 79 - step), y);
    sent++;
    const wait = start + sent * dragInterval - performance.now();
    if (wait > 0) await new Promise((done) => setTimeout(done, wait));
  }
  const elapsed = (performance.now() - start) / 1000;
  const log = await page.evaluate(() => ({ ...korinaDrag, loads: korinaBenchPreviewsShown() - korinaDrag.shownBefore }));
  await page.mouse.up();
  // The frame keeps the grabbed point under the pointer to within a picture
  // pixel's width on the screen (the frame moves by whole pixels).
  const zoom = (await page.$eval("#Sizer", (e) => e.clientWidth)) / 4000; // the 12-megapixel photograph
  const offset = log.moves.length ? log.moves[0].left - log.moves[0].x : 0;
  const followed = log.moves.filter((m) => Math.abs(m.left - m.x - offset) <= 1 / zoom + 1).length;
  return {
    sent,
    handled: log.moves.length,
    followed,
    eventsPerSecond: sent / elapsed,
    refreshes: log.loads / elapsed,
    medianLate: median(log.moves.map((m) => m.late)),
    mostLate: Math.max(0, ...log.moves.map((m) => m.late)),
  };
}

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
  // Start: navigation to the controls answering, and to the first page
  // built (the engine is ready).
  const answering = [];
  const starts = [];
  for (let i = 0; i < runs; i++) {
    const page = await browser.newPage();
    await page.goto(index);
    await page.waitForFunction(() => document.getElementById("ByteCount").textContent.length > 0);
    answering.push(await page.evaluate(() => performance.getEntriesByType("navigation")[0].domContentLoadedEventEnd));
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
  // The drag, the page's and the window's, in turns; in Chromium and then
  // in Firefox.
  const webDrags = [];
  const desktopDrags = [];
  const firefoxDrags = [];
  const firefoxDesktop = [];
  const firefox = await launch("firefox");
  try {
    for (const [b, drags, desktop] of [[browser, webDrags, desktopDrags], [firefox.browser, firefoxDrags, firefoxDesktop]])
      for (let i = 0; i < runs; i++) {
        const dragPage = await b.newPage();
        await dragPage.setViewport({ width: 1280, height: 800 });
        await dragPage.goto(index);
        await dragPage.waitForFunction(() => document.getElementById("ByteCount").textContent.length > 0);
        await wholePage(dragPage, jpeg12, "photo12.jpg", 99);
        await new Promise((done) => setTimeout(done, 300));
        drags.push(await webDrag(dragPage));
        await dragPage.close();
        desktop.push(desktopDrag());
      }
  } finally {
    await firefox.browser.close();
    fs.rmSync(firefox.profile, { recursive: true, force: true });
  }
  const size = ["engine.js", "page.js"].reduce((s, f) => s + fs.statSync(path.join(pageDir, f)).size, 0);
  const n = median(native);
  const w = median(web);
  console.log(`24-megapixel photograph, 全体, 99 cells (median of ${runs}):`);
  console.log(`  native korina export -j 1: ${n.toFixed(0)} ms`);
  console.log(`  web page in Chromium:      ${w.toFixed(0)} ms  (${(w / n).toFixed(2)} x native; at most 4)`);
  console.log(`  longest main-thread task meanwhile: ${longest.toFixed(0)} ms (at most 50)`);
  for (const [name, drags, desktop] of [["Chromium", webDrags, desktopDrags], ["Firefox", firefoxDrags, firefoxDesktop]]) {
    const webRefresh = median(drags.map((d) => d.refreshes));
    const desktopRefresh = median(desktop);
    console.log(`drag over a 12-megapixel photograph, 全体, 99 cells, an event every ${dragInterval} ms, ${name} (median of ${runs}):`);
    for (const d of drags)
      console.log(
        `  web: ${d.handled} of ${d.sent} events handled, the frame under the pointer after ${d.followed};` +
          ` handled ${d.medianLate.toFixed(1)} ms after the event (median), ${d.mostLate.toFixed(1)} ms at most;` +
          ` preview ${d.refreshes.toFixed(1)} refreshes/s`
      );
    console.log(`  preview refreshes a second: web page ${webRefresh.toFixed(1)}, window ${desktopRefresh.toFixed(1)}` +
      ` (${(webRefresh / desktopRefresh).toFixed(2)} of the window's; at least 0.5)`);
  }
  console.log(`start from file://, navigation to the controls answering: ${median(answering).toFixed(0)} ms (at most 500)`);
  console.log(`start from file://, navigation to the engine ready (first page shown): ${median(starts).toFixed(0)} ms`);
  console.log(`scripts with the wasm: ${(size / 1e6).toFixed(2)} MB (at most 1.5)`);
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(work, { recursive: true, force: true });
}
