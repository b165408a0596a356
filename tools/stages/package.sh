#!/usr/bin/env bash
# The Debian package: built with CPack from the package preset, checked by lintian, installed with
# apt, used and purged (tests/deb).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset package >/dev/null
cmake --build --preset package
ctest --preset package
