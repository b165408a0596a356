"""Read, test and unpack HV3 archives: the engine of the ``orvane`` command, from Python.

An HV3 archive holds the files of an e-book and a header record (title, writer, publisher, ...)
in one file that begins with the bytes ``HV30``. This package reads them with the same code as
the command line, so it sees the same entries, the same bytes and the same problems::

    import orvane

    with orvane.open("book.hv3") as archive:
        print(archive.header["titl"])
        for entry in archive.entries:
            print(entry.size, entry.name)
        data = archive.read(archive.entries[0])
        result = archive.unpack("book")      # like ``orvane unpack``, into the folder "book"
        for line in result.problems:
            print(line)

Errors are subclasses of :class:`orvane.Error`: :class:`NotAnArchive`, :class:`Damaged`,
:class:`CutShort`, :class:`ChecksumError` and :class:`orvane.OSError` (also a built-in
``OSError``, with ``errno`` and ``filename``). Names are ``str``: the archive's UTF-16 units, an
unpaired surrogate kept as it is (encode with ``"surrogatepass"``). ``Entry.path`` and the paths
an unpack wrote are file-system paths, ready for ``open()``. Paths given may be ``str``,
``bytes`` or any ``os.PathLike``.

Reads, tests and unpacks release the GIL, so threads work side by side (one read at a time on
each ``Archive``; open the file again for more). Ctrl-C during :meth:`Archive.unpack` stops it
between two files: no file is left half written, and ``KeyboardInterrupt`` is raised.
"""

from __future__ import annotations

import builtins
import datetime as _datetime
import io
import json
import os
from typing import Callable, Iterable, NamedTuple, Optional, Union

from . import _orvane

__all__ = [
    "Archive", "Entry", "Cut", "UnpackResult", "TestResult", "Error", "NotAnArchive", "Damaged",
    "CutShort", "ChecksumError", "OSError", "PackError", "open", "pack", "PackResult",
]

PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

_EPOCH = _datetime.datetime(1970, 1, 1, tzinfo=_datetime.timezone.utc)


class Error(Exception):
    """Anything orvane refuses or finds wrong; the text is the command line's line about it."""


class NotAnArchive(Error):
    """The path is no HV3 archive: not named ``*.hv3``, a folder, or without the magic ``HV30``."""


class Damaged(Error):
    """The archive's chunk tree, or an entry's place in it, is not sound."""


class CutShort(Error):
    """The archive ends before the entry's data does (a download that stopped)."""


class ChecksumError(Error):
    """The entry's data differs from the CRC-32 the archive stores for it."""


class OSError(Error, builtins.OSError):  # noqa: A001 - the name Python users expect
    """The system refused: ``errno``, ``strerror`` and ``filename`` say what and where."""


def _fspath(path: PathArg) -> bytes:
    """The path's bytes as the command line would get them in its arguments."""
    return os.fsencode(os.fspath(path))


def _time(seconds_and_nanoseconds: Optional[tuple]) -> Optional[_datetime.datetime]:
    if seconds_and_nanoseconds is None:
        return None
    seconds, nanoseconds = seconds_and_nanoseconds
    return _EPOCH + _datetime.timedelta(seconds=seconds, microseconds=nanoseconds // 1000)


def _path_text(native: Optional[bytes]) -> Optional[str]:
    return None if native is None else os.fsdecode(native)


class Entry:
    """One entry of the file table, in table order.

    ``name`` is the name as stored; ``path`` the path, relative to the output folder, that
    unpack writes it to (``/`` between folders), or ``None`` when unpack skips it, with
    ``skip_reason`` saying why; ``size`` and ``crc`` as stored; ``mtime`` the stored time as a
    ``datetime`` in UTC, or ``None`` when those bytes make no date (``mtime_raw`` has them).
    """

    __slots__ = ("index", "name", "_path", "skip_reason", "size", "crc", "mtime_raw", "_time")

    def __init__(self, row: tuple) -> None:
        (self.index, self.name, self._path, self.skip_reason, self.size, self.crc, self.mtime_raw,
         self._time) = row

    @property
    def path(self) -> Optional[str]:
        return _path_text(self._path)

    @property
    def mtime(self) -> Optional[_datetime.datetime]:
        return _time(self._time)

    def __repr__(self) -> str:
        return f"<orvane.Entry {self.index}: {self.name!r}, {self.size} bytes>"


class Cut(NamedTuple):
    """What an archive cut short lost: it ends at byte ``offset``; ``entries`` entries are known,
    those in ``entries_cut`` (indexes) without all their data; ``table_whole`` is False when
    entries may have been lost with the table; ``text`` says it as the command line does."""

    offset: int
    entries: int
    table_whole: bool
    entries_cut: list
    text: str


class UnpackResult(NamedTuple):
    """The files written whole (paths, in table order; files kept by ``keep`` too) and the
    problems: the lines ``orvane unpack`` writes to standard error for the same archive."""

    written: list
    problems: list

    @property
    def ok(self) -> bool:
        return not self.problems


class TestResult(NamedTuple):
    """The problems ``orvane test`` reports for the archive, one line each; none when sound."""

    problems: list

    @property
    def ok(self) -> bool:
        return not self.problems


def _raise_refusal(kind: str, error: int, line: str, path: PathArg) -> None:
    text = line.removeprefix("orvane: ")
    if error:
        raise OSError(error, text, os.fspath(path))
    raise (Damaged if kind == "damaged" else NotAnArchive)(text)


def _entry_error(code: int, line: str) -> Error:
    # The reader's codes: the archive ends inside the data, or no FILE chunk where the table says.
    return (CutShort if code == 2002 else Damaged)(line.removeprefix("orvane: "))


class Archive:
    """An HV3 archive opened by :func:`open`; a context manager that closes it."""

    def __init__(self, path: PathArg) -> None:
        self._given = path
        raw = _fspath(path)
        handle, refusal = _orvane.open_archive(raw, raw)
        if refusal is not None:
            _raise_refusal(*refusal, path)
        self._handle = handle
        self._entries: Optional[list] = None
        self._header: Optional[dict] = None

    def _open_handle(self):
        if self._handle is None:
            raise ValueError("the archive is closed")
        return self._handle

    def close(self) -> None:
        """Lets the archive go; reading or unpacking it afterwards raises ``ValueError``."""
        self._handle = None

    def __enter__(self) -> "Archive":
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()

    @property
    def header(self) -> dict:
        """The header record, keyed as ``orvane info --json`` keys it: ``vers``, ``fsiz`` and
        ``dire`` (int), ``guid``, ``uuid`` and ``ftim`` (the raw bytes), ``ftim_time`` (a
        ``datetime`` in UTC, or ``None`` when ``ftim`` makes no date), and the texts ``titl``,
        ``isbn``, ``wrtr``, ``publ``, ``date``, ``genr``, ``copy``, ``link``, ``makr``, ``comt``."""
        if self._header is None:
            header = self._open_handle().header()
            header["ftim_time"] = _time(header["ftim_time"])
            self._header = header
        return dict(self._header)

    @property
    def entries(self) -> list:
        """The file table: a list of :class:`Entry`, in table order."""
        if self._entries is None:
            self._entries = [Entry(row) for row in self._open_handle().entries()]
        return list(self._entries)

    @property
    def cut(self) -> Optional[Cut]:
        """None for a whole archive; for one cut short, where and what was lost (:class:`Cut`)."""
        summary = self._open_handle().cut()
        return None if summary is None else Cut(**summary)

    def _index(self, entry: Union[Entry, int, str]) -> int:
        if isinstance(entry, Entry):
            return entry.index
        if isinstance(entry, int):
            return entry
        # A name: the last entry unpack would leave under it, as ``orvane cat`` picks.
        wanted = entry.replace("\\", "/")
        for candidate in reversed(self.entries):
            if candidate.name.replace("\\", "/") == wanted:
                return candidate.index
        raise KeyError(entry)

    def read(self, entry: Union[Entry, int, str], *, verify: bool = True) -> bytes:
        """The entry's data (an :class:`Entry`, its index, or its name). Raises
        :class:`CutShort` or :class:`Damaged` when it cannot be read whole, and, with
        ``verify``, :class:`ChecksumError` when it differs from its stored CRC-32 (where the
        archive shows that it stores CRC-32, as ``orvane unpack`` judges)."""
        data, code, problem, mismatch = self._open_handle().read(self._index(entry), verify)
        if code != 0:
            raise _entry_error(code, problem)
        if mismatch:
            raise ChecksumError(mismatch.removeprefix("orvane: "))
        return data

    def open_entry(self, entry: Union[Entry, int, str], *, verify: bool = True) -> "EntryFile":
        """The entry as a read-only binary file (``read``, ``readinto``, ``seek``, ``tell``),
        read from the archive as it is asked for. With ``verify``, the read that reaches the end
        raises :class:`ChecksumError` if the data differs from its stored CRC-32."""
        return EntryFile(self._open_handle(), self._index(entry), verify)

    def unpack(self, dest: PathArg, include: Iterable[str] = (), exclude: Iterable[str] = (),
               keep: bool = False, verify: bool = True, workers: Optional[int] = None,
               progress: Optional[Callable[[int, int], None]] = None) -> UnpackResult:
        """Unpacks the archive into the folder ``dest`` (made, with its parents, when missing),
        as ``orvane unpack`` does: only entries matching some ``include`` pattern (when given)
        and no ``exclude`` one, never a name outside ``dest``, each file whole or absent.
        ``keep`` leaves files already there; ``verify=False`` compares no checksums;
        ``workers`` threads write at once (default: the CPUs, at most 4); ``progress(done,
        total)`` is called with bytes as they are written. Problems do not raise: they are in
        the result, worded as the command line's lines."""
        if workers is not None and workers < 1:
            raise ValueError("workers must be at least 1")
        written, problems = self._open_handle().unpack(
            _fspath(dest), list(include), list(exclude), keep, verify, workers or 0, progress)
        return UnpackResult([_path_text(path) for path in written], problems)

    def test(self) -> TestResult:
        """Reads every entry as ``orvane test`` does and writes nothing."""
        return TestResult(self._open_handle().test())

    def __repr__(self) -> str:
        state = "closed" if self._handle is None else f"{len(self.entries)} entries"
        return f"<orvane.Archive {os.fspath(self._given)!r}: {state}>"


class EntryFile(io.RawIOBase):
    """One entry's data as a read-only binary file, read straight from the archive."""

    def __init__(self, handle, index: int, verify: bool) -> None:
        super().__init__()
        self._handle = handle
        self._index = index
        self._verify = verify
        code, self._offset, self._length, problem = handle.span(index)
        if code == 2001:  # no FILE chunk where the table says: nothing of it can be read
            raise _entry_error(code, problem)
        self._code, self._problem = code, problem
        self._position = 0
        self._summed = 0   # bytes summed in order from the start
        self._crc = 0

    def readable(self) -> bool:
        return True

    def seekable(self) -> bool:
        return True

    def tell(self) -> int:
        return self._position

    def seek(self, offset: int, whence: int = io.SEEK_SET) -> int:
        base = {io.SEEK_SET: 0, io.SEEK_CUR: self._position, io.SEEK_END: self._length}[whence]
        if base + offset < 0:
            raise builtins.OSError(22, "seek before the start of the entry")
        self._position = base + offset
        return self._position

    def readinto(self, buffer) -> int:
        if self.closed:
            raise ValueError("I/O operation on closed file")
        view = memoryview(buffer).cast("B")
        wanted = min(len(view), max(0, self._length - self._position))
        got = self._handle.read_into(self._offset + self._position, view[:wanted]) if wanted else 0
        if got < wanted:
            raise Damaged(f"{self._length - self._position} bytes expected, the archive gave {got}")
        if self._position == self._summed and self._verify:
            self._crc = _orvane.crc32(view[:got], self._crc)
            self._summed += got
        self._position += got
        if got == 0 and len(view) > 0:
            self._at_end()
        return got

    def _at_end(self) -> None:
        if self._code != 0:
            raise _entry_error(self._code, self._problem)
        if not self._verify or self._summed < 0:
            return
        if self._summed != self._length:  # seeks left gaps: sum the whole entry once
            self._crc, self._summed = 0, 0
            chunk = bytearray(1 << 20)
            while self._summed < self._length:
                view = memoryview(chunk)[:min(len(chunk), self._length - self._summed)]
                got = self._handle.read_into(self._offset + self._summed, view)
                if got == 0:
                    raise Damaged("the archive ended inside the entry")
                self._crc = _orvane.crc32(view[:got], self._crc)
                self._summed += got
        mismatch = self._handle.judge(self._index, self._crc)
        self._summed = -1  # judged once
        if mismatch:
            raise ChecksumError(mismatch.removeprefix("orvane: "))


class PackResult(NamedTuple):
    """The archive written, and the problems that did not stop it (empty folders, which an
    archive cannot hold), as ``orvane pack`` words them."""

    archive: str
    problems: list


class PackError(Error):
    """No archive was written; ``problems`` holds every line ``orvane pack`` would write."""

    def __init__(self, problems: list) -> None:
        super().__init__("\n".join(line.removeprefix("orvane: ") for line in problems))
        self.problems = problems


def _time_text(mtime) -> Optional[str]:
    if mtime is None or isinstance(mtime, str):
        return mtime
    if isinstance(mtime, _datetime.datetime):
        return f"@{int(mtime.timestamp())}"
    return f"@{int(mtime)}"


def pack(dest: PathArg, paths: Iterable[PathArg], *, title: Optional[str] = None,
         isbn: Optional[str] = None, writer: Optional[str] = None, publisher: Optional[str] = None,
         date: Optional[str] = None, genre: Optional[str] = None, copyright: Optional[str] = None,
         link: Optional[str] = None, maker: Optional[str] = None, comment: Optional[str] = None,
         info: Union[str, dict, None] = None,
         mtime: Union[str, int, _datetime.datetime, None] = None) -> PackResult:
    """Packs files and folders into the archive ``dest`` (named ``*.hv3``) by the rules of
    ``orvane pack``: a folder's files stored relative to it, names unpack would not write back
    refused, the archive written whole or not at all. The header record comes from ``info``
    (the JSON ``orvane info --json`` prints, as text or as a dict), then the texts given;
    ``mtime`` (a ``datetime``, seconds since 1970, or the command line's text) is every file's
    and the archive's time. Raises :class:`PackError` when no archive was written."""
    texts = {"title": title, "isbn": isbn, "writer": writer, "publisher": publisher, "date": date,
             "genre": genre, "copyright": copyright, "link": link, "maker": maker, "comment": comment}
    document = json.dumps(info) if isinstance(info, dict) else info
    written, problems = _orvane.pack(_fspath(dest), [_fspath(path) for path in paths], texts,
                                     document, _time_text(mtime))
    if not written:
        raise PackError(problems)
    return PackResult(os.fsdecode(_fspath(dest)), problems)


def open(path: PathArg) -> Archive:  # noqa: A001 - the module's entry point, as zipfile's
    """Opens the archive at ``path`` and reads its table. An archive cut short opens for what
    it holds (see :attr:`Archive.cut`). Raises :class:`NotAnArchive`, :class:`Damaged` or
    :class:`orvane.OSError`."""
    return Archive(path)
