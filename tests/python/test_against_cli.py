"""The module and the command line on the same archives: entries, header, bytes, problems."""

import json
from pathlib import Path

import pytest

import orvane
from conftest import make_archive, run_cli

SAMPLE = Path(__file__).resolve().parents[2] / "samples" / "sample.hv3"

# Archives whose names test the rules: Korean, an unpaired surrogate, names unpack refuses,
# folders with either separator, an empty entry, a later entry under an earlier one's name.
ARCHIVES = {
    "korean": [("봄날/읽어보세요.txt", b"spring", "crc"), ("빈 파일.txt", b"", "crc")],
    "surrogate": [("lone\udc00name.txt", b"odd", "crc"), ("\ud800", b"x", "crc")],
    "unsafe": [("../escape.txt", b"no"), ("/etc/abs.txt", b"no"), ("ok\\inner.txt", b"yes"),
               ("c:drive.txt", b"maybe"), ("", b"empty name")],
    "repeated": [("same.txt", b"first"), ("same.txt", b"second")],
}


def typed_name(name: str) -> str:
    """The name as one types it for cat: an unpaired surrogate as list shows it, escaped."""
    return "".join(f"\\u{ord(c):04x}" if 0xD800 <= ord(c) < 0xE000 else c for c in name)


@pytest.fixture(params=sorted(ARCHIVES) + ["sample"])
def archive_path(request, tmp_path):
    if request.param == "sample":
        return SAMPLE
    return make_archive(tmp_path / f"{request.param}.hv3", ARCHIVES[request.param],
                        title="제목 \udc80 title")


def test_entries_are_those_list_shows(archive_path):
    listed = json.loads(run_cli("list", "--json", archive_path).stdout)[0]["entries"]
    with orvane.open(archive_path) as archive:
        entries = archive.entries
    assert [(e.index, e.name, e.size, e.crc, e.mtime_raw.hex()) for e in entries] == [
        (e["index"], e["name"], e["size"], e["crc"], e["mtime"]) for e in listed]
    for entry, shown in zip(entries, listed):
        if "mtime_utc" in shown:
            assert entry.mtime.strftime("%Y-%m-%dT%H:%M:%SZ") == shown["mtime_utc"]
        else:
            assert entry.mtime is None


def test_header_is_the_one_info_shows(archive_path):
    info = json.loads(run_cli("info", "--json", archive_path).stdout)[0]
    with orvane.open(archive_path) as archive:
        header = archive.header
    for key in ("guid", "uuid", "ftim"):
        assert header[key].hex() == info[key]
    if "ftim_utc" in info:
        assert header["ftim_time"].strftime("%Y-%m-%dT%H:%M:%SZ") == info["ftim_utc"]
    for key, value in info.items():
        if key not in ("archive", "guid", "uuid", "ftim", "ftim_utc"):
            assert header[key] == value, key


def test_bytes_are_those_cat_writes(archive_path):
    with orvane.open(archive_path) as archive:
        for entry in archive.entries:
            if entry.path is None:
                continue
            catted = run_cli("cat", archive_path, typed_name(entry.name))
            expected = catted.stdout if catted.returncode == 0 else None
            if archive.entries[-1].index != entry.index and any(
                    later.path == entry.path for later in archive.entries[entry.index + 1:]):
                continue  # cat names the last entry under a name
            assert archive.read(entry) == expected
            with archive.open_entry(entry) as stream:
                assert stream.read() == expected


def test_unpack_writes_what_the_command_line_writes(archive_path, tmp_path):
    by_cli = run_cli("unpack", "-q", "-o", tmp_path / "cli", archive_path)
    cli_folder = tmp_path / "cli" / Path(archive_path).stem
    with orvane.open(archive_path) as archive:
        result = archive.unpack(tmp_path / "py")
    assert result.problems == by_cli.stderr.decode("utf-8", "surrogateescape").splitlines()
    tree = lambda root: {p.relative_to(root): p.read_bytes() for p in root.rglob("*") if p.is_file()}
    assert tree(tmp_path / "py") == tree(cli_folder)
    assert sorted(set(map(Path, result.written))) == sorted(tmp_path / "py" / p for p in tree(cli_folder))


def test_skipped_entries_say_why_as_unpack_does(tmp_path):
    archive_path = make_archive(tmp_path / "unsafe.hv3", ARCHIVES["unsafe"])
    by_cli = run_cli("unpack", "-q", "-o", tmp_path / "cli", archive_path).stderr.decode().splitlines()
    with orvane.open(archive_path) as archive:
        skipped = [e for e in archive.entries if e.path is None]
    assert [e.name for e in skipped] == ["../escape.txt", "/etc/abs.txt", "c:drive.txt", ""]
    for entry in skipped:
        assert any(line.endswith(": " + entry.skip_reason) for line in by_cli), entry.skip_reason


@pytest.mark.parametrize("include, exclude", [
    (["*.txt"], []),
    (["nothing*"], []),
    ([], ["봄날/*"]),
])
def test_patterns_choose_as_on_the_command_line(tmp_path, include, exclude):
    archive_path = make_archive(tmp_path / "korean.hv3", ARCHIVES["korean"])
    options = [x for p in include for x in ("-i", p)] + [x for p in exclude for x in ("-x", p)]
    by_cli = run_cli("unpack", "-q", *options, "-o", tmp_path / "cli", archive_path)
    with orvane.open(archive_path) as archive:
        result = archive.unpack(tmp_path / "py", include=include, exclude=exclude)
    assert result.problems == by_cli.stderr.decode().splitlines()
    written = sorted(Path(p).relative_to(tmp_path / "py") for p in result.written)
    assert written == sorted(p.relative_to(tmp_path / "cli" / "korean")
                             for p in (tmp_path / "cli" / "korean").rglob("*") if p.is_file())
