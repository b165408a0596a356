// The archive's layout, computed from the contents, and its writing as one pass.
#include "hv3_writer.h"

#include <algorithm>
#include <utility>

#include "chunk_header.h"

namespace orvane::writer {

namespace {

// Writes an archive whose file table comes before the data it points to. LayOut computes every
// offset from the attribute blocks, names and sizes, so Begin can write final positions at once
// and CopyEntry then streams each entry's data behind them. m_nextEntry holds the entries to the
// laid-out order, while a checksum changed through SetEntryCrc marks the table stale and makes
// Finish overwrite it in place. The computed lengths must agree byte for byte with what is
// encoded, or positions point to the wrong place.
constexpr std::int64_t kHeader = static_cast<std::int64_t>(kChunkHeaderSize);
// Data are copied in blocks of this size; FINF chunks are written in batches of about it.
constexpr std::size_t kBlockSize = 256 * 1024;

std::int64_t FinfAttributesLength(const WriterEntry& entry) {
    // Each record is an 8-byte head plus its value. A 5-unit name takes 18 bytes, position and
    // size 12 each, a checksum 12 and a time 16: 70 in all.
    const std::int64_t name = 8 + 2 * static_cast<std::int64_t>(entry.name.size());
    return name + 12 + 12 + (entry.crc ? 12 : 0) + (entry.mtime ? 16 : 0);
}

bool Put(ArchiveSink& sink, const Bytes& bytes) {
    return sink.Write(bytes.data(), bytes.size());
}

}  // namespace

std::optional<Bytes> HeadBlock(const ArchiveContents& contents) {
    if (!contents.crc32Mark) {
        return contents.headAttributes;
    }
    Bytes block = contents.headAttributes.value_or(Bytes{});
    Append(block, Record(tags::kCsum, Int32Value(static_cast<std::int32_t>(kChecksumCrc32))));
    return block;
}

ArchiveLayout LayOut(const ArchiveContents& contents) {
    ArchiveLayout layout;
    const auto root = static_cast<std::int64_t>(contents.rootAttributes.size());
    const std::optional<Bytes> headBlock = HeadBlock(contents);
    // No block takes no room, but a block that is set and empty still costs a chunk header.
    const std::int64_t head = headBlock ? kHeader + static_cast<std::int64_t>(headBlock->size()) : 0;
    layout.tableOffset = kHeader + root + head;
    std::int64_t position = layout.tableOffset;
    // The whole table is measured first, since the first FILE chunk starts where the last FINF
    // chunk ends.
    for (const WriterEntry& entry : contents.entries) {
        position += kHeader + FinfAttributesLength(entry);
    }
    layout.positions.reserve(contents.entries.size());
    for (const WriterEntry& entry : contents.entries) {
        layout.positions.push_back(position);
        // A size past the limit cannot fit whatever it is; clamping it keeps the sum from overflowing.
        const std::uint64_t limit = static_cast<std::uint64_t>(kMaxArchiveLength) + 1;
        position += kHeader + static_cast<std::int64_t>(std::min(entry.size, limit));
    }
    layout.archiveLength = position;
    layout.subChunkLength = position - kHeader - root;
    return layout;
}

CHv3Writer::CHv3Writer(ArchiveSink& sink, ArchiveContents contents)
    : m_sink(sink), m_contents(std::move(contents)), m_layout(LayOut(m_contents)) {}

WriteStatus CHv3Writer::Begin() {
    // The total bounds each size and position too, so the casts to 32 bits here, in FinfChunk and
    // in CopyEntry lose nothing.
    if (!m_layout.Fits()) {
        return WriteStatus::kTooLarge;
    }
    const Bytes& root = m_contents.rootAttributes;
    bool ok = Put(m_sink, ChunkHeaderBytes(tags::kHv30, static_cast<std::int32_t>(root.size()),
                                           static_cast<std::int32_t>(m_layout.subChunkLength), 0)) &&
              Put(m_sink, root);
    if (const std::optional<Bytes> head = HeadBlock(m_contents); ok && head) {
        ok = Put(m_sink, Chunk(tags::kHead, *head));
    }
    ok = ok && WriteTable(false);
    return ok ? WriteStatus::kOk : WriteStatus::kOutputFailed;
}

Bytes CHv3Writer::FinfChunk(std::size_t index) const {
    const WriterEntry& entry = m_contents.entries[index];
    return Chunk(tags::kFinf, FinfAttributes(entry.name, static_cast<std::int32_t>(m_layout.positions[index]),
                                             static_cast<std::int32_t>(entry.size), entry.crc, entry.mtime));
}

// Chunks gather in a batch that is flushed once it reaches kBlockSize, so it can pass that size by
// part of a chunk. When overwriting, each batch lands where the last one ended, which works only
// because the new table is exactly as long as the old one.
bool CHv3Writer::WriteTable(bool overwrite) {
    Bytes batch;
    std::uint64_t offset = static_cast<std::uint64_t>(m_layout.tableOffset);
    auto flush = [&] {
        const bool ok = overwrite ? m_sink.Overwrite(offset, batch.data(), batch.size())
                                  : m_sink.Write(batch.data(), batch.size());
        offset += batch.size();
        batch.clear();
        return ok;
    };
    for (std::size_t index = 0; index < m_contents.entries.size(); ++index) {
        Append(batch, FinfChunk(index));
        if (batch.size() >= kBlockSize && !flush()) {
            return false;
        }
    }
    return batch.empty() || flush();
}

WriteStatus CHv3Writer::CopyEntry(std::size_t index, EntrySource& source) {
    if (index != m_nextEntry || index >= m_contents.entries.size()) {
        return WriteStatus::kOutputFailed;  // out of order: the layout would not hold
    }
    // Advanced before any byte goes out, so an entry whose copy failed cannot be tried again.
    ++m_nextEntry;
    const std::uint64_t size = m_contents.entries[index].size;
    if (!Put(m_sink, ChunkHeaderBytes(tags::kFile, 0, 0, static_cast<std::int32_t>(size)))) {
        return WriteStatus::kOutputFailed;
    }
    // Allocated once and kept for later entries; an empty entry needs it too, for the one-byte
    // read at the end.
    if (m_buffer.empty()) {
        m_buffer.resize(kBlockSize);
    }
    std::uint64_t remaining = size;
    while (remaining > 0) {
        // Never asks past the declared size, so a longer source cannot spill into the next chunk.
        // If each read is filled, 600000 bytes go as 262144, 262144 and 75712.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, m_buffer.size()));
        const std::size_t got = source.Read(m_buffer.data(), want);
        if (got == 0) {
            return WriteStatus::kSourceShorter;
        }
        if (!m_sink.Write(m_buffer.data(), got)) {
            return WriteStatus::kOutputFailed;
        }
        remaining -= got;
    }
    // One byte more would mean the data changed size since it was laid out.
    return source.Read(m_buffer.data(), 1) == 0 ? WriteStatus::kOk : WriteStatus::kSourceLonger;
}

bool CHv3Writer::SetEntryCrc(std::size_t index, std::uint32_t crc) {
    // A checksum may replace another but not appear: a new record would lengthen the table by 12
    // bytes and shift every position.
    if (index >= m_contents.entries.size() || !m_contents.entries[index].crc) {
        return false;
    }
    // An equal value leaves the table alone, which spares a sink that cannot seek from Overwrite.
    if (*m_contents.entries[index].crc != crc) {
        m_contents.entries[index].crc = crc;
        m_tableStale = true;
    }
    return true;
}

WriteStatus CHv3Writer::Finish() {
    if (m_nextEntry != m_contents.entries.size()) {
        return WriteStatus::kOutputFailed;
    }
    if (m_tableStale && !WriteTable(true)) {
        return WriteStatus::kOutputFailed;
    }
    m_tableStale = false;
    return WriteStatus::kOk;
}

Bytes ArchiveInMemory(ArchiveContents contents, const std::vector<Bytes>& data) {
    // Sizes are filled in before the writer is constructed, because its constructor computes the
    // layout from them.
    for (std::size_t index = 0; index < contents.entries.size() && index < data.size(); ++index) {
        contents.entries[index].size = data[index].size();
    }
    MemorySink sink;
    CHv3Writer writer(sink, std::move(contents));
    WriteStatus status = writer.Begin();
    // The counts must match: surplus data fails in CopyEntry at the first index past the entries,
    // and missing data fails in Finish. Either way the result is empty.
    for (std::size_t index = 0; status == WriteStatus::kOk && index < data.size(); ++index) {
        MemorySource source(data[index]);
        status = writer.CopyEntry(index, source);
    }
    if (status == WriteStatus::kOk) {
        status = writer.Finish();
    }
    return status == WriteStatus::kOk ? sink.bytes() : Bytes{};
}

}  // namespace orvane::writer
