// Drives ＫＯＲＩＮＡ's web page (build-web/web) in Debian's headless
// Chromium and Firefox ESR, as a user would: pictures loaded through
// OpenDialog1, settings typed into the controls, the frame placed by clicks
// and drags on Image1. Every page saved must be byte for byte the page of
// `korina export` with the same settings. Fixtures are made here.
//
//   node page-test.mjs --korina build/korina --page build-web/web [--browser chrome|firefox]...
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import url from "node:url";
import zlib from "node:zlib";

import { launch, option, options } from "./browsers.mjs";

const korina = path.resolve(option("--korina", "build/korina"));
const pageDir = path.resolve(option("--page", "build-web/web"));
const browsers = options("--browser").length > 0 ? options("--browser") : ["chrome", "firefox"];

const work = fs.mkdtempSync(path.join(os.tmpdir(), "korina-web-test-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));
let failures = 0;
function check(ok, what) {
  if (ok) {
    console.log("  ok   " + what);
  } else {
    failures++;
    console.log("  FAIL " + what);
  }
}

// --- fixtures ---------------------------------------------------------------

// A photograph-like picture: smooth colours with fine detail, so that every
// sampling and every decoder setting shows in the pixels.
function writePpm(file, width, height) {
  const header = Buffer.from(`P6\n${width} ${height}\n255\n`);
  const pixels = Buffer.alloc(width * height * 3);
  let seed = 12345;
  const noise = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) % 17) - 8;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 3;
      pixels[i] = Math.max(0, Math.min(255, (x * 255) / width + noise()));
      pixels[i + 1] = Math.max(0, Math.min(255, 128 + 100 * Math.sin(x / 9 + y / 13) + noise()));
      pixels[i + 2] = Math.max(0, Math.min(255, (y * 255) / height + noise()));
    }
  fs.writeFileSync(file, Buffer.concat([header, pixels]));
}

// An Exif APP1 segment with the orientation tag, put after the start marker.
function withOrientation(jpeg, orientation) {
  const tiff = Buffer.from([
    0x4d, 0x4d, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08, // big-endian TIFF, IFD0 at 8
    0x00, 0x01, // one entry
    0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, orientation, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, // no next IFD
  ]);
  const body = Buffer.concat([Buffer.from("Exif\0\0", "latin1"), tiff]);
  const length = Buffer.alloc(2);
  length.writeUInt16BE(body.length + 2);
  return Buffer.concat([jpeg.subarray(0, 2), Buffer.from([0xff, 0xe1]), length, body, jpeg.subarray(2)]);
}

// A small ICC profile of the display kind: linear tone curves and primaries
// far from sRGB's, so that a decoder that applied it would change every
// colour.
function iccProfile() {
  const s15 = (v) => Math.round(v * 65536);
  const xyz = (x, y, z) => {
    const b = Buffer.alloc(20);
    b.write("XYZ ", 0, "latin1");
    b.writeInt32BE(s15(x), 8);
    b.writeInt32BE(s15(y), 12);
    b.writeInt32BE(s15(z), 16);
    return b;
  };
  const curve = Buffer.from([0x63, 0x75, 0x72, 0x76, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0]); // gamma 1.0
  const text = (t) => Buffer.concat([Buffer.from("text\0\0\0\0" + t + "\0", "latin1")]);
  const desc = (t) => {
    const b = Buffer.alloc(12 + t.length + 1 + 12 + 67);
    b.write("desc", 0, "latin1");
    b.writeUInt32BE(t.length + 1, 8);
    b.write(t, 12, "latin1");
    return b;
  };
  const tags = [
    ["desc", desc("korina test linear")],
    ["cprt", text("none")],
    ["wtpt", xyz(0.9642, 1.0, 0.8249)],
    ["rXYZ", xyz(0.6097, 0.3111, 0.0195)],
    ["gXYZ", xyz(0.2053, 0.6257, 0.0609)],
    ["bXYZ", xyz(0.1492, 0.0632, 0.7446)],
    ["rTRC", curve],
    ["gTRC", curve],
    ["bTRC", curve],
  ];
  const pad4 = (b) => Buffer.concat([b, Buffer.alloc((4 - (b.length % 4)) % 4)]);
  let at = 128 + 4 + 12 * tags.length;
  const table = Buffer.alloc(4 + 12 * tags.length);
  table.writeUInt32BE(tags.length, 0);
  const bodies = [];
  tags.forEach(([sig, body], i) => {
    table.write(sig, 4 + 12 * i, "latin1");
    table.writeUInt32BE(at, 8 + 12 * i);
    table.writeUInt32BE(body.length, 12 + 12 * i);
    bodies.push(pad4(body));
    at += pad4(body).length;
  });
  const header = Buffer.alloc(128);
  header.writeUInt32BE(at, 0);
  header.writeUInt32BE(0x02100000, 8); // version 2.1
  header.write("mntrRGB XYZ ", 12, "latin1");
  header.write("acsp", 36, "latin1");
  header.writeInt32BE(s15(0.9642), 68); // the D50 illuminant
  header.writeInt32BE(s15(1.0), 72);
  header.writeInt32BE(s15(0.8249), 76);
  return Buffer.concat([header, table, ...bodies]);
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function pngChunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  let c = 0xffffffff;
  for (const b of body) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE((c ^ 0xffffffff) >>> 0);
  return Buffer.concat([length, body, crc]);
}
// The PNG with a chunk put right after its header chunk (signature 8 bytes,
// IHDR 25).
function withChunk(png, chunk) {
  return Buffer.concat([png.subarray(0, 33), chunk, png.subarray(33)]);
}

function makeFixtures() {
  const f = (name) => path.join(work, name);
  writePpm(f("photo.ppm"), 240, 180);
  const cjpeg = (name, ...options) =>
    fs.writeFileSync(f(name), execFileSync("cjpeg", [...options, "-quality", "90", f("photo.ppm")]));
  writePpm(f("large.ppm"), 1200, 900);
  fs.writeFileSync(f("large.jpg"), execFileSync("cjpeg", ["-quality", "90", f("large.ppm")]));
  cjpeg("s444.jpg", "-sample", "1x1");
  cjpeg("s422.jpg", "-sample", "2x1");
  cjpeg("s420.jpg", "-sample", "2x2");
  cjpeg("s440.jpg", "-sample", "1x2");
  cjpeg("progressive.jpg", "-progressive");
  cjpeg("restart.jpg", "-restart", "1");
  cjpeg("grey.jpg", "-grayscale");
  fs.writeFileSync(f("turned.jpg"), withOrientation(fs.readFileSync(f("s420.jpg")), 6));
  fs.writeFileSync(f("mirrored.jpg"), withOrientation(fs.readFileSync(f("s444.jpg")), 7));
  execFileSync("convert", [f("photo.ppm"), "BMP3:" + f("photo.bmp")]);
  // Flat black, and checks of red and blue a pixel each.
  execFileSync("convert", ["-size", "32x32", "xc:black", "PNG24:" + f("black.png")]);
  const checks = Buffer.alloc(32 * 32 * 3);
  for (let i = 0; i < 32 * 32; i++) checks[3 * i + (((i >> 5) + (i & 31)) % 2 ? 2 : 0)] = 255;
  fs.writeFileSync(f("checks.ppm"), Buffer.concat([Buffer.from("P6\n32 32\n255\n"), checks]));
  execFileSync("convert", [f("checks.ppm"), "PNG24:" + f("checks.png")]);
  execFileSync("convert", [f("photo.ppm"), "-colors", "64", f("photo.gif")]);
  // An animated GIF: delays of 0, 1 and 35 hundredths, a frame taken off
  // to the background, played twice.
  execFileSync("convert", ["-dispose", "None", "-delay", "0", f("photo.ppm"), "-dispose", "Background",
    "-delay", "1", "(", f("photo.ppm"), "-roll", "+20+10", "-crop", "120x90+0+0", "+repage", ")", "-page", "+40+30",
    "-dispose", "None", "-delay", "35", "(", f("photo.ppm"), "-negate", ")", "-loop", "2", f("moving.gif")]);
  // Partly transparent: a soft-edged disc, opaque in the middle.
  execFileSync("convert", [
    f("photo.ppm"), "(", "-size", "240x180", "radial-gradient:white-black", ")",
    "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-define", "png:color-type=6", "PNG32:" + f("alpha.png"),
  ]);
  // 16 bits a sample, with a gamma that is not sRGB's: the desktop shows the
  // stored values, brought to 8 bits.
  execFileSync("convert", [
    f("alpha.png"), "-depth", "16", "-set", "gamma", "0.8", "-define", "png:color-type=6", "PNG64:" + f("wide.png"),
  ]);
  // 8 bits a sample with only a gamma chunk (no sRGB chunk), and one with an
  // ICC profile: the desktop shows the stored values in both.
  execFileSync("convert", [f("photo.ppm"), "-strip", "-set", "gamma", "0.6", "PNG24:" + f("gamma.png")]);
  execFileSync("convert", [f("photo.ppm"), "-strip", "PNG24:" + f("plain.png")]);
  const iccp = Buffer.concat([Buffer.from("korina test\0\0", "latin1"), zlib.deflateSync(iccProfile())]);
  fs.writeFileSync(f("icc.png"), withChunk(fs.readFileSync(f("plain.png")), pngChunk("iCCP", iccp)));
  // 16 bits a sample and no opacity, resized so that the samples are not
  // 8-bit values times 257: RGB, grey, and RGB with a profile and with a
  // gamma chunk. The desktop brings each sample to the nearest 8-bit value.
  const sixteen = ["-depth", "16", "-strip"];
  const grey16 = ["-colorspace", "Gray", ...sixteen, "-define", "png:color-type=0", "-define", "png:bit-depth=16"];
  execFileSync("convert", [f("photo.ppm"), "-resize", "300x200!", ...sixteen, "PNG48:" + f("rgb16.png")]);
  execFileSync("convert", [f("photo.ppm"), "-resize", "300x200!", ...grey16, "PNG:" + f("grey16.png")]);
  const rgb16 = fs.readFileSync(f("rgb16.png"));
  fs.writeFileSync(f("rgb16-icc.png"), withChunk(rgb16, pngChunk("iCCP", iccp)));
  fs.writeFileSync(f("rgb16-gamma.png"), withChunk(rgb16, pngChunk("gAMA", Buffer.from([0, 0, 0xea, 0x60]))));
  // 16 bits with a transparent colour (tRNS): the picture on a ground of
  // that colour, with a square of a colour that differs from it in the
  // last byte only, which stays opaque. RGB and grey.
  const onGround = (ground, near, form, name, clear) => {
    execFileSync("convert", [
      "-size", "300x200", "xc:" + ground, "(", f("photo.ppm"), "-resize", "200x150!", ")", "-geometry", "+50+25",
      "-composite", "-fill", near, "-draw", "rectangle 0,0 40,40", ...form, f(name),
    ]);
    fs.writeFileSync(f(name), withChunk(fs.readFileSync(f(name)), pngChunk("tRNS", Buffer.from(clear))));
  };
  onGround("#123456789ABC", "#123456789ABD", [...sixteen, "-define", "png:color-type=2", "-define", "png:bit-depth=16"], "rgb16-clear.png",
    [0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc]);
  onGround("#345634563456", "#345734573457", grey16, "grey16-clear.png", [0x34, 0x56]);
  // WebP with partly transparent pixels, lossless so that they are stored
  // exactly.
  execFileSync("convert", [f("alpha.png"), "-define", "webp:lossless=true", f("alpha.webp")]);
  // The same pixels in a file whose header says it has no opacity: opaque,
  // as the desktop reads it (a fuzz finding).
  const lossless = Buffer.from(fs.readFileSync(f("alpha.webp")));
  if (lossless.toString("latin1", 12, 16) !== "VP8L") throw new Error("alpha.webp is not a plain lossless WebP");
  lossless[24] &= ~0x10; // the lossless header's alpha_is_used bit
  fs.writeFileSync(f("said-opaque.webp"), lossless);
  // An animation of two opaque frames: its first.
  execFileSync("convert", [
    "-delay", "10", f("s444.jpg"), "(", f("s444.jpg"), "-negate", ")", "-loop", "0", f("anim.webp"),
  ]);
  // A palette with partly transparent entries.
  execFileSync("convert", [f("alpha.png"), "-colors", "50", "PNG8:" + f("palette.png")]);
  // Damaged and unknown files.
  const good = fs.readFileSync(f("s420.jpg"));
  fs.writeFileSync(f("damaged.jpg"), Buffer.concat([Buffer.from([0xff, 0xd8, 0x12, 0x34]), good.subarray(40, 400)]));
  fs.writeFileSync(f("damaged.png"), Buffer.concat([Buffer.from("\x89PNG\r\n\x1a\n", "latin1"), good.subarray(0, 300)]));
  fs.writeFileSync(f("photo.xyz"), good);
  fs.writeFileSync(f("damaged.webp"), fs.readFileSync(f("alpha.webp")).subarray(0, 200));
  for (const name of ["empty.bmp", "empty.png", "empty.gif"]) fs.writeFileSync(f(name), Buffer.alloc(0));
  // A PNG that declares 60000 x 60000 pixels: past the pixel limit, and
  // more than the engine's 4 GB.
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(60000, 0);
  ihdr.writeUInt32BE(60000, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  fs.writeFileSync(
    f("huge.png"),
    Buffer.concat([
      Buffer.from("\x89PNG\r\n\x1a\n", "latin1"),
      pngChunk("IHDR", ihdr),
      pngChunk("IDAT", zlib.deflateSync(Buffer.alloc(1000))),
      pngChunk("IEND", Buffer.alloc(0)),
    ])
  );
  // The same declared in a JPEG's frame header: its height and width, after
  // the marker (FF C0), its length and its precision.
  const hugeJpeg = Buffer.from(good);
  let frame = 2;
  while (hugeJpeg[frame + 1] !== 0xc0) frame += 2 + hugeJpeg.readUInt16BE(frame + 2);
  hugeJpeg.writeUInt16BE(60000, frame + 5);
  hugeJpeg.writeUInt16BE(60000, frame + 7);
  fs.writeFileSync(f("huge.jpg"), hugeJpeg);
  // A grey PNG of 36 megapixels, 144 MB in the engine, in a few kilobytes.
  const bigHeader = Buffer.alloc(13);
  bigHeader.writeUInt32BE(6000, 0);
  bigHeader.writeUInt32BE(6000, 4);
  bigHeader.set([8, 0, 0, 0, 0], 8);
  fs.writeFileSync(
    f("big.png"),
    Buffer.concat([
      Buffer.from("\x89PNG\r\n\x1a\n", "latin1"),
      pngChunk("IHDR", bigHeader),
      pngChunk("IDAT", zlib.deflateSync(Buffer.alloc(6001 * 6000, 0x80))),
      pngChunk("IEND", Buffer.alloc(0)),
    ])
  );
  // A progressive photograph large enough that its decode takes a while.
  writePpm(f("large.ppm"), 2600, 2000);
  execFileSync("cjpeg", ["-progressive", "-quality", "90", "-outfile", f("large.jpg"), f("large.ppm")]);
  return f;
}

// --- the cases: a picture, the settings, how the frame gets there -----------

const titleOfAll = "～①㈱髙 <&\"";
const cases = [
  { picture: "s444.jpg", click: [10, 20], n: 32 },
  { picture: "s422.jpg", click: [100, 90], drag: [-37, 12], n: 40, glyph: "■", title: titleOfAll },
  { picture: "s420.jpg", whole: true, n: 50, glyph: "★" },
  { picture: "s440.jpg", click: [5, 7], n: 45, k: 3, background: "#102030", square: true },
  { picture: "progressive.jpg", click: [200, 150], n: 60, glyph: "▲" },
  { picture: "restart.jpg", click: [5, 5], keys: [["ArrowLeft", 26], ["ArrowUp", 16], ["ArrowDown", 1]], n: 35, glyph: "▼", title: "€ 😀" },
  { picture: "grey.jpg", click: [30, 30], n: 33, glyph: "◆", k: 2 },
  { picture: "turned.jpg", whole: true, n: 64 },
  { picture: "mirrored.jpg", click: [60, 70], n: 32, k: 4 },
  { picture: "photo.bmp", click: [0, 0], n: 99, glyph: "★" },
  { picture: "alpha.png", whole: true, n: 48, background: "#33CC99" },
  { picture: "alpha.png", click: [80, 50], n: 32, background: "#FF0000" },
  { picture: "wide.png", whole: true, n: 40, background: "#000000" },
  { picture: "palette.png", click: [20, 30], n: 32, k: 5, background: "#8080FF" },
  { picture: "gamma.png", whole: true, n: 45 },
  { picture: "icc.png", click: [10, 10], n: 40, k: 2, background: "#FFCC00" },
  { picture: "rgb16.png", click: [0, 0], n: 99 },
  { picture: "grey16.png", whole: true, n: 45 },
  { picture: "rgb16-icc.png", click: [10, 10], n: 45 },
  { picture: "rgb16-gamma.png", whole: true, n: 50 },
  { picture: "rgb16-clear.png", click: [0, 0], n: 60, background: "#FF0000" },
  { picture: "grey16-clear.png", whole: true, n: 40, background: "#33CC99" },
  { picture: "alpha.webp", whole: true, n: 48, background: "#33CC99" },
  { picture: "alpha.webp", click: [80, 50], n: 32, background: "#FF0000" },
  { picture: "said-opaque.webp", click: [60, 40], n: 40, background: "#FF0000" },
  { picture: "anim.webp", click: [30, 40], n: 50, glyph: "◆" },
  { picture: "photo.gif", whole: true, n: 99, glyph: "■", square: true },
  // アニメーション: the page of all frames; a still GIF's page as without it.
  { picture: "moving.gif", whole: true, n: 48, animate: true },
  { picture: "moving.gif", click: [30, 20], n: 32, animate: true, maxKB: 40, phrase: "動く絵" },
  { picture: "anim.webp", whole: true, n: 40, animate: true, square: true, lookAlike: true },
  { picture: "photo.gif", whole: true, n: 40, animate: true },
  // 文字列, 見た目の色 and 上限 KB, with K > 1 and 全体 in a few of them.
  { picture: "s444.jpg", click: [12, 9], n: 32, phrase: "夜空にＡ★ｶﾞ" },
  { picture: "s420.jpg", click: [100, 90], n: 36, lookAlike: true, background: "#000000" },
  { picture: "photo.bmp", click: [3, 4], n: 32, k: 2, lookAlike: true },
  { picture: "alpha.png", whole: true, n: 40, lookAlike: true, phrase: "■●★", background: "#336699" },
  { picture: "s422.jpg", click: [20, 10], n: 50, maxKB: 12 },
  { picture: "progressive.jpg", whole: true, n: 64, maxKB: 30, phrase: "星", square: true },
  { picture: "grey.jpg", click: [9, 9], n: 40, k: 3, maxKB: 9, lookAlike: true, glyph: "■" },
  // 字形を選ぶ and マスの背景色: the ink maps from the engine's table.
  { picture: "s444.jpg", click: [12, 9], n: 32, k: 3, glyphSet: "罫線" },
  { picture: "photo.bmp", click: [3, 4], n: 40, k: 2, glyphSet: "図形", cellBackground: true, maxKB: 20, square: true },
  { picture: "alpha.png", whole: true, n: 40, cellBackground: true, glyph: "★" },
  // Characters of no preset: their maps from glyph-maps.js, loaded then.
  { picture: "s420.jpg", click: [100, 90], n: 32, glyphSet: "あ漢ｶ田Ａ〒", cellBackground: true },
  // Characters the browsers were not measured for: their inks from the
  // engine's table.
  { picture: "s422.jpg", click: [50, 60], n: 32, lookAlike: true, phrase: "夜空に星〒ｱ㈱" },
  // Markup in the title and the glyph is written as text (last: the
  // preview, checked after it, then shows N × N glyphs and runs no script).
  { picture: "s444.jpg", click: [20, 10], n: 33, glyph: "<", title: "</TITLE><script>alert(1)</script>&amp;" },
];

// Phrases over one picture and frame: what the browser's Unicode data and
// the desktop's Qt make of them must be the same page.
const phrases = [
  "夜空に星が降る",
  "Hello, World! ~\\ <&\">",
  "ｶﾞｷﾞﾊﾟｳﾞﾜﾞｸﾟｱﾞﾞ｡｢ｰ｣",
  "か\u3099き\u3099は\u309A",
  "\u0301あ\u0308",
  "一行目\r\n二行目\t三",
  "👍🏽👋🏿あ",
  "👨\u200D👩\u200D👧\u200D👦家族",
  "€😀ñ𠮷ฟ",
  "\u200Bい\uFEFFe\u0301",
];

function expectedPage(f, c, frame, out = path.join(work, "expected.html"), more = []) {
  const options = ["export", f(c.picture), "-o", out, "-q", "-n", String(c.n), ...more];
  if (c.whole) options.push("--whole");
  else options.push("--at", `${frame.x0},${frame.y0}`, "-k", String(c.k || 1));
  options.push("--glyph", c.glyph || "●", "--title", c.title || "");
  options.push("--background", c.background || "#FFFFFF");
  if (c.square) options.push("--square");
  if (c.phrase) options.push("--phrase", c.phrase);
  if (c.lookAlike) options.push("--look-alike");
  if (c.maxKB) options.push("--max-bytes", String(c.maxKB * 1024));
  if (c.glyphSet) options.push("--glyphs", c.glyphSet);
  if (c.cellBackground) options.push("--cell-background");
  if (c.animate) options.push("--animate");
  execFileSync(korina, options, { stdio: ["ignore", "ignore", "inherit"] });
  return fs.readFileSync(out);
}

// --- driving the page -------------------------------------------------------

// How long a wait for the page may take: a bound on a failure only, which a
// slow and busy machine stays well inside.
const WaitMs = 180000;

async function openPage(browser) {
  const page = await browser.newPage();
  page.setDefaultTimeout(WaitMs);
  page.on("pageerror", (e) => console.log("  page error: " + e.message));
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(url.pathToFileURL(path.join(pageDir, "index.html")).href);
  await page.waitForFunction(() => document.getElementById("ByteCount").textContent.length > 0);
  // The download's bytes and name, as the page hands them to the browser.
  await page.evaluate(() => {
    window.savedPages = [];
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (this.download) {
        const name = this.download;
        fetch(this.href)
          .then((r) => r.arrayBuffer())
          .then((b) => window.savedPages.push({ name, bytes: Array.from(new Uint8Array(b)) }));
        return;
      }
      return click.call(this);
    };
  });
  return page;
}

async function settle(page) {
  // Two animation frames and no build in flight: the page shows every change.
  await page.evaluate(
    () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 50))))
  );
  await page.waitForFunction(() => !building && !frameRequested && !rebuild);
}

async function load(page, file) {
  const before = await page.$eval("#Message", (e) => e.textContent);
  const input = await page.$("#OpenDialog1");
  // The page's own change handler comes first and starts the load, which
  // holds Button1 disabled until it ends: once the test's handler has run,
  // an enabled button means the load is over, however soon it is looked at.
  await input.evaluate((e) => {
    window.loadStarted = false;
    e.addEventListener("change", () => (window.loadStarted = true), { once: true });
  });
  await input.uploadFile(file);
  await page.waitForFunction(() => window.loadStarted && !document.getElementById("Button1").disabled);
  await settle(page);
  return before;
}

async function setValue(page, id, value) {
  await page.$eval(
    "#" + id,
    (e, v) => {
      if (e.type === "checkbox") e.checked = v;
      else e.value = v;
      e.dispatchEvent(new Event("input", { bubbles: true }));
      e.dispatchEvent(new Event("change", { bubbles: true }));
      e.dispatchEvent(new Event("blur"));
    },
    value
  );
}

async function typeInto(page, id, text) {
  await page.focus("#" + id);
  await page.$eval("#" + id, (e) => e.select());
  await page.keyboard.press("Backspace");
  if (text.length) await page.keyboard.type(text);
  await page.keyboard.press("Tab");
}

// Where picture pixel (x, y) is on the screen at zoom 1.
async function screenPoint(page, x, y) {
  const r = await page.$eval("#Sizer", (e) => {
    const b = e.getBoundingClientRect();
    return { left: b.left, top: b.top };
  });
  return [r.left + x + 0.5, r.top + y + 0.5];
}

async function savedPage(page) {
  await page.evaluate(() => {
    window.savedPages = [];
  });
  await page.click("#Button2");
  await page.waitForFunction(() => window.savedPages.length > 0);
  const saved = await page.evaluate(() => window.savedPages[0]);
  return { name: saved.name, bytes: Buffer.from(saved.bytes) };
}

async function runCase(page, f, c) {
  await page.$eval("#ZoomBox", (e) => {
    e.value = "1";
    e.dispatchEvent(new Event("change"));
  });
  await load(page, f(c.picture));
  await typeInto(page, "SpinEdit1", String(c.n));
  await typeInto(page, "PixelsPerCellEdit", String(c.k || 1));
  await typeInto(page, "edit1", c.glyph || "●");
  await typeInto(page, "Edit2", c.title || "");
  await setValue(page, "Shape2", (c.background || "#FFFFFF").toLowerCase());
  await setValue(page, "SquareCellsBox", !!c.square);
  await setValue(page, "PhraseEdit", c.phrase || "");
  await setValue(page, "LookAlikeBox", !!c.lookAlike);
  await setValue(page, "AnimateBox", !!c.animate);
  await typeInto(page, "MaxBytesEdit", String(c.maxKB || 0));
  await setValue(page, "GlyphSetBox", c.glyphSet || "");
  await setValue(page, "CellBackgroundBox", !!c.cellBackground);
  if (c.whole) {
    await page.click("#WholePictureButton");
  } else {
    const [cx, cy] = c.click;
    await page.mouse.click(...(await screenPoint(page, cx, cy)));
    if (c.drag) {
      const [fx, fy] = await screenPoint(page, cx + 2, cy + 2);
      await page.mouse.move(fx, fy);
      await page.mouse.down();
      await page.mouse.move(fx + c.drag[0] / 2, fy + c.drag[1] / 2);
      await page.mouse.move(fx + c.drag[0], fy + c.drag[1]);
      await page.mouse.up();
    }
    // The keys move it by a pixel (off the picture too); the picture has
    // the focus after the click.
    for (const [key, times] of c.keys || []) for (let i = 0; i < times; i++) await page.keyboard.press(key);
  }
  await settle(page);
  const frame = await page.evaluate(() => ({ x0: state.x0, y0: state.y0 }));
  const saved = await savedPage(page);
  const expected = expectedPage(f, c, frame);
  const options = [c.phrase && "文字列", c.lookAlike && "見た目の色", c.maxKB && `上限 ${c.maxKB} KB`,
    c.glyphSet && `字形を選ぶ ${c.glyphSet}`, c.cellBackground && "マスの背景色", c.animate && "アニメーション"].filter(Boolean);
  const what =
    `${c.picture} N=${c.n} ${c.whole ? "全体" : `at ${frame.x0},${frame.y0} K=${c.k || 1}`}` +
    (options.length ? " " + options.join(" ") : "");
  const same = saved.bytes.equals(expected);
  check(same, what + ": the saved page is korina export's");
  if (!same && process.env.KORINA_WEB_KEEP) {
    fs.mkdirSync(process.env.KORINA_WEB_KEEP, { recursive: true });
    fs.writeFileSync(path.join(process.env.KORINA_WEB_KEEP, c.picture + ".web.html"), saved.bytes);
    fs.writeFileSync(path.join(process.env.KORINA_WEB_KEEP, c.picture + ".korina.html"), expected);
  }
  check(saved.name === c.picture.replace(/\.[^.]*$/, "") + ".html", what + ": named " + saved.name);
  return saved;
}

async function badInput(page, f) {
  await load(page, f("s444.jpg"));
  const before = await savedPage(page);
  const shown = await page.$eval("#ByteCount", (e) => e.textContent);
  for (const [file, message] of [
    // The library's messages, as the window shows them.
    ["damaged.jpg", "Bogus Huffman table definition"],
    ["damaged.png", "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞは有効ではありません."],
    ["damaged.webp", "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞは有効ではありません."],
    // An empty file is a damaged picture, not an empty one.
    ["empty.bmp", "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞは有効ではありません."],
    ["empty.png", "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞは有効ではありません."],
    ["empty.gif", "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞは有効ではありません."],
    ["photo.xyz", "拡張子 .xyz の画像形式は処理できません."],
    // The window's and korina export's message: the limit before the memory.
    ["huge.png", "画像が大きすぎます (60000 × 60000 ピクセル, 上限 134,217,728 ピクセル)."],
    ["huge.jpg", "画像が大きすぎます (60000 × 60000 ピクセル, 上限 134,217,728 ピクセル)."],
  ]) {
    await load(page, f(file));
    const text = await page.$eval("#Message", (e) => e.textContent);
    check(text.includes(message), `${file}: the message "${text}"`);
    const after = await savedPage(page);
    check(after.bytes.equals(before.bytes) && after.name === before.name, `${file}: the picture and page stay`);
    check((await page.$eval("#ByteCount", (e) => e.textContent)) === shown, `${file}: the byte count stays`);
  }
}

// The engine's memory is given back after a large picture: the next load
// takes a fresh engine, and a picture refused on the way keeps the large
// one and its page.
async function memoryGivenBack(page, f) {
  const memory = () => page.evaluate(() => current.memory);
  const large = await page.evaluate(() => LargeEngineBytes);
  await load(page, f("big.png"));
  const big = await savedPage(page);
  const held = await memory();
  check(held > large, `a 36-megapixel picture: the engine holds ${held} bytes`);
  await load(page, f("damaged.jpg"));
  const after = await savedPage(page);
  check(after.bytes.equals(big.bytes) && after.name === big.name, "a damaged picture after it: the large picture and its page stay");
  check((await memory()) === held, "a damaged picture after it: the same engine");
  await runCase(page, f, { picture: "s444.jpg", click: [15, 25], n: 40 });
  const frame = await page.evaluate(() => ({ x0: state.x0, y0: state.y0 }));
  const small = await memory();
  check(small < large, `a small picture after it: the engine holds ${small} bytes`);
  const saved = await savedPage(page);
  check(saved.bytes.equals(expectedPage(f, { picture: "s444.jpg", n: 40 }, frame)), "a small picture after it: korina export's page");
}

// A decode that takes a while shows the progress bar, moving, and hides it
// at the end. The worker paces the decode (a fixed wait at each of its
// progress steps), so that it takes a while however fast the machine: the
// bar's delay is 200 ms, the paced decode at least 200 steps of 5 ms.
async function progressShows(page, f) {
  await page.evaluate(() => {
    // Every value the bar holds while it shows, as it changes.
    window.progressSeen = [];
    const bar = document.getElementById("ProgressBar1");
    const note = () => {
      if (!bar.classList.contains("busy") || getComputedStyle(bar).visibility === "hidden") return;
      const value = bar.value / bar.max;
      if (window.progressSeen.at(-1) !== value) window.progressSeen.push(value);
    };
    window.progressWatch = new MutationObserver(note);
    window.progressWatch.observe(bar, { attributes: true });
  });
  await page.evaluate(() => ask({ type: "pace", ms: 5 }));
  const start = Date.now();
  try {
    await load(page, f("large.jpg"));
  } finally {
    await page.evaluate(() => ask({ type: "pace", ms: 0 }));
  }
  const ms = Date.now() - start;
  const seen = await page.evaluate(() => {
    window.progressWatch.disconnect();
    return { values: window.progressSeen, busyNow: document.getElementById("ProgressBar1").classList.contains("busy") };
  });
  const moving = seen.values.filter((v) => v > 0);
  const rising = moving.every((v, i) => i === 0 || v > moving[i - 1]);
  const most = Math.round((moving.at(-1) || 0) * 100);
  check(
    moving.length >= 2 && rising,
    `a ${ms} ms decode shows the progress bar moving (${moving.length} steps, up to ${most} %)`
  );
  check(!seen.busyNow, "the bar is gone once the picture is there");
  check((await page.$eval("#ByteCount", (e) => e.textContent)).endsWith(" バイト"), "the large picture's page is built");
}

async function phraseTable(page, f) {
  const base = { picture: "s444.jpg", click: [15, 25], n: 32 };
  await runCase(page, f, base);
  const frame = await page.evaluate(() => ({ x0: state.x0, y0: state.y0 }));
  for (const phrase of phrases) {
    await setValue(page, "PhraseEdit", phrase);
    await settle(page);
    // A text field holds no line break: the browser takes them out, as
    // the page would.
    const typed = await page.$eval("#PhraseEdit", (e) => e.value);
    const saved = await savedPage(page);
    const same = saved.bytes.equals(expectedPage(f, { ...base, phrase: typed }, frame));
    check(same, `文字列 ${JSON.stringify(phrase)}: the saved page is korina export's`);
    if (!same && process.env.KORINA_WEB_KEEP) {
      fs.mkdirSync(process.env.KORINA_WEB_KEEP, { recursive: true });
      fs.writeFileSync(path.join(process.env.KORINA_WEB_KEEP, "phrase.web.html"), saved.bytes);
    }
  }
  // The characters the preview paints during a drag are the engine's, as a
  // browser shows the page's: a glyph of markup and a character the code
  // page lacks as themselves, not as their references.
  const shownCharacters = async (id, text) => {
    await setValue(page, id, text);
    await settle(page);
    return JSON.stringify(await page.evaluate(async () => (await currentPage()).characters));
  };
  await setValue(page, "PhraseEdit", "");
  const glyph = await shownCharacters("edit1", "<");
  check(glyph === JSON.stringify(["<"]), `the glyph "<" is painted as "<": ${glyph}`);
  await setValue(page, "edit1", "●");
  const phrase = await shownCharacters("PhraseEdit", "a\u{1F600}");
  check(phrase === JSON.stringify(["ａ", "\u{1F600}"]), `the phrase's characters are painted as shown: ${phrase}`);
  await setValue(page, "PhraseEdit", "");
  await settle(page);
}

// Settings the engine refuses: the window's message, the page shown before
// kept; and values typed out of range, handled as the window's spinners do.
async function badOptions(page, f) {
  await runCase(page, f, { picture: "s444.jpg", click: [15, 25], n: 40 });
  const before = await savedPage(page);
  const refused = async (id, value, message, what) => {
    await setValue(page, id, value);
    await settle(page);
    const text = await page.$eval("#Message", (e) => e.textContent);
    check(text.includes(message), `${what}: the message "${text}"`);
    const after = await savedPage(page);
    check(after.bytes.equals(before.bytes), `${what}: the page shown before stays`);
  };
  await refused("PhraseEdit", "あ".repeat(257), "文字列は 256 文字までです (257 文字)", "257 characters");
  // A glyph of more than two bytes of code page 932, which the window's box
  // and korina export refuse too.
  await refused("edit1", "●A", "設定「文字(全角1文字)」の値「●A」は正しくありません", "the glyph ●A");
  await setValue(page, "edit1", "●");
  await settle(page);
  await setValue(page, "PhraseEdit", "あ".repeat(256));
  await settle(page);
  check((await page.$eval("#Message", (e) => e.textContent)) === "", "256 characters: taken, the message gone");
  await setValue(page, "PhraseEdit", "");
  await settle(page);
  await refused("MaxBytesEdit", "1", "上限 1,024 バイトに収まりません (最小 ", "上限 1 KB at N = 40");
  await typeInto(page, "MaxBytesEdit", "0");
  // A glyph the browsers were not measured for: its ink from the engine's
  // table, made from the desktop's outlines, gives korina export's page.
  await typeInto(page, "edit1", "夜");
  await settle(page);
  await setValue(page, "LookAlikeBox", true);
  await settle(page);
  const text = await page.$eval("#Message", (e) => e.textContent);
  const frame = await page.evaluate(() => ({ x0: state.x0, y0: state.y0 }));
  const withYoru = await savedPage(page);
  const c = { picture: "s444.jpg", n: 40, glyph: "夜", lookAlike: true };
  check(withYoru.bytes.equals(expectedPage(f, c, frame)), `見た目の色 with 夜: korina export's page (message "${text}")`);
  // A phrase's character outside code page 932 has no ink there: named,
  // and the page shown before stays.
  await setValue(page, "PhraseEdit", "夜😀");
  await settle(page);
  const refusal = await page.$eval("#Message", (e) => e.textContent);
  check(refusal.includes("「😀」(U+1F600)") && refusal.includes("見た目の色"), `見た目の色 with 😀: the message "${refusal}"`);
  check((await savedPage(page)).bytes.equals(withYoru.bytes), "見た目の色 with 😀: the page shown before stays");
  await setValue(page, "PhraseEdit", "");
  await settle(page);
  // So does a glyph outside it (held as a character reference): the same
  // message, the page shown before kept.
  for (const [glyph, code] of [["😀", "U+1F600"], ["ヷ", "U+30F7"], ["€", "U+20AC"]]) {
    // Set at once: typed, the emptied box would give a page of its own.
    await setValue(page, "edit1", glyph);
    await settle(page);
    const said = await page.$eval("#Message", (e) => e.textContent);
    check(said.includes(`見た目の色: 「${glyph}」(${code}) は字形の濃さが分からないため使えません`), `見た目の色 with the glyph ${glyph}: the message "${said}"`);
    check((await savedPage(page)).bytes.equals(withYoru.bytes), `見た目の色 with the glyph ${glyph}: the page shown before stays`);
  }
  await setValue(page, "LookAlikeBox", false);
  await typeInto(page, "edit1", "●");
  // Typed values out of range: below 0 and not a number are no limit,
  // and leaving the field puts the value in range.
  for (const [typed, shown] of [["-5", "0"], ["abc", "0"]]) {
    await typeInto(page, "MaxBytesEdit", typed);
    await settle(page);
    const value = await page.$eval("#MaxBytesEdit", (e) => e.value);
    check(value === shown, `上限 KB typed "${typed}": shows "${value}"`);
  }
  await typeInto(page, "MaxBytesEdit", "0");
  await settle(page);
  check((await savedPage(page)).bytes.equals(before.bytes), "上限 KB back at 0: the page without a limit");
}

async function previewShowsCells(page, n) {
  const preview = await page.$("#Preview");
  const frame = await preview.contentFrame();
  // The preview takes the last page when its frame has read it, which may
  // come after the page is built: waited for, not assumed.
  await frame
    .waitForFunction(
      (n) => document.querySelectorAll("font[color]").length > 0 && document.querySelectorAll("br").length === n,
      {},
      n
    )
    .catch(() => {});
  const r = await frame.evaluate(() => ({
    charset: document.characterSet,
    glyphs: document.body.textContent.replace(/\s/g, "").length,
    rows: document.querySelectorAll("br").length,
  }));
  check(r.charset === "Shift_JIS", `the preview reads as ${r.charset}`);
  check(r.glyphs === n * n && r.rows === n, `the preview shows ${r.glyphs} glyphs in ${r.rows} rows (N = ${n})`);
  // The frame nudged: the preview takes the new page's colours into the
  // cells it shows, and its cells are then those of the saved page.
  await page.focus("#ScrollBox1");
  for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowRight");
  await settle(page);
  const saved = await savedPage(page);
  const colours = [...saved.bytes.toString("latin1").matchAll(/<font color="(#[0-9A-F]{6})">/g)].map((m) => m[1]);
  const same = await frame
    .waitForFunction(
      (colours) => {
        const cells = [...document.querySelectorAll("font[color]")].map((e) => e.getAttribute("color"));
        return cells.length === colours.length && cells.every((c, i) => c === colours[i]);
      },
      {},
      colours
    )
    .then(() => true, () => false);
  check(same && colours.length > 0, "after a nudge of the frame the preview's cells are the saved page's");
}

// The preview with ordinary scroll bars and full-width cells, at counts
// whose lines are wider than the least frame that was guessed: every row
// on one line, and the page centred in the frame (a frame that fits it
// wider than its lines, one that does not as wide as them), nothing cut.
async function previewRowsHold(page, f) {
  const frame = await (await page.$("#Preview")).contentFrame();
  const table = [[64, "あ", 1280], [99, "あ", 1280], [64, "あ", 1920], [99, "あ", 390], [80, "●", 1280], [80, "●", 1920]];
  for (const [n, glyph, width] of table) {
    await page.setViewport({ width, height: 800 });
    const shown = await page.evaluate(() => previewState.shown);
    await runCase(page, f, { picture: "s444.jpg", whole: true, n, glyph });
    await page.waitForFunction((shown) => previewState.shown > shown && !previewState.busy, {}, shown);
    await settle(page);
    // The glyphs' own boxes, line by line.
    const r = await frame.evaluate(() => {
      const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      const boxes = [];
      for (let t = walk.nextNode(); t; t = walk.nextNode()) {
        const range = document.createRange();
        range.selectNodeContents(t);
        boxes.push(...[...range.getClientRects()].filter((b) => b.width > 0));
      }
      const root = document.documentElement;
      return {
        lines: new Set(boxes.map((b) => Math.round(b.top))).size,
        left: Math.min(...boxes.map((b) => b.left)),
        right: root.clientWidth - Math.max(...boxes.map((b) => b.right)),
        cut: document.scrollingElement.scrollWidth > root.clientWidth,
      };
    });
    const box = await page.$eval("#PreviewBox", (e) => ({ scrolls: e.scrollWidth > e.clientWidth }));
    const what = `preview at N = ${n}, ${glyph}, ${width} px`;
    check(r.lines === n, `${what}: ${r.lines} lines, no row wrapped`);
    // A frame wider than its box is as wide as the page: no blank beside it.
    check(Math.abs(r.left - r.right) <= 2 && !r.cut && (!box.scrolls || r.left <= 9),
      `${what}: centred (${r.left.toFixed(0)} px left, ${r.right.toFixed(0)} px right${box.scrolls ? ", the box scrolls" : ""}), nothing cut`);
  }
  await page.setViewport({ width: 1280, height: 800 });
}

// A drag with the pointer held: the preview is painted over the frame,
// each cell in the saved page's colour (the frame's rest put off by the
// test's own hook, so that the painting is still there); once the drag
// ends, the frame itself again, with the saved page's cells.
async function dragPaintsPreview(page, f) {
  await runCase(page, f, { picture: "s444.jpg", click: [15, 25], n: 40 });
  const frame = await (await page.$("#Preview")).contentFrame();
  await page.evaluate(() => (korinaPreviewPainter.restMs = 1e9));
  const [fx, fy] = await screenPoint(page, 20, 30);
  await page.mouse.move(fx, fy);
  await page.mouse.down();
  for (let i = 1; i <= 6; i++) await page.mouse.move(fx + 3 * i, fy + 2 * i);
  await settle(page);
  // The page as HTMLで保存 gives it (the mouse is held: no click on it).
  const saved = { bytes: Buffer.from(await page.evaluate(async () => Array.from((await currentPage()).bytes))) };
  const colours = (bytes) => {
    // Each cell's colour: a run's colour for each of its glyphs.
    const out = [];
    const text = bytes.toString("latin1");
    const body = text.slice(text.indexOf('<FONT SIZE="1">') + 15, text.indexOf("</FONT></CENTER>"));
    let colour = "";
    for (const m of body.matchAll(/<font color="#([0-9A-F]{6})">|<[^>]*>|[\r\n]|([\x81-\x9f\xe0-\xfc][\s\S]|[^<\r\n])/g))
      if (m[1]) colour = m[1];
      else if (m[2]) out.push(colour);
    return out;
  };
  const expected = colours(saved.bytes);
  const painted = await page.evaluate(() => {
    const c = document.getElementById("PreviewPaint");
    const p = korinaPreviewPainter;
    if (c.hidden || !p.layout) return null;
    const n = p.layout.rows.length;
    const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const advance = p.layout.width / n;
    const out = [];
    for (let r = 0; r < n; r++)
      for (let i = 0; i < n; i++) {
        const x = Math.floor(p.layout.x + (i + 0.5) * advance - p.scroll[0]);
        const y = Math.floor(p.layout.rows[r] + p.layout.height / 2 - p.scroll[1]);
        if (x < 0 || y < 0 || x >= c.width || y >= c.height) return null;
        const at = (y * c.width + x) * 4;
        out.push([data[at], data[at + 1], data[at + 2]].map((v) => v.toString(16).padStart(2, "0")).join("").toUpperCase());
      }
    return out;
  });
  const wrong = painted ? painted.filter((c, i) => c !== expected[i]).length : -1;
  check(painted && painted.length === 40 * 40 && wrong === 0,
    `during a drag the painted preview's ${painted ? painted.length : 0} cells are the saved page's (${wrong} differ)`);
  await page.mouse.up();
  const back = await frame
    .waitForFunction(
      (colours) => {
        const cells = [...document.querySelectorAll("font[color]")].map((e) => e.getAttribute("color"));
        return cells.length === colours.length && cells.every((c, i) => c === colours[i]);
      },
      { timeout: 10000 },
      [...saved.bytes.toString("latin1").matchAll(/<font color="(#[0-9A-F]{6})">/g)].map((m) => m[1])
    )
    .then(() => true, () => false);
  await page.waitForFunction(() => document.getElementById("PreviewPaint").hidden, { timeout: 10000 }).catch(() => {});
  const hidden = await page.$eval("#PreviewPaint", (e) => e.hidden);
  check(back && hidden, "after the drag the frame shows the saved page again, the painting gone");
  await page.evaluate(() => (korinaPreviewPainter.restMs = 150));
}

// --- the page as a picture ---------------------------------------------------

// A PNG's pixels (8 bits a channel, not interlaced): width, height, the
// channels of a pixel and the rows' bytes, unfiltered.
function readPng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  while (at + 8 <= bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[data[9]];
      if (data[8] !== 8 || data[12] !== 0 || !channels) throw new Error("a PNG this test does not read");
    } else if (type === "IDAT") {
      idat.push(data);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
        : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      out[y * stride + x] = (v + [0, a, b, (a + b) >> 1, paeth][filter]) & 255;
    }
  }
  return { width, height, channels, data: out };
}

// The mean colour of each of n x n cells, w x h pixels a cell (fractions
// allowed) from (x0, y0), in reading order.
function cellMeans(png, n, x0, y0, w, h) {
  const means = [];
  for (let i = 0; i < n; i++)
    for (let j = 0; j < n; j++) {
      const xa = Math.round(x0 + j * w), xb = Math.max(xa + 1, Math.round(x0 + (j + 1) * w));
      const ya = Math.round(y0 + i * h), yb = Math.max(ya + 1, Math.round(y0 + (i + 1) * h));
      const sum = [0, 0, 0];
      for (let y = ya; y < yb; y++)
        for (let x = xa; x < xb; x++)
          for (let k = 0; k < 3; k++) sum[k] += png.data[(y * png.width + x) * png.channels + (png.channels < 3 ? 0 : k)];
      means.push(sum.map((v) => v / ((xb - xa) * (yb - ya))));
    }
  return means;
}

// The mean over the cells of the difference of their mean colours, in
// levels of 0 to 255 (the mean of the three channels' differences).
function meanCellDifference(a, b) {
  let total = 0;
  for (let i = 0; i < a.length; i++) total += (Math.abs(a[i][0] - b[i][0]) + Math.abs(a[i][1] - b[i][1]) + Math.abs(a[i][2] - b[i][2])) / 3;
  return total / a.length;
}

// The saved page as this browser draws it, in a tab of its own: a
// screenshot and where its cells lie (the first row's left, the rows'
// pitch, a cell's advance).
async function pageScreenshot(browser, file, n) {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1200, height: 900 });
  await tab.goto(url.pathToFileURL(file).href);
  await tab.evaluate(() => document.fonts.ready);
  const cells = await tab.evaluate(() => {
    const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const rows = [];
    const range = document.createRange();
    for (let t = walk.nextNode(); t; t = walk.nextNode()) {
      if (!/\S/.test(t.data)) continue;
      range.selectNodeContents(t);
      for (const b of range.getClientRects()) {
        if (b.width <= 0) continue;
        const last = rows[rows.length - 1];
        if (last && Math.abs(last.top - b.top) < 1) {
          last.left = Math.min(last.left, b.left);
          last.right = Math.max(last.right, b.right);
        } else rows.push({ top: b.top, height: b.height, left: b.left, right: b.right });
      }
    }
    return rows;
  });
  const shot = readPng(Buffer.from(await tab.screenshot({ type: "png" })));
  await tab.close();
  const first = cells[0];
  const pitch = (cells[n - 1].top - first.top) / (n - 1);
  const advance = (first.right - first.left) / n;
  return { shot, rows: cells.length, x0: first.left, y0: first.top - (pitch - first.height) / 2, advance, pitch };
}

// 画像で保存: the page's picture in this browser and korina export's, each
// against a screenshot of the saved page in this browser, as the mean
// difference of the cells' colours. The figures are the docs'.
// Measured on 1 January 2027: square cells 0.00 (the page's picture) and
// 0.09 to 0.42 (korina export's) in both browsers; plain cells 0.00 and 5.3
// (the page's in Firefox and Chromium), 12.5 and 14.0 (korina export's).
const PictureLimits = { web: 8, korina: 16 };
async function pagePictures(browser, page, kind, f) {
  for (const square of [true, false]) {
    const c = { picture: "s444.jpg", click: [15, 25], n: 40, square };
    const saved = await runCase(page, f, c);
    const frame = await page.evaluate(() => ({ x0: state.x0, y0: state.y0 }));
    const what = `${square ? "square" : "plain"} cells`;
    const shots = [];
    for (const scale of [1, 2]) {
      await typeInto(page, "PictureScaleEdit", String(scale));
      await page.evaluate(() => (window.savedPages = []));
      await page.click("#SavePictureButton");
      await page.waitForFunction(() => window.savedPages.length > 0);
      const picture = await page.evaluate(() => window.savedPages[0]);
      check(picture.name === "s444.png", `${what}: the picture is named ${picture.name}`);
      shots.push(readPng(Buffer.from(picture.bytes)));
    }
    const [web, web2] = shots;
    // The page's own size at each scale, rounded to whole pixels.
    check(Math.abs(web2.width - 2 * web.width) <= 1 && Math.abs(web2.height - 2 * web.height) <= 1,
      `${what}: at scale 2 the picture is twice the size (${web.width} x ${web.height}, ${web2.width} x ${web2.height})`);
    const pngFile = path.join(work, "korina.png");
    expectedPage(f, c, frame, pngFile);
    const korinaPng = readPng(fs.readFileSync(pngFile));
    const htmlFile = path.join(work, "shown.html");
    fs.writeFileSync(htmlFile, saved.bytes);
    const shown = await pageScreenshot(browser, htmlFile, c.n);
    const reference = cellMeans(shown.shot, c.n, shown.x0, shown.y0, shown.advance, shown.pitch);
    const of = (png) => cellMeans(png, c.n, 0, 0, png.width / c.n, png.height / c.n);
    const webDifference = meanCellDifference(of(web), reference);
    const korinaDifference = meanCellDifference(of(korinaPng), reference);
    console.log(`  measured ${kind}, ${what}: cells ${shown.advance.toFixed(2)} x ${shown.pitch.toFixed(2)} px; ` +
      `mean difference per cell against the screenshot: the page's picture ${webDifference.toFixed(2)}, ` +
      `korina export's ${korinaDifference.toFixed(2)} (of 255)`);
    check(shown.rows === c.n && webDifference <= PictureLimits.web,
      `${what}: the page's picture is what ${kind} draws (mean difference per cell ${webDifference.toFixed(2)} <= ${PictureLimits.web})`);
    check(korinaDifference <= PictureLimits.korina,
      `${what}: korina export's picture is within ${PictureLimits.korina} of what ${kind} draws (${korinaDifference.toFixed(2)})`);
  }
  // The scale as the window's spinner keeps it.
  for (const [typed, kept] of [["9", "8"], ["0", "1"]]) {
    await typeInto(page, "PictureScaleEdit", typed);
    check((await page.$eval("#PictureScaleEdit", (e) => e.value)) === kept, `the scale typed ${typed} becomes ${kept}`);
  }
  await typeInto(page, "PictureScaleEdit", "1");
}

// The ink maps of a few characters against this browser: pages of black
// glyphs on white, square cells, screenshotted; each pixel's ink is 1 - its
// linear luminance, and the middle cell's mean ink is its map's within
// InkMapLimit (measured on 1 January 2027: within 0.035 in both browsers).
const InkMapLimit = 0.05;
function inkMaps() {
  const maps = new Map();
  const tool = path.join(path.dirname(korina), "korina_glyph_ink_table");
  for (const line of execFileSync(tool, ["--maps"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).split("\n")) {
    const m = /^MAP\(0x([0-9A-F]+),(.*)\)$/.exec(line);
    if (m) maps.set(String.fromCodePoint(parseInt(m[1], 16)), m[2].split(",").slice(0, 100).map((v) => Number(v) / 255));
  }
  return maps;
}
async function inkMapsMatch(browser, kind, f) {
  const maps = inkMaps();
  const n = 32;
  const linear = (v) => (v <= 10.31475 ? v / 255 / 12.92 : Math.pow((v / 255 + 0.055) / 1.055, 2.4));
  for (const glyph of ["●", "■", "┼", "田"]) {
    const file = path.join(work, "inks.html");
    expectedPage(f, { picture: "black.png", whole: true, n, glyph, square: true }, null, file);
    const shown = await pageScreenshot(browser, file, n);
    const [x0, y0] = [Math.round(shown.x0 + 16 * shown.advance), Math.round(shown.y0 + 16 * shown.pitch)];
    let ink = 0;
    for (let y = y0; y < y0 + 10; y++)
      for (let x = x0; x < x0 + 10; x++) {
        const at = (y * shown.shot.width + x) * shown.shot.channels;
        const [r, g, b] = [0, 1, 2].map((k) => linear(shown.shot.data[at + (shown.shot.channels < 3 ? 0 : k)]));
        ink += 1 - (0.2126 * r + 0.7152 * g + 0.0722 * b);
      }
    ink /= 100;
    const map = maps.get(glyph).reduce((a, v) => a + v, 0) / 100;
    check(Math.abs(ink - map) <= InkMapLimit,
      `${kind}: the ink map of ${glyph} is what the browser draws (mean ink ${ink.toFixed(3)}, the map's ${map.toFixed(3)}, within ${InkMapLimit})`);
  }
}

// マスの背景色: cells of red and blue backgrounds on a green page, plain and
// square: no pixel of the page's green shows between them.
async function cellBackgroundsTile(browser, kind, f) {
  for (const square of [false, true]) {
    const file = path.join(work, "tiles.html");
    const n = 32;
    expectedPage(f, { picture: "checks.png", whole: true, n, square, cellBackground: true, background: "#00FF00" }, null, file);
    const { shot } = await pageScreenshot(browser, file, n);
    const pixel = (x, y) => shot.data.subarray((y * shot.width + x) * shot.channels, (y * shot.width + x) * shot.channels + 3);
    let [left, right, top, bottom] = [shot.width, -1, shot.height, -1];
    for (let y = 0; y < shot.height; y++)
      for (let x = 0; x < shot.width; x++) {
        const [r, g, b] = pixel(x, y);
        if (g < 128 && (r > 128 || b > 128)) {
          left = Math.min(left, x), right = Math.max(right, x);
          top = Math.min(top, y), bottom = Math.max(bottom, y);
        }
      }
    let gaps = 0;
    for (let y = top; y <= bottom; y++) for (let x = left; x <= right; x++) gaps += pixel(x, y)[1] > 8;
    const what = `${kind}, ${square ? "square" : "plain"} cells`;
    check(right - left > n * 5 && bottom - top > n * 5, `${what}: the cells' backgrounds are drawn (${right - left + 1} x ${bottom - top + 1} px)`);
    check(gaps === 0, `${what}: no pixel of the page's background between the cells' backgrounds (${gaps})`);
  }
}

// Tab into the preview, then a click on the picture at once: the picture
// has the focus, and the arrow keys move the frame.
async function clickAfterTabFocuses(page, f) {
  await runCase(page, f, { picture: "s444.jpg", click: [15, 25], n: 40 });
  // Each click off the frame left by the one before, so that it moves it.
  for (const [delay, x, y] of [[0, 120, 100], [50, 30, 140], [300, 190, 20]]) {
    await page.focus("#MaxBytesEdit");
    await page.keyboard.press("Tab");
    if (delay) await new Promise((r) => setTimeout(r, delay));
    await page.mouse.click(...(await screenPoint(page, x, y)));
    const at = await page.evaluate(() => ({ x0: state.x0, y0: state.y0 }));
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowDown");
    await settle(page);
    const r = await page.evaluate(() => ({ x0: state.x0, y0: state.y0, focus: document.activeElement.id }));
    check(r.x0 === at.x0 + 1 && r.y0 === at.y0 + 1 && r.focus === "ScrollBox1",
      `a click ${delay} ms after Tab into the preview: the focus on ${r.focus || "?"},` +
        ` the keys moved the frame from ${at.x0},${at.y0} to ${r.x0},${r.y0}`);
  }
}

// From file:// with the network cut: the page starts, loads a picture and
// builds its page, and asks for nothing but its own files.
async function worksOffline(browser, kind, f) {
  const page = await browser.newPage();
  page.setDefaultTimeout(WaitMs);
  const asked = [];
  page.on("request", (r) => asked.push(r.url()));
  if (kind === "chrome") await page.setOfflineMode(true);
  await page.goto(url.pathToFileURL(path.join(pageDir, "index.html")).href);
  await page.waitForFunction(() => document.getElementById("ByteCount").textContent.length > 0);
  const before = await page.$eval("#ByteCount", (e) => e.textContent);
  await load(page, f("s420.jpg"));
  const after = await page.$eval("#ByteCount", (e) => e.textContent);
  check(after !== before && after.endsWith(" バイト"), `offline from file://: a picture's page is built (${after})`);
  const outside = asked.filter((u) => !/^(file|blob|data):/.test(u));
  check(outside.length === 0, `offline from file://: nothing asked of the network (${outside.join(" ") || "none"})`);
  await page.close();
}

// The page links the licences of what it is made of, a file of its folder.
async function licencesLinked(page) {
  const link = await page.evaluate(() => {
    const a = document.getElementById("LicensesLink");
    return a ? { href: a.getAttribute("href"), resolved: a.href, shown: a.getClientRects().length > 0 } : {};
  });
  const file = link.href ? path.join(pageDir, link.href) : "";
  const text = file && fs.existsSync(file) ? fs.readFileSync(file, "utf8") : "";
  check(link.shown && link.resolved === url.pathToFileURL(file).href && text.length > 0,
    `the page links its licences, ${link.href}, a file of its folder`);
  const notices = ["MIT License", "based in part on the work of the Independent JPEG Group",
    "Modified (3-clause) BSD License", "PNG Reference Library License", "Jean-loup Gailly",
    "Copyright (c) 2010, Google Inc.", "GNU LESSER GENERAL PUBLIC LICENSE", "To relink the engine"];
  const missing = notices.filter((n) => !text.includes(n));
  check(missing.length === 0, `LICENSES.txt holds every library's notice (missing: ${missing.join("; ") || "none"})`);
}

// --- guidance: the empty state, the drop, the settings kept, dark mode, the wheel

const isShown = (page, id) =>
  page.$eval("#" + id, (e) => getComputedStyle(e).display !== "none" && e.getClientRects().length > 0);

// Before a picture the view says what to do, and a line the keys and that
// the picture stays here; after one the view is the picture's alone.
async function emptyState(page, f) {
  const hint = await page.$eval("#KeysHint", (e) => e.textContent);
  check(await isShown(page, "EmptyState"), "before a picture the view says to choose or drop one");
  check(["矢印キー", "Shift", "Home", "Ctrl+ホイール", "送られません"].every((w) => hint.includes(w)),
    "a line names the keys and says the picture stays on the computer");
  await load(page, f("s420.jpg"));
  check(!(await isShown(page, "EmptyState")), "after a picture the empty state is gone");
}

// A drop shown while the files are over the page; two files dropped: the
// first is loaded and the message says the second was left out.
async function dropTwo(page, f) {
  const first = [...fs.readFileSync(f("photo.gif"))];
  const second = [...fs.readFileSync(f("s420.jpg"))];
  const r = await page.evaluate(async (first, second) => {
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(first)], "first.gif", { type: "image/gif" }));
    dt.items.add(new File([new Uint8Array(second)], "second.jpg", { type: "image/jpeg" }));
    const view = document.getElementById("ScrollBox1");
    const fire = (type) => view.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
    fire("dragenter");
    const shownOver = getComputedStyle(document.getElementById("DropHint")).display !== "none";
    fire("dragleave");
    const goneAfterLeave = getComputedStyle(document.getElementById("DropHint")).display === "none";
    fire("dragenter");
    fire("dragover");
    fire("drop");
    const goneAfterDrop = getComputedStyle(document.getElementById("DropHint")).display === "none";
    return { shownOver, goneAfterLeave, goneAfterDrop };
  }, first, second);
  check(r.shownOver && r.goneAfterLeave && r.goneAfterDrop,
    `a file dragged over the page is shown, and no longer once it leaves or drops (${JSON.stringify(r)})`);
  await page.waitForFunction(() => !state.loading && state.name === "first.gif", { timeout: 60000 });
  await page.waitForFunction(() => document.getElementById("Message").textContent.length > 0);
  const message = await page.$eval("#Message", (e) => e.textContent);
  check(message.includes("最初の「first.gif」だけ") && message.includes("2 個"),
    `two files dropped: the first is loaded and the message says so (${message})`);
}

// The settings survive a reload; the reset button puts back the start
// values, and a reload after it keeps them.
async function settingsKept(page) {
  const set = { SpinEdit1: "40", PixelsPerCellEdit: "2", edit1: "■", Edit2: "夕焼け", PhraseEdit: "あいう",
    MaxBytesEdit: "50", PictureScaleEdit: "3" };
  const read = () =>
    page.evaluate(() => {
      const v = {};
      for (const id of ["SpinEdit1", "PixelsPerCellEdit", "edit1", "Edit2", "Shape2", "SquareCellsBox",
        "PhraseEdit", "LookAlikeBox", "MaxBytesEdit", "ZoomBox", "PictureScaleEdit"]) {
        const e = document.getElementById(id);
        v[id] = e.type === "checkbox" ? e.checked : e.value;
      }
      return v;
    });
  await page.click("#ResetSettingsButton");
  const start = await read();
  // The start values and the spinners' ranges are the engine's (its table of
  // the settings), as the window and korina export have them.
  const ranges = await page.evaluate(() =>
    ["SpinEdit1", "PixelsPerCellEdit", "MaxBytesEdit"].map((id) => `${$(id).min}-${$(id).max}`).join(" "));
  check(ranges === "32-99 1-2046 0-9999", `the spinners' ranges are the engine's (${ranges})`);
  const starts = [start.SpinEdit1, start.PixelsPerCellEdit, start.edit1, start.Edit2, start.Shape2,
    start.SquareCellsBox, start.PhraseEdit, start.LookAlikeBox, start.MaxBytesEdit].join(" ");
  check(starts === "32 1 ●  #ffffff false  false 0", `the start values are the engine's (${starts})`);
  for (const [id, value] of Object.entries(set)) await typeInto(page, id, value);
  await setValue(page, "Shape2", "#336699");
  await setValue(page, "SquareCellsBox", true);
  await setValue(page, "LookAlikeBox", true);
  await page.$eval("#ZoomBox", (e) => {
    e.value = "2";
    e.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await settle(page);
  const before = await read();
  const wanted = { ...start, ...set, Shape2: "#336699", SquareCellsBox: true, LookAlikeBox: true, ZoomBox: "2" };
  check(JSON.stringify(before) === JSON.stringify(wanted), `the settings are set (${JSON.stringify(before)})`);
  const reload = async () => {
    await page.reload();
    await page.waitForFunction(() => document.getElementById("ByteCount").textContent.length > 0);
    await settle(page);
  };
  await reload();
  const after = await read();
  check(JSON.stringify(after) === JSON.stringify(before), `a reload keeps the settings (${JSON.stringify(after)})`);
  check(await page.evaluate(() => state.zoom === 2 && state.width === 0), "a reload keeps the zoom, not the picture");
  await page.click("#ResetSettingsButton");
  await settle(page);
  const reset = await read();
  check(JSON.stringify(reset) === JSON.stringify(start), `the reset gives the start values (${JSON.stringify(reset)})`);
  check(await page.evaluate(() => state.zoom === 1 && document.getElementById("Preview").style.minWidth !== ""),
    "the reset gives zoom 1 and a page built anew");
  await reload();
  check(JSON.stringify(await read()) === JSON.stringify(start), "a reload after the reset keeps the start values");
  // A storage that holds nonsense changes no control.
  await page.evaluate(() => localStorage.setItem("korina.settings", JSON.stringify({ SpinEdit1: "x", edit1: 7,
    Shape2: "red", ZoomBox: "3", PixelsPerCellEdit: "99999" })));
  await reload();
  check(JSON.stringify(await read()) === JSON.stringify(start), "stored nonsense leaves every control at its start");
  await page.evaluate(() => localStorage.setItem("korina.settings", "{not json"));
  await reload();
  check(JSON.stringify(await read()) === JSON.stringify(start), "a stored value that is no JSON is passed over");
  await page.evaluate(() => localStorage.removeItem("korina.settings"));
}

// A browser that refuses the page its storage: the page starts, takes
// changes and resets without an error, and keeps nothing.
async function withoutStorage(browser, f) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, "localStorage", {
      get() {
        throw new DOMException("refused", "SecurityError");
      },
    });
  });
  await page.goto(url.pathToFileURL(path.join(pageDir, "index.html")).href);
  await page.waitForFunction(() => document.getElementById("ByteCount").textContent.length > 0);
  await load(page, f("s420.jpg"));
  await typeInto(page, "SpinEdit1", "40");
  await page.click("#ResetSettingsButton");
  await settle(page);
  const n = await page.$eval("#SpinEdit1", (e) => e.value);
  await page.reload();
  await page.waitForFunction(() => document.getElementById("ByteCount").textContent.length > 0);
  check(errors.length === 0 && n === "32", `without storage the page works and keeps nothing (${errors.join("; ") || "no error"})`);
  await page.close();
}

// The page's colours: the controls', and the preview's page within its frame.
async function colours(page) {
  const preview = await (await page.$("#Preview")).contentFrame();
  await preview.waitForFunction(() => document.querySelectorAll("font[color]").length > 0);
  const inPreview = await preview.evaluate(() => {
    const body = getComputedStyle(document.body);
    return body.backgroundColor + " " + body.color + " " + document.querySelector("font[color]").getAttribute("color");
  });
  const own = await page.evaluate(() => {
    const c = (id) => getComputedStyle(document.getElementById(id));
    return [getComputedStyle(document.body).backgroundColor, getComputedStyle(document.body).color,
      c("Button1").backgroundColor, c("Button1").color, c("Edit2").backgroundColor, c("Edit2").color].join(" ");
  });
  return { own, inPreview, frameBackground: await page.$eval("#Preview", (e) => getComputedStyle(e).backgroundColor) };
}

// The same picture's page in the browser's light and dark modes: Chromium
// emulates the mode; Firefox, which offers no such call here, is started
// anew with its dark mode set.
async function darkMode(page, kind, f) {
  const light = await colours(page);
  await page.screenshot({ path: path.join(shots, `page-${kind}-light.png`) });
  let dark;
  if (kind === "chrome") {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
    await settle(page);
    dark = { ...(await colours(page)), matches: await page.evaluate(() => matchMedia("(prefers-color-scheme: dark)").matches) };
    await page.screenshot({ path: path.join(shots, `page-${kind}-dark.png`) });
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
    await settle(page);
  } else {
    const { browser, profile } = await launch(kind, [], { firefoxPrefs: { "layout.css.prefers-color-scheme.content-override": 0 } });
    try {
      const darkPage = await openPage(browser);
      await load(darkPage, f("s420.jpg"));
      dark = { ...(await colours(darkPage)),
        matches: await darkPage.evaluate(() => matchMedia("(prefers-color-scheme: dark)").matches) };
      await darkPage.screenshot({ path: path.join(shots, `page-${kind}-dark.png`) });
    } finally {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
  check(dark.matches && dark.own !== light.own, `dark mode darkens the page's controls (${light.own} / ${dark.own})`);
  check(dark.inPreview === light.inPreview && dark.frameBackground === light.frameBackground,
    `dark mode leaves the preview's page as it is (${light.inPreview} / ${dark.inPreview})`);
}

// Ctrl+wheel over a picture larger than the view steps the view's zoom,
// the picture point under the pointer kept there; the browser's own zoom
// stays.
async function ctrlWheel(page, f) {
  await load(page, f("large.jpg"));
  await page.$eval("#ZoomBox", (e) => {
    e.value = "1";
    e.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await page.$eval("#ScrollBox1", (e) => {
    e.scrollLeft = 0;
    e.scrollTop = 0;
  });
  const [x, y] = await screenPoint(page, 300, 200);
  const ratio = await page.evaluate(() => [devicePixelRatio, visualViewport.scale].join(" "));
  const steps = [];
  for (const deltaY of [-100, -100, 100, 100, 100]) {
    await page.mouse.move(x, y);
    await page.keyboard.down("Control");
    await page.mouse.wheel({ deltaY });
    await page.keyboard.up("Control");
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
    // The picture point under the pointer, within a pixel of the scroll's
    // rounding of 300, 200.
    const at = await page.evaluate(({ x, y }) => {
      const r = document.getElementById("Sizer").getBoundingClientRect();
      const kept = (v, p) => (Math.abs(v / state.zoom - p) <= 1.5 ? "kept" : (v / state.zoom).toFixed(1));
      return [document.getElementById("ZoomBox").value, kept(x - r.left, 300.5), kept(y - r.top, 200.5)].join(",");
    }, { x, y });
    steps.push(at);
  }
  // At 1/2 the picture is smaller than the view, which then cannot scroll
  // to keep the point.
  check(steps.slice(0, 4).join(" ") === "2,kept,kept 4,kept,kept 2,kept,kept 1,kept,kept" &&
    steps[4].startsWith("0.5,"), `Ctrl+wheel steps the view's zoom, the point under the pointer kept (${steps.join(" ")})`);
  check((await page.evaluate(() => [devicePixelRatio, visualViewport.scale].join(" "))) === ratio,
    "the browser's own zoom is left alone");
  await page.$eval("#ZoomBox", (e) => {
    e.value = "1";
    e.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

// The page's view mapping, which runs on its own thread at every pointer
// event, rounds as the engine's: at every zoom level and at zooms a fit
// gives, for positions and moves either side of zero; its zoom levels and
// the steps between them are the engine's too.
async function viewMappingIsTheEngines(page) {
  const differ = await page.evaluate(async () => {
    const values = [];
    for (let v = -301; v <= 301; v += 7) values.push(v);
    const wrong = [];
    for (const zoom of [...ZoomLevels, 0.37109375, 0.6180339887, 1.7320508, 3.3333333333333335]) {
      const engine = await ask({ type: "mapping", zoom, values });
      if (JSON.stringify(engine.levels) !== JSON.stringify(ZoomLevels)) wrong.push(`levels ${engine.levels}`);
      if (zoomLevelNext(zoom, false) !== engine.next[0] || zoomLevelNext(zoom, true) !== engine.next[1])
        wrong.push(`next levels of ${zoom}`);
      values.forEach((v, i) => {
        for (const way of ["content", "pictureAt", "pictureLength"])
          if (ViewMapping[way](v, zoom) !== engine[way][i]) wrong.push(`${way}(${v}) at ${zoom}`);
      });
    }
    return wrong;
  });
  check(differ.length === 0, `the page's view mapping is the engine's (${differ.slice(0, 3).join(", ") || "none differ"})`);
}

// 全体 before any picture: the engine's frame over the view's white
// 256 x 256 area, K = 256 / 40 = 6 and the frame centred at (8, 8).
async function wholeWithoutPicture(browser) {
  const page = await openPage(browser);
  await page.evaluate(() => localStorage.removeItem("korina.settings"));
  await setValue(page, "SpinEdit1", "40");
  await page.click("#WholePictureButton");
  await settle(page);
  const whole = await page.evaluate(() => [document.getElementById("PixelsPerCellEdit").value, state.x0, state.y0]);
  check(JSON.stringify(whole) === JSON.stringify(["6", 8, 8]), `全体 without a picture: K 6 at (8, 8) (${whole})`);
  // The start values again, which the page keeps as it closes.
  await page.click("#ResetSettingsButton");
  await settle(page);
  await page.close();
}

async function guidance(browser, kind, f) {
  const page = await openPage(browser);
  await page.evaluate(() => localStorage.removeItem("korina.settings"));
  await page.reload();
  await page.waitForFunction(() => document.getElementById("ByteCount").textContent.length > 0);
  await emptyState(page, f);
  await darkMode(page, kind, f);
  await ctrlWheel(page, f);
  await dropTwo(page, f);
  await settingsKept(page);
  await page.close();
  await withoutStorage(browser, f);
  await wholeWithoutPicture(browser);
}

// Screenshots of the page, light and dark, for a person to look at.
const shots = path.resolve(option("--screenshots", work));
fs.mkdirSync(shots, { recursive: true });

const f = makeFixtures();
for (const kind of browsers) {
  console.log(`${kind}:`);
  const { browser, profile } = await launch(kind, ["--lang=ja"], { scrollBars: true });
  try {
    await worksOffline(browser, kind, f);
    await guidance(browser, kind, f);
    const page = await openPage(browser);
    check(!(await page.evaluate(() => !!window.KORINA_GLYPH_MAPS || !!document.querySelector('script[src="glyph-maps.js"]'))),
      `${kind}: glyph-maps.js is not loaded before a typed set needs it`);
    await inkMapsMatch(browser, kind, f);
    await cellBackgroundsTile(browser, kind, f);
    await licencesLinked(page);
    await viewMappingIsTheEngines(page);
    for (const c of cases) await runCase(page, f, c);
    await previewShowsCells(page, cases[cases.length - 1].n);
    await previewRowsHold(page, f);
    await clickAfterTabFocuses(page, f);
    await dragPaintsPreview(page, f);
    await pagePictures(browser, page, kind, f);
    await phraseTable(page, f);
    await badOptions(page, f);
    await badInput(page, f);
    await memoryGivenBack(page, f);
    await progressShows(page, f);
    await page.close();
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}
fs.rmSync(work, { recursive: true, force: true });
console.log(failures ? `${failures} failed` : "all passed");
process.exit(failures ? 1 : 0);
