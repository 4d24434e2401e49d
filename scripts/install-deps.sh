#!/usr/bin/env bash
# Installs the Debian 12 packages this project needs, only those missing.
#
#   scripts/install-deps.sh [--browser-tests | --package-build] [PACKAGE...]
#
# --package-build  only what the Debian package's build needs
#                  (scripts/package.sh), nothing of the tests or the web
# --browser-tests  also the npm packages the web page's tests drive the
#                  browsers with (the test command's; starting the program
#                  needs no network beyond Debian's archive)
set -euo pipefail
browser_tests=0
package_build=0
if [ "${1:-}" = "--browser-tests" ]; then
  browser_tests=1
  shift
elif [ "${1:-}" = "--package-build" ]; then
  package_build=1
  shift
fi

# The package's build: compilers and dpkg-dev's tools (build-essential),
# the build system, the libraries' headers, the manual page's compiler, git
# for the build's identity.
package_build_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libjpeg62-turbo-dev libexif-dev libpng-dev libwebp-dev
  scdoc git
)

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-image-formats-plugins
  libjpeg62-turbo-dev libjpeg-turbo-progs libexif-dev zlib1g-dev libpng-dev libwebp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic qt6-translations-l10n
  clang libclang-rt-14-dev clang-format
  xvfb xauth x11-utils
  openbox xdotool imagemagick webp
  desktop-file-utils
  scdoc dpkg-dev file lintian appstream man-db bash-completion
  chromium
  emscripten node-acorn firefox-esr python3 nodejs
  "$@"
)
if [ "$package_build" = 1 ]; then packages=("${package_build_packages[@]}" "$@"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm comes with Debian's package of that name, or inside another build of
# nodejs that provides it; only a machine with neither needs the package.
if [ "$package_build" = 0 ] && ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The web page's tests drive the browsers with puppeteer-core, at the
# version web/tests/package-lock.json pins, installed into build-web/tests
# with npm's cache in the build folder (nothing in the user's home).
[ "$browser_tests" -eq 1 ] || exit 0
cd "$(dirname "$0")/.."
tests=build-web/tests
if ! cmp -s web/tests/package-lock.json "$tests/package-lock.json" || [ ! -d "$tests/node_modules" ]; then
  mkdir -p "$tests"
  cp web/tests/package.json web/tests/package-lock.json "$tests/"
  (cd "$tests" && npm_config_cache="$PWD/../npm-cache" npm_config_update_notifier=false \
    npm_config_fund=false npm_config_audit=false npm ci --ignore-scripts --no-progress >/dev/null)
fi
