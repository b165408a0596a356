#!/usr/bin/env python3
"""Reads the Windows packages back on the host. The install tree (what `cmake --install` lays out)
must hold the programs of the expected machine and the licence; the portable zip, made here with CPack, must hold
exactly that tree; the installer must be a Windows program of that machine carrying every file of
the tree byte for byte (its data is one LZMA stream of length-prefixed blocks).

Usage: check_packages.py --machine i386|amd64 --build BUILD_DIR --cmake CMAKE --cpack CPACK
                         --license LICENSE [--setup SETUP_EXE]
"""
import argparse
import lzma
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

import pefile

MACHINES = {"i386": (0x14C, 0x10B), "amd64": (0x8664, 0x20B)}  # file header machine, optional magic

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def check_machine(name, data, machine):
    pe = pefile.PE(data=data, fast_load=True)
    want_machine, want_magic = MACHINES[machine]
    check(pe.FILE_HEADER.Machine == want_machine, f"{name}: machine {pe.FILE_HEADER.Machine:#x}")
    check(pe.OPTIONAL_HEADER.Magic == want_magic, f"{name}: optional header {pe.OPTIONAL_HEADER.Magic:#x}")


def install_tree(cmake, build, prefix):
    subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    tree = {}
    for folder, _, names in os.walk(prefix):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                tree[os.path.relpath(path, prefix).replace(os.sep, "/")] = f.read()
    return tree


def check_tree(tree, machine, license_text):
    check(set(tree) == {"Orvane.exe", "LICENSE.txt", "bin/orvane.exe"},
          f"the install tree holds {sorted(tree)}, not Orvane.exe, LICENSE.txt and bin/orvane.exe")
    check(tree.get("LICENSE.txt") == license_text, "LICENSE.txt is not the repository's LICENSE")
    for name, data in tree.items():
        if name.endswith(".exe"):
            check_machine(name, data, machine)


def check_zip(build, cpack, tree, scratch):
    subprocess.run([cpack, "-G", "ZIP", "-B", scratch, "--config",
                    os.path.join(build, "CPackConfig.cmake")], check=True, stdout=subprocess.DEVNULL)
    zips = [n for n in os.listdir(scratch) if n.endswith(".zip")]
    check(len(zips) == 1, f"CPack made {zips}")
    if len(zips) != 1:
        return
    top = zips[0][:-len(".zip")]
    with zipfile.ZipFile(os.path.join(scratch, zips[0])) as archive:
        files = {n[len(top) + 1:]: archive.read(n) for n in archive.namelist()
                 if n.startswith(top + "/") and not n.endswith("/")}
        check(all(n.startswith(top + "/") for n in archive.namelist()),
              f"zip entries outside {top}/: {archive.namelist()}")
    check(files == tree, f"the zip holds {sorted(files)}, not the install tree {sorted(tree)}")


def installer_blocks(data):
    """The data blocks of a solid-LZMA installer: after the 28-byte first header ('NullsoftInst'
    signature), five LZMA properties bytes, then one stream of blocks, each a 32-bit length and
    its bytes."""
    signature = data.find(b"\xef\xbe\xad\xdeNullsoftInst")
    check(signature >= 4, "no installer data signature")
    if signature < 4:
        return []
    stream = data[signature - 4 + 28:]
    props, dict_size = stream[0], struct.unpack_from("<I", stream, 1)[0]
    decoder = lzma.LZMADecompressor(lzma.FORMAT_RAW, filters=[{
        "id": lzma.FILTER_LZMA1, "dict_size": dict_size,
        "lc": props % 9, "lp": props % 45 // 9, "pb": props // 45}])
    plain = decoder.decompress(stream[5:])
    blocks, pos = [], 0
    while pos + 4 <= len(plain):
        length = struct.unpack_from("<I", plain, pos)[0]
        blocks.append(plain[pos + 4:pos + 4 + length])
        pos += 4 + length
    return blocks


def check_installer(setup, tree, machine):
    check(os.path.isfile(setup), f"no installer at {setup}")
    if not os.path.isfile(setup):
        return
    with open(setup, "rb") as f:
        data = f.read()
    check_machine(os.path.basename(setup), data, machine)
    blocks = installer_blocks(data)
    for name, content in tree.items():
        check(content in blocks, f"the installer does not carry {name} byte for byte")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--machine", choices=MACHINES, required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--setup", default="")
    parser.add_argument("--license", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        tree = install_tree(args.cmake, args.build, os.path.join(scratch, "tree"))
        with open(args.license, "rb") as f:
            check_tree(tree, args.machine, f.read())
        check_zip(args.build, args.cpack, tree, os.path.join(scratch, "cpack"))
        if args.setup:
            check_installer(args.setup, tree, args.machine)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
