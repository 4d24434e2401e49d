#!/usr/bin/env python3
"""Packs the engine (emscripten's script with the wasm inside) and the
worker's own script into engine.js: one global with the worker's source,
from which the page makes its worker through a Blob URL. A page opened from
file:// may load scripts with <script src>, but not fetch a file or start a
worker from one."""
import json
import sys

engine, worker, out = sys.argv[1:4]
source = open(engine, encoding="utf-8").read() + "\n" + open(worker, encoding="utf-8").read()
with open(out, "w", encoding="utf-8") as f:
    f.write("// The page's worker: ＫＯＲＩＮＡ's engine (WebAssembly) and its messages.\n")
    f.write("var KORINA_WORKER_SOURCE = " + json.dumps(source) + ";\n")
