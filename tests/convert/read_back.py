"""Reads an archive that orvane convert wrote with Python's own zipfile or tarfile: extracts it
into a folder and prints, as JSON, what the checks need that the files do not show."""
import json
import sys
import tarfile
import time
import zipfile

FORMAT, ARCHIVE, OUT, SECONDS = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

report = {}
if FORMAT == "zip":
    with zipfile.ZipFile(ARCHIVE) as archive:
        report["damaged"] = archive.testzip()
        infos = archive.infolist()
        # The UTF-8 flag on every name that is not ASCII, and a Unix "made by" on every entry.
        report["utf8_flag"] = all(i.flag_bits & 0x800 for i in infos if not i.filename.isascii())
        report["unix"] = all(i.create_system == 3 for i in infos)
        # ZIP keeps local time, as the writer's TZ saw it: the same as this process's.
        report["times_right"] = all(i.date_time == time.localtime(SECONDS)[:6] for i in infos)
        archive.extractall(OUT)
else:
    with tarfile.open(ARCHIVE) as archive:
        report["times_right"] = all(m.mtime == SECONDS for m in archive.getmembers())
        archive.extractall(OUT)
print(json.dumps(report, sort_keys=True))
