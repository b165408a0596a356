// Positioned reads of the archive, safe to run from many threads on one descriptor.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace orvane::mount {

// Reads `size` bytes at `offset` through `fd`, going on after short reads and interruptions,
// unless the file ends first: the count read, or -1 on an error.
ssize_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset);

}  // namespace orvane::mount
