// An archive's entries streamed into another archive format through libarchive: each entry
// under the name unpack writes it to, with its time, its data checked as unpack checks it.
#include "convert_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <langinfo.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <memory>

#include "archive_cut.h"
#include "crc32.h"
#include "entry_selection.h"
#include "file_time.h"
#include "messages.h"
#include "output_path.h"
#include "utf16_text.h"

namespace orvane::convert {

namespace {

struct WriterDeleter {
    void operator()(struct archive* writer) const { archive_write_free(writer); }
};
using Writer = std::unique_ptr<struct archive, WriterDeleter>;

struct EntryDeleter {
    void operator()(struct archive_entry* entry) const { archive_entry_free(entry); }
};
using Entry = std::unique_ptr<struct archive_entry, EntryDeleter>;

// libarchive's way to the output; the first failure's reason is kept for the report.
struct OutputHook {
    ConvertOutput* output = nullptr;
    std::error_code error;
};

la_ssize_t WriteToOutput(struct archive* writer, void* client, const void* data, size_t size) {
    auto* hook = static_cast<OutputHook*>(client);
    if (const std::error_code error = hook->output->Write(data, size)) {
        hook->error = error;
        archive_set_error(writer, error.value(), "%s", error.message().c_str());
        return -1;
    }
    return static_cast<la_ssize_t>(size);
}

// The time an entry's MTIM gives, else the time of the conversion, as unpack gives such a file
// the time it is written at.
UnixTime EntryTime(const FileEntry& entry, const UnixTime& now) {
    return FileTimeToUnix(entry.mtime).value_or(now);
}

UnixTime Now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    return {seconds.count(),
            static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
}

// The path unpack writes the entry to, as the file system resolves it ("./a//b" is "a/b"), with
// '/' between folders; nothing when it ends in a separator, where no file can be written.
std::optional<std::string> StoredName(const NativeString& relative) {
    const OutputPathSteps steps = SplitOutputPath(relative);
    if (steps.file.empty() || steps.file == ".") {
        return std::nullopt;
    }
    std::string name;
    for (const NativeString& folder : steps.folders) {
        name += folder + '/';
    }
    return name + steps.file;
}

// One entry's data on its way into the writer. The entry's header is written with the first
// byte (or at the end, for an empty entry), so an entry whose data cannot be found at all never
// appears in the output.
class EntryData final : public EntrySink {
public:
    EntryData(struct archive* writer, struct archive_entry* header, const ConvertEvents& events)
        : m_writer(writer), m_header(header), m_events(events) {}

    std::error_code Write(const char* data, std::size_t size) override {
        if (!Begin()) {
            return Failure();
        }
        while (size > 0) {
            const la_ssize_t written = archive_write_data(m_writer, data, size);
            if (written <= 0) {
                return Failure();
            }
            data += written;
            size -= static_cast<std::size_t>(written);
            m_written += written;
            if (m_events.advance) {
                m_events.advance(static_cast<std::size_t>(written));
            }
        }
        return {};
    }

    // Writes the header when nothing else did; false when the writer refused it.
    bool Begin() {
        if (!m_begun) {
            m_begun = true;
            m_ok = archive_write_header(m_writer, m_header) == ARCHIVE_OK;
        }
        return m_ok;
    }
    bool Begun() const { return m_begun; }
    std::int64_t Written() const { return m_written; }

    // Zeros up to the entry's declared size, for data that ended early: every format wrote the
    // size into the header already.
    bool FillTo(std::int64_t size) {
        static const char zeros[16 * 1024] = {};
        while (m_written < size) {
            const auto step = static_cast<std::size_t>(std::min<std::int64_t>(size - m_written, sizeof zeros));
            if (Write(zeros, step)) {
                return false;
            }
        }
        return true;
    }

private:
    std::error_code Failure() {
        const int code = archive_errno(m_writer);
        return std::error_code(code > 0 ? code : EIO, std::generic_category());
    }

    struct archive* m_writer;
    struct archive_entry* m_header;
    const ConvertEvents& m_events;
    bool m_begun = false;
    bool m_ok = false;
    std::int64_t m_written = 0;
};

class Conversion {
public:
    Conversion(CHv3Reader& reader, ConvertOutput& output, const ConvertOptions& options, const ConvertEvents& events)
        : m_reader(reader), m_options(options), m_events(events), m_cut(SummarizeCut(reader)),
          m_judge(reader.Crc32Marked() || options.assumeCrc32) {
        m_hook.output = &output;
    }

    ConvertResult Run() {
        m_writer.reset(archive_write_new());
        if (!m_writer) {
            return Fail("out of memory");
        }
        if (const std::optional<std::string> refused = ApplyFormat(m_writer.get(), m_options.format)) {
            return Fail(*refused);
        }
        if (archive_write_open2(m_writer.get(), &m_hook, nullptr, WriteToOutput, nullptr, nullptr) != ARCHIVE_OK) {
            return Fail();
        }
        EntrySelection selection(m_options.includes, m_options.excludes);
        const std::vector<bool> chosen = ChooseEntries(m_reader.Entries(), selection);
        if (m_events.start) {
            m_events.start(DeclaredBytes(chosen));
        }
        m_reader.SetStopFlag(m_options.stop);
        const UnixTime now = Now();
        for (std::uint32_t index = 0; index < m_reader.Entries().size(); ++index) {
            if (StopRequested(m_options.stop)) {
                return Stop();
            }
            if (!chosen[index]) {
                continue;
            }
            if (const std::optional<ConvertResult> end = ConvertEntry(index, now)) {
                return *end;
            }
        }
        // Mismatches of entries whose sums alone could not show that the archive stores CRC-32.
        const ChecksumUpdate checksum = &platform::Crc32Update;
        for (const ChecksumMismatch& mismatch : SettleChecksums(m_reader, checksum, m_judge)) {
            Mismatch(mismatch);
        }
        for (const std::u16string& pattern : selection.UnmatchedIncludes()) {
            ++m_problems;
            if (m_events.unmatchedInclude) {
                m_events.unmatchedInclude(pattern);
            }
        }
        if (StopRequested(m_options.stop)) {
            return Stop();
        }
        if (archive_write_close(m_writer.get()) != ARCHIVE_OK) {
            return Fail();
        }
        if (const std::error_code error = m_hook.output->Commit()) {
            m_hook.error = error;
            return Fail();
        }
        ConvertResult result;
        result.problems = m_problems;
        return result;
    }

private:
    std::uint64_t DeclaredBytes(const std::vector<bool>& chosen) const {
        std::uint64_t total = 0;
        for (std::size_t index = 0; index < chosen.size(); ++index) {
            total += chosen[index] ? static_cast<std::uint64_t>(std::max(0, m_reader.Entries()[index].size)) : 0;
        }
        return total;
    }

    // Nothing when the conversion goes on after the entry.
    std::optional<ConvertResult> ConvertEntry(std::uint32_t index, const UnixTime& now) {
        const FileEntry& entry = m_reader.Entries()[index];
        const std::optional<NativeString> path = RelativeOutputPath(entry.name);
        if (!path) {
            EntryOutcome outcome = OutcomeFor(entry, index);
            outcome.fate = EntryFate::Skipped;
            outcome.nameProblem = JudgeEntryName(entry.name);
            Problem(outcome, 0);
            return std::nullopt;
        }
        const std::optional<std::string> name = StoredName(*path);
        if (!platform::Utf8ToUtf16(*path)) {
            LeaveOut(index, _("the name is not valid Unicode, which the output format cannot hold; left out"));
            return std::nullopt;
        }
        if (!name) {
            LeaveOut(index, _("the name ends in a separator: a folder's name, not a file's; left out"));
            return std::nullopt;
        }
        Entry header(archive_entry_new());
        archive_entry_set_pathname_utf8(header.get(), name->c_str());
        archive_entry_set_filetype(header.get(), AE_IFREG);
        archive_entry_set_perm(header.get(), 0644);
        archive_entry_set_size(header.get(), std::max(0, entry.size));
        const UnixTime time = EntryTime(entry, now);
        archive_entry_set_mtime(header.get(), static_cast<time_t>(time.seconds), static_cast<long>(time.nanoseconds));

        EntryData data(m_writer.get(), header.get(), m_events);
        const std::int32_t code = m_reader.ReadEntry(index, data, &platform::Crc32Update);
        if (code == kExtractStopped || StopRequested(m_options.stop)) {
            return Stop();
        }
        if (code == kExtractWriteFailed || (data.Begun() && !data.Begin())) {
            return Fail();
        }
        if (code != 0) {
            // What was read is in the output: the rest of it is zeros, and the entry is named.
            std::int64_t zeros = 0;
            if (data.Begun()) {
                zeros = std::max(0, entry.size) - data.Written();
                if (!data.FillTo(std::max(0, entry.size))) {
                    return Fail();
                }
            }
            const EntryOutcome outcome = CopyOutcome(m_reader, index, code);
            const EntryOutcome explained = m_cut ? ExplainedByCut(outcome, *m_cut) : outcome;
            if (!m_cut || !LostToCut(explained, *m_cut) || data.Begun()) {
                Problem(explained, zeros);
            } else {
                ++m_problems;  // the cut's own line counts it
            }
        } else if (!data.Begin()) {
            return Fail();  // an empty entry's header refused
        }
        if (data.Begun() && archive_write_finish_entry(m_writer.get()) != ARCHIVE_OK) {
            return Fail();
        }
        if (code == 0) {
            if (const std::optional<std::uint32_t> sum = m_reader.LastExtraction().checksum) {
                for (const ChecksumMismatch& mismatch : m_judge.Judge(index, entry, *sum)) {
                    Mismatch(mismatch);
                }
            }
        }
        return std::nullopt;
    }

    void LeaveOut(std::uint32_t index, const std::string& reason) {
        ++m_problems;
        if (m_events.leftOut) {
            m_events.leftOut(index, m_reader.Entries()[index].name, reason);
        }
    }

    void Problem(const EntryOutcome& outcome, std::int64_t zeros) {
        ++m_problems;
        if (m_events.problem) {
            m_events.problem(outcome, zeros);
        }
    }

    void Mismatch(const ChecksumMismatch& mismatch) {
        ++m_problems;
        if (m_events.mismatch) {
            m_events.mismatch(mismatch);
        }
    }

    ConvertResult Stop() {
        m_hook.output->Discard();
        ConvertResult result;
        result.end = ConvertEnd::Stopped;
        return result;
    }

    ConvertResult Fail(std::string words = {}) {
        m_hook.output->Discard();
        if (StopRequested(m_options.stop)) {
            return Stop();  // a stop wins over the failure it caused
        }
        ConvertResult result;
        result.end = ConvertEnd::Failed;
        result.osError = m_hook.error;
        if (!result.osError && words.empty() && m_writer && archive_errno(m_writer.get()) > 0) {
            // libarchive's own files (7z's temporary one) fail with the system's reason.
            result.osError = std::error_code(archive_errno(m_writer.get()), std::generic_category());
        }
        if (words.empty() && m_writer) {
            const char* text = archive_error_string(m_writer.get());
            words = text != nullptr ? text : "";
        }
        result.libraryError = words;
        result.problems = m_problems;
        return result;
    }

    CHv3Reader& m_reader;
    const ConvertOptions& m_options;
    const ConvertEvents& m_events;
    std::optional<CutSummary> m_cut;
    ChecksumJudge m_judge;
    OutputHook m_hook;
    Writer m_writer;
    unsigned m_problems = 0;
};

}  // namespace

ConvertResult ConvertEntries(CHv3Reader& reader, ConvertOutput& output, const ConvertOptions& options,
                             const ConvertEvents& events) {
    return Conversion(reader, output, options, events).Run();
}

void UseUtf8ForNames() {
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

}  // namespace orvane::convert
