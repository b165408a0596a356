// CHv3Writer: writes one archive as a stream, in memory bounded whatever the entries' sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "archive_sink.h"
#include "chunk_bytes.h"

namespace orvane::writer {

// POS4, SIZE and every chunk length are signed 32-bit: no entry, and no archive, may be larger.
inline constexpr std::int64_t kMaxArchiveLength = std::numeric_limits<std::int32_t>::max();

// One contained file as it is laid out.
struct WriterEntry {
    std::u16string name;
    std::uint64_t size = 0;
    std::optional<std::uint32_t> crc;     // a CRC3 record when set
    std::optional<FileTimeBytes> mtime;   // an MTIM record when set
};

// Everything the layout follows from; known before the first byte is written.
struct ArchiveContents {
    Bytes rootAttributes;                 // the root chunk's attribute block, encoded
    std::optional<Bytes> headAttributes;  // a HEAD chunk with this block when set
    std::vector<WriterEntry> entries;
    // Every entry's crc is the CRC-32 of its data: the HEAD chunk (made when not given) then ends
    // in a CSUM record that says so, so that readers compare even an archive of one entry. Left
    // false by a writer that copies checksums it cannot vouch for.
    bool crc32Mark = false;
};

// Where everything goes: the root chunk holds, in this order, the HEAD chunk (when given), one
// FINF chunk per entry, then one FILE chunk per entry. Every position follows from the names and
// sizes alone. Lengths are in 64 bits, so that a layout too large still tells how large.
struct ArchiveLayout {
    std::int64_t tableOffset = 0;     // the first FINF chunk
    std::vector<std::int64_t> positions;  // each entry's FILE chunk header
    std::int64_t subChunkLength = 0;  // the root's
    std::int64_t archiveLength = 0;
    bool Fits() const { return archiveLength <= kMaxArchiveLength; }
};

ArchiveLayout LayOut(const ArchiveContents& contents);
// The HEAD chunk's attribute block as written: the one given, with the CSUM record when marked.
std::optional<Bytes> HeadBlock(const ArchiveContents& contents);

enum class WriteStatus {
    kOk,
    kTooLarge,       // an entry or the archive passes kMaxArchiveLength; nothing was written
    kOutputFailed,   // the sink refused bytes
    kSourceShorter,  // the data ended before the entry's size
    kSourceLonger,   // the data went on past the entry's size
};

// Writes the layout above in one pass: the FINF table before any data, then the data streamed:
//   Begin(), CopyEntry(0, ...), ..., CopyEntry(n - 1, ...), Finish().
// A failed call leaves a partial archive: the caller discards the sink's bytes.
class CHv3Writer {
public:
    CHv3Writer(ArchiveSink& sink, ArchiveContents contents);
    CHv3Writer(const CHv3Writer&) = delete;
    CHv3Writer& operator=(const CHv3Writer&) = delete;

    const ArchiveLayout& Layout() const { return m_layout; }

    // The root chunk's header and attributes, the HEAD chunk and the FINF table.
    WriteStatus Begin();
    // Entry `index`'s FILE chunk, its data read from `source` in blocks; entries go in order.
    // The source must hold exactly the entry's size.
    WriteStatus CopyEntry(std::size_t index, EntrySource& source);
    // A checksum learnt while copying, for an entry laid out with a CRC3 record: Finish writes
    // the FINF table again with it. False for an entry without one.
    bool SetEntryCrc(std::size_t index, std::uint32_t crc);
    WriteStatus Finish();

private:
    // The FINF chunks, encoded a batch at a time so the table is never held whole.
    bool WriteTable(bool overwrite);
    Bytes FinfChunk(std::size_t index) const;

    ArchiveSink& m_sink;
    ArchiveContents m_contents;
    ArchiveLayout m_layout;
    std::size_t m_nextEntry = 0;
    bool m_tableStale = false;
    Bytes m_buffer;
};

// A whole archive in memory, each entry's size and data taken from `data`.
Bytes ArchiveInMemory(ArchiveContents contents, const std::vector<Bytes>& data);

}  // namespace orvane::writer
