// Windows FILETIME values (MTIM, FTIM) as points in time: the one rule for when 8 raw bytes are a
// date worth showing, and the conversions both ways.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

using FileTimeBytes = std::array<unsigned char, 8>;

// A point in time as POSIX counts it: seconds since 1970-01-01 UTC and the rest in nanoseconds.
struct UnixTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;  // below 1,000,000,000

    friend bool operator==(const UnixTime&, const UnixTime&) = default;
};

// The bytes read as a little-endian FILETIME (100-ns steps since 1601-01-01 UTC), when that falls
// from 1980-01-01 up to the end of 2107: the span a file's time can plausibly hold (the FAT and
// ZIP dates span the same years). Anything else (all zero, all 0xFF, a stray value) is no date,
// and callers show the raw bytes instead.
std::optional<UnixTime> FileTimeToUnix(const FileTimeBytes& raw);

// The FILETIME of a time, truncated to 100 ns. Times before 1601 become 0.
FileTimeBytes UnixToFileTime(const UnixTime& time);

// "2024-03-15T09:00:00Z": whole seconds, UTC.
std::string FormatUtc(const UnixTime& time);

}  // namespace orvane
