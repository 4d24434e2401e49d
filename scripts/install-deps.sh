#!/usr/bin/env bash
# Installs the Debian 12 packages this project needs, only those missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-image-formats-plugins
  libjpeg62-turbo-dev libjpeg-turbo-progs libexif-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic qt6-translations-l10n
  clang libclang-rt-14-dev clang-format
  xvfb xauth x11-utils
  openbox xdotool imagemagick
  desktop-file-utils
  scdoc dpkg-dev file lintian appstream man-db bash-completion
  chromium
  emscripten node-acorn firefox-esr python3 nodejs
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm comes with Debian's package of that name, or inside another build of
# nodejs that provides it; only a machine with neither needs the package.
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
