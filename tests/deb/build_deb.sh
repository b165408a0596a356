#!/usr/bin/env bash
# Builds the .deb from a build folder into an empty folder, and links it as orvane.deb there.
# Usage: build_deb.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build=$1 output=$2
rm -rf "$output"
mkdir -p "$output"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$output"
debs=("$output"/orvane_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || { echo "expected one orvane_*.deb in $output"; exit 1; }
ln -sf "$(basename "${debs[0]}")" "$output/orvane.deb"
dpkg-deb --info "${debs[0]}"
dpkg-deb --contents "${debs[0]}"
