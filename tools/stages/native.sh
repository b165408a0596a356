#!/usr/bin/env bash
# Native debug build and its whole CTest suite, then the release tree README builds by hand (GCC
# at -O3 warns of what -O0 does not see; every warning is an error in the presets).
set -euo pipefail
cd "$(dirname "$0")/../.."
ORVANE_STAGE=${ORVANE_STAGE:-native}
source tools/stages/phases.sh

orvane_phase set-up
cmake --preset debug >/dev/null
orvane_phase build
cmake --build --preset debug -j2
# test-all.sh installs the packages the tests use while this stage builds.
orvane_phase waiting
while [[ -n ${ORVANE_PACKAGES_PENDING:-} && -e $ORVANE_PACKAGES_PENDING ]]; do
  sleep 1
done
orvane_phase tests
ctest --preset debug -j2
orvane_phase release-build
cmake --preset release >/dev/null
cmake --build --preset release -j2
orvane_phase done
