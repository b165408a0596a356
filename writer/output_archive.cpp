// An archive written to a file whole or not at all.
#include "output_archive.h"

namespace orvane::writer {

namespace {

// Small pieces (headers, records) gather here; data blocks of this size or more go straight on.
constexpr std::size_t kBufferSize = 256 * 1024;

}  // namespace

OutputArchive::~OutputArchive() {
    Discard();
}

std::error_code OutputArchive::Open(const std::filesystem::path& path) {
    // Reopening first drops an uncommitted file and its buffered bytes, so neither can leak into
    // the next archive.
    Discard();
    m_error = m_file.Open(path);
    m_open = !m_error;
    m_buffer.reserve(kBufferSize);
    return m_error;
}

bool OutputArchive::Fail(std::error_code error) {
    m_error = error;
    return false;
}

bool OutputArchive::Flush() {
    if (!m_buffer.empty()) {
        if (const std::error_code error = m_file.Write(reinterpret_cast<const char*>(m_buffer.data()), m_buffer.size())) {
            return Fail(error);
        }
    }
    // Clearing keeps the capacity reserved in Open, so refilling needs no new allocation.
    m_buffer.clear();
    return true;
}

bool OutputArchive::Write(const unsigned char* bytes, std::size_t length) {
    if (!m_open) {
        return Fail(std::make_error_code(std::errc::bad_file_descriptor));
    }
    // An exact fit stays buffered: with 262,000 bytes held, 144 more reach 262,144 and wait, while
    // 145 force a flush first.
    if (m_buffer.size() + length <= kBufferSize) {
        m_buffer.insert(m_buffer.end(), bytes, bytes + length);
        return true;
    }
    // Buffered bytes precede these in the archive, so they must reach the file first.
    if (!Flush()) {
        return false;
    }
    if (length >= kBufferSize) {
        const std::error_code error = m_file.Write(reinterpret_cast<const char*>(bytes), length);
        return !error || Fail(error);
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + length);
    return true;
}

bool OutputArchive::Overwrite(std::uint64_t offset, const unsigned char* bytes, std::size_t length) {
    if (!m_open) {
        return Fail(std::make_error_code(std::errc::bad_file_descriptor));
    }
    // The range to replace may still be in the buffer, where WriteAt could not reach it.
    if (!Flush()) {
        return false;
    }
    const std::error_code error = m_file.WriteAt(offset, reinterpret_cast<const char*>(bytes), length);
    return !error || Fail(error);
}

std::error_code OutputArchive::Commit() {
    if (!m_open) {
        return m_error ? m_error : std::make_error_code(std::errc::bad_file_descriptor);
    }
    std::error_code error = Flush() ? m_file.Finish() : m_error;
    if (!error) {
        error = m_file.Commit();
    }
    // Cleared on success too, so the destructor's Discard leaves the committed file alone and
    // later writes fail with bad_file_descriptor.
    m_open = false;
    if (error) {
        // Goes straight to m_file, since this class's Discard skips the file once m_open is false.
        m_file.Discard();
        m_error = error;
    }
    return error;
}

// Leaves m_error alone, so the reason for a failure can still be read afterwards.
void OutputArchive::Discard() {
    if (m_open) {
        m_file.Discard();
        m_open = false;
    }
    m_buffer.clear();
}

}  // namespace orvane::writer
