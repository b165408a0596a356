// "2 files, 9627 bytes": how orvane counts an archive's entries and bytes for people.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace orvane::cli {

inline std::string FilesAndBytes(std::int64_t files, std::int64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%" PRId64 " %s, %" PRId64 " %s", files,
                  files == 1 ? "file" : "files", bytes, bytes == 1 ? "byte" : "bytes");
    return text;
}

}  // namespace orvane::cli
