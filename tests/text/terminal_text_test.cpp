// Escaping archive texts and command-line paths for the terminal.
#include <gtest/gtest.h>

#include "terminal_text.h"

namespace orvane::text {
namespace {

// Tables of inputs and the exact text expected for the terminal, for two escaping functions.
// EscapeForTerminal takes UTF-16 archive texts, and EscapeBytesForTerminal takes paths as raw
// bytes that need not be valid UTF-8. Each table row becomes a test of its own, named by its
// caseName, which therefore has to be unique within its table and made of letters, digits or
// underscores.
struct TextCase {
    const char* caseName;
    std::u16string text;
    std::string shown;
};

void PrintTo(const TextCase& textCase, std::ostream* out) {
    *out << textCase.caseName;
}

class EscapeTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(EscapeTextTest, ShowsTheTextSafely) {
    EXPECT_EQ(EscapeForTerminal(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeTextTest,
    ::testing::Values(
        TextCase{"Plain", u"readme.txt", "readme.txt"},
        TextCase{"Korean", u"봄날의 기록", "봄날의 기록"},
        TextCase{"Astral", u"\U0001F600", "\xF0\x9F\x98\x80"},
        TextCase{"NulAndEscape", std::u16string(u"a\0\x1b[1m", 6), R"(a\x00\x1b[1m)"},
        TextCase{"NewlineTabDel", u"a\nb\tc\x7f", R"(a\x0ab\x09c\x7f)"},
        TextCase{"C1Controls", u"\u0080\u0085\u009b\u00a0", "\\u0080\\u0085\\u009b\xC2\xA0"},
        TextCase{"BidiAndSeparators", u"\u202e\u2066\u200f\u061c\u2028\u2029",
                 R"(\u202e\u2066\u200f\u061c\u2028\u2029)"},
        TextCase{"RangeEdges", u"\u009f\u200e\u202a\u2067\u2068\u2069",
                 R"(\u009f\u200e\u202a\u2067\u2068\u2069)"},
        TextCase{"JustOutsideTheRanges", u"\u00a1\u202f\u2070", "\xC2\xA1\xE2\x80\xAF\xE2\x81\xB0"},
#ifdef _WIN32  // the separator of every path shown there
        TextCase{"Backslash", u"docs\\readme", R"(docs\readme)"},
#else
        TextCase{"Backslash", u"docs\\readme", R"(docs\\readme)"},
#endif
        TextCase{"LoneLow", u"\xDC00x", R"(\udc00x)"},
        TextCase{"LoneHighAtEnd", u"x\xD800", R"(x\ud800)"},
        TextCase{"ReversedPair", u"\xDC00\xD800", R"(\udc00\ud800)"}),
    [](const auto& info) { return std::string(info.param.caseName); });

struct BytesCase {
    const char* caseName;
    std::string bytes;
    std::string shown;
};

void PrintTo(const BytesCase& bytesCase, std::ostream* out) {
    *out << bytesCase.caseName;
}

class EscapeBytesTest : public ::testing::TestWithParam<BytesCase> {};

TEST_P(EscapeBytesTest, ShowsThePathSafely) {
    EXPECT_EQ(EscapeBytesForTerminal(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeBytesTest,
    ::testing::Values(BytesCase{"Plain", "/data/music.hv3", "/data/music.hv3"},
                      BytesCase{"Korean", "/자료/봄.hv3", "/자료/봄.hv3"},
                      BytesCase{"Controls", "a\nb\x1b", R"(a\x0ab\x1b)"},
                      BytesCase{"InvalidByte", "a\xFF" "b", R"(a\xffb)"},
                      BytesCase{"CutSequence", "\xEB\xB4", R"(\xeb\xb4)"},
                      BytesCase{"EncodedSurrogate", "\xED\xB0\x80", R"(\xed\xb0\x80)"},
                      BytesCase{"EncodedC1", "\xC2\x9B", R"(\u009b)"}),
    [](const auto& info) { return std::string(info.param.caseName); });

}  // namespace
}  // namespace orvane::text
