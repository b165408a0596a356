// One open archive as the Python module holds it: the reader, what a cut lost, the checksum rule.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive_cut.h"
#include "archive_file.h"
#include "checksum_judge.h"
#include "entry_outcome.h"
#include "hv3_reader.h"
#include "path_pieces.h"

namespace orvane::python {

// Why an archive could not be opened: the line the command line writes, the errno behind it.
struct OpenRefusal {
    bool damaged = false;  // the magic is right but the walk failed
    int osError = 0;       // errno when the system refused, else 0
    std::string line;      // "orvane: <warning>: <path> (<why>)"
};

// Where an entry's bytes lie, checked as the reader checks them before a copy: the 16-byte
// header at its position must open a FILE chunk of the entry's size; an archive that ends inside
// the data leaves fewer bytes present than declared.
struct EntrySpan {
    std::int32_t code = 0;  // 0, kExtractBadFileChunk or kExtractTruncated
    std::int64_t offset = 0;
    std::int64_t length = 0;  // bytes present
    std::string problem;      // the reason the command line gives when the entry is not whole
};

class ArchiveHandle {
public:
    // `shown` is the path as the caller gave it, for the texts; `path` is absolute.
    ArchiveHandle(NativeString path, std::string shown);

    // Opens the archive, cut ones for what they hold; the refusal when it cannot be.
    std::optional<OpenRefusal> Open();

    const CHv3Reader& Reader() const { return m_reader; }
    const std::optional<CutSummary>& Cut() const { return m_cut; }
    const std::string& Shown() const { return m_shown; }
    const NativeString& Path() const { return m_path; }

    // The entry's data into `out`, which holds the entry's size, and how much came in `got`;
    // the copy's code (0 when whole, explained by the cut) and, for an entry not whole, the
    // command line's line about it. Serialised: the reader's copy buffers serve one read at a
    // time.
    std::int32_t Read(std::uint32_t index, char* out, std::size_t& got, bool verify, std::string& problem,
                      std::optional<std::uint32_t>& computed);

    EntrySpan Span(std::uint32_t index) const;
    // Bytes at `offset` of the archive; fewer at its end. Safe from any thread.
    std::size_t ReadAt(std::int64_t offset, char* buffer, std::size_t size) const;

    // Entry `index` read whole, summing to `computed`: the command line's line about its
    // checksum when the archive shows that it stores CRC-32 and the two differ, else empty.
    // Mismatches that still wait for a proof are settled by reading a few other small entries.
    std::string JudgeChecksum(std::uint32_t index, std::uint32_t computed);

    // Every entry read as `orvane test` reads it: the problem lines in table order.
    std::vector<std::string> Test();

private:
    // An entry whose FILE chunk the cut took is cut short, not damaged.
    EntryOutcome Explained(const EntryOutcome& outcome) const;
    std::string EntryLine(const EntryOutcome& outcome) const;

    NativeString m_path;
    std::string m_shown;
    CHv3Reader m_reader;
    ArchiveFile m_data;
    std::int64_t m_size = 0;
    std::optional<CutSummary> m_cut;
    std::mutex m_readLock;  // the reader's own copy and the checksum judge
    ChecksumJudge m_judge;
};

// What `write` writes to a FILE*, as lines without their newline: the report functions' lines
// for the caller to hand on rather than print.
std::vector<std::string> CapturedLines(const std::function<void(std::FILE*)>& write);

}  // namespace orvane::python
