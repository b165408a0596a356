// The in-memory and standard-stream sinks, and the in-memory source.
#include "archive_sink.h"

#include <algorithm>
#include <cstring>

namespace orvane::writer {

// Byte endpoints for the writer: two sinks append, and can patch earlier bytes without moving the
// place where the next append goes, and a source hands out a byte vector piece by piece until it
// returns 0.
bool MemorySink::Write(const unsigned char* bytes, std::size_t length) {
    m_bytes.insert(m_bytes.end(), bytes, bytes + length);
    return true;
}

bool MemorySink::Overwrite(std::uint64_t offset, const unsigned char* bytes, std::size_t length) {
    // Tested by subtraction because offset + length could wrap: with 10 bytes held, offset 8 and
    // length 3 fail, as 3 > 2.
    if (offset > m_bytes.size() || length > m_bytes.size() - offset) {
        return false;
    }
    std::copy_n(bytes, length, m_bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

bool StreamSink::Write(const unsigned char* bytes, std::size_t length) {
    m_out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
    return static_cast<bool>(m_out);
}

bool StreamSink::Overwrite(std::uint64_t offset, const unsigned char* bytes, std::size_t length) {
    // The end is noted first, since the next Write continues wherever the stream stands.
    const std::ostream::pos_type end = m_out.tellp();
    m_out.seekp(static_cast<std::streamoff>(offset));
    m_out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
    m_out.seekp(end);
    return static_cast<bool>(m_out);
}

std::size_t MemorySource::Read(unsigned char* buffer, std::size_t capacity) {
    // m_offset never passes the size, so this cannot wrap.
    const std::size_t count = std::min(capacity, m_bytes.size() - m_offset);
    if (count > 0) {
        std::memcpy(buffer, m_bytes.data() + m_offset, count);
    }
    m_offset += count;
    return count;
}

}  // namespace orvane::writer
