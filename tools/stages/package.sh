#!/usr/bin/env bash
# The Debian package: built with CPack from the package preset, checked by lintian, installed with
# apt, used and purged (tests/deb).
set -euo pipefail
cd "$(dirname "$0")/../.."
ORVANE_STAGE=${ORVANE_STAGE:-package}
source tools/stages/phases.sh

orvane_phase set-up
cmake --preset package >/dev/null
orvane_phase build
cmake --build --preset package -j2
orvane_phase tests
ctest --preset package
orvane_phase done
