#!/usr/bin/env python3
"""The Python module against the native orvane on the same archives: reading one large entry
(against `orvane cat` to /dev/null), unpacking three workloads (against `orvane unpack`),
listing a table of many entries (against `orvane list --json` parsed by json.loads), and the
peak memory a read and an unpack add to the interpreter's.

Usage: bench/python_bench.py ORVANE PYTHON_BUILD_DIR WORK_DIR [REPORT.md] [--scale default|small]
The archives stay in WORK_DIR for the next run; REPORT.md gets a section of the figures.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

MiB = 1 << 20


def best_of(runs, action):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def pack(orvane, folder, archive):
    if not archive.exists():
        subprocess.run([orvane, "pack", "-q", "--mtime", "@0", "-o", archive, folder], check=True)
    return archive


def make_files(folder, count, size):
    if folder.exists():
        return folder
    folder.mkdir(parents=True)
    block = os.urandom(min(size, MiB))
    for i in range(count):
        # A thousand files a folder, as a book's pages would be kept.
        target = folder / f"{i // 1000:03}" / f"{i:06}.bin"
        target.parent.mkdir(exist_ok=True)
        with open(target, "wb") as out:
            left = size
            while left > 0:
                out.write(block[:min(left, len(block))])
                left -= min(left, len(block))
    return folder


def peak_memory_added(python_dir, script):
    """KiB of peak resident memory `script` adds to an interpreter that imported orvane."""
    probe = f"""
import resource, sys
sys.path.insert(0, {str(python_dir)!r})
import orvane
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
{script}
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)
"""
    return int(subprocess.run([sys.executable, "-c", probe], check=True, capture_output=True,
                              text=True).stdout.split()[-1])


def main():
    arguments = sys.argv[1:]
    scale = "default"
    if "--scale" in arguments:
        at = arguments.index("--scale")
        scale = arguments[at + 1]
        del arguments[at:at + 2]
    orvane, python_dir, work = arguments[0], Path(arguments[1]), Path(arguments[2])
    report = Path(arguments[3]) if len(arguments) > 3 else None
    sys.path.insert(0, str(python_dir))
    import orvane as module

    tenth = {"small": 10, "smoke": 1000}.get(scale, 1)  # smoke: only that the script runs
    runs = 3 if scale == "small" else 5
    work.mkdir(parents=True, exist_ok=True)
    large = pack(orvane, make_files(work / "large", 1, 1024 * MiB // tenth), work / "large.hv3")
    workloads = {
        "one large entry": large,
        "small files (4 KiB)": pack(orvane, make_files(work / "small", max(1, 20000 // tenth), 4096), work / "small.hv3"),
        "mixed (1 MiB files)": pack(orvane, make_files(work / "mixed", max(1, 400 // tenth), MiB), work / "mixed.hv3"),
    }
    table = pack(orvane, make_files(work / "table", max(1, 100000 // tenth), 0), work / "table.hv3")
    rows = []

    with module.open(large) as archive:
        entry = archive.entries[0]
        native = best_of(runs, lambda: subprocess.run([orvane, "cat", large, entry.name], check=True,
                                                      stdout=subprocess.DEVNULL))
        python = best_of(runs, lambda: archive.read(entry))
    rows.append(("read one entry", native, python, 1.3))

    out = work / "out"
    for name, archive_path in workloads.items():
        def by_cli():
            shutil.rmtree(out, ignore_errors=True)
            subprocess.run([orvane, "unpack", "-q", "-o", out, archive_path], check=True)

        def by_module():
            shutil.rmtree(out, ignore_errors=True)
            with module.open(archive_path) as archive:
                assert archive.unpack(out / archive_path.stem).ok
        rows.append((f"unpack: {name}", best_of(runs, by_cli), best_of(runs, by_module), 1.05))
    shutil.rmtree(out, ignore_errors=True)

    native = best_of(runs, lambda: json.loads(subprocess.run([orvane, "list", "--json", table], check=True,
                                                             capture_output=True).stdout))
    python = best_of(runs, lambda: module.open(table).entries)
    rows.append((f"list {100000 // tenth} entries", native, python, 2.0))

    read_memory = peak_memory_added(python_dir, f"""
with orvane.open({str(large)!r}) as a, a.open_entry(0) as f:
    while f.read(1 << 20):
        pass""")
    unpack_memory = peak_memory_added(python_dir, f"""
import shutil
with orvane.open({str(workloads['small files (4 KiB)'])!r}) as a:
    a.unpack({str(out / 'memory')!r})
shutil.rmtree({str(out)!r})""")

    lines = ["", "## The Python module", "",
             f"`import orvane` against the native `orvane` on the same archives (scale {scale}, median "
             f"of {runs} runs; bench/python_bench.py).", "",
             "| what | orvane | Python | ratio | goal |", "|---|---:|---:|---:|---:|"]
    for what, native, python, goal in rows:
        lines.append(f"| {what} | {native:.3f} s | {python:.3f} s | {python / native:.2f}x | {goal}x |")
    lines += ["", f"Peak memory over the interpreter's: streaming the large entry {read_memory // 1024} MiB, "
              f"unpacking the small files {unpack_memory // 1024} MiB (goal: 32 MiB)."]
    text = "\n".join(lines) + "\n"
    print(text)
    if report:
        with open(report, "a", encoding="utf-8") as out_file:
            out_file.write(text)


if __name__ == "__main__":
    main()
