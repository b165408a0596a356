// Positioned reads of the archive, safe to run from many threads on one descriptor.
#include "archive_read.h"

#include <unistd.h>

#include <cerrno>

namespace orvane::mount {

ssize_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, bytes + done, size - done,
                                  static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace orvane::mount
