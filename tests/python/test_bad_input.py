"""Junk, damaged and cut archives, and checksums that differ: clear errors, never a crash."""

import errno
import os
import subprocess
import sys
from pathlib import Path

import pytest

import orvane
from conftest import make_archive, run_cli

GOOD = [("a.txt", b"alpha" * 100, "crc"), ("b.txt", b"bravo" * 100, "crc")]


def lines(completed):
    return completed.stderr.decode().splitlines()


def stripped(line):
    return line.removeprefix("orvane: ")


def write(path: Path, data: bytes) -> Path:
    path.write_bytes(data)
    return path


# (case, how the path is made from tmp_path, the error, its errno)
REFUSED = [
    ("missing", lambda t: t / "missing.hv3", orvane.OSError, errno.ENOENT),
    ("junk", lambda t: write(t / "junk.hv3", b"PK\x03\x04 not this kind"), orvane.NotAnArchive, None),
    ("empty", lambda t: write(t / "empty.hv3", b""), orvane.NotAnArchive, None),
    ("folder", lambda t: (t / "dir.hv3").mkdir() or t / "dir.hv3", orvane.NotAnArchive, None),
    ("magic then junk", lambda t: write(t / "bad.hv3", b"HV30" + b"\xff" * 60), orvane.Damaged, None),
    ("unreadable", lambda t: write(t / "locked.hv3", b"HV30"), orvane.OSError, errno.EACCES),
]


@pytest.mark.parametrize("case, make, error, code", REFUSED, ids=[c[0] for c in REFUSED])
def test_refused_archives_raise_what_list_says(tmp_path, case, make, error, code):
    path = make(tmp_path)
    if case == "unreadable":
        if os.geteuid() == 0:
            pytest.skip("root reads any file")
        path.chmod(0)
    with pytest.raises(error) as raised:
        orvane.open(path)
    assert isinstance(raised.value, orvane.Error)
    assert str(raised.value) == stripped(lines(run_cli("list", path))[0]) if code is None else True
    if code is not None:
        assert raised.value.errno == code
        assert raised.value.filename == str(path)
        assert isinstance(raised.value, OSError)


@pytest.mark.parametrize("name", ["book.zip", ".hv3", "book.hv3.part"])
def test_an_archive_opens_by_its_content_whatever_its_name(tmp_path, name):
    path = make_archive(tmp_path / name, GOOD)
    listed = run_cli("list", path)
    assert listed.returncode == 0
    with orvane.open(path) as archive:
        assert [entry.name for entry in archive.entries] == ["a.txt", "b.txt"]


def cut_archive(tmp_path, cut_off):
    whole = make_archive(tmp_path / "whole.hv3", GOOD).read_bytes()
    return write(tmp_path / "cut.hv3", whole[:len(whole) - cut_off])


def test_a_cut_archive_opens_for_what_it_holds(tmp_path):
    path = cut_archive(tmp_path, 508)  # inside the last FILE chunk's header
    with orvane.open(path) as archive:
        cut = archive.cut
        assert cut is not None and cut.entries_cut == [1] and cut.entries == 2 and cut.table_whole
        assert cut.offset == path.stat().st_size
        assert lines(run_cli("list", path))[0].endswith(f": {cut.text}")
        assert archive.read(0) == b"alpha" * 100
        with pytest.raises(orvane.CutShort) as raised:
            archive.read(1)
        assert str(raised.value) == stripped(lines(run_cli("cat", path, "b.txt"))[-1])
        with pytest.raises(orvane.CutShort):
            archive.open_entry(1).read()


def test_an_entry_cut_inside_its_data_gives_what_is_there_then_raises(tmp_path):
    path = cut_archive(tmp_path, 490)
    with orvane.open(path) as archive:
        with pytest.raises(orvane.CutShort) as raised:
            archive.read(1)
        assert str(raised.value) == stripped(lines(run_cli("cat", path, "b.txt"))[-1])
        with archive.open_entry(1) as stream:
            assert stream.read(10) == b"bravobravo"
            with pytest.raises(orvane.CutShort):
                stream.read()


@pytest.mark.parametrize("cut_off", [490, 508, 1050])
def test_a_cut_archive_unpacks_as_the_command_line_does(tmp_path, cut_off):
    path = cut_archive(tmp_path, cut_off)
    by_cli = run_cli("unpack", "-q", "-o", tmp_path / "cli", path)
    with orvane.open(path) as archive:
        result = archive.unpack(tmp_path / "py")
    assert result.problems == lines(by_cli) and result.problems
    assert sorted(Path(p).name for p in result.written) == sorted(os.listdir(tmp_path / "py"))
    assert sorted(os.listdir(tmp_path / "py")) == sorted(os.listdir(tmp_path / "cli" / "cut"))


def test_a_whole_archive_has_no_cut(tmp_path):
    with orvane.open(make_archive(tmp_path / "whole.hv3", GOOD)) as archive:
        assert archive.cut is None


# (case, the entries, the entry read, whether it raises): one entry that matches its CRC-32
# shows the archive stores CRC-32; without it, stored values are not compared at all.
CHECKSUMS = [
    ("proved by another", [("bad", b"data", 0x1234), ("good", b"more", "crc")], 0, True),
    ("proved by itself", [("good", b"data", "crc"), ("bad", b"more", 0x1234)], 1, True),
    ("never proved", [("x", b"data", 0x1234), ("y", b"more", 0x5678)], 0, False),
    ("matches", [("good", b"data", "crc")], 0, False),
]


@pytest.mark.parametrize("case, entries, index, raises", CHECKSUMS, ids=[c[0] for c in CHECKSUMS])
def test_checksums_are_judged_as_cat_judges(tmp_path, case, entries, index, raises):
    path = make_archive(tmp_path / "sums.hv3", entries)
    catted = run_cli("cat", path, entries[index][0])
    with orvane.open(path) as archive:
        if raises:
            with pytest.raises(orvane.ChecksumError) as raised:
                archive.read(index)
            assert str(raised.value) == stripped(lines(catted)[-1])
            with archive.open_entry(index) as stream:
                assert stream.read(2) == entries[index][1][:2]
                with pytest.raises(orvane.ChecksumError):
                    stream.read()
        else:
            assert archive.read(index) == entries[index][1] and catted.returncode == 0
            with archive.open_entry(index) as stream:
                assert stream.read() == entries[index][1]
        assert archive.read(index, verify=False) == entries[index][1]
        assert archive.open_entry(index, verify=False).read() == entries[index][1]
        assert archive.test().problems == lines(run_cli("test", "-q", path))


# An entry larger than the pieces a read takes and sums (1 MiB): (case, the data byte damaged)
LARGE = [("whole", None), ("damaged in its second MiB", (1 << 20) + 5), ("damaged in its last byte", -1)]


@pytest.mark.parametrize("case, damaged", LARGE, ids=[c[0] for c in LARGE])
def test_a_large_entry_is_read_and_checked_as_cat_does(tmp_path, case, damaged):
    data = bytes(range(251)) * ((3 << 20) // 251) + b"tail"
    source = tmp_path / "source"
    source.mkdir()
    (source / "large.bin").write_bytes(data)
    (source / "small.txt").write_bytes(b"small")
    path = tmp_path / "large.hv3"
    assert run_cli("pack", "-q", "-o", path, source).returncode == 0
    if damaged is not None:
        raw = bytearray(path.read_bytes())
        raw[raw.find(data[:4096]) + damaged % len(data)] ^= 0xFF
        path.write_bytes(raw)
    catted = run_cli("cat", path, "large.bin")
    with orvane.open(path) as archive:
        index = [entry.name for entry in archive.entries].index("large.bin")
        if damaged is None:
            assert archive.read(index) == data and catted.returncode == 0
        else:
            with pytest.raises(orvane.ChecksumError) as raised:
                archive.read(index)
            assert str(raised.value) == stripped(lines(catted)[-1])
            unchecked = archive.read(index, verify=False)
            assert len(unchecked) == len(data) and unchecked != data


def test_an_archive_cut_after_it_was_opened_raises_rather_than_returning_less(tmp_path):
    data = bytes(range(251)) * ((3 << 20) // 251)
    source = tmp_path / "source"
    source.mkdir()
    (source / "large.bin").write_bytes(data)
    path = tmp_path / "large.hv3"
    assert run_cli("pack", "-q", "-o", path, source).returncode == 0
    with orvane.open(path) as archive:
        os.truncate(path, path.stat().st_size - (1 << 20))
        with pytest.raises(orvane.CutShort):
            archive.read(0)


def test_a_cut_entry_costs_memory_for_what_is_there_not_for_what_it_declares(tmp_path):
    source = tmp_path / "source"
    source.mkdir()
    with open(source / "large.bin", "wb") as large:
        large.truncate(256 << 20)
    path = tmp_path / "large.hv3"
    assert run_cli("pack", "-q", "-o", path, source).returncode == 0
    os.truncate(path, 1 << 20)
    probe = f"""
import resource, orvane
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
with orvane.open({str(path)!r}) as archive:
    try:
        archive.read(0)
    except orvane.CutShort:
        print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)
"""
    added_kib = int(subprocess.run([sys.executable, "-c", probe], check=True, capture_output=True,
                                   text=True).stdout)
    assert added_kib < 32 * 1024


def test_seeking_reads_the_entry_anywhere_and_still_checks_it(tmp_path):
    data = bytes(range(256)) * 40
    path = make_archive(tmp_path / "seek.hv3", [("good", b"x", "crc"), ("bad", data, 0xBAD)])
    with orvane.open(path) as archive, archive.open_entry(1) as stream:
        assert stream.seek(-6, os.SEEK_END) == len(data) - 6
        assert stream.read(4) == data[-6:-2]
        stream.seek(100)
        buffer = bytearray(50)
        assert stream.readinto(buffer) == 50 and bytes(buffer) == data[100:150]
        with pytest.raises(orvane.ChecksumError):
            stream.read()


@pytest.mark.parametrize("kind", [str, os.fsencode, Path])
def test_paths_may_be_str_bytes_or_pathlike(tmp_path, kind):
    path = make_archive(tmp_path / "책.hv3", GOOD)
    with orvane.open(kind(str(path))) as archive:
        result = archive.unpack(kind(str(tmp_path / "out")))
    assert result.ok and (tmp_path / "out" / "a.txt").read_bytes() == b"alpha" * 100


def test_a_closed_archive_and_a_bad_index_raise_plainly(tmp_path):
    archive = orvane.open(make_archive(tmp_path / "a.hv3", GOOD))
    with pytest.raises(IndexError):
        archive.read(5)
    with pytest.raises(KeyError):
        archive.read("not there")
    archive.close()
    with pytest.raises(ValueError):
        archive.read(0)


def test_an_output_folder_that_cannot_be_made_is_one_line(tmp_path):
    path = make_archive(tmp_path / "a.hv3", GOOD)
    dest = write(tmp_path / "a file", b"") / "inside"
    with orvane.open(path) as archive:
        result = archive.unpack(dest)
    assert result.problems == [f"orvane: {path}: cannot create the output folder {dest}: "
                               "2 of 2 entries not written (Not a directory)"]
    assert result.written == []
