#!/usr/bin/env bash
# The whole test suite again, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/, then each fuzz target for a
# bounded time from its seeds (all at once). Any sanitizer report, failing
# test, crash or other fuzz finding fails the script; findings are kept in
# build-asan/fuzz/findings/. The fuzz targets run with a temporary folder
# (TMPDIR) of their own, which must still be empty at the end: a target
# leaves nothing behind.
#
# KORINA_FUZZ_SECONDS sets the time per fuzz target (default 180).
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds="${KORINA_FUZZ_SECONDS:-180}"

scripts/build.sh asan
ctest --preset asan --parallel "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

fuzz=build-asan/fuzz
rm -rf "$fuzz/ci-corpus" "$fuzz/findings"
mkdir -p "$fuzz/findings"
fuzz_tmp=$(mktemp -d)
trap 'rm -rf "$fuzz_tmp"' EXIT
# Where the system lets a process have mounts of its own, that folder is
# the targets' /tmp as well, so what a target writes to /tmp past TMPDIR
# is seen too (and another run's files in /tmp are not).
in_fuzz_tmp=(env TMPDIR="$fuzz_tmp")
if unshare --mount --map-root-user true 2>/dev/null; then
  in_fuzz_tmp=(unshare --mount --map-root-user sh -c 'mount --bind "$0" /tmp && exec env TMPDIR=/tmp "$@"'
    "$fuzz_tmp")
fi
pids=()
for target in jpeg_decode jpeg_rows bmp_read exif_orientation cmdline_parse pagetext_parse picture_load settings_read \
  png_pixels webp_pixels animation_frames; do
  kind="${target%%_*}"
  mkdir -p "$fuzz/ci-corpus/$kind"
  "${in_fuzz_tmp[@]}" "$fuzz/fuzz_$target" -max_total_time="$fuzz_seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$fuzz/findings/$kind-" "$fuzz/ci-corpus/$kind" "$fuzz/seeds/$kind" \
    >"$fuzz/findings/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed=1
  fi
done
for log in "$fuzz"/findings/*.log; do
  echo "$(basename "$log" .log): $(grep -m1 '^stat::number_of_executed_units' "$log" || echo 'no stats')"
done
if [ "$failed" -ne 0 ]; then
  echo "fuzzing found something; see $fuzz/findings/" >&2
  tail -n 40 "$fuzz"/findings/*.log >&2
  exit 1
fi
left=$(ls -A "$fuzz_tmp")
if [ -n "$left" ]; then
  echo "the fuzz targets left this in the temporary folder:" >&2
  echo "$left" >&2
  exit 1
fi
