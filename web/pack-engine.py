#!/usr/bin/env python3
"""Packs the engine (emscripten's script and its wasm) and the worker's own
script into engine.js: one global with the worker's source, from which the
page makes its worker through a Blob URL, and one with the wasm gzipped
and in base64 (it shrinks to about 40 %), which the page inflates with the
browser's own DecompressionStream and compiles on the browser's own
threads while the worker starts, and hands to it. A page opened from file:// may load scripts with
<script src>, but not fetch a file or start a worker from one."""
import base64
import gzip
import json
import sys

engine, wasm, worker, out = sys.argv[1:5]
source = open(engine, encoding="utf-8").read() + "\n" + open(worker, encoding="utf-8").read()
with open(out, "w", encoding="utf-8") as f:
    f.write("// The page's worker: ＫＯＲＩＮＡ's engine (WebAssembly) and its messages.\n")
    f.write("var KORINA_WORKER_SOURCE = " + json.dumps(source) + ";\n")
    f.write('var KORINA_WASM = "' + base64.b64encode(gzip.compress(open(wasm, "rb").read(), 9, mtime=0)).decode("ascii") + '";\n')
