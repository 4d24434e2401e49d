#!/usr/bin/env bash
# Installs what is missing, builds and runs every benchmark. Each prints its
# figures as ratios against a reference measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${KORINA_BENCH_BUILT:-}" ]; then
  # The tools the export command is compared with, for the benchmark only;
  # GNU time reports each program's own peak memory.
  scripts/install-deps.sh jp2a caca-utils time
  scripts/build.sh tests
fi
# The window benchmarks want a display server, as on a desktop: without one,
# a virtual one (Xvfb); where that is missing too, Qt draws off screen.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    KORINA_BENCH_BUILT=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
  fi
  export QT_QPA_PLATFORM=offscreen
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"

echo "== machine (display: ${QT_QPA_PLATFORM:-${WAYLAND_DISPLAY:+wayland}${DISPLAY:+X11 $DISPLAY}})"
echo "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(free -g | awk '/Mem:/ {print $2}') GiB"
echo
echo "== JPEG decode"
build/bench/jpeg_decode_bench
echo
echo "== BMP into the bitmap"
build/bench/load_bench
echo
echo "== load through the window"
# More runs than the others: a load touches much fresh memory, whose cost
# varies most from run to run on a shared machine.
build/bench/window_load_bench 6000 4000 9
echo
echo "== repaints of the zoomed view"
build/bench/zoom_repaint_bench 6000 4000 5
echo
echo "== resizing the window"
build/bench/resize_repaint_bench 6000 4000 3
echo
echo "== start-up"
build/bench/startup_bench 21
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "-- the same without a display server (Qt drawing off screen)"
  QT_QPA_PLATFORM=offscreen build/bench/startup_bench 21
fi
echo
echo "== page export"
build/bench/export_bench --benchmark_min_time=0.5
echo
echo "== the preview of the largest page"
build/bench/app_bench --benchmark_min_time=0.5
echo
echo "== pictures upright"
build/bench/jpeg_bench
echo
echo "== korina export against the tools people use, one 24-megapixel photograph"
build/bench/export_command_bench compare 6000 4000 9
echo
echo "== a batch of 64 photographs of 12 megapixels, one job against two"
build/bench/export_command_bench batch 64 4240 2832 3
echo
echo "== crafted pictures: small files that declare much"
build/bench/crafted_picture_bench 5
echo
echo "== files crafted to be small but costly, at the default limits"
build/bench/crafted_files_bench
