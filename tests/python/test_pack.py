"""orvane.pack against `orvane pack`: the same archive byte for byte, the same problems."""

import os
from pathlib import Path

import pytest

import orvane
from conftest import run_cli


def book(root: Path) -> Path:
    (root / "book" / "장").mkdir(parents=True)
    (root / "book" / "장" / "하나.txt").write_bytes(b"first chapter")
    (root / "book" / "cover.png").write_bytes(bytes(range(256)) * 10)
    (root / "book" / "empty").mkdir()
    return root / "book"


# (case, the module's keywords, the command line's options)
SAME = [
    ("plain", {}, []),
    ("texts", {"title": "봄날", "writer": "김하늘", "comment": "c"},
     ["--title", "봄날", "--writer", "김하늘", "--comment", "c"]),
    ("time as text", {"mtime": "2024-03-15T09:00:00Z"}, ["--mtime", "2024-03-15T09:00:00Z"]),
    ("time as seconds", {"mtime": 1710493200}, ["--mtime", "@1710493200"]),
]


@pytest.mark.parametrize("case, keywords, options", SAME, ids=[c[0] for c in SAME])
def test_pack_writes_what_the_command_line_writes(tmp_path, monkeypatch, case, keywords, options):
    monkeypatch.setenv("SOURCE_DATE_EPOCH", "1700000000")
    folder = book(tmp_path)
    by_cli = run_cli("pack", "-q", "-o", tmp_path / "cli.hv3", *options, folder)
    result = orvane.pack(tmp_path / "py.hv3", [folder], **keywords)
    assert (tmp_path / "py.hv3").read_bytes() == (tmp_path / "cli.hv3").read_bytes()
    assert result.problems == by_cli.stderr.decode().splitlines() and len(result.problems) == 1
    assert result.archive == str(tmp_path / "py.hv3")
    with orvane.open(result.archive) as archive:
        assert archive.read("장/하나.txt") == b"first chapter" and archive.test().ok


# (case, how the sources are made, the archive's name, what the line says)
REFUSED = [
    ("not .hv3", lambda t: [book(t)], "out.zip", "must end in .hv3"),
    ("missing source", lambda t: [t / "absent"], "out.hv3", "No such file or directory"),
    ("a fifo", lambda t: [os.mkfifo(t / "pipe") or t / "pipe"], "out.hv3", "pipe"),
]


@pytest.mark.parametrize("case, make, name, said", REFUSED, ids=[c[0] for c in REFUSED])
def test_pack_refuses_and_writes_nothing(tmp_path, case, make, name, said):
    sources = make(tmp_path)
    by_cli = run_cli("pack", "-q", "-o", tmp_path / name, *sources)
    with pytest.raises(orvane.PackError) as raised:
        orvane.pack(tmp_path / name, sources)
    assert by_cli.returncode != 0 and not (tmp_path / name).exists()
    assert said in str(raised.value)
    cli_lines = by_cli.stderr.decode().splitlines()
    assert all(line in cli_lines for line in raised.value.problems)
    assert not [p for p in tmp_path.iterdir() if p.name.startswith(".") or p.suffix == ".hv3"]


def test_pack_takes_the_header_info_prints(tmp_path):
    folder = book(tmp_path)
    sample = Path(__file__).resolve().parents[2] / "samples" / "sample.hv3"
    info = run_cli("info", "--json", sample).stdout.decode()
    orvane.pack(tmp_path / "copy.hv3", [folder], info=info, title="새 제목")
    with orvane.open(tmp_path / "copy.hv3") as archive, orvane.open(sample) as original:
        assert archive.header["titl"] == "새 제목"
        assert archive.header["wrtr"] == original.header["wrtr"]
        assert archive.header["guid"] == original.header["guid"]
