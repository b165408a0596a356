#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# Usage: tools/install-deps.sh [build|suite-build|all]
#   build: what building orvane needs; suite-build: and its test programs; all: every test too
set -euo pipefail

build_packages=(cmake ninja-build g++ pkgconf libcli11-dev nlohmann-json3-dev libutfcpp-dev
  libutf8proc-dev libisal-dev libseccomp-dev libfuse3-dev fuse3 libarchive-dev help2man gettext ccache pybind11-dev
  python3-dev)
test_packages=(
  libbenchmark-dev
  clang-14 libfuzzer-14-dev libclang-rt-14-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools wine wine32:i386 wine64
  xvfb xdotool x11-utils xauth imagemagick fonts-nanum fonts-wine icoutils python3-pefile
  qemu-user-static nsis
  libarchive-tools shared-mime-info desktop-file-utils libxml2-utils
  dpkg-dev file lintian man-db bash-completion zsh locales
  attr archivemount
  emscripten chromium nodejs python3
)

suite_build_packages=(libgtest-dev googletest python3-pytest)

wanted=("${build_packages[@]}")
case "${1:-all}" in
  build) ;;
  suite-build) wanted+=("${suite_build_packages[@]}") ;;
  all) wanted+=("${suite_build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: tools/install-deps.sh [build|suite-build|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # Without an fsync per unpacked file: a fresh machine installs some thousand files here, and a
  # package cut short by a crash is simply installed again.
  apt-get install -y -q --no-install-recommends -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
fi

# The tests of the Korean messages need the ko_KR.UTF-8 locale generated.
if [[ "${1:-all}" == all ]] && ! locale -a 2>/dev/null | grep -qix 'ko_KR.utf8'; then
  sed -i 's/^# *\(ko_KR.UTF-8 UTF-8\)$/\1/' /etc/locale.gen
  grep -qx 'ko_KR.UTF-8 UTF-8' /etc/locale.gen || echo 'ko_KR.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen
fi

# The web page's tests drive chromium through puppeteer-core, from web/tests' package-lock (npm
# downloads no browser); Debian's nodejs comes without npm where the machine's does not bundle it.
if [[ "${1:-all}" == all ]]; then
  if ! command -v npm >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm
  fi
  web_tests="$(dirname "$0")/../web/tests"
  if [[ ! -d "$web_tests/node_modules/puppeteer-core" ]]; then
    (cd "$web_tests" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts)
  fi
fi
