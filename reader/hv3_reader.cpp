// Opening an archive: the one-pass chunk walk that fills the header record and the file table.
#include "hv3_reader.h"

#include <algorithm>
#include <limits>

#include "system_path.h"
#include "value_forms.h"

namespace orvane {

int CHv3Reader::Open(const std::filesystem::path& path) {
    Reset();
    if (!OpenFiles(path)) {
        return -1;
    }
    m_walkPosition = 0;
    const std::int32_t rootLength = ReadChunk(0);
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
    for (const FileEntry& entry : m_files) {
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
    // A larger buffer than the library's default halves the reads of a walk over many small
    // chunks; it must be handed over before the file is opened. Small enough that opening an
    // archive of a few huge files still reads only a few buffers: one per data area seeked over.
    if (!m_streamBuffer) {
        m_streamBuffer = std::unique_ptr<char[]>(new char[kStreamBufferSize]);
    }
    m_stream.rdbuf()->pubsetbuf(m_streamBuffer.get(), kStreamBufferSize);
    // Opened for reading only; other readers and writers are not locked out.
#ifdef _WIN32
    m_stream.open(std::filesystem::path(SystemPathForm(path)), std::ios::in | std::ios::binary);
#else
    m_stream.open(path, std::ios::in | std::ios::binary);
#endif
    if (!m_stream.is_open() || !m_data.Open(path)) {
        return false;
    }
    m_stream.seekg(0, std::ios::end);
    const std::streamoff end = m_stream.tellg();
    m_stream.seekg(0, std::ios::beg);
    if (end < 0 || StreamFailed()) {
        m_stream.setstate(std::ios::failbit);
        return false;
    }
    m_fileSize = end;
    return true;
}

bool CHv3Reader::DataInFile(const FileEntry& entry) const {
    return entry.position >= 0 && entry.size >= 0 &&
           EntryDataOffset(entry.position) + entry.size <= m_fileSize;
}

void CHv3Reader::Reset() {
    if (m_stream.is_open()) {
        m_stream.close();
    }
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
    m_cut.reset();
    m_fileSize = 0;
    m_lastExtraction = {};
}

std::int32_t CHv3Reader::ReadChunk(int depth) {
    // Every refusal marks the stream failed, so a failure anywhere below ends every level above
    // without another read.
    const auto refuse = [this] {
        m_stream.setstate(std::ios::failbit);
        return -1;
    };
    if (depth > kMaxChunkDepth) {
        return refuse();
    }

    unsigned char raw[kChunkHeaderSize];
    m_stream.read(reinterpret_cast<char*>(raw), sizeof raw);
    if (StreamFailed()) {
        return -1;
    }
    m_walkPosition += kChunkHeaderSize;
    const ChunkHeader header = DecodeChunkHeader(raw);

    // A backward skip, or a total that does not move the parent's loop forward, could make the
    // walk read the same chunks without end.
    const std::int64_t total = DeclaredTotal(header);
    if (header.dataLength < 0 || total <= 0 || total > std::numeric_limits<std::int32_t>::max()) {
        return refuse();
    }

    {
        AttributeList list;
        if (header.attributeLength > 0) {
            // Refused before allocating: a block cannot be longer than what is left of the file.
            if (header.attributeLength > m_fileSize - m_walkPosition) {
                return refuse();
            }
            std::vector<unsigned char> block(static_cast<std::size_t>(header.attributeLength));
            m_stream.read(reinterpret_cast<char*>(block.data()), header.attributeLength);
            if (StreamFailed()) {
                return -1;  // nothing of a block that could not be read whole is taken
            }
            m_walkPosition += header.attributeLength;
            ParseAttributes(block.data(), header.attributeLength, list);
        }
        // Handlers run for an empty list too: a FINF chunk without attributes is still an entry.
        Dispatch(header.tag, list);
    }

    // Sub-chunks whose totals overrun the area are not detected: the loop stops once their sum
    // reaches the declared length, and the data skip starts from wherever the last one ended.
    std::int64_t remaining = header.subChunkLength;
    while (remaining > 0) {
        if (StreamFailed()) {
            return -1;
        }
        const std::int32_t subTotal = ReadChunk(depth + 1);
        if (subTotal == -1) {
            return -1;
        }
        remaining -= subTotal;
    }

    if (header.dataLength > 0) {
        SkipData(header.dataLength);
        m_walkPosition += header.dataLength;
    }
    return static_cast<std::int32_t>(total);
}

// Data areas are passed over, not taken: a skip past the end only fails the next read. A seek
// costs a system call and throws away what the stream has buffered, so the next header is read
// from the file again; for archives of many small files that doubles what the walk reads and
// calls. A small area that lies wholly inside the file is therefore read through the stream's
// buffer and dropped: it cannot meet the end of the file, so the stream's position and flags end
// up exactly as the seek would leave them. Larger areas are always seeked over, so what the walk
// reads does not grow with the size of the contained files.
void CHv3Reader::SkipData(std::int32_t length) {
    if (length <= kReadThroughLimit && length <= m_fileSize - m_walkPosition) {
        m_stream.ignore(length);
    } else {
        m_stream.seekg(length, std::ios::cur);
    }
}

void CHv3Reader::Dispatch(TagCode tag, const AttributeList& list) {
    switch (tag) {
        case tags::kHv30: ApplyArchiveAttributes(list); break;
        case tags::kHead: ApplyHeadAttributes(list); break;
        case tags::kFinf: AddFileEntry(list); break;
        default: break;  // FILE and unknown kinds take nothing; their sub-chunks are still walked
    }
}

void CHv3Reader::ParseAttributes(const unsigned char* block, std::int32_t length,
                                 AttributeList& list) {
    std::int64_t offset = 0;
    while (offset < length) {
        const std::int64_t left = length - offset;
        if (left < static_cast<std::int64_t>(kRecordHeadSize)) {
            return;
        }
        const unsigned char* head = block + offset;
        const std::int32_t valueLength = LoadI32(head + kRecordLengthOffset);
        if (valueLength < 0 || valueLength > left - static_cast<std::int64_t>(kRecordHeadSize)) {
            return;
        }
        AttributeRecord record;
        record.tag = LoadU32(head + kRecordTagOffset);
        const unsigned char* value = head + kRecordHeadSize;
        record.value.assign(value, value + valueLength);
        list.push_back(std::move(record));
        offset += static_cast<std::int64_t>(kRecordHeadSize) + valueLength;
    }
}

void CHv3Reader::AddFileEntry(const AttributeList& list) {
    FileEntry entry;
    for (const AttributeRecord& record : list) {
        switch (record.tag) {
            case tags::kName: entry.name = TakeText(record.value); break;
            case tags::kPos4: entry.position = TakeI32(record.value); break;
            case tags::kSize: entry.size = TakeI32(record.value); break;
            case tags::kCrc3:
                entry.crc = TakeU32(record.value);
                entry.hasCrc = true;
                break;
            case tags::kMtim: entry.mtime = TakeBytes<8>(record.value); break;
            default: break;
        }
    }
    m_files.push_back(std::move(entry));
}

int CHv3Reader::GetEntryCount() const {
    return static_cast<int>(m_files.size());
}

FileEntry CHv3Reader::GetEntry(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_files.size()) {
        return FileEntry{};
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
