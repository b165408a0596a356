// The walk's view of the archive: the bytes at an offset, served from one buffer whose reads grow
// while the walk reads on where the last one ended.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive_file.h"

namespace orvane {

// A walk reads headers and attribute blocks in file order and passes over data areas. Where the
// chunks follow one another (the file table as a writer lays it out), each read is twice the last,
// up to kLargestRead, so a table costs a few large reads. A jump past the buffer (a data area
// passed over) starts again at kFirstRead, so an archive of a few huge entries reads only a few
// small blocks, never their data. Header only: the walk asks for bytes once per header and block.
class WalkWindow {
public:
    static constexpr std::size_t kFirstRead = 4 * 1024;
    static constexpr std::size_t kLargestRead = 256 * 1024;
    // A gap this small between the buffer's end and the next request still counts as reading on:
    // a small data area between two headers.
    static constexpr std::int64_t kReadOnGap = 16 * 1024;

    WalkWindow(const ArchiveFile& file, std::int64_t fileSize) : m_file(file), m_fileSize(fileSize) {}
    WalkWindow(const WalkWindow&) = delete;
    WalkWindow& operator=(const WalkWindow&) = delete;

    // The `length` bytes at `offset`, valid until the next call; null when they do not all lie
    // inside the file or could not be read.
    const unsigned char* Bytes(std::int64_t offset, std::size_t length) {
        const auto wanted = static_cast<std::int64_t>(length);
        if (offset < 0 || offset > m_fileSize || wanted > m_fileSize - offset) {
            return nullptr;
        }
        const std::int64_t end = m_start + m_filled;
        if (offset >= m_start && offset <= end && wanted <= end - offset) {
            return m_buffer.get() + (offset - m_start);
        }
        return Fill(offset, length);
    }

private:
    const unsigned char* Fill(std::int64_t offset, std::size_t length) {
        const bool readingOn = m_filled > 0 && offset >= m_start && offset - (m_start + m_filled) <= kReadOnGap;
        m_readSize = readingOn ? std::min(m_readSize * 2, kLargestRead) : kFirstRead;
        // A block longer than the file's rest was refused above; a long one is read whole.
        const std::int64_t rest = m_fileSize - offset;
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(std::max(m_readSize, length)), rest));
        if (want > m_capacity) {
            m_buffer.reset(new unsigned char[want]);
            m_capacity = want;
        }
        m_start = offset;
        m_filled = static_cast<std::int64_t>(m_file.ReadAt(offset, m_buffer.get(), want));
        if (m_filled < static_cast<std::int64_t>(length)) {
            m_filled = 0;  // a read error, or a file that shrank under the walk
            return nullptr;
        }
        return m_buffer.get();
    }

    const ArchiveFile& m_file;
    const std::int64_t m_fileSize;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_readSize = 0;
    std::int64_t m_start = 0;   // the file offset of the buffer's first byte
    std::int64_t m_filled = 0;  // bytes of the buffer that hold the file's
};

}  // namespace orvane
