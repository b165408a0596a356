#!/usr/bin/env bash
# README's first command: builds orvane, unpacks the bundled sample archive and shows what came out.
# Run from anywhere, on Debian 12 as root (it installs the few packages the build needs).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/run-sample
output=build/sample-output

tools/install-deps.sh build
# The release preset, without the test suite (its packages come with tools/test-all.sh).
cmake --preset release -B "$build" -DORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target orvane -j2
orvane="$build/cli/orvane"

rm -rf "$output"
mkdir -p "$output"
"$orvane" unpack -o "$output" samples/sample.hv3

echo
echo "== $output/sample: the files orvane wrote (size in bytes, name)"
find "$output/sample" -type f -printf '%10s  %P\n' | sort -k2
echo
echo "== orvane list samples/sample.hv3"
"$orvane" list samples/sample.hv3
echo
echo "== orvane info samples/sample.hv3"
"$orvane" info samples/sample.hv3
