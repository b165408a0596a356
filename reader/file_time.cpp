// Windows FILETIME values (MTIM, FTIM) as points in time.
#include "file_time.h"

#include <chrono>
#include <cstdio>

namespace orvane {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;  // FILETIME counts 100-ns steps
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifference = 11'644'473'600;

// The 64-bit factor widens the product: 2108-01-01 is day 50,403, and times 86,400 that is
// 4,354,819,200, too large for 32 bits.
constexpr std::int64_t UnixSecondsOf(std::chrono::year_month_day day) {
    return std::chrono::sys_days{day}.time_since_epoch().count() * std::int64_t{86'400};
}

constexpr std::int64_t kFirstDateSeconds = UnixSecondsOf(std::chrono::year{1980} / 1 / 1);
// Exclusive bound, so the last tick of 2107 still counts as a date.
constexpr std::int64_t kPastLastDateSeconds = UnixSecondsOf(std::chrono::year{2108} / 1 / 1);

}  // namespace

std::optional<UnixTime> FileTimeToUnix(const FileTimeBytes& raw) {
    std::uint64_t ticks = 0;
    // Runs from the last byte down, so raw[0] ends up in the lowest eight bits.
    for (std::size_t i = raw.size(); i-- > 0;) {
        ticks = ticks << 8 | raw[i];
    }
    // Checked in ticks first: the whole 64-bit range would overflow once turned into seconds.
    constexpr auto kFirstTick =
        static_cast<std::uint64_t>((kFirstDateSeconds + kEpochDifference) * kTicksPerSecond);
    constexpr auto kPastLastTick =
        static_cast<std::uint64_t>((kPastLastDateSeconds + kEpochDifference) * kTicksPerSecond);
    if (ticks < kFirstTick || ticks >= kPastLastTick) {
        return std::nullopt;
    }
    // The range check above makes this cast lossless and the value positive, so the remainder
    // cannot be negative: at most 9,999,999 ticks, or 999,999,900 ns.
    const auto signedTicks = static_cast<std::int64_t>(ticks);
    return UnixTime{signedTicks / kTicksPerSecond - kEpochDifference,
                    static_cast<std::uint32_t>(signedTicks % kTicksPerSecond * 100)};
}

FileTimeBytes UnixToFileTime(const UnixTime& time) {
    const std::int64_t sinceFileTimeEpoch = time.seconds + kEpochDifference;
    // The sign is tested before the cast, as a negative count would wrap to a huge tick value. The
    // division drops what is below one tick: 250 ns adds 2.
    const std::uint64_t ticks =
        sinceFileTimeEpoch < 0
            ? 0
            : static_cast<std::uint64_t>(sinceFileTimeEpoch) * kTicksPerSecond + time.nanoseconds / 100;
    FileTimeBytes raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Lowest byte first, the order FileTimeToUnix reads.
        raw[i] = static_cast<unsigned char>(ticks >> (8 * i));
    }
    return raw;
}

std::string FormatUtc(const UnixTime& time) {
    using namespace std::chrono;
    const sys_seconds point{seconds{time.seconds}};
    // Rounds down, not towards zero, so times before 1970 keep a clock of zero or more: -1 second
    // gives 1969-12-31 and 23:59:59.
    const sys_days day = floor<days>(point);
    const year_month_day date{day};
    const hh_mm_ss clock{point - day};
    const int year = static_cast<int>(date.year());
    // Years that do not fit the four digits of the template below, or are negative, take this
    // path.
    if (year < 0 || year > 9999) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", year, static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                      static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
        return text;
    }
    // The usual years written digit by digit: a listing formats one time per entry, and
    // snprintf is slow where it matters most (the WebAssembly build).
    std::string text = "0000-00-00T00:00:00Z";
    // `end` is the index just past the field. Digits go in from the right, and leading places get
    // zeros: put(7, 3, 2) writes '3' at 6 and '0' at 5. Digits beyond `width` would be lost.
    const auto put = [&text](std::size_t end, unsigned value, int width) {
        for (int i = 1; i <= width; ++i, value /= 10) {
            text[end - i] = static_cast<char>('0' + value % 10);
        }
    };
    put(4, static_cast<unsigned>(year), 4);
    put(7, static_cast<unsigned>(date.month()), 2);
    put(10, static_cast<unsigned>(date.day()), 2);
    put(13, static_cast<unsigned>(clock.hours().count()), 2);
    put(16, static_cast<unsigned>(clock.minutes().count()), 2);
    put(19, static_cast<unsigned>(clock.seconds().count()), 2);
    return text;
}

}  // namespace orvane
