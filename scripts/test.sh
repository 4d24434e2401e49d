#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the suite, the
# Debian package installed and checked on this machine, the same suite
# under the sanitizers, and short fuzz runs.
#
#   scripts/test.sh           everything (what CI runs)
#   scripts/test.sh --quick   the daily loop: the format check, build and
#                             the suite only
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

scripts/install-deps.sh --browser-tests
scripts/check-format.sh
scripts/build.sh tests
ctest --preset tests --parallel "$(nproc)"
[ "$quick" -eq 1 ] && exit 0

# The web page (built with emscripten, driven in headless Chromium and
# Firefox ESR against korina export of the build above) beside the package
# and the sanitizers, which need the build no more than it does.
scripts/test-web.sh > build/test-web.log 2>&1 &
web=$!

# The package: built, installed with apt, tried from the installed files
# and purged again (needs root or sudo; says so and skips without).
scripts/check-package.sh

# The same suite under the sanitizers, and the bounded fuzz runs.
scripts/test-sanitizers.sh

if ! wait "$web"; then
  cat build/test-web.log >&2
  echo "the web page's tests failed" >&2
  exit 1
fi
tail -n 1 build/test-web.log
