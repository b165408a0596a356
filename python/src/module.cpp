// The `_orvane` extension under the `orvane` package: the archives the reader opens, the entries'
// bytes, the unpack driver and `orvane test`, each with the GIL released while it reads or writes.
// The package's Python code (python/orvane/) gives it the shape Python users know.
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <memory>

#include "archive_handle.h"
#include "archive_path.h"
#include "crc32.h"
#include "entry_name.h"
#include "entry_outcome.h"
#include "file_time.h"
#include "header_fields.h"
#include "diagnostics.h"
#include "messages.h"
#include "pack_archive.h"
#include "pack_files.h"
#include "pack_header.h"
#include "prefault.h"
#include "output_path.h"
#include "unpack_run.h"

namespace py = pybind11;

namespace orvane::python {

namespace {

// "orvane: <problem>: <path>", as the command line words a problem with a file.
std::string FirstLine(const std::string& problem, const std::string& path) {
    // Falls back to the bare problem text when nothing was captured, so the caller still has a
    // line to show.
    const std::vector<std::string> lines =
        CapturedLines([&](std::FILE* out) { report::PrintProblem(out, problem, path); });
    return lines.empty() ? problem : lines.front();
}

// The archive's UTF-16 units as a str, unpaired surrogates kept as they are.
py::str Units(std::u16string_view units) {
    // The length is given in bytes, two for each unit, and the call returns a new reference, which
    // is stolen below so that it is not leaked.
    PyObject* text = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(units.data()),
                                           static_cast<Py_ssize_t>(units.size() * 2), "surrogatepass", nullptr);
    if (text == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(text);
}

std::u16string UnitsOf(const py::str& text) {
    // Naming the byte order keeps the codec from putting a byte order mark in front, which would
    // otherwise become an extra first unit of the text.
    const py::bytes raw = py::reinterpret_steal<py::bytes>(
        PyUnicode_AsEncodedString(text.ptr(), "utf-16-le", "surrogatepass"));
    if (!raw) {
        throw py::error_already_set();
    }
    const std::string bytes = raw;
    // Two bytes make one unit: "a" followed by a character outside the basic plane encodes to 6
    // bytes and gives 3 units, the last two a surrogate pair.
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

std::vector<std::u16string> UnitsOf(const std::vector<py::str>& texts) {
    std::vector<std::u16string> out;
    for (const py::str& text : texts) {
        out.push_back(UnitsOf(text));
    }
    return out;
}

// A FILETIME as (seconds, nanoseconds) since 1970 where it makes a date, else None.
py::object TimeOf(const FileTimeBytes& raw) {
    if (const std::optional<UnixTime> time = FileTimeToUnix(raw)) {
        return py::make_tuple(time->seconds, time->nanoseconds);
    }
    return py::none();
}

py::bytes Raw(const unsigned char* data, std::size_t size) {
    // The explicit size keeps zero bytes inside the data, and the bytes object holds its own copy,
    // independent of the reader.
    return py::bytes(reinterpret_cast<const char*>(data), size);
}

py::dict Header(const ArchiveHandle& archive) {
    const CHv3Reader& reader = archive.Reader();
    py::dict header;
    header["vers"] = reader.Vers();
    header["fsiz"] = reader.Fsiz();
    header["guid"] = Raw(reader.Guid().data(), reader.Guid().size());
    header["uuid"] = Raw(reader.Uuid().data(), reader.Uuid().size());
    header["ftim"] = Raw(reader.Ftim().data(), reader.Ftim().size());
    header["ftim_time"] = TimeOf(reader.Ftim());
    header["dire"] = reader.Dire();
    // Each table row pairs a dictionary key with a pointer to the reader's getter, so a row added
    // to the table shows up here without further code. Pack walks the same table for its option
    // names.
    for (const listing::HeaderTextField& field : listing::kHeaderTextFields) {
        header[field.key] = Units((reader.*field.get)());
    }
    return header;
}

// Each entry as (index, name, path or None, skip reason or None, size, crc, mtime bytes, time).
py::list Entries(const ArchiveHandle& archive) {
    py::list entries;
    const std::vector<FileEntry>& table = archive.Reader().Entries();
    for (std::size_t index = 0; index < table.size(); ++index) {
        const FileEntry& entry = table[index];
        py::object path = py::none();
        py::object reason = py::none();
        if (const std::optional<NativeString> relative = RelativeOutputPath(entry.name)) {
            // Handed over as bytes, because a POSIX path need not be valid text in any encoding.
            path = py::bytes(*relative);
        } else {
            EntryOutcome outcome = OutcomeFor(entry, static_cast<std::uint32_t>(index));
            // Nothing was extracted here, so the fate and the name problem are set by hand to make
            // EntryOutcomeReason word a skipped entry. Path and reason exclude each other: exactly
            // one of them is None.
            outcome.fate = EntryFate::Skipped;
            outcome.nameProblem = JudgeEntryName(entry.name, NameRules::kPosix);
            reason = py::str(EntryOutcomeReason(outcome, ::orvane::report::Translate));
        }
        // The first element is the position in the reader's table, the same index that read, span
        // and judge expect.
        entries.append(py::make_tuple(index, Units(entry.name), path, reason, entry.size, entry.crc,
                                      Raw(entry.mtime.data(), entry.mtime.size()), TimeOf(entry.mtime)));
    }
    return entries;
}

py::object Cut(const ArchiveHandle& archive) {
    const std::optional<CutSummary>& cut = archive.Cut();
    if (!cut) {
        return py::none();
    }
    py::list cutEntries;
    for (std::size_t index = 0; index < cut->entryCut.size(); ++index) {
        // Turns one flag per entry into a list of positions: flags false, true, true become [1,
        // 2].
        if (cut->entryCut[index]) {
            cutEntries.append(index);
        }
    }
    py::dict summary;
    summary["offset"] = cut->fileSize;
    summary["entries"] = cut->entries;
    summary["table_whole"] = cut->tableWhole;
    summary["entries_cut"] = cutEntries;
    summary["text"] = report::CutText(*cut);
    return summary;
}

std::uint32_t CheckedIndex(const ArchiveHandle& archive, std::int64_t index) {
    // The index arrives signed and 64 bits wide so that a negative or oversized Python number
    // reaches this test instead of wrapping. With 3 entries, 0 to 2 pass; -1 raises IndexError and
    // does not mean the last entry. ArchiveHandle's methods index the table unchecked, so callers
    // with an index from Python come through here first.
    if (index < 0 || index >= archive.Reader().GetEntryCount()) {
        throw py::index_error("no entry " + std::to_string(index) + " in the archive");
    }
    return static_cast<std::uint32_t>(index);
}

// (data, code, problem line, checksum line): the entry read whole as far as it goes, straight
// into the bytes object handed back (a large entry is never held twice).
py::tuple Read(ArchiveHandle& archive, std::int64_t index, bool verify) {
    const std::uint32_t at = CheckedIndex(archive, index);
    // Must clamp as ArchiveHandle::Read does, because that method takes its sink's capacity from
    // the same entry size and not from this buffer.
    const auto size = static_cast<Py_ssize_t>(std::max<std::int32_t>(archive.Reader().Entries()[at].size, 0));
    // A null source leaves the new object's bytes uninitialised; the copy fills them, and the
    // length check at the end deals with any that stay unfilled.
    PyObject* data = PyBytes_FromStringAndSize(nullptr, size);
    if (data == nullptr) {
        throw py::error_already_set();
    }
    // Ownership is taken at once, so an exception thrown further down releases the object.
    py::object owned = py::reinterpret_steal<py::object>(data);
    std::string problem;
    std::string mismatch;
    std::int32_t code = 0;
    std::size_t got = 0;
    {
        // The new object is this thread's alone until it is returned.
        const py::gil_scoped_release released;
        // Only what the archive holds: a cut entry may declare far more than is there.
        const std::int64_t present = std::min<std::int64_t>(size, archive.Span(at).length);
        PrefaultForWriting(PyBytes_AS_STRING(data), static_cast<std::size_t>(present));
        std::optional<std::uint32_t> computed;
        code = archive.Read(at, PyBytes_AS_STRING(data), got, verify, problem, computed);
        // Only an entry read whole has a sum worth comparing. ArchiveHandle::Read has let go of
        // its lock by now, which matters because JudgeChecksum takes the same non-recursive mutex.
        if (code == 0 && verify && computed) {
            mismatch = archive.JudgeChecksum(at, *computed);
        }
    }
    // After a short read a copy of the first `got` bytes replaces the object, so the uninitialised
    // tail never reaches Python. The copy is built before the assignment drops the old object, and
    // it needs the GIL, which is held again here.
    if (static_cast<Py_ssize_t>(got) != size) {
        owned = py::bytes(PyBytes_AS_STRING(data), got);
    }
    return py::make_tuple(owned, code, problem, mismatch);
}

std::size_t ReadInto(const ArchiveHandle& archive, std::int64_t offset, py::buffer target) {
    // Asking for a writable buffer makes a read-only target raise here. The view stays held during
    // the read, so the owner cannot legitimately resize the memory, and being declared before the
    // GIL release it is given back only once the GIL is held again.
    const py::buffer_info info = target.request(true);
    // Counts bytes, not elements: 100 elements of 4 bytes allow a read of 400. The returned count
    // is smaller when the archive ends first.
    const std::size_t size = static_cast<std::size_t>(info.size * info.itemsize);
    const py::gil_scoped_release released;
    return archive.ReadAt(offset, static_cast<char*>(info.ptr), size);
}

std::uint32_t Crc32(py::buffer data, std::uint32_t crc) {
    // As in ReadInto, the view outlives the stretch without the GIL and is released after it.
    const py::buffer_info info = data.request();
    const py::gil_scoped_release released;
    return platform::Crc32Update(crc, info.ptr, static_cast<std::size_t>(info.size * info.itemsize));
}

py::tuple Unpack(const ArchiveHandle& archive, const std::string& folder, const std::vector<py::str>& includes,
                 const std::vector<py::str>& excludes, bool keep, bool verify, unsigned workers,
                 const py::object& progress) {
    // Built while the GIL is still held, since UnitsOf works on Python strings. The request
    // carries the archive's path and not the handle's reader, so this call does not take the
    // handle's read lock.
    UnpackRequest request{archive.Path(), archive.Shown(), std::filesystem::path(folder),
                          UnitsOf(includes), UnitsOf(excludes), keep, verify, workers};
    UnpackProgress shown;
    // The largest value stands for nothing reported yet, so that even a count of 0 differs from it
    // and triggers the first progress call.
    std::uint64_t lastDone = ~std::uint64_t{0};
    bool raised = false;
    UnpackResult result;
    {
        const py::gil_scoped_release released;
        // Ctrl-C, or an exception from the progress callback, stops the unpack cleanly.
        result = RunUnpack(request, shown, [&] {
            const py::gil_scoped_acquire held;
            // Python runs no signal handlers by itself while this thread stays inside the unpack,
            // so a pending Ctrl-C is looked for on each call. A nonzero result means a handler
            // raised, and that exception is left pending.
            if (PyErr_CheckSignals() != 0) {
                raised = true;
                return false;
            }
            // Ticks in which the byte count has not moved are skipped, so the callback is not
            // called again with the same figure.
            if (!progress.is_none() && shown.done != lastDone) {
                lastDone = shown.done;
                // The C call reports failure as a null result, so no C++ exception has to pass
                // through RunUnpack. "KK" reads two unsigned long long arguments, and since
                // variadic arguments are not converted, the casts are needed.
                const PyObject* called = PyObject_CallFunction(progress.ptr(), "KK",
                    static_cast<unsigned long long>(lastDone), static_cast<unsigned long long>(shown.total.load()));
                if (called == nullptr) {
                    raised = true;
                    return false;
                }
                // The callback's return value is ignored, but its reference must still be dropped.
                Py_DECREF(called);
            }
            return true;
        });
    }
    // The pending Python exception belongs to the thread that raised it, so this rethrow depends
    // on the callback having run on the calling thread. It must come before the final progress
    // call, as calling Python code with an exception pending is not allowed.
    if (raised) {
        throw py::error_already_set();
    }
    if (!progress.is_none()) {
        // Reports the closing figures once more, because the count may have moved after the last
        // tick. An exception raised here goes straight to the caller, with the files already
        // written left in place.
        progress(shown.done.load(), shown.total.load());
    }
    py::list written;
    for (const NativeString& path : result.written) {
        written.append(py::bytes(path));
    }
    return py::make_tuple(written, result.problems);
}

// Packs `paths` into `dest` by the rules of `orvane pack`: (written, problem lines), the lines
// those `orvane pack` writes to standard error. `texts` holds header texts by pack's option
// names without their dashes ("title", "writer", ...).
py::tuple Pack(const std::string& dest, const std::vector<std::string>& paths, const py::dict& texts,
               const std::optional<std::string>& info, const std::optional<std::string>& mtime) {
    const std::filesystem::path archive(dest);
    std::vector<std::string> lines;
    // Gives each early refusal the same shape as the normal result, False with the lines. It
    // builds a Python tuple, so it can be used only while the GIL is held.
    auto refuse = [&](const std::string& line) {
        lines.push_back(line);
        return py::make_tuple(false, lines);
    };
    if (!pack::EndsInArchiveExtension(archive)) {
        return refuse("orvane: pack: " + Fill(_("the archive's name must end in .hv3, the only archives unpack opens: {archive}"),
                                              {{"archive", archive.string()}}));
    }
    std::optional<UnixTime> fixed;
    if (mtime) {
        // Parsed before any file is looked at, so a bad time is refused without touching the disk.
        // Without mtime, `fixed` stays empty and is passed on that way.
        fixed = pack::ParseTime(*mtime);
        if (!fixed) {
            return refuse("orvane: pack: --mtime: " + Fill(_("'{time}' is not @SECONDS nor YYYY-MM-DD[THH:MM:SS] (UTC)"),
                                                           {{"time", *mtime}}));
        }
    }
    pack::PackHeader header;
    if (info) {
        // The info text is applied before the single texts below, so a text given by name replaces
        // the one from the info.
        if (const std::optional<std::string> problem = pack::ApplyInfoJson(*info, header)) {
            return refuse("orvane pack: " + *problem);
        }
    }
    for (std::size_t i = 0; i < pack::kTextFieldCount; ++i) {
        // Drops the two leading dashes, so "--title" is looked up as "title". The index i serves
        // both this table and header.texts, so the two must keep the same order.
        const std::string name = std::string(listing::kHeaderTextFields[i].option).substr(2);
        // None counts as not given and leaves the value from the info in place, whereas an empty
        // string replaces it.
        if (texts.contains(name) && !texts[name.c_str()].is_none()) {
            header.texts[i] = UnitsOf(py::str(texts[name.c_str()]));
        }
    }
    pack::PackProblem failure;
    // Starts as Failed so that every path that never reaches WriteArchive returns False.
    pack::PackEnd end = pack::PackEnd::Failed;
    {
        // From here to the end of the block only C++ data is used; the Python strings were already
        // converted into the header above. Code added inside must not touch Python objects.
        const py::gil_scoped_release released;
        const pack::PackSelection selection = pack::SelectFiles(paths, archive);
        for (const pack::PackProblem& problem : selection.problems) {
            lines.push_back(FirstLine(problem.reason, problem.path));
        }
        // One unusable path stops the whole pack before anything is written, but only after the
        // loop above has listed every problem found.
        if (selection.problems.empty()) {
            for (const std::string& folder : selection.emptyFolders) {
                lines.push_back(FirstLine(_("empty folder, not stored (archives hold files only)"), folder));
            }
            writer::ArchiveContents contents;
            if (const auto problem = pack::ArchiveContentsFor(header, selection, fixed, archive, contents)) {
                failure = *problem;
            } else {
                // The contents are moved into the call and must not be used afterwards. On failure
                // the reason and path come back through `failure`, which is worded just below.
                end = pack::WriteArchive(archive, selection, std::move(contents), {}, failure);
            }
            if (end == pack::PackEnd::Failed) {
                lines.push_back(FirstLine(failure.reason, failure.path));
            }
        }
    }
    // Success is told by the flag alone: a written archive can still come with lines, such as the
    // note about an empty folder.
    return py::make_tuple(end == pack::PackEnd::Written, lines);
}

}  // namespace

}  // namespace orvane::python

PYBIND11_MODULE(_orvane, module) {
    using namespace orvane;
    using namespace orvane::python;
    module.doc() = "The engine under the orvane package; use orvane, not this.";
    // Runs at import, before Python can call any function below that words a message.
    report::InitMessages();

    // The shared_ptr holder matches the make_shared in open_archive, so the handle it returns
    // passes to Python without a copy.
    py::class_<ArchiveHandle, std::shared_ptr<ArchiveHandle>>(module, "ArchiveHandle")
        .def("header", &Header)
        .def("entries", &Entries)
        .def("cut", &Cut)
        .def("read", &Read)
        .def("span", [](const ArchiveHandle& archive, std::int64_t index) {
            // The index check comes first because Span reads the entry table unchecked.
            const EntrySpan span = archive.Span(CheckedIndex(archive, index));
            return py::make_tuple(span.code, span.offset, span.length, span.problem);
        })
        .def("read_into", &ReadInto)
        .def("judge", [](ArchiveHandle& archive, std::int64_t index, std::uint32_t computed) {
            const std::uint32_t at = CheckedIndex(archive, index);
            const py::gil_scoped_release released;
            // Returns a C++ string, which pybind11 turns into a Python one only after the lambda
            // has ended and the GIL is held again.
            return archive.JudgeChecksum(at, computed);
        })
        .def("test", [](ArchiveHandle& archive) {
            const py::gil_scoped_release released;
            return archive.Test();
        })
        .def("unpack", &Unpack);

    // (handle, None), or (None, (kind, errno, line)) when the archive cannot be opened.
    module.def("open_archive", [](const std::string& path, const std::string& shown) -> py::tuple {
        // The handle keeps an absolute path because Unpack uses it again later, when the working
        // directory may have changed.
        const std::optional<NativeString> absolute = open::AbsoluteArchivePath(path);
        if (!absolute) {
            const std::vector<std::string> lines =
                CapturedLines([&](std::FILE* out) { open::ReportUnusablePath(shown, out); });
            // No system call is reported as the cause here, so errno is 0. The path as given
            // stands in if no line was captured.
            return py::make_tuple(py::none(), py::make_tuple("not-an-archive", 0, lines.empty() ? shown : lines.front()));
        }
        auto archive = std::make_shared<ArchiveHandle>(*absolute, shown);
        std::optional<OpenRefusal> refusal;
        {
            // The inner scope ends before any tuple is built, as that needs the GIL. Open takes no
            // lock of its own, which works because no other thread can reach the new handle until
            // it is returned.
            const py::gil_scoped_release released;
            refusal = archive->Open();
        }
        if (refusal) {
            // On refusal the handle is dropped with its last owner, so Python never holds one that
            // failed to open.
            return py::make_tuple(py::none(), py::make_tuple(refusal->damaged ? "damaged" : "not-an-archive",
                                                             refusal->osError, refusal->line));
        }
        return py::make_tuple(archive, py::none());
    });
    module.def("crc32", &Crc32, py::arg("data"), py::arg("crc") = 0);
    module.def("pack", &Pack);
}
