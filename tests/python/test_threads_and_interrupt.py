"""Threads reading side by side, and Ctrl-C during an unpack: a real process, a real signal."""

import json
import os
import signal
import subprocess
import sys
import threading
from pathlib import Path

import orvane
from conftest import make_archive, run_cli


def test_threads_read_and_unpack_archives_side_by_side(tmp_path):
    archives = [make_archive(tmp_path / f"book{n}.hv3",
                             [(f"{n}/{i}.bin", bytes([n, i]) * 20000, "crc") for i in range(8)])
                for n in range(4)]
    failures = []

    def work(n):
        try:
            with orvane.open(archives[n]) as archive:
                for entry in archive.entries:
                    assert archive.read(entry) == bytes([n, int(Path(entry.name).stem)]) * 20000
                result = archive.unpack(tmp_path / f"out{n}", workers=2)
                assert result.ok and len(result.written) == 8
                assert archive.test().ok
        except Exception as error:  # handed to the main thread, which judges
            failures.append(error)

    threads = [threading.Thread(target=work, args=(n,)) for n in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
    for n in range(4):
        assert len(list((tmp_path / f"out{n}" / str(n)).iterdir())) == 8


CHILD = """
import json, os, sys, orvane
archive = orvane.open(sys.argv[1])
try:
    archive.unpack(sys.argv[2], workers=int(sys.argv[3]))
    print(json.dumps({"interrupted": False}))
except KeyboardInterrupt:
    print(json.dumps({"interrupted": True, "entries": len(archive.entries)}))
"""


def test_ctrl_c_stops_an_unpack_and_leaves_no_partial_file(tmp_path):
    source = tmp_path / "source"
    source.mkdir()
    for i in range(200):
        (source / f"{i:03}.bin").write_bytes(bytes([i]) * (1 << 20))
    archive = tmp_path / "large.hv3"
    assert run_cli("pack", "-q", "-o", archive, source).returncode == 0
    for workers in (1, 3):
        out = tmp_path / f"out{workers}"
        child = subprocess.Popen([sys.executable, "-c", CHILD, str(archive), str(out), str(workers)],
                                 stdout=subprocess.PIPE, env=os.environ.copy())
        # Ctrl-C once the first file is in place.
        while child.poll() is None and not (out.is_dir() and any(out.glob("*.bin"))):
            os.sched_yield()
        child.send_signal(signal.SIGINT)
        report = json.loads(child.communicate()[0])
        assert child.returncode == 0
        assert report["interrupted"], "the unpack ended before Ctrl-C reached it"
        present = sorted(os.listdir(out))
        assert 0 < len(present) < report["entries"]
        for name in present:  # whole files only, no temporary left behind
            assert name.endswith(".bin") and (out / name).stat().st_size == 1 << 20, name
