// The web engine's glyph inks for 見た目の色, checked in node against the
// desktop's outlines: the coverage of a character the browsers were not
// measured for must be the desktop's to the bit, the ink read from the
// table the build made (web/engine/GlyphInkTable.cpp), and a character
// outside that table must be a clear error, never a made-up value.
//
//   node engine-inks.mjs --engine build-web/engine/korina-engine.js --inks build/app/korina_glyph_ink_table
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

import { option } from "./browsers.mjs";

const require = createRequire(import.meta.url);
const enginePath = path.resolve(option("--engine", "build-web/engine/korina-engine.js"));
const KorinaEngine = require(enginePath);
const inkTool = path.resolve(option("--inks", "build/app/korina_glyph_ink_table"));

let failures = 0;
function check(ok, what) {
  console.log((ok ? "  ok   " : "  FAIL ") + what);
  if (!ok) failures++;
}

// The desktop's inks (app/GlyphInk.cpp through Qt's font engine), as exact
// hexadecimal doubles.
const unmeasured = "〒㈱髙ｱ＠";
const desktop = new Map();
const out = execFileSync(inkTool, [unmeasured], { env: { ...process.env, QT_QPA_PLATFORM: "offscreen" } });
for (const line of out.toString().split("\n")) {
  const m = /^INK\(0x([0-9A-F]+), (.*)\)$/.exec(line);
  if (m) desktop.set(parseInt(m[1], 16), parseHexDouble(m[2]));
}

function parseHexDouble(text) {
  const m = /^(-?)0x([01])\.?([0-9a-f]*)p([+-]\d+)$/.exec(text);
  if (!m) throw new Error("not a hexadecimal double: " + text);
  const mantissa = BigInt("0x" + m[2] + m[3]);
  const bits = m[3].length * 4;
  // mantissa / 2^bits * 2^exponent, exactly: the mantissa has at most 53 bits.
  return (m[1] ? -1 : 1) * Number(mantissa) * 2 ** (Number(m[4]) - bits);
}

// The wasm beside the script, handed over as the page's worker hands it.
const engine = await KorinaEngine({ wasmBinary: fs.readFileSync(enginePath.replace(/\.js$/, ".wasm")) });
console.log("the engine's glyph inks:");
for (const ch of unmeasured) {
  const code = ch.codePointAt(0);
  for (const [square, area] of [
    [1, 100],
    [0, 110],
  ]) {
    const want = Math.min(desktop.get(code) / area, 1);
    const got = engine._KorinaGlyphCoverage(code, square);
    check(Object.is(got, want), `${ch} ${square ? "square" : "plain"}: ${got} is the desktop's ${want}`);
  }
}
check(engine._KorinaGlyphCoverage(0x6c38, 1) === (0.3194 + 0.3319) / 2, "永 keeps the browsers' measured coverage");
for (const ch of ["ヷ", "😀", "é"]) {
  const got = engine._KorinaGlyphCoverage(ch.codePointAt(0), 1);
  const why = engine.UTF8ToString(engine._KorinaGlyphInkFailure());
  check(got === -1 && why.includes(`「${ch}」`) && why.includes("字形の濃さが分からない"), `${ch}: refused ("${why}")`);
}
console.log(failures ? `${failures} failed` : "all passed");
process.exit(failures ? 1 : 0);
