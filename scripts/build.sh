#!/usr/bin/env bash
# Configures and builds one of the presets of CMakePresets.json:
#   scripts/build.sh PRESET [cmake arguments...]
# (release and tests build in build/, asan in build-asan/, fuzz in build-fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:?usage: scripts/build.sh release|tests|asan|fuzz [cmake arguments...]}"
shift
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" --parallel "$(nproc)"
