// The memory one thread's entry copies reuse: a window of archive bytes read ahead.
#include "copy_buffers.h"

#include <algorithm>

namespace orvane {

std::span<const char> CopyBuffers::Window(const ArchiveFile& archive, std::int64_t offset,
                                          std::size_t size) {
    // Offsets outside the held bytes fail here, so skip never exceeds m_filled and the subtraction
    // below cannot wrap.
    const bool held = m_buffer && offset >= m_start &&
                      offset - m_start <= static_cast<std::int64_t>(m_filled);
    // With 1000 bytes held from 0, a request for 200 at 900 reads anew from 900, though 100 of
    // them are held.
    if (!held || static_cast<std::size_t>(offset - m_start) + size > m_filled) {
        char* buffer = Scratch();
        m_filled = archive.ReadAt(offset, buffer, kSize);
        m_start = offset;
    }
    const auto skip = static_cast<std::size_t>(offset - m_start);
    return {m_buffer.get() + skip, std::min(size, m_filled - skip)};
}

char* CopyBuffers::Scratch() {
    if (!m_buffer) {
        m_buffer = std::unique_ptr<char[]>(new char[kSize]);
    }
    // Emptied because the caller may overwrite the buffer; Window then reads again.
    m_filled = 0;
    return m_buffer.get();
}

}  // namespace orvane
