// One open archive as the Python module holds it: the reader, what a cut lost, the checksum rule.
#include "archive_handle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "archive_checks.h"
#include "archive_path.h"
#include "captured_text.h"
#include "crc32.h"
#include "diagnostics.h"
#include "entry_outcome.h"

namespace orvane::python {

// Backs each Python-side archive object by turning the reader's results into codes, byte counts
// and the command line's own wording. Open must succeed first, since it fills the reader, the cut
// summary, the second file handle and the file size that the other calls rely on. Read, Test and
// JudgeChecksum use the reader's changing state and so take one lock, while Span and ReadAt fetch
// bytes at explicit offsets through the second handle without it. A nonzero code goes through
// CopyOutcome and Explained before EntryLine words it, so the cut is taken into account first.
std::vector<std::string> CapturedLines(const std::function<void(std::FILE*)>& write) {
    const std::string text = report::CapturedText(write);
    std::vector<std::string> lines;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        // The newline is dropped with the line it ends, so "a\nb\n" gives "a" and "b" with no
        // empty line after them, while "a\n\nb" keeps the empty one in the middle. Text without a
        // final newline still yields its last piece.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return lines;
}

namespace {

std::string FirstLine(const std::vector<std::string>& lines) {
    return lines.empty() ? std::string() : lines.front();
}

// Takes the entry's bytes into memory the size of the entry; refuses any byte beyond it.
class MemorySink final : public EntrySink {
public:
    MemorySink(char* out, std::size_t capacity) : m_out(out), m_capacity(capacity) {}
    std::error_code Write(const char* data, std::size_t size) override {
        // Compared by subtraction because m_used + size could wrap; m_used never exceeds
        // m_capacity, so the difference cannot. With capacity 10 and 8 used, a write of 3 is
        // refused whole and m_used stays 8.
        if (size > m_capacity - m_used) {
            return std::make_error_code(std::errc::no_buffer_space);
        }
        std::memcpy(m_out + m_used, data, size);
        m_used += size;
        return {};
    }
    std::size_t Used() const { return m_used; }

private:
    char* m_out;
    std::size_t m_capacity;
    std::size_t m_used = 0;
};

// Sums what it is given and keeps nothing.
class DiscardSink final : public EntrySink {
public:
    std::error_code Write(const char*, std::size_t) override { return {}; }
};

}  // namespace

ArchiveHandle::ArchiveHandle(NativeString path, std::string shown)
    : m_path(std::move(path)), m_shown(std::move(shown)) {}

std::optional<OpenRefusal> ArchiveHandle::Open() {
    // A value here means refusal, and the early return leaves m_cut, m_data and m_size at their
    // defaults.
    if (const std::optional<ArchiveRefusal> refusal = open::OpenArchive(m_path, m_reader, CutArchives::Salvage, ArchiveNames::ByContent)) {
        OpenRefusal result;
        result.damaged = refusal->warning == UnpackWarning::DamagedOrTruncated;
        // A folder is no archive, whatever the system said on opening it.
        if (refusal->reason && refusal->cause != RefusalCause::Folder) {
            result.osError = refusal->reason.value();
        }
        result.line = FirstLine(CapturedLines([&](std::FILE* out) {
            report::PrintRefusal(out, refusal->warning, m_shown, refusal->reason, refusal->cause);
        }));
        return result;
    }
    m_cut = SummarizeCut(m_reader);
    // The archive's own handle for reads at offsets; the reader's walk already found it readable.
    m_data.Open(m_path);
    std::error_code error;
    const auto size = std::filesystem::file_size(m_path, error);
    // With a size of 0, Span counts no data bytes as present.
    m_size = error ? 0 : static_cast<std::int64_t>(size);
    return std::nullopt;
}

EntryOutcome ArchiveHandle::Explained(const EntryOutcome& outcome) const {
    return m_cut ? ExplainedByCut(outcome, *m_cut) : outcome;
}

std::string ArchiveHandle::EntryLine(const EntryOutcome& outcome) const {
    return FirstLine(CapturedLines([&](std::FILE* out) { report::PrintEntryProblem(out, m_shown, outcome); }));
}

std::int32_t ArchiveHandle::Read(std::uint32_t index, char* out, std::size_t& got, bool verify,
                                 std::string& problem, std::optional<std::uint32_t>& computed) {
    const std::lock_guard lock(m_readLock);
    const FileEntry& entry = m_reader.Entries()[index];
    // A negative declared size becomes 0 before the cast; cast directly, -1 would turn into an
    // enormous capacity and disable the sink's limit.
    MemorySink sink(out, static_cast<std::size_t>(std::max<std::int32_t>(entry.size, 0)));
    std::int32_t code = m_reader.ReadEntry(index, sink, verify ? &platform::Crc32Update : nullptr);
    // Taken whatever the code says, so the caller knows how much of the buffer was filled when a
    // copy stops early.
    got = sink.Used();
    if (code != 0) {
        const EntryOutcome outcome = Explained(CopyOutcome(m_reader, index, code));
        // The cut may change the code as well as the text, so the explained code is the one
        // returned.
        code = outcome.code;
        problem = EntryLine(outcome);
    }
    // Fetched while the lock is still held, because another thread's read would replace the last
    // extraction.
    computed = m_reader.LastExtraction().checksum;
    return code;
}

EntrySpan ArchiveHandle::Span(std::uint32_t index) const {
    const FileEntry& entry = m_reader.Entries()[index];
    EntrySpan span;
    unsigned char raw[kChunkHeaderSize];
    // A short read gives a default header instead of decoding a partly filled buffer.
    const ChunkHeader header = m_data.ReadAt(entry.position, raw, kChunkHeaderSize) == kChunkHeaderSize
                                   ? DecodeChunkHeader(raw)
                                   : ChunkHeader{};
    if (!IsFileChunkOfSize(header, entry.size)) {
        span.code = kExtractBadFileChunk;
    } else {
        span.offset = EntryDataOffset(entry.position);
        // The data offset can lie past the end of a cut file; the negative difference then counts
        // as 0 bytes present.
        const std::int64_t present = std::max<std::int64_t>(0, m_size - span.offset);
        // In a file of 1000 bytes, data at offset 900 declaring 300 bytes has 100 present, so
        // length is 100 and the code becomes kExtractTruncated.
        span.length = std::min<std::int64_t>(std::max<std::int32_t>(header.dataLength, 0), present);
        if (span.length < header.dataLength) {
            span.code = kExtractTruncated;
        }
    }
    if (span.code != 0) {
        ExtractionDetail detail;
        detail.bytesWritten = span.length;
        const EntryOutcome outcome = Explained(CopyOutcome(entry, index, span.code, detail));
        span.code = outcome.code;
        span.problem = EntryLine(outcome);
    }
    return span;
}

std::size_t ArchiveHandle::ReadAt(std::int64_t offset, char* buffer, std::size_t size) const {
    return m_data.ReadAt(offset, buffer, size);
}

std::string ArchiveHandle::JudgeChecksum(std::uint32_t index, std::uint32_t computed) {
    const std::lock_guard lock(m_readLock);
    // m_judge lives as long as the handle, so what earlier calls taught it counts here too.
    std::vector<ChecksumMismatch> mismatches = m_judge.Judge(index, m_reader.Entries()[index], computed);
    // Settling reads entries through the shared reader, so it must happen under the lock taken
    // above.
    for (ChecksumMismatch& settled : SettleChecksums(m_reader, &platform::Crc32Update, m_judge)) {
        mismatches.push_back(std::move(settled));
    }
    for (const ChecksumMismatch& mismatch : mismatches) {
        // The list can hold mismatches of other entries, so the index decides which one answers
        // this call.
        if (mismatch.index == index) {
            return FirstLine(CapturedLines([&](std::FILE* out) { report::PrintChecksumMismatch(out, m_shown, mismatch); }));
        }
    }
    return {};
}

std::vector<std::string> ArchiveHandle::Test() {
    const std::lock_guard lock(m_readLock);
    // A judge of its own keeps the result independent of earlier JudgeChecksum calls and leaves
    // m_judge untouched. The lock is held for the whole run, so reads from other threads wait
    // until it ends.
    ChecksumJudge judge;
    std::vector<std::pair<std::uint32_t, std::string>> lines;
    for (std::uint32_t index = 0; index < m_reader.Entries().size(); ++index) {
        DiscardSink sink;
        const std::int32_t code = m_reader.ReadEntry(index, sink, &platform::Crc32Update);
        if (code != 0) {
            lines.emplace_back(index, EntryLine(Explained(CopyOutcome(m_reader, index, code))));
        } else if (const std::optional<std::uint32_t> sum = m_reader.LastExtraction().checksum) {
            for (const ChecksumMismatch& mismatch : judge.Judge(index, m_reader.Entries()[index], *sum)) {
                // Uses mismatch.index rather than index, because judging one entry can release a
                // mismatch held for an earlier one.
                lines.emplace_back(mismatch.index, FirstLine(CapturedLines([&](std::FILE* out) {
                                       report::PrintChecksumMismatch(out, m_shown, mismatch);
                                   })));
            }
        }
    }
    // A mismatch held for want of proof comes out after later entries: table order, as test has it.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> result;
    for (auto& line : lines) {
        result.push_back(std::move(line.second));
    }
    return result;
}

}  // namespace orvane::python
