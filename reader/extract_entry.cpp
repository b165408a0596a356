// Copying one entry's data out of the open archive.
#include <algorithm>

#include "hv3_reader.h"
#include "output_file.h"

namespace orvane {

namespace {
constexpr std::int32_t kCopyBlockSize = 4096;
}

std::int32_t CHv3Reader::ExtractEntry(const std::filesystem::path& path, std::uint32_t index) {
    if (index >= m_files.size()) {
        return -1;  // checked first, so nothing is created for a bad index
    }
    OutputFile out;
    if (!out.Open(path)) {
        return -1;
    }
    const FileEntry& entry = m_files[index];

    // A stream that failed before stays failed: the seek does nothing and the read delivers
    // nothing, so every entry after a truncated one ends here as an empty file.
    m_stream.seekg(std::streamoff{entry.position}, std::ios::beg);
    unsigned char raw[kChunkHeaderSize];
    m_stream.read(reinterpret_cast<char*>(raw), sizeof raw);
    if (m_stream.gcount() != static_cast<std::streamsize>(sizeof raw)) {
        return kExtractBadFileChunk;
    }
    const ChunkHeader header = DecodeChunkHeader(raw);
    if (header.tag != tags::kFile || header.dataLength != entry.size) {
        return kExtractBadFileChunk;
    }

    // The data begins right after the 16-byte header, whatever the header's other lengths say.
    char buffer[kCopyBlockSize];
    std::int32_t remaining = header.dataLength;
    while (remaining > 0) {
        const std::int32_t wanted = std::min(remaining, kCopyBlockSize);
        m_stream.read(buffer, wanted);
        const auto delivered = static_cast<std::int32_t>(m_stream.gcount());
        out.Write(buffer, static_cast<std::size_t>(delivered));
        if (m_copyObserver) {
            m_copyObserver(static_cast<std::size_t>(delivered));
        }
        remaining -= delivered;
        if (delivered < wanted) {
            return kExtractTruncated;  // the partial file stays; m_stream is now failed
        }
    }
    return 0;
}

}  // namespace orvane
