// The page's worker: runs the engine, so that a long decode never holds up
// the page. Every request gets one answer with the same id.
"use strict";

let engine = null;
// The engine's code comes compiled from the page (its first message), which
// compiled it while this worker started.
let receiveModule;
const compiled = new Promise((resolve) => (receiveModule = resolve));
const ready = KorinaEngine({
  instantiateWasm(imports, receiveInstance) {
    compiled.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => receiveInstance(instance));
    return {};
  },
}).then((m) => {
  engine = m;
  texts = withResult(m, m._KorinaTexts(), (r) => ({ outOfMemory: r.messages[0], invalidPicture: r.messages[1] }));
  self.postMessage({ type: "texts", texts });
});
// The engine's own words for what goes wrong outside it (an allocation the
// browser refuses, a picture the browser cannot decode), read once at the
// start, when there is room for them.
let texts = null;

// Progress of a decode, reported from inside the engine as it goes: the
// message reaches the page at once, while the engine goes on.
//
// The pace is for the page's tests only: milliseconds the decode waits at
// each step of its progress (a hundred steps a pass), so that a test sees a
// decode that takes a while on any machine. Only a "pace" request sets it,
// and the page never sends one; nothing outside the page (a file, the
// address, another window) reaches the worker.
let pace = 0;
self.korinaProgress = (position, total) => {
  self.postMessage({ type: "progress", position, total });
  if (pace > 0) {
    const until = performance.now() + pace;
    while (performance.now() < until);
  }
};

// The parts of an engine's result (web/engine/EngineAbi.cpp).
const Part = {
  messages: 0,
  pageBytes: 1,
  cellColours: 2,
  cellCharacters: 3,
  runDigits: 4,
  sizeText: 5,
  clipboardText: 6,
  viewPixels: 7,
  pixelRoom: 8,
};
const utf8 = new TextDecoder();

// A result of the engine, read and then released: `read` gets its status,
// its values and its parts, whose bytes stay the engine's until the
// release (copy what must outlive it).
function withResult(m, r, read) {
  // No room even for the answer: the request's handler says so.
  if (!r) throw new RangeError("no memory for the engine's answer");
  try {
    const part = (p) => new Uint8Array(m.HEAPU8.buffer, m._KorinaPart(r, p), m._KorinaPartSize(r, p));
    const text = (p) => utf8.decode(part(p));
    const messages = text(Part.messages).split("\n").filter((t) => t.length > 0);
    const value = (i) => m._KorinaValue(r, i);
    return read({ status: m._KorinaStatus(r), messages, value, part, text });
  } finally {
    m._KorinaRelease(r);
  }
}

function withString(m, text, use) {
  const size = m.lengthBytesUTF8(text) + 1;
  const p = m._malloc(size);
  if (!p) throw new RangeError("no memory for the engine's argument");
  try {
    m.stringToUTF8(text, p, size);
    return use(p);
  } finally {
    m._free(p);
  }
}

// The picture for the page's view, made here so that the page's own thread
// only draws: a large picture comes at most ViewLongest pixels on its longer
// side (the engine averages squares of pixels), which is what the view
// draws below full size; the whole one only when the view asks for it
// ("full"), so that a load never waits for it.
const ViewLongest = 2048;

// The bitmap is made from the engine's own bytes: createImageBitmap takes
// its copy of an ImageData when called, before the result is released.
function viewOf(m, longest) {
  return withResult(m, m._KorinaView(longest), (r) => {
    if (r.status !== 1) return { messages: r.messages };
    const [vw, vh, width, height] = [r.value(0), r.value(1), r.value(2), r.value(3)];
    const pixels = r.part(Part.viewPixels);
    const rgba = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.byteLength);
    const bitmap = createImageBitmap(new ImageData(rgba, vw, vh));
    return { bitmap, full: vw === width && vh === height, width, height };
  });
}

// The whole picture, for the view above full size.
const WholeLongest = 1 << 30;

async function pictureAnswer(m, answer, longest = ViewLongest) {
  const view = viewOf(m, longest);
  if (!view.bitmap) return { ...answer, ok: false, messages: view.messages };
  const bitmap = await view.bitmap;
  return { ...answer, width: view.width, height: view.height, bitmap, full: view.full, transfer: [bitmap] };
}

// GIF and WebP: the browser's decoder, read back unpremultiplied and
// without colour conversion.
async function browserPixels(bytes) {
  const bitmap = await createImageBitmap(new Blob([bytes]), {
    premultiplyAlpha: "none",
    colorSpaceConversion: "none",
  });
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext("2d", { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  const data = context.getImageData(0, 0, bitmap.width, bitmap.height);
  bitmap.close();
  return data;
}

// The browser's pixels go into the engine once, where it keeps them; the
// view is made from them as from any picture.
async function loadBrowserPixels(m, bytes) {
  let data;
  try {
    data = await browserPixels(bytes);
  } catch (e) {
    return { ok: false, messages: [texts.invalidPicture] };
  }
  const room = withResult(m, m._KorinaBrowserPixels(data.width, data.height), (r) => {
    if (r.status !== 1) return { ok: false, messages: r.messages };
    r.part(Part.pixelRoom).set(data.data);
    return null;
  });
  if (room) return room;
  return withResult(m, m._KorinaTakeBrowserPixels(), (r) => ({ ok: r.status === 1, messages: r.messages }));
}

async function load(m, request) {
  // The file is read here, not on the page's own thread.
  const bytes = new Uint8Array(await request.file.arrayBuffer());
  const p = m._malloc(Math.max(1, bytes.length));
  if (!p) return { ok: false, messages: [texts.outOfMemory] };
  let loaded;
  try {
    m.HEAPU8.set(bytes, p);
    loaded = withString(m, request.name, (name) =>
      withResult(m, m._KorinaLoad(p, bytes.length, name), (r) => ({ status: r.status, messages: r.messages }))
    );
  } finally {
    m._free(p);
  }
  if (loaded.status === 2) {
    const answer = await loadBrowserPixels(m, bytes);
    if (!answer.ok) return answer;
    loaded = { status: 1, messages: answer.messages };
  }
  if (loaded.status !== 1) return { ok: false, messages: loaded.messages };
  return await pictureAnswer(m, { ok: true, messages: loaded.messages });
}

// The page, with what the page shows of it: its cells' colours and
// characters, where its runs' colours lie, its size text.
function page(m, request) {
  const lines = Object.entries(request.settings).map(
    ([name, value]) => name + "=" + encodeURIComponent(String(value))
  );
  const build = (text) => m._KorinaBuildPage(text, request.clipboard ? 1 : 0);
  return withString(m, lines.join("\n"), (text) =>
    withResult(m, build(text), (r) => {
      if (r.status !== 1) return { ok: false, messages: r.messages };
      const bytes = r.part(Part.pageBytes).slice().buffer;
      const colours = r.part(Part.cellColours).slice().buffer;
      const runDigits = new Uint32Array(r.part(Part.runDigits).slice().buffer);
      const answer = {
        ok: true,
        messages: [],
        bytes,
        n: r.value(0),
        colours,
        characters: r.text(Part.cellCharacters).split("\0").slice(0, -1),
        runDigits,
        sizeText: r.text(Part.sizeText),
        transfer: [bytes, colours, runDigits.buffer],
      };
      if (request.clipboard) answer.text = r.text(Part.clipboardText);
      return answer;
    })
  );
}

// The engine's view mapping of each value at the zoom, for the page's
// tests: where it begins in the view, the pixel under it, a move in pixels;
// the zoom levels and the next level down and up.
function viewMapping(m, request) {
  const map = (way) => request.values.map((v) => m._KorinaViewMapping(request.zoom, v, way));
  const levels = [];
  for (let i = 0, level; (level = m._KorinaZoomLevel(i)) > 0; i++) levels.push(level);
  const next = [m._KorinaNextZoomLevel(request.zoom, 0), m._KorinaNextZoomLevel(request.zoom, 1)];
  return { ok: true, content: map(0), pictureAt: map(1), pictureLength: map(2), levels, next };
}

function wholeFrame(m, request) {
  return withResult(m, m._KorinaWholeFrame(request.n), (r) =>
    r.status === 1 ? { ok: true, k: r.value(0), x0: r.value(1), y0: r.value(2) } : { ok: false, messages: r.messages }
  );
}

// glyph-maps.js's ink maps for 字形を選ぶ, copied into the engine.
function glyphMaps(m, request) {
  const bytes = request.bytes;
  const p = m._malloc(Math.max(1, bytes.length));
  if (!p) return { ok: false, messages: [texts.outOfMemory] };
  try {
    m.HEAPU8.set(bytes, p);
    return { ok: m._KorinaGlyphMaps(p, bytes.length) === 1 };
  } finally {
    m._free(p);
  }
}

self.onmessage = async (event) => {
  const request = event.data;
  if (request.type === "module") return receiveModule(request.module);
  await ready;
  let answer;
  try {
    if (request.type === "load") answer = await load(engine, request);
    else if (request.type === "page") answer = page(engine, request);
    else if (request.type === "maps") answer = glyphMaps(engine, request);
    else if (request.type === "whole") answer = wholeFrame(engine, request);
    else if (request.type === "mapping") answer = viewMapping(engine, request);
    else if (request.type === "full") answer = await pictureAnswer(engine, { ok: true }, WholeLongest);
    else if (request.type === "options") answer = { ok: true, options: JSON.parse(engine.UTF8ToString(engine._KorinaPageOptions())) };
    else if (request.type === "pace") {
      pace = Math.min(Math.max(Number(request.ms) || 0, 0), 100);
      answer = { ok: true };
    }
    else answer = { ok: false, messages: ["unknown request " + request.type] };
  } catch (e) {
    // An allocation the browser refused ends up here.
    answer = { ok: false, messages: [texts.outOfMemory], detail: String(e) };
  }
  const transfer = answer.transfer || [];
  delete answer.transfer;
  // The engine's memory, which the page gives back after a large picture.
  const memory = engine ? engine.HEAPU8.buffer.byteLength : 0;
  self.postMessage({ type: "answer", id: request.id, ...answer, memory }, transfer);
};
