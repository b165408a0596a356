// MTIM and FTIM as people read them: a UTC date where the 8 bytes make one, else raw hex.
#pragma once

#include <optional>
#include <string>

#include "file_time.h"
#include "hex_text.h"

namespace orvane::text {

// "2024-03-15T09:00:00Z" when FileTimeToUnix takes the bytes for a date; nothing otherwise.
inline std::optional<std::string> UtcDateText(const FileTimeBytes& raw) {
    if (const std::optional<UnixTime> time = FileTimeToUnix(raw)) {
        return FormatUtc(*time);
    }
    return std::nullopt;
}

// The date, or the 16 hex digits of the bytes as they stand.
inline std::string DateOrHex(const FileTimeBytes& raw) {
    return UtcDateText(raw).value_or(LowerHex(raw));
}

}  // namespace orvane::text
