"""Fixtures for the Python module's tests: the command line beside it, and tiny archives."""

import os
import subprocess
from pathlib import Path

import pytest

PROGRAM = os.environ.get("ORVANE_PROGRAM", "orvane")
MAKE_ARCHIVE = os.environ.get("ORVANE_MAKE_TEST_ARCHIVE", "make_test_archive")


def units_hex(text: str) -> str:
    return text.encode("utf-16-le", "surrogatepass").hex()


def make_archive(path: Path, entries, title=None) -> Path:
    """entries: (name, data) or (name, data, crc) with crc "crc" (the right one) or an int."""
    words = [] if title is None else [f"TITLE={units_hex(title)}"]
    for entry in entries:
        word = f"{units_hex(entry[0])}={entry[1].hex()}"
        if len(entry) > 2:
            word += "=" + (entry[2] if entry[2] == "crc" else f"{entry[2]:08x}")
        words.append(word)
    subprocess.run([MAKE_ARCHIVE, str(path), *words], check=True)
    return path


def run_cli(*arguments, cwd=None) -> subprocess.CompletedProcess:
    return subprocess.run([PROGRAM, *map(str, arguments)], capture_output=True, cwd=cwd,
                          env={**os.environ, "LC_ALL": "C.UTF-8", "LANGUAGE": ""})


@pytest.fixture
def archive_maker(tmp_path):
    def make(name, entries, title=None):
        return make_archive(tmp_path / name, entries, title)
    return make

