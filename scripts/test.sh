#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the suite, the same
# suite under the sanitizers, and short fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DKORINA_TESTS=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

# The same suite under the sanitizers, and the bounded fuzz runs.
scripts/test-sanitizers.sh
