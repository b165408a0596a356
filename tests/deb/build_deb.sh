#!/usr/bin/env bash
# Builds the .debs from a build folder into an empty folder, and links them as orvane.deb and
# python3-orvane.deb there.
# Usage: build_deb.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build=$1 output=$2
rm -rf "$output"
mkdir -p "$output"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$output"
for package in orvane python3-orvane; do
    debs=("$output/${package}"_*.deb)
    [[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || { echo "expected one ${package}_*.deb in $output"; exit 1; }
    ln -sf "$(basename "${debs[0]}")" "$output/$package.deb"
    dpkg-deb --info "${debs[0]}"
    dpkg-deb --contents "${debs[0]}"
done
