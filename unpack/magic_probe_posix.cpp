// The magic check on POSIX: the first four bytes read through a file stream.
#include "archive_checks.h"

#include <cerrno>
#include <fstream>

#include "tag_code.h"

namespace orvane {

bool StartsWithMagic(const NativeString& path, std::error_code& reason) {
    reason.clear();
    errno = 0;
    std::ifstream probe(std::filesystem::path(path), std::ios::in | std::ios::binary);
    unsigned char magic[4] = {};
    if (probe.is_open()) {
        probe.read(reinterpret_cast<char*>(magic), sizeof magic);
    }
    // The stream keeps no reason of its own; errno from its failed open or read is the OS's.
    const int error = errno;
    if (probe.is_open() && probe.gcount() == static_cast<std::streamsize>(sizeof magic)) {
        return LoadU32(magic) == tags::kHv30;
    }
    if (error != 0 && (!probe.is_open() || probe.bad())) {
        reason = std::error_code(error, std::generic_category());
    }
    return false;
}

}  // namespace orvane
