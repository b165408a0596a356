// When MTIM/FTIM bytes are a date, and the conversions between FILETIME and POSIX time.
#include <gtest/gtest.h>

#include "file_time.h"

namespace orvane::testing {
namespace {

// Lays a tick count out least significant byte first, so byte i holds bits 8*i to 8*i+7. For
// example 0x01DA76B72902E800 becomes 00 E8 02 29 B7 76 DA 01.
FileTimeBytes Raw(std::uint64_t ticks) {
    FileTimeBytes raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<unsigned char>(ticks >> (8 * i));
    }
    return raw;
}

struct DateCase {
    const char* name;
    std::uint64_t ticks;
    const char* shown;  // nullptr: no date
};

// Both ends of the accepted range are tried from each side. At the lower end the pair is a single
// tick apart; at the upper end it is one second apart, 0x989680 or 10,000,000 ticks of 100 ns.
const DateCase kDateCases[] = {
    {"last_tick_of_1979", 0x01A8E79FE1D58000 - 1, nullptr},
    {"first_second_of_1980", 0x01A8E79FE1D58000, "1980-01-01T00:00:00Z"},
    {"march_2024", 0x01DA76B72902E800, "2024-03-15T09:00:00Z"},
    {"last_second_of_2107", 0x023868B8676B2980, "2107-12-31T23:59:59Z"},
    {"first_second_of_2108", 0x023868B86803C000, nullptr},
    {"all_zero", 0, nullptr},
    {"all_ff", 0xFFFFFFFFFFFFFFFF, nullptr},
};

class FileTimeDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(FileTimeDate, IsADateOnlyFrom1980To2107) {
    const DateCase& c = GetParam();
    const std::optional<UnixTime> time = FileTimeToUnix(Raw(c.ticks));
    if (c.shown == nullptr) {
        EXPECT_FALSE(time.has_value());
    } else {
        // Must be an ASSERT: the next line dereferences the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(time.has_value());
        EXPECT_EQ(FormatUtc(*time), c.shown);
    }
}

// The names become part of the test names, so they must stay unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Edges, FileTimeDate, ::testing::ValuesIn(kDateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every digit place written, and times outside the years four digits hold.
TEST(FileTime, FormatUtcWritesEachFieldInItsPlace) {
    // -1 has to land on the last second of the previous day, which a division that truncates
    // toward zero would miss. The final pair shows the year growing to a fifth digit instead of
    // wrapping.
    const struct {
        std::int64_t seconds;
        const char* shown;
    } cases[] = {
        {4'099'571'339, "2099-11-28T17:48:59Z"},
        {0, "1970-01-01T00:00:00Z"},
        {-1, "1969-12-31T23:59:59Z"},
        {253'402'300'799, "9999-12-31T23:59:59Z"},
        {253'402'300'800, "10000-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatUtc(UnixTime{c.seconds, 0}), c.shown) << c.seconds;
    }
}

TEST(FileTime, RoundTripKeepsHundredNanosecondSteps) {
    const UnixTime time{1'710'493'200, 123'456'700};
    const FileTimeBytes raw = UnixToFileTime(time);
    // 123'456'700 ns is 1'234'567 steps of 100 ns, added to the tick count of the whole second.
    EXPECT_EQ(raw, Raw(0x01DA76B72902E800 + 1'234'567));
    EXPECT_EQ(FileTimeToUnix(raw), time);
    // Finer parts than 100 ns are dropped, not rounded.
    EXPECT_EQ(FileTimeToUnix(UnixToFileTime({1'710'493'200, 99})), (UnixTime{1'710'493'200, 0}));
}

}  // namespace
}  // namespace orvane::testing
