// ＫＯＲＩＮＡ's page: the window's controls, the picture with its frame,
// and the engine in a worker (engine.js) that loads pictures and builds
// pages with the desktop program's own code.
"use strict";

const $ = (id) => document.getElementById(id);
// The page's settings as the engine describes them (engine/PageSettings.h),
// by key: each one's control, range, unit and start value. They reach the
// controls at start (applyOptions), before anything else runs.
const Options = {};
const ZoomLevels = [1 / 16, 1 / 8, 1 / 4, 1 / 2, 1, 2, 4, 8];

// --- the worker -----------------------------------------------------------

const workerUrl = URL.createObjectURL(new Blob([KORINA_WORKER_SOURCE], { type: "text/javascript" }));
// The engine's wasm, gzipped in engine.js: inflated by the browser and
// compiled on its own threads while the worker starts, then handed to it
// (and to any later worker).
function engineBytes() {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(KORINA_WASM);
  const text = atob(KORINA_WASM);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}
async function compileEngine() {
  const inflated = new Blob([engineBytes()]).stream().pipeThrough(new DecompressionStream("gzip"));
  return WebAssembly.compile(await new Response(inflated).arrayBuffer());
}
const engineModule = compileEngine();
engineModule.catch((e) => showMessages([String(e)]));
let nextId = 1;
// The engine's words for what goes wrong around it (web/worker.js).
let engineTexts = null;
// The last pace the page's tests set: a later worker gets it too.
let paceRequest = null;

// A worker with its engine. A wasm memory never shrinks: after a large
// picture the next one is loaded by a fresh worker, and the old one (with
// its memory) goes once the new picture is there.
function startWorker() {
  const engine = { worker: new Worker(workerUrl), waiting: new Map(), memory: 0, retired: false };
  engineModule.then((module) => engine.worker.postMessage({ type: "module", module }), () => {});
  engine.worker.onmessage = (event) => {
    const m = event.data;
    if (m.type === "progress") return showProgress(m.position, m.total);
    if (m.type === "texts") return (engineTexts = m.texts);
    engine.memory = m.memory;
    const resolve = engine.waiting.get(m.id);
    engine.waiting.delete(m.id);
    if (resolve) resolve(m);
    if (engine.retired && engine.waiting.size === 0) engine.worker.terminate();
  };
  if (paceRequest) askOf(engine, paceRequest);
  // A fresh engine gets the glyph maps its forerunner had.
  if (glyphMapBytes) askOf(engine, { type: "maps", bytes: glyphMapBytes });
  return engine;
}

// 字形を選ぶ: the engine holds the ink maps of the presets' characters;
// those of code page 932's other full-width characters are in
// glyph-maps.js (about 2 MB), a script (so that file:// loads it too)
// loaded the first time a typed set is used, not a preset's name.
let glyphMapBytes = null;
let glyphMapsLoading = null;
function needsGlyphMaps() {
  const set = $("GlyphSetBox").value;
  return set !== "" && ![...$("GlyphPresets").options].some((o) => o.value === set);
}
function loadGlyphMaps() {
  if (!glyphMapsLoading)
    glyphMapsLoading = new Promise((resolve) => {
      const script = document.createElement("script");
      script.src = "glyph-maps.js";
      script.onload = () => {
        try {
          const text = atob(window.KORINA_GLYPH_MAPS || "");
          const bytes = new Uint8Array(text.length);
          for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
          window.KORINA_GLYPH_MAPS = undefined; // the text's memory back
          glyphMapBytes = bytes;
          askOf(current, { type: "maps", bytes }).then(resolve);
        } catch {
          resolve();
        }
      };
      // Without it the engine names the character it has no map for.
      script.onerror = () => resolve();
      document.head.append(script);
    });
  return glyphMapsLoading;
}
// Retires an engine: it ends when it has answered what it was asked.
function retire(engine) {
  engine.retired = true;
  if (engine.waiting.size === 0) engine.worker.terminate();
}
function askOf(engine, request, transfer = []) {
  return new Promise((resolve) => {
    const id = nextId++;
    engine.waiting.set(id, resolve);
    engine.worker.postMessage({ ...request, id }, transfer);
  });
}
// A wasm memory past this after a load is given back at the next load.
const LargeEngineBytes = 128 * 1024 * 1024;
let current = startWorker();
function ask(request, transfer = []) {
  if (request.type === "pace") paceRequest = request;
  return askOf(current, request, transfer);
}

// --- state: what the window's controls and view hold ----------------------

const state = {
  x0: 0, // the frame's corner: the engine's start value (applyOptions)
  y0: 0,
  width: 0, // the picture's; 0: none loaded (the view's white 256 x 256 area)
  height: 0,
  name: "", // the picture's file name
  bitmap: null, // the picture for drawing, whole (asked for only when needed)
  reduced: null, // a smaller copy of a large one
  fullAsked: false, // the whole one is on its way
  loads: 0, // pictures loaded: an answer for an earlier one is dropped
  zoom: 1,
  fitting: false,
  loading: false,
};

// A spinner's value as the window's spinners read it: the integer its
// text spells, or its minimum when it spells none; limited to the range
// only when asked (when it loses the focus, when the value is set).
function spinValue(input) {
  const text = input.value.trim();
  const min = Number(input.min);
  return /^[+-]?\d+$/.test(text) ? Number(text) : min;
}
function clampSpin(input) {
  const v = Math.min(Math.max(spinValue(input), Number(input.min)), Number(input.max));
  if (String(v) !== input.value) input.value = String(v);
  return v;
}
// A spinner's value within its range (上限 as the window reads it too: a
// value being typed below 0 is no limit).
function spinInRange(input) {
  return Math.min(Math.max(spinValue(input), Number(input.min)), Number(input.max));
}
function cells() {
  return spinInRange($("SpinEdit1"));
}
function pixelsPerCell() {
  return spinInRange($("PixelsPerCellEdit"));
}
// The engine's description of the settings onto their controls: a
// spinner's range and length in its unit, and every control's start value
// (which 設定を初期値に戻す puts back).
function applyOptions(list) {
  for (const o of list) {
    Options[o.key] = o;
    const e = o.control ? $(o.control) : null;
    if (!e) continue;
    SettingsFields.push(o.control);
    if (o.form === "whole" || o.form === "bytes") {
      const most = Math.floor(o.most / o.unit);
      e.min = String(Math.ceil(o.least / o.unit));
      e.max = String(most);
      e.maxLength = String(most).length;
      e.defaultValue = String(Math.floor(Number(o.start) / o.unit));
    } else if (o.form === "flag") {
      e.defaultChecked = o.start === "1";
      e.checked = e.defaultChecked;
    } else {
      if (o.form === "text" && o.most > 0) e.maxLength = o.most;
      e.defaultValue = o.form === "colour" ? o.start.toLowerCase() : o.start;
      e.value = e.defaultValue;
    }
  }
  [state.x0, state.y0] = Options.at.start.split(",").map(Number);
}
// Halves of surrogate pairs standing alone, which the phrase drops and a
// URI component cannot hold.
function wellFormed(text) {
  return text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, "");
}

// The page's settings, one object as the engine's TPageSettings: each
// setting of the engine's table read from its control (the element whose id
// the table names) as its form says, the frame's corner from the view. A
// new setting needs only its control in index.html.
function pageSettings() {
  const settings = {};
  for (const o of Object.values(Options)) {
    const e = o.control ? $(o.control) : null;
    if (o.form === "point") settings[o.key] = `${state.x0},${state.y0}`;
    else if (!e) continue;
    else if (o.form === "whole" || o.form === "bytes") settings[o.key] = spinInRange(e) * o.unit;
    else if (o.form === "flag") settings[o.key] = e.checked ? 1 : 0;
    else if (o.form === "colour") settings[o.key] = e.value.toUpperCase();
    else if (o.form === "phrase") settings[o.key] = wellFormed(e.value);
    else settings[o.key] = e.value;
  }
  return settings;
}

// --- messages and progress ------------------------------------------------

function showMessages(messages) {
  $("Message").textContent = messages.join("\n");
}
let progressTimer = 0;
function startProgress() {
  const bar = $("ProgressBar1");
  bar.value = 0;
  // Only a decode that takes a while shows the bar.
  progressTimer = setTimeout(() => bar.classList.add("busy"), 200);
}
function showProgress(position, total) {
  const bar = $("ProgressBar1");
  if (total > 0) {
    bar.max = total;
    bar.value = Math.max(0, position);
  }
}
function endProgress() {
  clearTimeout(progressTimer);
  const bar = $("ProgressBar1");
  bar.classList.remove("busy");
  bar.value = 0;
}

// --- the view: the picture, the frame, the zoom ---------------------------

const view = $("ScrollBox1");
const sizer = $("Sizer");
const canvas = $("Image1");
const frame = $("Shape1");

function pictureSize() {
  return state.width > 0 ? [state.width, state.height] : [256, 256];
}
// Between picture pixels and the view's content at a zoom, rounded as the
// engine's view mapping (engine/ViewMapping.h) rounds for the window: it
// runs at every pointer event, here on the page's thread, and the page's
// tests hold it to the engine's own, which the worker answers for.
const ViewMapping = {
  // Where picture position (or length) p begins in the view's content.
  content: (p, zoom) => (zoom === 1 ? p : Math.floor(p * zoom)),
  // The picture pixel under a content position.
  pictureAt: (c, zoom) => (zoom === 1 ? c : Math.floor(c / zoom)),
  // A pointer's move as the nearest whole number of picture pixels.
  pictureLength: (v, zoom) => (zoom === 1 ? v : Math.floor(v / zoom + 0.5)),
};
function content(p) {
  return ViewMapping.content(p, state.zoom);
}

function fitZoom() {
  const [w, h] = pictureSize();
  const vw = view.clientWidth;
  const vh = view.clientHeight;
  if (vw <= 0 || vh <= 0) return 1;
  return Math.min(vw / w, vh / h, ZoomLevels[ZoomLevels.length - 1]);
}

function setZoom(zoom) {
  // The picture point at the view's centre stays there.
  const cx = (view.scrollLeft + view.clientWidth / 2) / state.zoom;
  const cy = (view.scrollTop + view.clientHeight / 2) / state.zoom;
  state.zoom = zoom;
  layout();
  view.scrollLeft = cx * zoom - view.clientWidth / 2;
  view.scrollTop = cy * zoom - view.clientHeight / 2;
  draw();
}

function layout() {
  const [w, h] = pictureSize();
  document.body.classList.toggle("empty", state.width === 0);
  sizer.style.width = content(w) + "px";
  sizer.style.height = content(h) + "px";
  placeFrame();
}

function placeFrame() {
  const side = content(cells() * pixelsPerCell());
  frame.style.left = content(state.x0) + "px";
  frame.style.top = content(state.y0) + "px";
  frame.style.width = side + "px";
  frame.style.height = side + "px";
}

// Draws the part of the picture in sight, smoothed when reduced and as
// squares when enlarged, as the window's view does.
function draw() {
  const [w, h] = pictureSize();
  const cw = Math.max(1, Math.min(view.clientWidth, content(w)));
  const ch = Math.max(1, Math.min(view.clientHeight, content(h)));
  if (canvas.width !== cw) canvas.width = cw;
  if (canvas.height !== ch) canvas.height = ch;
  const ctx = canvas.getContext("2d");
  ctx.clearRect(0, 0, cw, ch);
  if (!state.bitmap && !state.reduced) {
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, cw, ch);
    return;
  }
  ctx.imageSmoothingEnabled = state.zoom < 1;
  ctx.imageSmoothingQuality = "high";
  const sx = view.scrollLeft / state.zoom;
  const sy = view.scrollTop / state.zoom;
  // A large picture well below full size is drawn from its smaller copy;
  // above that, from the whole picture once it is there.
  const whole = !state.reduced || state.zoom > state.reduced.width / w;
  if (whole && !state.bitmap) askWholePicture();
  const source = whole && state.bitmap ? state.bitmap : state.reduced;
  const f = source.width / w;
  ctx.drawImage(source, sx * f, sy * f, (cw / state.zoom) * f, (ch / state.zoom) * f, 0, 0, cw, ch);
}

// The whole of a large picture, made by the worker when the view needs it,
// after the page in the making: a load or a change never waits for it, and
// a view that went back below full size meanwhile (全体) needs none.
let wholeTimer = 0;
function askWholePicture() {
  if (state.fullAsked || wholeTimer) return;
  wholeTimer = setTimeout(async () => {
    wholeTimer = 0;
    if (state.fullAsked || !state.reduced || state.zoom <= state.reduced.width / state.width) return;
    if (building || frameRequested || rebuild) return askWholePicture();
    state.fullAsked = true;
    const loads = state.loads;
    const answer = await ask({ type: "full" });
    if (answer.ok && loads === state.loads) {
      state.bitmap = answer.bitmap;
      draw();
    } else if (answer.bitmap) {
      answer.bitmap.close();
    }
  }, 100);
}

// The content position (before scrolling) under a pointer event.
function contentPoint(event) {
  const r = sizer.getBoundingClientRect();
  return [Math.floor(event.clientX - r.left), Math.floor(event.clientY - r.top)];
}
function pictureAt(c) {
  return ViewMapping.pictureAt(c, state.zoom);
}
function pictureLength(v) {
  return ViewMapping.pictureLength(v, state.zoom);
}

function moveFrameTo(x0, y0) {
  if (x0 === state.x0 && y0 === state.y0) return;
  state.x0 = x0;
  state.y0 = y0;
  placeFrame();
  pageChanged();
}

// A press on the picture or the frame gives the view the focus. Chromium
// ends a Tab into the preview's frame, which has its own process, a moment
// later, in the frame or past it: a press in that moment would lose the
// focus again, so the view takes it back when it goes soon after a press
// with no key pressed since.
let pressedAt = -Infinity;
function focusView() {
  pressedAt = performance.now();
  view.focus({ preventScroll: true });
}
// Only a focus that went into the preview or past it (where that Tab
// ends) is taken back.
function focusTakenSincePress() {
  if (performance.now() - pressedAt < 500)
    setTimeout(() => {
      const to = document.activeElement;
      const preview = $("Preview");
      if (to === preview || (to && preview.compareDocumentPosition(to) & Node.DOCUMENT_POSITION_FOLLOWING))
        view.focus({ preventScroll: true });
    }, 0);
}
document.addEventListener("keydown", () => (pressedAt = -Infinity), true);
document.addEventListener("pointerdown", () => (pressedAt = -Infinity), true);
window.addEventListener("blur", focusTakenSincePress);
view.addEventListener("focusout", focusTakenSincePress);

// A press on the picture puts the frame's top-left pixel under the pointer.
canvas.addEventListener("pointerdown", (event) => {
  if (event.button !== 0) return;
  focusView();
  const [cx, cy] = contentPoint(event);
  moveFrameTo(pictureAt(cx), pictureAt(cy));
  event.preventDefault();
});

// A press on the frame starts a drag that moves it by whole pixels, the
// grabbed point kept under the pointer; nothing holds it on the picture.
let drag = null;
frame.addEventListener("pointerdown", (event) => {
  if (event.button !== 0) return;
  focusView();
  const r = frame.getBoundingClientRect();
  drag = { ax: Math.floor(event.clientX - r.left), ay: Math.floor(event.clientY - r.top) };
  frame.setPointerCapture(event.pointerId);
  event.preventDefault();
});
frame.addEventListener("pointermove", (event) => {
  if (!drag) return;
  const r = frame.getBoundingClientRect();
  const fx = Math.floor(event.clientX - r.left);
  const fy = Math.floor(event.clientY - r.top);
  frameMoving();
  moveFrameTo(state.x0 + pictureLength(fx - drag.ax), state.y0 + pictureLength(fy - drag.ay));
});
const endDrag = () => {
  if (drag) frameRests();
  drag = null;
};
frame.addEventListener("pointerup", endDrag);
frame.addEventListener("pointercancel", endDrag);

// The arrow keys nudge the frame by a pixel, with Shift by a cell; Home
// puts it at the picture's corner.
view.addEventListener("keydown", (event) => {
  const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  if (event.key === "Home") {
    frameMoving();
    moveFrameTo(0, 0);
    event.preventDefault();
    return;
  }
  const step = steps[event.key];
  if (!step) return;
  const by = event.shiftKey ? pixelsPerCell() : 1;
  frameMoving();
  moveFrameTo(state.x0 + step[0] * by, state.y0 + step[1] * by);
  event.preventDefault();
});

view.addEventListener("scroll", () => draw());
new ResizeObserver(() => {
  if (state.fitting) {
    state.zoom = fitZoom();
    layout();
  }
  draw();
}).observe(view);

$("ZoomBox").addEventListener("change", () => {
  const v = $("ZoomBox").value;
  state.fitting = v === "fit";
  setZoom(state.fitting ? fitZoom() : Number(v));
});
function showZoomInBox() {
  const box = $("ZoomBox");
  box.value = state.fitting ? "fit" : String(state.zoom);
}

// --- the page and its preview ---------------------------------------------

let page = null; // { bytes, text }
let building = false;
let rebuild = false;
let frameRequested = false;
let buildMessage = ""; // the message of the last build that failed

// At most one build per animation frame, and never more than one at a
// time: the frame follows the pointer whatever the preview does.
function pageChanged() {
  if (frameRequested) return;
  frameRequested = true;
  requestAnimationFrame(() => {
    frameRequested = false;
    buildPage();
  });
}

// withText: the page's text for the clipboard too (only the copy needs it).
async function buildPage(withText = false) {
  if (building) {
    rebuild = true;
    return;
  }
  building = true;
  if (needsGlyphMaps()) await loadGlyphMaps();
  const answer = await ask({ type: "page", settings: pageSettings(), clipboard: withText });
  building = false;
  if (answer.ok) {
    page = {
      bytes: new Uint8Array(answer.bytes),
      text: answer.text,
      sizeText: answer.sizeText,
      n: answer.n,
      colours: new Uint8ClampedArray(answer.colours),
      characters: answer.characters,
      runDigits: answer.runDigits,
    };
    // The message of a page refused before (a phrase too long) goes once
    // a page is made again.
    if (buildMessage && $("Message").textContent === buildMessage) showMessages([]);
    buildMessage = "";
    showPage();
    // The first page shown: the engine is ready, every control works.
    if (window.korinaReadyAt === undefined) window.korinaReadyAt = performance.now();
  } else {
    // The page shown before stays, as the window's does.
    showMessages(answer.messages);
    buildMessage = $("Message").textContent;
  }
  if (rebuild) {
    rebuild = false;
    // While the preview is painted, the next page is made at once: the
    // worker's build, not the display's next frame, sets the pace.
    if (painter.moving) buildPage();
    else pageChanged();
  }
}

// The preview: a frame of its own origin (sandboxed), which Chromium renders
// in a process of its own, so that laying out a page of 9,801 glyphs never
// holds up the page's thread and the frame follows the pointer. The frame's
// document stays; a page comes as its bytes, which it reads as Shift_JIS (the
// browser's own decoder) and writes over itself. A page that differs from
// the one shown only in its cells' colours (a drag of the frame) comes as
// those colours, which the frame sets on its cells' font elements: the
// document is then what the page's bytes parse to, without a new parse and
// layout of the whole. One page at a time: a page that comes while one is
// being shown waits, and only the latest; "shown" comes back once it has
// been painted.
// Draws a page's cells on the canvas as the page lays them out: each
// cell's character (text, in reading order) in its colour (colours: RGBA,
// four bytes a cell) on the background, in the layout's font, a cell's
// advance and the rows' pitch apart, times the scale. Shared by the page
// and its preview's frame, which runs it from its source.
function drawPageCells(canvas, n, text, colours, background, layout, scale) {
  canvas.width = Math.round(layout.advance * n * scale);
  canvas.height = Math.round(layout.pitch * n * scale);
  var ctx = canvas.getContext("2d");
  ctx.scale(scale, scale);
  ctx.fillStyle = background;
  ctx.fillRect(0, 0, layout.advance * n, layout.pitch * n);
  ctx.font = layout.font;
  ctx.textBaseline = "alphabetic";
  var m = ctx.measureText(text[0] || "");
  var ascent = m.fontBoundingBoxAscent !== undefined ? m.fontBoundingBoxAscent : m.actualBoundingBoxAscent;
  var descent = m.fontBoundingBoxDescent !== undefined ? m.fontBoundingBoxDescent : m.actualBoundingBoxDescent;
  // The glyph's box in the middle of its line, as the browser sets it.
  var baseline = (layout.pitch - (ascent + descent)) / 2 + ascent;
  for (var r = 0; r < n; r++)
    for (var i = 0; i < n; i++) {
      var at = (r * n + i) * 4;
      ctx.fillStyle = "rgb(" + colours[at] + "," + colours[at + 1] + "," + colours[at + 2] + ")";
      ctx.fillText(text[r * n + i], i * layout.advance, r * layout.pitch + baseline);
    }
}

const PreviewShell = `<!DOCTYPE html><meta charset="Shift_JIS"><title></title><script>
${drawPageCells.toString()}
(function () {
  var decoder = new TextDecoder("shift_jis");
  var cells = null; // the shown page's cells' font elements, in its order
  // The width the page's lines take unwrapped, with the body's margins,
  // and the room for the frame's own scroll bar when it shows one: as
  // this browser draws the cells, never a guess.
  function pageWidth() {
    var body = document.body;
    var style = getComputedStyle(body);
    body.style.width = "max-content";
    var width = body.getBoundingClientRect().width;
    body.style.width = "";
    var margins = parseFloat(style.marginLeft) + parseFloat(style.marginRight);
    return Math.ceil(width + margins) + innerWidth - document.documentElement.clientWidth;
  }
  // Where the cells lie, for the parent's own painting of them during a
  // drag: the first row's left, each row's top and height, a cell's
  // advance, the font; in the document, not the view.
  function layout() {
    var walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    var rows = [];
    var range = document.createRange();
    for (var t = walk.nextNode(); t; t = walk.nextNode()) {
      if (!/\\S/.test(t.data)) continue;
      range.selectNodeContents(t);
      var boxes = range.getClientRects();
      for (var i = 0; i < boxes.length; i++) {
        var b = boxes[i];
        if (b.width <= 0) continue;
        var last = rows[rows.length - 1];
        if (last && Math.abs(last.top - b.top) < 1) {
          last.left = Math.min(last.left, b.left);
          last.right = Math.max(last.right, b.right);
        } else {
          var cs = getComputedStyle(t.parentNode);
          var font = [cs.fontStyle, cs.fontWeight, cs.fontSize, cs.fontFamily].join(" ");
          rows.push({ top: b.top, height: b.height, left: b.left, right: b.right, font: font });
        }
      }
    }
    if (!rows.length) return null;
    return {
      x: rows[0].left + scrollX, rows: rows.map(function (r) { return r.top + scrollY; }),
      height: rows[0].height, width: rows[0].right - rows[0].left, font: rows[0].font,
      background: getComputedStyle(document.body).backgroundColor,
    };
  }
  function scrolled() {
    parent.postMessage({ scroll: [scrollX, scrollY] }, "*");
  }
  // The shown page as a picture, drawn here: a canvas in this document
  // takes the font the page's text takes (Firefox picks a generic family's
  // font by the document's language, which the page's code page sets).
  function picture(m) {
    var l = layout();
    var n = m.n;
    if (!l || l.rows.length !== n) return parent.postMessage({ picture: null }, "*");
    var pitch = n > 1 ? (l.rows[n - 1] - l.rows[0]) / (n - 1) : l.height;
    var canvas = document.createElement("canvas");
    drawPageCells(canvas, n, m.text, m.colours, m.background, { font: l.font, advance: l.width / n, pitch: pitch },
      m.scale);
    canvas.toBlob(function (blob) {
      if (!blob) return parent.postMessage({ picture: null }, "*");
      blob.arrayBuffer().then(function (bytes) { parent.postMessage({ picture: bytes }, "*", [bytes]); });
    }, "image/png");
  }
  function show(event) {
    if (event.source !== parent) return;
    var m = event.data;
    if (m.picture) return picture(m.picture);
    if (m.colours && cells && cells.length * 6 === m.colours.length) {
      var digits = decoder.decode(m.colours);
      for (var c = 0; c < cells.length; c++) {
        var colour = "#" + digits.substr(c * 6, 6);
        if (cells[c].getAttribute("color") !== colour) cells[c].setAttribute("color", colour);
      }
    } else if (m.page) {
      document.open();
      document.write(decoder.decode(m.page));
      document.close();
      addEventListener("message", show);
      addEventListener("scroll", scrolled);
      cells = document.querySelectorAll("font[color]");
      parent.postMessage({ width: pageWidth(), layout: layout() }, "*");
    } else {
      parent.postMessage("again", "*"); // colours for another page: the whole page, please
      return;
    }
    requestAnimationFrame(function () {
      setTimeout(function () { parent.postMessage("shown", "*"); }, 0);
    });
  }
  addEventListener("message", show);
  parent.postMessage("ready", "*");
})();
<\/script>`;
const preview = $("Preview");
// sent: the page last sent (as buildPage keeps it); picture: who waits for
// the picture the frame draws.
const previewState = { ready: false, busy: false, waiting: null, shown: 0, sent: null, latest: null, picture: null };
preview.src = URL.createObjectURL(new Blob([PreviewShell], { type: "text/html; charset=Shift_JIS" }));
window.addEventListener("message", (event) => {
  if (event.source !== preview.contentWindow) return;
  // The shown page's own width: the frame is at least that wide (its
  // border besides), so that no line wraps; a wider frame centres it.
  if (event.data && typeof event.data.width === "number") {
    preview.style.minWidth = Math.min(Math.max(0, event.data.width), 1e5) + 2 + "px";
    painter.layout = event.data.layout || null;
    painter.scroll = [0, 0];
    painter.stencil = null;
    return;
  }
  if (event.data && typeof event.data === "object" && "picture" in event.data) {
    if (previewState.picture) previewState.picture(event.data.picture);
    return;
  }
  if (event.data && Array.isArray(event.data.scroll)) {
    painter.scroll = event.data.scroll.map(Number);
    return;
  }
  if (!["ready", "shown", "again"].includes(event.data)) return;
  if (event.data === "ready") previewState.ready = true;
  else if (event.data === "shown") {
    previewState.shown++;
    // The page itself is back: the painting over it goes.
    if (!painter.moving && !previewState.waiting && previewState.sent === previewState.latest) paintCanvas.hidden = true;
  }
  else {
    previewState.sent = null;
    if (!previewState.waiting) previewState.waiting = previewState.latest;
  }
  previewState.busy = false;
  sendPreview();
});

// The same bytes but for the runs' colours' digits, where the engine says
// they are.
function sameButColours(a, b) {
  if (a.bytes.length !== b.bytes.length || a.runDigits.length !== b.runDigits.length) return false;
  const places = a.runDigits;
  for (let p = 0; p < places.length; p++) if (places[p] !== b.runDigits[p]) return false;
  let p = 0;
  for (let i = 0; i < a.bytes.length; i++) {
    if (p < places.length && i === places[p]) {
      i += 5;
      p++;
    } else if (a.bytes[i] !== b.bytes[i]) {
      return false;
    }
  }
  return true;
}

// previewState's pages are those built (page.js's `page`): sent is the one
// last sent, latest the one last built.
function sendPreview() {
  if (!previewState.ready || previewState.busy || !previewState.waiting) return;
  const shown = previewState.waiting;
  previewState.waiting = null;
  previewState.busy = true;
  const sent = previewState.sent;
  if (sent && sameButColours(shown, sent)) {
    const places = shown.runDigits;
    const colours = new Uint8Array(places.length * 6);
    places.forEach((at, c) => colours.set(shown.bytes.subarray(at, at + 6), c * 6));
    preview.contentWindow.postMessage({ colours }, "*", [colours.buffer]);
  } else {
    preview.contentWindow.postMessage({ page: shown.bytes }, "*");
  }
  previewState.sent = shown;
}

function showPage() {
  $("ByteCount").textContent = page.sizeText;
  previewState.latest = page;
  if (painter.moving && paintCells(page)) return;
  previewState.waiting = page;
  sendPreview();
}

// --- the preview painted: during a drag or a held key ----------------------

// A page of 9,801 glyphs laid out anew for every move holds Firefox up and
// refreshes a few times a second, so while the frame moves the preview
// paints the cells itself over the frame, as the window paints its own:
// each cell's colour, under a stencil of the background with the cells'
// glyphs cut out of it, in the frame's font at the frame's places. The
// page itself comes back once the frame rests.
const paintCanvas = $("PreviewPaint");
const painter = {
  moving: false,
  restMs: 150, // without a move: the frame rests (tests set more)
  restTimer: 0,
  layout: null, // from the frame: where its cells lie
  scroll: [0, 0],
  stencil: null, // { canvas, key }
  colours: null, // an n x n canvas, a pixel a cell
  painted: 0,
};
window.korinaPreviewPainter = painter;

// The frame was moved by a drag or a key: paint until it rests.
function frameMoving() {
  painter.moving = true;
  clearTimeout(painter.restTimer);
  painter.restTimer = setTimeout(frameRests, painter.restMs);
}
function frameRests() {
  clearTimeout(painter.restTimer);
  painter.restTimer = 0;
  if (!painter.moving) return;
  painter.moving = false;
  if (previewState.latest && previewState.latest !== previewState.sent) {
    previewState.waiting = previewState.latest;
    sendPreview();
  } else if (!previewState.busy) {
    paintCanvas.hidden = true;
  }
}

// The background with the cells' glyphs cut out, for the whole document;
// made again only when the glyphs or their places change.
// The glyphs follow from the count, the glyph and the phrase: the key.
function stencilFor(shown, layout) {
  const n = shown.n;
  const key = JSON.stringify([n, shown.characters, layout]);
  if (painter.stencil && painter.stencil.key === key) return painter.stencil;
  const text = cellTexts(shown);
  const advance = layout.width / n;
  const width = Math.ceil(layout.x + layout.width + 16);
  const height = Math.ceil(layout.rows[n - 1] + layout.height + 16);
  const c = new OffscreenCanvas(width, height);
  const ctx = c.getContext("2d");
  ctx.fillStyle = layout.background;
  ctx.fillRect(0, 0, width, height);
  ctx.globalCompositeOperation = "destination-out";
  ctx.font = layout.font;
  ctx.textBaseline = "alphabetic";
  const m = ctx.measureText(text[0] || "");
  const ascent = m.fontBoundingBoxAscent ?? m.actualBoundingBoxAscent;
  const descent = m.fontBoundingBoxDescent ?? m.actualBoundingBoxDescent;
  const baseline = (layout.height - (ascent + descent)) / 2 + ascent;
  // A row as the one before it is copied, not drawn again.
  let previous = null;
  const rowCanvas = new OffscreenCanvas(Math.ceil(layout.width + 2), Math.ceil(layout.height));
  const rowCtx = rowCanvas.getContext("2d");
  rowCtx.font = layout.font;
  for (let r = 0; r < n; r++) {
    const line = text.slice(r * n, r * n + n).join("");
    if (line !== previous) {
      rowCtx.clearRect(0, 0, rowCanvas.width, rowCanvas.height);
      for (let i = 0; i < n; i++) rowCtx.fillText(text[r * n + i], i * advance, baseline);
      previous = line;
    }
    ctx.drawImage(rowCanvas, layout.x, layout.rows[r]);
  }
  painter.stencil = { canvas: c, key };
  return painter.stencil;
}

// Paints the page's cells, as the engine gave them, over the frame; false
// when it cannot (no layout yet, or a page of another shape than the one
// laid out).
function paintCells(shown) {
  // Cells of chosen glyphs or of their own backgrounds are not one glyph's
  // stencil over colours: the page itself is shown.
  if ($("GlyphSetBox").value || $("CellBackgroundBox").checked) return false;
  const layout = painter.layout;
  const n = shown.n;
  if (!layout || layout.rows.length !== n || shown.characters.length === 0) return false;
  const stencil = stencilFor(shown, layout);
  if (!painter.colours || painter.colours.width !== n) painter.colours = new OffscreenCanvas(n, n);
  painter.colours.getContext("2d").putImageData(new ImageData(shown.colours, n, n), 0, 0);
  const w = preview.clientWidth;
  const h = preview.clientHeight;
  if (paintCanvas.width !== w) paintCanvas.width = w;
  if (paintCanvas.height !== h) paintCanvas.height = h;
  paintCanvas.style.width = w + "px";
  paintCanvas.style.height = h + "px";
  const ctx = paintCanvas.getContext("2d");
  const [sx, sy] = painter.scroll;
  // Each row's cells from its top to the next row's.
  const pitch = n > 1 ? (layout.rows[n - 1] - layout.rows[0]) / (n - 1) : layout.height;
  ctx.imageSmoothingEnabled = false;
  ctx.fillStyle = layout.background;
  ctx.fillRect(0, 0, w, h);
  ctx.drawImage(painter.colours, layout.x - sx, layout.rows[0] - sy, layout.width, pitch * n);
  ctx.drawImage(stencil.canvas, -sx, -sy);
  paintCanvas.hidden = false;
  painter.painted++;
  return true;
}

// The latest page, with every change that came before the call in it.
async function currentPage(withText = false) {
  while (building || frameRequested || rebuild) await new Promise((r) => setTimeout(r, 5));
  await buildPage(withText);
  return page;
}

function pageFileName() {
  if (!state.name) return "korina.html";
  const dot = state.name.lastIndexOf(".");
  return (dot > 0 ? state.name.slice(0, dot) : state.name) + ".html";
}

$("Button2").addEventListener("click", async () => {
  const p = await currentPage();
  if (!p) return;
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([p.bytes], { type: "text/html" }));
  a.download = pageFileName();
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
});

// --- 画像で保存: the page as a picture ----------------------------------------

// The page drawn as this browser draws it, on a canvas: each cell's glyph
// in its colour on the background, in the frame's own font and at its
// pitch (the cells' shape as the page has them), times the scale, and
// nothing else: no title, no margins. The cells are the engine's, as the
// painted preview's are.
function pictureScale() {
  return Math.min(Math.max(spinValue($("PictureScaleEdit")), 1), 8);
}
const SquareFont = '10px "MS Gothic","Hiragino Kaku Gothic ProN",IPAGothic,"Noto Sans CJK JP","VL Gothic",sans-serif';
// Each cell's character, as the browser shows it: the engine's characters
// in reading order.
function cellTexts(shown) {
  const text = [];
  for (let c = 0; c < shown.n * shown.n; c++) text.push(shown.characters[c % shown.characters.length]);
  return text;
}
// The picture drawn by the preview's frame once it shows this page; null
// when it does not come to show it.
async function framePicture(shown, request) {
  for (let waited = 0; waited < 2000; waited += 20) {
    if (previewState.sent === shown && !previewState.busy && !previewState.waiting) break;
    await new Promise((r) => setTimeout(r, 20));
  }
  if (previewState.sent !== shown || previewState.busy) return null;
  const answer = new Promise((resolve) => {
    previewState.picture = resolve;
    setTimeout(() => resolve(null), 5000);
  });
  preview.contentWindow.postMessage({ picture: request }, "*");
  const picture = await answer;
  previewState.picture = null;
  return picture ? new Blob([picture], { type: "image/png" }) : null;
}
async function pagePicture(shown, scale) {
  const n = shown.n;
  if (shown.characters.length === 0) return null;
  const text = cellTexts(shown);
  const background = $("Shape2").value;
  const request = { n, text, colours: shown.colours, background, scale };
  const drawn = await framePicture(shown, request);
  if (drawn) return drawn;
  // Without the frame: the cells' sizes the window takes, in this document.
  const square = $("SquareCellsBox").checked;
  const layout = { font: square ? SquareFont : "10px serif", advance: square ? 10 : 8.7, pitch: square ? 10 : 11 };
  const canvas = document.createElement("canvas");
  drawPageCells(canvas, n, text, shown.colours, background, layout, scale);
  return new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
}

function pictureFileName() {
  return pageFileName().replace(/\.html$/, ".png");
}

$("SavePictureButton").addEventListener("click", async () => {
  clampSpin($("PictureScaleEdit"));
  const p = await currentPage();
  if (!p) return;
  const blob = await pagePicture(p, pictureScale());
  if (!blob) return showMessages(["ページを画像にできません."]);
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = pictureFileName();
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
});

// The clipboard gets the page's source as HTML and as plain text, in
// UTF-8, its character-set line naming UTF-8, as the window's copy does.
$("CopyPageButton").addEventListener("click", async () => {
  const p = await currentPage(true);
  if (!p) return;
  try {
    await navigator.clipboard.write([
      new ClipboardItem({
        "text/html": new Blob([p.text], { type: "text/html" }),
        "text/plain": new Blob([p.text], { type: "text/plain" }),
      }),
    ]);
  } catch (e) {
    const copy = (event) => {
      event.clipboardData.setData("text/html", p.text);
      event.clipboardData.setData("text/plain", p.text);
      event.preventDefault();
    };
    document.addEventListener("copy", copy, { once: true });
    if (!document.execCommand("copy")) {
      document.removeEventListener("copy", copy);
      showMessages(["クリップボードにコピーできません."]);
    }
  }
});

// --- loading ----------------------------------------------------------------

async function loadFile(file) {
  if (state.loading) return;
  state.loading = true;
  $("Button1").disabled = true;
  startProgress();
  try {
    // After a large picture a fresh engine loads the next; the old one, with
    // the picture, stays until the new one is there.
    const fresh = current.memory > LargeEngineBytes ? startWorker() : null;
    const answer = await askOf(fresh || current, { type: "load", name: file.name, file });
    // Messages of a load that went through too (a damaged JPEG's warnings).
    showMessages(answer.messages);
    if (!answer.ok) {
      if (fresh) retire(fresh);
      return;
    }
    if (fresh) {
      retire(current);
      current = fresh;
    }
    if (state.bitmap) state.bitmap.close();
    if (state.reduced) state.reduced.close();
    state.bitmap = answer.full ? answer.bitmap : null;
    state.reduced = answer.full ? null : answer.bitmap;
    state.fullAsked = false;
    state.loads++;
    state.width = answer.width;
    state.height = answer.height;
    state.name = file.name;
    if (state.fitting) state.zoom = fitZoom();
    layout();
    draw();
    pageChanged();
  } catch (e) {
    showMessages([engineTexts ? engineTexts.outOfMemory : String(e)]);
  } finally {
    endProgress();
    state.loading = false;
    $("Button1").disabled = false;
  }
}

$("Button1").addEventListener("click", () => $("OpenDialog1").click());
$("OpenDialog1").addEventListener("change", () => {
  const file = $("OpenDialog1").files[0];
  $("OpenDialog1").value = "";
  if (file) loadFile(file);
});
// A file dragged over the page shows that a drop loads it. The page's own
// elements raise enter and leave as the pointer crosses them: a count of
// the enters not yet left says when it has left the page.
const carriesFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes("Files");
let dragsOver = 0;
function showDropping(on) {
  if (!on) dragsOver = 0;
  document.body.classList.toggle("dropping", on);
}
document.addEventListener("dragenter", (event) => {
  if (!carriesFiles(event)) return;
  dragsOver++;
  showDropping(true);
});
document.addEventListener("dragleave", (event) => {
  if (!carriesFiles(event)) return;
  if (--dragsOver <= 0) showDropping(false);
});
document.addEventListener("dragover", (event) => {
  if (carriesFiles(event)) event.preventDefault();
});
document.addEventListener("drop", async (event) => {
  showDropping(false);
  const files = event.dataTransfer ? event.dataTransfer.files : [];
  const file = files[0];
  if (!file) return;
  event.preventDefault();
  const busy = state.loading;
  await loadFile(file);
  // One picture at a time: the others of the drop are named as left out.
  if (files.length > 1 && !busy) {
    const said = $("Message").textContent;
    const note = `${files.length} 個のファイルのうち、最初の「${file.name}」だけを読み込みます.`;
    showMessages(said ? [note, said] : [note]);
  }
});

// --- the other controls -----------------------------------------------------

// The settings' controls, as the engine's table names them: a spinner
// (a number) keeps its range, any other control builds the page anew as it
// changes. Bound once the table is there.
function bindSettingControls() {
  for (const o of Object.values(Options)) {
    const input = o.control ? $(o.control) : null;
    if (!input) continue;
    if (o.form !== "whole" && o.form !== "bytes") {
      input.addEventListener("input", pageChanged);
      input.addEventListener("change", pageChanged);
      continue;
    }
    input.addEventListener("input", () => {
      placeFrame();
      pageChanged();
    });
    // The spinner's arrows: a step up or down, the value kept in range.
    input.addEventListener("keydown", (event) => {
      const step = { ArrowUp: 1, ArrowDown: -1, PageUp: 10, PageDown: -10 }[event.key];
      if (!step) return;
      input.value = String(spinValue(input) + step);
      clampSpin(input);
      placeFrame();
      pageChanged();
      event.preventDefault();
    });
    input.addEventListener("blur", () => {
      clampSpin(input);
      placeFrame();
      pageChanged();
    });
  }
}

// The picture's scale: a spinner outside the page's settings, read when
// 画像で保存 is pressed.
{
  const input = $("PictureScaleEdit");
  input.addEventListener("keydown", (event) => {
    const step = { ArrowUp: 1, ArrowDown: -1, PageUp: 10, PageDown: -10 }[event.key];
    if (!step) return;
    input.value = String(spinValue(input) + step);
    clampSpin(input);
    event.preventDefault();
  });
  input.addEventListener("blur", () => clampSpin(input));
}

// 全体: the frame over the largest centred square, K to match, and the
// whole picture in sight.
async function wholePicture() {
  clampSpin($("SpinEdit1"));
  // The engine's frame, over the picture or the view's own area without one.
  const answer = await ask({ type: "whole", n: cells() });
  if (!answer.ok) return showMessages(answer.messages);
  $("PixelsPerCellEdit").value = String(answer.k);
  state.x0 = answer.x0;
  state.y0 = answer.y0;
  if (state.width > 0) {
    state.fitting = true;
    state.zoom = fitZoom();
    showZoomInBox();
  }
  layout();
  draw();
  pageChanged();
  saveSettings();
}
$("WholePictureButton").addEventListener("click", wholePicture);

// --- the settings kept across reloads --------------------------------------

// The controls' values (not the picture, nor the frame's place on it) in
// the browser's storage. A page from file:// may have no storage, or one
// that refuses: the page then works as before, remembering nothing.
const SettingsKey = "korina.settings";
// The settings' controls (applyOptions adds them) and the zoom.
const SettingsFields = ["ZoomBox", "PictureScaleEdit"];
function storage() {
  try {
    return window.localStorage || null;
  } catch (e) {
    return null;
  }
}
function saveSettings() {
  const kept = {};
  for (const id of SettingsFields) {
    const e = $(id);
    kept[id] = e.type === "checkbox" ? e.checked : e.value;
  }
  try {
    const store = storage();
    if (store) store.setItem(SettingsKey, JSON.stringify(kept));
  } catch (e) {
    // Full or refused: nothing is kept.
  }
}
// Each stored value is taken only if its control could hold it; anything
// else (another version's, edited by hand) leaves that control as it is.
function restoreSettings() {
  let kept = null;
  try {
    const store = storage();
    kept = store && JSON.parse(store.getItem(SettingsKey) || "null");
  } catch (e) {
    kept = null;
  }
  if (!kept || typeof kept !== "object") return;
  for (const id of SettingsFields) {
    const e = $(id);
    const v = kept[id];
    if (e.type === "checkbox") {
      if (typeof v === "boolean") e.checked = v;
    } else if (typeof v === "string") {
      if (e.tagName === "SELECT") {
        if ([...e.options].some((o) => o.value === v)) e.value = v;
      } else if (e.type === "color") {
        if (/^#[0-9a-f]{6}$/i.test(v)) e.value = v;
      } else if (e.getAttribute("inputmode") === "numeric") {
        if (/^\d+$/.test(v) && v.length <= e.maxLength) {
          e.value = v;
          clampSpin(e);
        }
      } else if (v.length <= (e.maxLength > 0 ? e.maxLength : 1024)) {
        e.value = v;
      }
    }
  }
  const zoom = $("ZoomBox").value;
  state.fitting = zoom === "fit";
  state.zoom = state.fitting ? fitZoom() : Number(zoom);
}
// The start values are the controls' own defaults in the page's markup.
function resetSettings() {
  for (const id of SettingsFields) {
    const e = $(id);
    if (e.type === "checkbox") e.checked = e.defaultChecked;
    else if (e.tagName === "SELECT") e.value = [...e.options].find((o) => o.defaultSelected).value;
    else e.value = e.defaultValue;
  }
  try {
    const store = storage();
    if (store) store.removeItem(SettingsKey);
  } catch (e) {
    // Nothing was kept then either.
  }
  if (state.fitting || state.zoom !== 1) {
    state.fitting = false;
    setZoom(1);
  }
  layout();
  draw();
  pageChanged();
}
$("ResetSettingsButton").addEventListener("click", resetSettings);
// Every change of a control is kept once its own handlers have run.
for (const type of ["input", "change", "keydown"])
  $("Controls").addEventListener(type, () => setTimeout(saveSettings, 0));
window.addEventListener("pagehide", saveSettings);

// --- Ctrl+wheel over the picture: the zoom, as in the window ---------------

// A step to the next level up or down per wheel notch, the picture point
// under the pointer kept there; the browser's own zoom is left alone. A
// touchpad's pinch comes as many small deltas, summed to notches.
const WheelNotch = 50; // pixels; a mouse's notch is about 100
let wheelSum = 0;
function zoomLevelNext(zoom, larger) {
  if (larger) return ZoomLevels.find((level) => level > zoom) ?? zoom;
  return [...ZoomLevels].reverse().find((level) => level < zoom) ?? zoom;
}
view.addEventListener(
  "wheel",
  (event) => {
    if (!event.ctrlKey) return;
    event.preventDefault();
    const delta = event.deltaY * (event.deltaMode === 1 ? 40 : event.deltaMode === 2 ? 800 : 1);
    if (delta === 0) return;
    if (Math.sign(delta) !== Math.sign(wheelSum)) wheelSum = 0;
    wheelSum += delta;
    if (Math.abs(wheelSum) < WheelNotch) return;
    wheelSum = 0;
    const zoom = zoomLevelNext(state.zoom, delta < 0);
    if (zoom === state.zoom) return;
    const r = view.getBoundingClientRect();
    const ax = event.clientX - r.left - view.clientLeft;
    const ay = event.clientY - r.top - view.clientTop;
    const px = (view.scrollLeft + ax) / state.zoom;
    const py = (view.scrollTop + ay) / state.zoom;
    state.fitting = false;
    state.zoom = zoom;
    layout();
    view.scrollLeft = px * zoom - ax;
    view.scrollTop = py * zoom - ay;
    draw();
    showZoomInBox();
    saveSettings();
  },
  { passive: false }
);

// For the benchmarks (web/tests/bench.mjs): a picture's file to its page at
// 全体, as a user gets there, in milliseconds.
// The previews shown so far, for the drag's figure.
window.korinaBenchPreviewsShown = () => previewState.shown + painter.painted;
window.korinaBenchWholePage = async (file, n) => {
  const t0 = performance.now();
  $("SpinEdit1").value = String(n);
  await loadFile(file);
  await wholePicture();
  await currentPage();
  return performance.now() - t0;
};

// The controls take the engine's description first, then what was kept.
ask({ type: "options" }).then((answer) => {
  if (!answer.ok) return showMessages(answer.messages);
  applyOptions(answer.options);
  bindSettingControls();
  restoreSettings();
  layout();
  draw();
  pageChanged();
});
