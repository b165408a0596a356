#!/usr/bin/env python3
"""Reads a built program back as a PE file and checks what it must carry.

Orvane.exe: a GUI program of the expected machine that needs no DLL of ours, dialog 102 byte for
byte, the ten images of the program's icon (group 128, first, so Explorer shows it for the file)
and of the .hv3 document icon (group 129): 48, 32 and 16 pixels in three depths and a 256-pixel
PNG for Explorer's large views; the installer's side picture as the generator draws it; the version block and the manifest (the common controls
of its own machine, per-monitor DPI awareness). orvane.exe: a console program with the program's
icon, a version block of its own and a manifest without either. Both manifests run the program as
its invoker (no virtualised writes), say it takes long paths and name the Windows versions it knows.

Usage: check_resources.py ORVANE_EXE i386|amd64 SHELL_SOURCE_DIR [--cli]
"""
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import pefile

RT_ICON, RT_DIALOG, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 5, 14, 16, 24
KOREAN, US_ENGLISH = 0x0412, 0x0409
# Windows' own DLLs, on every Windows the programs run on. shlwapi.dll comes with the wildcard
# matching that the dialog's libraries hold beside what it calls (they compile eight sources to a
# unit, and the linker takes a unit whole).
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comdlg32.dll", "comctl32.dll",
               "shell32.dll", "shlwapi.dll", "msvcrt.dll", "advapi32.dll", "ole32.dll"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def align4(data):
    return data + b"\0" * (-len(data) % 4)


def expected_dialog():
    """DLGTEMPLATEEX of dialog 102, then its five DLGITEMTEMPLATEEX, each DWORD-aligned."""
    out = struct.pack("<HHIIIHhhhh", 1, 0xFFFF, 0, 0x00040010, 0x90C800C8, 5, 0, 0, 164, 74)
    out += struct.pack("<HH", 0, 0)  # no menu, no class of its own
    out += utf16z("Orvane")
    out += struct.pack("<HHBB", 8, 400, 0, 0) + utf16z("MS Shell Dlg")
    static, button = 0x0082, 0x0080
    controls = [
        (static, -1, "** HV3 파일을 끌어오면 바로 풀어줌", 7, 7, 150, 8, 0x50020001),
        (static, -1, "만든이: Orvane 개발팀", 7, 23, 150, 8, 0x50020001),
        (static, -1, "http://orvane.example.org", 7, 31, 150, 8, 0x50020001),
        (button, 1000, "찾아서 풀기", 7, 47, 70, 20, 0x50010000),
        (button, 1, "끝내기", 87, 47, 70, 20, 0x50010000),
    ]
    for atom, control_id, text, x, y, cx, cy, style in controls:
        out = align4(out)
        out += struct.pack("<IIIhhhhi", 0, 0, style, x, y, cx, cy, control_id)
        out += struct.pack("<HH", 0xFFFF, atom) + utf16z(text) + struct.pack("<H", 0)
    return out


def resources(pe):
    """{(type, id): [(language, bytes)]} of every resource in the file."""
    found = {}
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for rid in rtype.directory.entries:
            for lang in rid.directory.entries:
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                found.setdefault((rtype.id, rid.id), []).append((lang.id, data))
    return found


def ico_images(path):
    with open(path, "rb") as f:
        ico = f.read()
    _, _, count = struct.unpack_from("<HHH", ico, 0)
    images = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        images.append(((w, h, colours, planes, bits), ico[offset:offset + size]))
    return ico, images


def check_large_png(data, where):
    """A PNG of 256 x 256 pixels, 8-bit RGBA, that Explorer scales down for its large views."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", f"{where}: not a PNG")
    if data[12:16] == b"IHDR":
        width, height, depth, kind = struct.unpack_from(">IIBB", data, 16)
        check((width, height, depth, kind) == (256, 256, 8, 6), f"{where}: PNG {(width, height, depth, kind)}")


def check_side_picture(shell_dir):
    """The installer's welcome and finish pages show this picture: the committed one is what the
    generator draws, a 24-bit BMP of the 164 x 314 pixels the pages have room for."""
    committed = os.path.join(shell_dir, "res", "finish_page.bmp")
    with open(committed, "rb") as f:
        picture = f.read()
    with tempfile.TemporaryDirectory() as scratch:
        regenerated = os.path.join(scratch, "side.bmp")
        subprocess.run([sys.executable, os.path.join(shell_dir, "icon", "make_orvane_icon.py"),
                        "--side-picture", regenerated], check=True)
        with open(regenerated, "rb") as f:
            check(f.read() == picture, f"{committed} is not what the icon generator makes")
    check(picture[:2] == b"BM", "the side picture is not a BMP")
    width, height, planes, bits = struct.unpack_from("<iiHH", picture, 18)
    check((width, height, planes, bits) == (164, 314, 1, 24), f"side picture {(width, height, planes, bits)}")


def check_icon_group(res, group_id, ico_path, shell_dir, options):
    """The committed .ico is what the generator makes, and the group carries its ten images."""
    ico, images = ico_images(ico_path)
    with tempfile.TemporaryDirectory() as scratch:
        regenerated = os.path.join(scratch, "icon.ico")
        subprocess.run([sys.executable, os.path.join(shell_dir, "icon", "make_orvane_icon.py"),
                        *options, regenerated], check=True)
        with open(regenerated, "rb") as f:
            check(f.read() == ico, f"{ico_path} is not what the icon generator makes")
    # The directory's size byte holds 0 for 256 pixels.
    want_shapes = [(s, s, 16 if b == 4 else 0, 1, b) for b in (4, 8, 24) for s in (48, 32, 16)] + [(0, 0, 0, 1, 32)]
    check([shape for shape, _ in images] == want_shapes, f"icon file images {images and [s for s, _ in images]}")
    if images:
        check_large_png(images[-1][1], f"{ico_path} last image")
    if (RT_GROUP_ICON, group_id) in res:
        group = res[(RT_GROUP_ICON, group_id)][0][1]
        _, kind, count = struct.unpack_from("<HHH", group, 0)
        check(kind == 1 and count == 10, f"icon group {group_id}: type {kind}, {count} images")
        for i in range(min(count, len(images))):
            w, h, colours, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            check((w, h, colours, planes, bits) == want_shapes[i],
                  f"icon group {group_id} image {i}: {(w, h, colours, planes, bits)}")
            stored = res.get((RT_ICON, icon_id), [(None, b"")])[0][1]
            check(stored == images[i][1] and size == len(stored), f"icon group {group_id} image {i} bytes differ")


WINDOWS_VERSIONS = ["{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"]


def check_manifest(root, machine, cli):
    """Windows reads these elements by their namespaces; a wrong one is ignored without a word."""
    ns = {"a": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
          "c": "urn:schemas-microsoft-com:compatibility.v1",
          "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
          "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
    check(root.get("manifestVersion") == "1.0", "manifest version")
    want_children = ([] if cli else ["{urn:schemas-microsoft-com:asm.v1}dependency"]) + [
        "{urn:schemas-microsoft-com:asm.v3}trustInfo", "{urn:schemas-microsoft-com:compatibility.v1}compatibility",
        "{urn:schemas-microsoft-com:asm.v3}application"]
    check([child.tag for child in root] == want_children, f"manifest holds {[child.tag for child in root]}")
    identity = root.find("a:dependency/a:dependentAssembly/a:assemblyIdentity", ns)
    if cli:
        check(identity is None, "the command line asks for the common controls")
    else:
        check(identity is not None and identity.attrib == {
            "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "processorArchitecture": {"i386": "x86", "amd64": "amd64"}[machine], "publicKeyToken": "6595b64144ccf1df", "language": "*"},
            f"common-controls dependency {identity is not None and identity.attrib}")
    level = root.find("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
    check(level is not None and level.attrib == {"level": "asInvoker", "uiAccess": "false"},
          f"execution level {level is not None and level.attrib}")
    versions = [os_id.get("Id") for os_id in root.findall("c:compatibility/c:application/c:supportedOS", ns)]
    check(versions == WINDOWS_VERSIONS, f"supported Windows versions {versions}")
    settings = root.find("v3:application/v3:windowsSettings", ns)
    check(settings is not None, "no windowsSettings")
    if settings is not None:
        def setting(path):
            found = settings.find(path, ns)
            return found.text if found is not None else None
        check(setting("ws2016:longPathAware") == "true", f"longPathAware {setting('ws2016:longPathAware')!r}")
        want_dpi = (None, None) if cli else ("true/pm", "PerMonitorV2, PerMonitor")
        got_dpi = (setting("ws2005:dpiAware"), setting("ws2016:dpiAwareness"))
        check(got_dpi == want_dpi, f"DPI awareness {got_dpi}")


def main():
    exe, machine, shell_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    cli = sys.argv[4:] == ["--cli"]
    pe = pefile.PE(exe)

    want_machine = {"i386": 0x14C, "amd64": 0x8664}[machine]
    check(pe.FILE_HEADER.Machine == want_machine, f"machine {pe.FILE_HEADER.Machine:#x}")
    check(pe.OPTIONAL_HEADER.Subsystem == (3 if cli else 2), f"subsystem {pe.OPTIONAL_HEADER.Subsystem}")
    imported = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
    check(imported <= SYSTEM_DLLS, f"needs DLLs beside Windows' own: {sorted(imported - SYSTEM_DLLS)}")

    res = resources(pe)

    dialogs = res.get((RT_DIALOG, 102), [])
    if cli:
        check(not dialogs, "a dialog in the command line")
    else:
        check([lang for lang, _ in dialogs] == [KOREAN], f"dialog 102 languages {dialogs and [l for l, _ in dialogs]}")
    if dialogs and not cli:
        got, want = dialogs[0][1], expected_dialog()
        check(got == want, f"dialog 102 bytes differ:\n got  {got.hex()}\n want {want.hex()}")

    icons = ((128, "orvane.ico", []),) if cli else ((128, "orvane.ico", []), (129, "hv3_document.ico", ["--document"]))
    groups = [key for key in res if key[0] == RT_GROUP_ICON]
    check(groups == [(RT_GROUP_ICON, group_id) for group_id, _, _ in icons], f"icon groups {groups}")
    for group_id, ico_name, options in icons:
        check_icon_group(res, group_id, os.path.join(shell_dir, "res", ico_name), shell_dir, options)
    if not cli:
        check_side_picture(shell_dir)

    check(hasattr(pe, "VS_FIXEDFILEINFO"), "no version block")
    if hasattr(pe, "VS_FIXEDFILEINFO"):
        fixed = pe.VS_FIXEDFILEINFO[0]
        check((fixed.FileVersionMS, fixed.FileVersionLS) == (0x10000, 0), "file version")
        check((fixed.ProductVersionMS, fixed.ProductVersionLS) == (0x10000, 0), "product version")
        check((fixed.FileFlagsMask, fixed.FileFlags) == (0x3F, 0), "file flags")
        check((fixed.FileOS, fixed.FileType, fixed.FileSubtype) == (4, 1, 0), "file OS or type")
        check((fixed.FileDateMS, fixed.FileDateLS) == (0, 0), "file date")
        tables = {}
        translations = []
        for info in pe.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                for table in info.StringTable:
                    tables[table.LangID.decode()] = {k.decode(): v.decode() for k, v in table.entries.items()}
            if info.Key == b"VarFileInfo":
                for var in info.Var:
                    translations.append(var.entry.get(b"Translation"))
        check(list(tables) == ["041203b5"], f"string tables {list(tables)}")
        strings = tables.get("041203b5", {})
        name = "orvane.exe" if cli else "Orvane.exe"
        for key, value in {"FileDescription": "Orvane 명령줄" if cli else "Orvane", "FileVersion": "1",
                           "InternalName": name, "OriginalFilename": name, "ProductName": "Orvane"}.items():
            check(strings.get(key) == value, f"version string {key} = {strings.get(key)!r}")
        check(bool(strings.get("LegalCopyright")) and bool(strings.get("Comments")),
              "LegalCopyright or Comments missing")
        translations = [t.decode() if isinstance(t, bytes) else t for t in translations]
        check(translations == ["0x0412 0x03b5"], f"translation {translations}")
        versions = res.get((RT_VERSION, 1), [])
        check([lang for lang, _ in versions] == [KOREAN], "version block language")

    manifests = res.get((RT_MANIFEST, 1), [])
    check([lang for lang, _ in manifests] == [US_ENGLISH], f"manifest languages {[l for l, _ in manifests]}")
    check([key for key in res if key[0] == RT_MANIFEST] == [(RT_MANIFEST, 1)], "other manifests")
    if manifests:
        check_manifest(ET.fromstring(manifests[0][1]), machine, cli)

    for failure in failures:
        print("FAIL:", failure)
    print(f"{exe}: {'ok' if not failures else f'{len(failures)} failure(s)'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
