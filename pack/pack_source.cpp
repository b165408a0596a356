// One file's bytes read for `orvane pack`, with their CRC-32 taken on the way.
#include "pack_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "messages.h"

namespace orvane::pack {

PackFileSource::PackFileSource(const std::filesystem::path& path, std::function<void(std::size_t)> onRead,
                               const StopFlag* stop)
    : m_tally(std::move(onRead)), m_stop(stop) {
    // O_NONBLOCK: should a pipe have taken the file's place since it was listed, the open must
    // not wait for a writer; the check below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        m_reason = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        m_reason = _("no longer a regular file");
    } else {
        m_fd = fd;
        posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return;
    }
    if (fd >= 0) {
        close(fd);
    }
}

PackFileSource::~PackFileSource() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

std::size_t PackFileSource::Read(unsigned char* buffer, std::size_t capacity) {
    if (m_fd < 0 || StopRequested(m_stop)) {
        return 0;
    }
    ssize_t got = 0;
    do {
        got = read(m_fd, buffer, capacity);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_reason = std::strerror(errno);
        return 0;
    }
    return m_tally.Take(buffer, static_cast<std::size_t>(got));
}

}  // namespace orvane::pack
