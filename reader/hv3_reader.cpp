// Opening an archive: the one-pass chunk walk that fills the header record and the file table.
#include "hv3_reader.h"

#include <algorithm>
#include <limits>

#include "value_forms.h"

namespace orvane {

int CHv3Reader::Open(const std::filesystem::path& path) {
    Reset();
    if (!OpenFiles(path)) {
        return -1;
    }
    m_walkPosition = 0;
    WalkWindow window(m_data, m_fileSize);
    const std::int32_t rootLength = ReadChunk(window, 0);
    if (rootLength == -1) {
        return -1;
    }
    NoteCutAfterWalk(rootLength);
    return 0;
}

// A walk can succeed on a file that ends inside the data areas: the last data area is skipped,
// never read. What the tree declares then tells the cut: the root's end, and each FILE chunk that
// stands after the root and begins before the end of the file, but whose header and SIZE bytes
// run past it. A FILE chunk inside the root is covered by the root's end; one that overlaps the
// root's end, begins past the end of a file that holds the whole root, or whose header there is
// not a FILE chunk of the entry's size, is a table that points nowhere: damage, told by
// extraction, not a cut. The walk read every header, so no entry was lost with the table.
void CHv3Reader::NoteCutAfterWalk(std::int64_t rootLength) {
    if (rootLength > m_fileSize) {
        m_cut = ArchiveCut{m_fileSize, true};
        return;
    }
    // Only the entries whose data the end of the file splits are looked at, each position once,
    // and only a few: a hostile table cannot make Open read much.
    constexpr int kMaxHeadersRead = 16;
    std::vector<std::int32_t> looked;
    for (std::size_t index = 0; index < TableSize(); ++index) {
        const EntrySpan entry = SpanAt(index);
        if (entry.position < rootLength || entry.position >= m_fileSize || entry.size < 0 ||
            EntryDataOffset(entry.position) + entry.size <= m_fileSize ||
            std::find(looked.begin(), looked.end(), entry.position) != looked.end()) {
            continue;
        }
        if (looked.size() >= kMaxHeadersRead) {
            return;
        }
        looked.push_back(entry.position);
        unsigned char raw[kChunkHeaderSize];
        const std::size_t got = m_data.ReadAt(entry.position, raw, sizeof raw);
        // A header the end of the file cuts is the cut itself.
        if (got < sizeof raw || IsFileChunkOfSize(DecodeChunkHeader(raw), entry.size)) {
            m_cut = ArchiveCut{m_fileSize, true};
            return;
        }
    }
}

bool CHv3Reader::OpenFiles(const std::filesystem::path& path) {
    if (!m_data.Open(path)) {
        return false;
    }
    m_fileSize = m_data.Size();
    return m_fileSize >= 0;
}

bool CHv3Reader::DataInFile(const FileEntry& entry) const {
    return SpanInFile({entry.position, entry.size});
}

bool CHv3Reader::EntryDataInFile(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < TableSize() &&
           SpanInFile(SpanAt(static_cast<std::size_t>(index)));
}

bool CHv3Reader::SpanInFile(EntrySpan span) const {
    return span.position >= 0 && span.size >= 0 && EntryDataOffset(span.position) + span.size <= m_fileSize;
}

void CHv3Reader::Reset() {
    m_data.Close();
    m_copyBuffers.Forget();
    m_vers = 0;
    m_fsiz = 0;
    m_dire = 0;
    m_crc32Marked = false;
    m_guid.fill(0);
    m_uuid.fill(0);
    m_ftim.fill(0);
    for (std::u16string* text : {&m_titl, &m_isbn, &m_wrtr, &m_publ, &m_date, &m_genr, &m_copy,
                                 &m_link, &m_makr, &m_comt}) {
        text->clear();
    }
    m_files.clear();
    m_spans.clear();
    m_cut.reset();
    m_fileSize = 0;
    m_lastExtraction = {};
}

std::int32_t CHv3Reader::ReadChunk(WalkWindow& window, int depth) {
    if (depth > kMaxChunkDepth) {
        return -1;
    }
    const unsigned char* raw = window.Bytes(m_walkPosition, kChunkHeaderSize);
    if (raw == nullptr) {
        return -1;
    }
    m_walkPosition += kChunkHeaderSize;
    const ChunkHeader header = DecodeChunkHeaderAt(raw);

    // A backward skip, or a total that does not move the parent's loop forward, could make the
    // walk read the same chunks without end.
    const std::int64_t total = DeclaredTotal(header);
    if (header.dataLength < 0 || total <= 0 || total > std::numeric_limits<std::int32_t>::max()) {
        return -1;
    }

    AttributeBlock block;
    if (header.attributeLength > 0) {
        // Nothing of a block that cannot be read whole is taken; one longer than what is left
        // of the file is refused before anything is read or allocated.
        const auto length = static_cast<std::size_t>(header.attributeLength);
        const unsigned char* bytes = window.Bytes(m_walkPosition, length);
        if (bytes == nullptr) {
            return -1;
        }
        m_walkPosition += header.attributeLength;
        block = AttributeBlock(bytes, length);
    }
    // Handlers run for an empty block too: a FINF chunk without attributes is still an entry.
    Dispatch(header.tag, block);

    // Sub-chunks whose totals overrun the area are not detected: the loop stops once their sum
    // reaches the declared length, and the data area starts from wherever the last one ended.
    std::int64_t remaining = header.subChunkLength;
    if (depth == 0) {
        ReserveEntries(remaining);
    }
    bool tableTried = false;
    while (remaining > 0) {
        if (!tableTried && depth < kMaxChunkDepth) {
            const std::int64_t tiled = FileChunksTiling(window, m_walkPosition + remaining, tableTried);
            if (tiled > 0) {
                m_walkPosition += tiled;
                remaining -= tiled;
                continue;
            }
        }
        const std::int32_t subTotal = ReadChunk(window, depth + 1);
        if (subTotal == -1) {
            return -1;
        }
        remaining -= subTotal;
    }

    // Data areas are passed over, never read: one that runs past the end of the file only makes
    // the next header's read fail.
    if (header.dataLength > 0) {
        m_walkPosition += header.dataLength;
    }
    return static_cast<std::int32_t>(total);
}

// The writer's layout puts the FILE chunks after the whole table, one per entry in table order,
// each one its header and the entry's data. Where the rest of a sub-chunk area is exactly that
// (the first FILE header read says so, and each entry's position follows the end of the one before,
// the last one ending where the area does, inside the file), the walk has nothing to learn from
// those headers: they hold no attributes and no sub-chunks, so they cannot add an entry or change
// the header record. They are left unread, and each is checked when its entry is copied (a header
// that is not the FILE chunk of the entry's size fails that entry, as it always has). Tried once
// per area, when the next chunk is a FILE chunk: the bytes passed over, or 0 to walk on.
std::int64_t CHv3Reader::FileChunksTiling(WalkWindow& window, std::int64_t areaEnd, bool& tried) {
    const unsigned char* raw = window.Bytes(m_walkPosition, kChunkHeaderSize);
    if (raw == nullptr || LoadU32(raw + kChunkTagOffset) != tags::kFile) {
        return 0;
    }
    tried = true;
    const std::size_t count = TableSize();
    if (count == 0 || areaEnd > m_fileSize) {
        return 0;  // a cut inside the area is found the way it always was
    }
    // The entry the FILE chunk here belongs to: in the writer's layout, the table's first.
    std::size_t first = 0;
    while (first < count && SpanAt(first).position != m_walkPosition) {
        ++first;
    }
    if (first == count || !IsFileChunkOfSize(DecodeChunkHeaderAt(raw), SpanAt(first).size) ||
        LoadI32(raw + kChunkAttributeLengthOffset) != 0 || LoadI32(raw + kChunkSubChunkLengthOffset) != 0) {
        return 0;
    }
    std::int64_t position = m_walkPosition;
    for (std::size_t i = first; i < count && position < areaEnd; ++i) {
        const EntrySpan entry = SpanAt(i);
        if (entry.position != position || entry.size < 0) {
            return 0;
        }
        position = EntryDataOffset(entry.position) + entry.size;
    }
    return position == areaEnd ? position - m_walkPosition : 0;
}

void CHv3Reader::Dispatch(TagCode tag, AttributeBlock block) {
    switch (tag) {
        case tags::kHv30: ApplyArchiveAttributes(block); break;
        case tags::kHead: ApplyHeadAttributes(block); break;
        case tags::kFinf: AddFileEntry(block); break;
        default: break;  // FILE and unknown kinds take nothing; their sub-chunks are still walked
    }
}

void CHv3Reader::ParseAttributes(const unsigned char* block, std::int32_t length,
                                 AttributeList& list) {
    if (length <= 0) {
        return;
    }
    ForEachAttribute(AttributeBlock(block, static_cast<std::size_t>(length)),
                     [&list](TagCode tag, AttributeBlock value) {
                         list.push_back({tag, std::vector<unsigned char>(value.begin(), value.end())});
                     });
}

// Room for as many entries as the root's area could hold, up to 65,536: growing the table one
// doubling at a time moved every entry again and again and took a tenth of listing 10,000 of them.
// Only the entries made touch the memory, so an archive of few entries costs no more than before.
void CHv3Reader::ReserveEntries(std::int64_t areaLength) {
    constexpr std::int64_t kEntriesReservedAtMost = 1 << 16;
    // Signed throughout: a negative length declared by the archive reserves nothing.
    const std::int64_t fit = std::min(areaLength, m_fileSize) / static_cast<std::int64_t>(kChunkHeaderSize);
    const auto room = static_cast<std::size_t>(std::clamp<std::int64_t>(fit, 0, kEntriesReservedAtMost));
    if (m_keepEntries) {
        m_files.reserve(room);
    } else {
        m_spans.reserve(room);
    }
}

// The entry is made in its place in the table, its fields read straight from the block: the name
// is the one thing an entry allocates.
void CHv3Reader::AddFileEntry(AttributeBlock block) {
    if (!m_keepEntries) {
        EntrySpan& span = m_spans.emplace_back();
        ForEachAttribute(block, [&span](TagCode tag, AttributeBlock value) {
            switch (tag) {
                case tags::kPos4: span.position = TakeI32(value); break;
                case tags::kSize: span.size = TakeI32(value); break;
                default: break;
            }
        });
        return;
    }
    FileEntry& entry = m_files.emplace_back();
    ForEachAttribute(block, [&entry](TagCode tag, AttributeBlock value) {
        switch (tag) {
            case tags::kName: TakeText(value, entry.name); break;
            case tags::kPos4: entry.position = TakeI32(value); break;
            case tags::kSize: entry.size = TakeI32(value); break;
            case tags::kCrc3:
                entry.crc = TakeU32(value);
                entry.hasCrc = true;
                break;
            case tags::kMtim: entry.mtime = TakeBytes<8>(value); break;
            default: break;
        }
    });
}

int CHv3Reader::GetEntryCount() const {
    return static_cast<int>(TableSize());
}

FileEntry CHv3Reader::GetEntry(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= TableSize()) {
        return FileEntry{};
    }
    if (!m_keepEntries) {
        const EntrySpan span = m_spans[static_cast<std::size_t>(index)];
        FileEntry entry;
        entry.position = span.position;
        entry.size = span.size;
        return entry;
    }
    return m_files[static_cast<std::size_t>(index)];
}

void CHv3Reader::SetCopyObserver(std::function<void(std::size_t)> observer) {
    m_copyObserver = std::move(observer);
}

void CHv3Reader::SetStopFlag(const StopFlag* stop) {
    m_stopFlag = stop;
}

}  // namespace orvane
