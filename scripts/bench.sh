#!/usr/bin/env bash
# Installs what is missing, builds and runs every benchmark. Each prints its
# figures as ratios against a reference measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DKORINA_BENCH=ON
# Without a display the window benchmarks draw off screen.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"

echo "== machine"
echo "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(free -g | awk '/Mem:/ {print $2}') GiB"
echo
echo "== JPEG decode"
build/bench/jpeg_decode_bench
echo
echo "== BMP into the bitmap"
build/bench/load_bench
echo
echo "== load through the window"
build/bench/window_load_bench
echo
echo "== start-up"
build/bench/startup_bench
echo
echo "== page export"
build/bench/export_bench --benchmark_min_time=0.5
