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
});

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

function messagesOf(m) {
  return m.UTF8ToString(m._KorinaMessages()).split("\n").filter((t) => t.length > 0);
}

function withString(m, text, use) {
  const size = m.lengthBytesUTF8(text) + 1;
  const p = m._malloc(size);
  if (!p) throw new Error("メモリが不足しています.");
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

function bitmapOf(m, p, width, height) {
  // A copy: another request may run in the engine while the bitmap is made.
  const rgba = new Uint8ClampedArray(m.HEAPU8.buffer, p, width * height * 4).slice();
  m._KorinaFreeRgba();
  return createImageBitmap(new ImageData(rgba, width, height));
}

async function pictureAnswer(m, answer) {
  const width = m._KorinaWidth();
  const height = m._KorinaHeight();
  const out = m._malloc(8);
  if (!out) return { ...answer, ok: false, messages: ["メモリが不足しています."] };
  let p, vw, vh;
  try {
    p = m._KorinaViewRgba(ViewLongest, out);
    [vw, vh] = new Int32Array(m.HEAPU8.buffer, out, 2);
  } finally {
    m._free(out);
  }
  if (!p) return { ...answer, ok: false, messages: messagesOf(m) };
  const bitmap = await bitmapOf(m, p, vw, vh);
  const full = vw === width && vh === height;
  return { ...answer, width, height, bitmap, full, transfer: [bitmap] };
}

async function fullPicture(m) {
  const p = m._KorinaRgba();
  if (!p) return { ok: false, messages: messagesOf(m) };
  const bitmap = await bitmapOf(m, p, m._KorinaWidth(), m._KorinaHeight());
  return { ok: true, bitmap, transfer: [bitmap] };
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

async function load(m, request) {
  // The file is read here, not on the page's own thread.
  const bytes = new Uint8Array(await request.file.arrayBuffer());
  const p = m._malloc(Math.max(1, bytes.length));
  if (!p) return { ok: false, messages: ["メモリが不足しています."] };
  let result;
  try {
    m.HEAPU8.set(bytes, p);
    result = withString(m, request.name, (name) => m._KorinaLoad(p, bytes.length, name));
  } finally {
    m._free(p);
  }
  if (result === 2) {
    let data;
    try {
      data = await browserPixels(bytes);
    } catch (e) {
      return { ok: false, messages: ["ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞは有効ではありません."] };
    }
    const q = m._malloc(Math.max(1, data.data.length));
    if (!q) return { ok: false, messages: ["メモリが不足しています."] };
    try {
      m.HEAPU8.set(data.data, q);
      result = m._KorinaSetPixels(q, data.width, data.height);
    } finally {
      m._free(q);
    }
  }
  if (result !== 1) return { ok: false, messages: messagesOf(m) };
  return await pictureAnswer(m, { ok: true, messages: messagesOf(m) });
}

function page(m, request) {
  const lines = Object.entries(request.settings).map(
    ([name, value]) => name + "=" + encodeURIComponent(String(value))
  );
  const ok = withString(m, lines.join("\n"), (text) => m._KorinaBuildPage(text));
  if (!ok) return { ok: false, messages: messagesOf(m) };
  const p = m._KorinaPageBytes();
  const bytes = m.HEAPU8.slice(p, p + m._KorinaPageSize()).buffer;
  const answer = { ok: true, messages: [], bytes, transfer: [bytes] };
  if (request.clipboard) answer.text = m.UTF8ToString(m._KorinaPageUtf8());
  answer.limit = m.UTF8ToString(m._KorinaLimitText());
  return answer;
}

function wholeFrame(m, request) {
  const out = m._malloc(12);
  try {
    if (!m._KorinaWholeFrame(request.n, out)) return { ok: false, messages: messagesOf(m) };
    const v = new Int32Array(m.HEAPU8.buffer, out, 3);
    return { ok: true, k: v[0], x0: v[1], y0: v[2] };
  } finally {
    m._free(out);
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
    else if (request.type === "whole") answer = wholeFrame(engine, request);
    else if (request.type === "full") answer = await fullPicture(engine);
    else if (request.type === "options") answer = { ok: true, options: JSON.parse(engine.UTF8ToString(engine._KorinaPageOptions())) };
    else if (request.type === "pace") {
      pace = Math.min(Math.max(Number(request.ms) || 0, 0), 100);
      answer = { ok: true };
    }
    else answer = { ok: false, messages: ["unknown request " + request.type] };
  } catch (e) {
    // An allocation the browser refused ends up here.
    answer = { ok: false, messages: ["メモリが不足しています."], detail: String(e) };
  }
  const transfer = answer.transfer || [];
  delete answer.transfer;
  // The engine's memory, which the page gives back after a large picture.
  const memory = engine ? engine.HEAPU8.buffer.byteLength : 0;
  self.postMessage({ type: "answer", id: request.id, ...answer, memory }, transfer);
};
