// "2 files, 9627 bytes": how orvane counts an archive's entries and bytes for people.
#pragma once

#include <cstdint>
#include <string>

#include "messages.h"

namespace orvane::report {

inline std::string FilesAndBytes(std::int64_t files, std::int64_t bytes) {
    // The number that picks the plural form; above a million only its last digits matter to any
    // language's rule, and they fit an unsigned long everywhere.
    const auto count = [](std::int64_t n) {
        return static_cast<unsigned long>(n < 0 ? 0 : n > 1000000 ? 1000000 + n % 1000000 : n);
    };
    return Fill(_("{files}, {bytes}"),
                {{"files", Fill(P_("{count} file", "{count} files", count(files)),
                                {{"count", std::to_string(files)}})},
                 {"bytes", Fill(P_("{count} byte", "{count} bytes", count(bytes)),
                                {{"count", std::to_string(bytes)}})}});
}

}  // namespace orvane::report
