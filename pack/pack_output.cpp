// The archive `orvane pack` writes: a temporary file beside its final name, renamed into place
// once it is complete and removed otherwise, so no half archive is ever left under that name.
#include "pack_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace orvane::pack {

namespace {

// Small pieces (headers, records) gather here; data blocks of this size or more go straight on.
constexpr std::size_t kBufferSize = 256 * 1024;

// Every byte, retrying short writes: at the file's end, or at `offset` when one is given.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t length, std::optional<std::uint64_t> offset = {}) {
    while (length > 0) {
        const ssize_t written = offset ? pwrite(fd, bytes, length, static_cast<off_t>(*offset))
                                       : write(fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
        if (offset) {
            *offset += static_cast<std::uint64_t>(written);
        }
    }
    return true;
}

}  // namespace

TemporaryArchive::TemporaryArchive(std::filesystem::path final) : m_final(std::move(final)) {
    // A hidden name in the same folder, so the rename stays on one file system.
    std::string pattern = (m_final.parent_path() / ("." + m_final.filename().string() + ".XXXXXX")).string();
    m_fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_reason = std::strerror(errno);
        return;
    }
    m_temporary = pattern;
    m_buffer.reserve(kBufferSize);
}

TemporaryArchive::~TemporaryArchive() {
    Discard();
}

bool TemporaryArchive::Fail() {
    if (m_reason.empty()) {
        m_reason = std::strerror(errno != 0 ? errno : EIO);
    }
    return false;
}

bool TemporaryArchive::Flush() {
    if (!m_buffer.empty() && !WriteAll(m_fd, m_buffer.data(), m_buffer.size())) {
        return Fail();
    }
    m_buffer.clear();
    return true;
}

bool TemporaryArchive::Write(const unsigned char* bytes, std::size_t length) {
    if (m_fd < 0) {
        return false;
    }
    if (m_buffer.size() + length <= kBufferSize) {
        m_buffer.insert(m_buffer.end(), bytes, bytes + length);
        return true;
    }
    if (!Flush()) {
        return false;
    }
    if (length >= kBufferSize) {
        return WriteAll(m_fd, bytes, length) || Fail();
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + length);
    return true;
}

bool TemporaryArchive::Overwrite(std::uint64_t offset, const unsigned char* bytes, std::size_t length) {
    return m_fd >= 0 && Flush() && (WriteAll(m_fd, bytes, length, offset) || Fail());
}

bool TemporaryArchive::Commit() {
    if (m_fd < 0 || !Flush()) {
        return false;
    }
    // mkostemp makes the file private (0600); an archive gets what any new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(m_fd, 0666 & ~mask) != 0) {
        return Fail();
    }
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) {
        Fail();
        Discard();
        return false;
    }
    if (std::rename(m_temporary.c_str(), m_final.c_str()) != 0) {
        Fail();
        Discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

void TemporaryArchive::Discard() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

}  // namespace orvane::pack
