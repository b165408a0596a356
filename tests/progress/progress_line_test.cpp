// The progress line at any terminal width, and the display width it is measured with.
#include <gtest/gtest.h>

#include <string>

#include "display_width.h"
#include "progress_line.h"

namespace orvane::progress {
namespace {

// Checks the progress line at many widths, together with the two text helpers that measure and
// shorten strings by terminal columns instead of bytes. Three parameterized suites take their rows
// from case structs, whose labels become the test names. DisplayWidth is pinned to literal values
// first and then serves as the ruler for the shortened texts and whole lines. A last test checks
// how the percentage is cut to a whole number.
struct WidthCase {
    const char* label;
    std::string text;
    std::size_t width;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label for a parameter
// instead of a dump of the struct's bytes.
void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << c.label;
}

class DisplayWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DisplayWidthTest, CountsColumnsAsATerminalShowsThem) {
    EXPECT_EQ(text::DisplayWidth(GetParam().text), GetParam().width);
}

// Hangul, ideographs, fullwidth letters and the emoji take two columns each, so four syllables and
// a space make 9. A combining mark adds none. The escaped case is the five ordinary characters a,
// \, x, f, f, while a raw invalid byte counts as one column. Labels hold just letters, digits and
// underscores because they end up in test names.
INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayWidthTest,
    ::testing::Values(WidthCase{"empty", "", 0}, WidthCase{"ascii", "music.hv3", 9},
                      WidthCase{"hangul_syllables", "한글 이름", 9},
                      WidthCase{"cjk_ideographs", "漢字", 4},
                      WidthCase{"fullwidth_forms", "ＡＢ", 4},
                      WidthCase{"combining_acute", "e\xCC\x81", 1},
                      WidthCase{"emoji", "\xF0\x9F\x93\xA6", 2},
                      WidthCase{"escaped_invalid_byte", "a\\xff", 5},
                      WidthCase{"raw_invalid_byte", "a\xFF", 2}),
    [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.label); });

struct ShortenCase {
    const char* label;
    std::string text;
    std::size_t columns;
    std::string expected;
};

void PrintTo(const ShortenCase& c, std::ostream* os) {
    *os << c.label;
}

class ShortenTest : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenTest, KeepsBothEndsWithinTheColumns) {
    const ShortenCase& c = GetParam();
    const std::string shortened = text::ShortenInTheMiddle(c.text, c.columns);
    EXPECT_EQ(shortened, c.expected);
    // A bound, not an equality: with two-column characters the result may fall short of the limit.
    EXPECT_LE(text::DisplayWidth(shortened), c.columns);
}

// The three dots come out of the budget first, and the rest is split with any odd column going to
// the end. For "ascii", 12 - 3 = 9 gives 4 in front and 5 behind. "hangul" has the same split, but
// after .hv3 only one column is left at the end, too few for a syllable, so the result is 11 wide.
// Below three columns just the dots that fit remain.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShortenTest,
    ::testing::Values(
        ShortenCase{"fits", "music.hv3", 9, "music.hv3"},
        ShortenCase{"ascii", "abcdefghijklmnopqrstuvwxyz.hv3", 12, "abcd...z.hv3"},
        // Two-column characters: an odd budget leaves a column empty rather than split one.
        ShortenCase{"hangul", "가나다라마바사아자차.hv3", 12, "가나....hv3"},
        ShortenCase{"hangul_odd", "가나다라마바사아자차카", 10, "가...차카"},
        // The accent stays with its letter on whichever side keeps the letter.
        ShortenCase{"combining", "ae\xCC\x81" "bcdefghe\xCC\x81", 8, "ae\xCC\x81...ghe\xCC\x81"},
        ShortenCase{"narrower_than_the_dots", "abcdef", 2, ".."},
        ShortenCase{"zero", "abcdef", 0, ""}),
    [](const ::testing::TestParamInfo<ShortenCase>& info) { return std::string(info.param.label); });

const std::string kLongAscii(300, 'x');
// Gives 300 syllables and a suffix, 604 columns in all, so it must be shortened at every width
// tested here; its byte count differs from its column count.
std::string LongKorean() {
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += "긴이름";
    }
    return text + ".hv3";
}

struct LineCase {
    const char* label;
    std::string name;
    std::size_t columns;
    std::vector<std::string> shows;  // parts the line must hold
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.label;
}

class ProgressLineWidthTest : public ::testing::TestWithParam<LineCase> {};

// Whatever the width and the name, the line never takes more columns than it is given.
TEST_P(ProgressLineWidthTest, NeverWiderThanTheTerminal) {
    const LineCase& c = GetParam();
    // Nothing at all, an ordinary archive, and an extreme one: a single byte of four trillion
    // after a million seconds, where both the total and the time left by plain division are
    // enormous.
    for (const ProgressFigures& figures :
         {ProgressFigures{0, 0, 0.0}, ProgressFigures{123 << 20, 2047ull << 20, 3.5},
          ProgressFigures{1, 4000000000000ull, 1e6}}) {
        const std::string line = ProgressLine(figures, c.name, c.columns);
        EXPECT_LE(text::DisplayWidth(line), c.columns) << line;
        // The bar redraws by returning to the start of the row, which works only while the line
        // stays on one row.
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    // The listed parts belong to these figures alone: 123 / 2047 is 6%, 123 MiB / 3.5 s is 35.1
    // MiB/s, and the remaining 1924 MiB take about 54.8 s, shown as 0:55.
    const std::string line = ProgressLine({123 << 20, 2047ull << 20, 3.5}, c.name, c.columns);
    for (const std::string& part : c.shows) {
        EXPECT_NE(line.find(part), std::string::npos) << "'" << part << "' missing from: " << line;
    }
}

// The rows show what survives as space shrinks: the percentage is still there at 20 columns, the
// time left at 50, the sizes at 80. At 3 and 0 columns no part is required, only that the line
// fits.
INSTANTIATE_TEST_SUITE_P(
    Widths, ProgressLineWidthTest,
    ::testing::Values(
        LineCase{"ascii_20", "music.hv3", 20, {"[", "6%"}},
        LineCase{"ascii_50", "music.hv3", 50, {"[", "6%", "35.1 MiB/s", "0:55 left", "music.hv3"}},
        LineCase{"ascii_80", "music.hv3", 80,
                 {"[#.......", "6%", "123.0 / 2047.0 MiB", "35.1 MiB/s", "0:55 left", "music.hv3"}},
        LineCase{"ascii_200", "music.hv3", 200,
                 {"[#.......................]", "123.0 / 2047.0 MiB", "music.hv3"}},
        LineCase{"korean_20", "한국어 책 묶음.hv3", 20, {"6%"}},
        LineCase{"korean_50", "한국어 책 묶음.hv3", 50, {"0:55 left", "한", ".hv3"}},
        LineCase{"korean_80", "한국어 책 묶음.hv3", 80, {"123.0 / 2047.0 MiB", "한국어 책 묶음.hv3"}},
        LineCase{"korean_200", "한국어 책 묶음.hv3", 200, {"한국어 책 묶음.hv3"}},
        LineCase{"long_ascii_20", kLongAscii, 20, {"6%"}},
        LineCase{"long_ascii_50", kLongAscii, 50, {"0:55 left", "xxx...xxx"}},
        LineCase{"long_ascii_80", kLongAscii, 80, {"123.0 / 2047.0 MiB", "xxx...xxx"}},
        LineCase{"long_ascii_200", kLongAscii, 200, {"123.0 / 2047.0 MiB", "xxx...xxx"}},
        LineCase{"long_korean_20", LongKorean(), 20, {"6%"}},
        LineCase{"long_korean_50", LongKorean(), 50, {"0:55 left", "긴", "...", ".hv3"}},
        LineCase{"long_korean_80", LongKorean(), 80, {"35.1 MiB/s", "긴", "...", "름.hv3"}},
        LineCase{"long_korean_200", LongKorean(), 200, {"123.0 / 2047.0 MiB", "...", "름.hv3"}},
        LineCase{"tiny_3", "music.hv3", 3, {}},
        LineCase{"none_0", "music.hv3", 0, {}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.label); });

struct ShareCase {
    std::uint64_t done;
    std::uint64_t total;
    const char* share;
};

// The share is truncated: a line says "100%" only once the last byte is written.
TEST(ProgressShareTest, ReachesAHundredOnlyAtTheEnd) {
    // 995 of 1000 is 99.5%, which rounding would turn into 100%. The expected texts include the
    // padding to three digits, and an empty total counts as complete.
    for (const ShareCase& c : {ShareCase{995, 1000, " 99%"}, ShareCase{999999, 1000000, " 99%"},
                               ShareCase{2, 3, " 66%"}, ShareCase{1000, 1000, "100%"},
                               ShareCase{0, 0, "100%"}, ShareCase{0, 1000, "  0%"}}) {
        const std::string line = ProgressLine({c.done, c.total, 1.0}, "music.hv3", 80);
        EXPECT_NE(line.find(c.share), std::string::npos) << c.done << " of " << c.total << ": " << line;
    }
}

}  // namespace
}  // namespace orvane::progress
