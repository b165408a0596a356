// The cheap checks an archive path passes before a reader opens it.
#include "archive_checks.h"

#include <fstream>

#include "tag_code.h"

namespace orvane {

bool StartsWithMagic(const NativeString& path) {
    std::ifstream probe(std::filesystem::path(path), std::ios::in | std::ios::binary);
    unsigned char magic[4] = {};
    probe.read(reinterpret_cast<char*>(magic), sizeof magic);
    return probe.gcount() == static_cast<std::streamsize>(sizeof magic) &&
           LoadU32(magic) == tags::kHv30;
}

}  // namespace orvane
