// UTF-16 texts, unpaired surrogates included, through nlohmann's serializer.
#include <gtest/gtest.h>

#include "json_text.h"

namespace orvane::text {
namespace {

// Checks the JSON written for UTF-16 texts, including ones that valid UTF-8 cannot express. A
// JsonTexts is built from the texts a document will hold, Value turns each into a JSON value, and
// Dump writes the finished document; the texts come first because the marker for unpaired
// surrogates must not occur in them. DumpOne takes one text through these steps under the key t,
// and the tests parse its result or compare it literally.
std::string DumpOne(std::u16string_view text) {
    const JsonTexts texts({text});
    nlohmann::ordered_json document;
    document["t"] = texts.Value(text);
    return texts.Dump(document);
}

TEST(JsonTextsTest, ValidTextsComeBackFromAParserAsTheirUtf8) {
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"봄날", "봄날"},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {u"\U0001F600\"\\/", "\xF0\x9F\x98\x80\"\\/"},
        {u"\x1b\n\u0085", "\x1b\n\xC2\x85"},
    };
    for (const auto& [text, utf8] : cases) {
        EXPECT_EQ(nlohmann::json::parse(DumpOne(text))["t"].get<std::string>(), utf8);
    }
}

TEST(JsonTextsTest, OutputIsAscii) {
    const std::string dumped = DumpOne(u"봄날 \U0001F600 \xDC00");
    for (char c : dumped) {
        // The lower bound also rules out raw line breaks, so the dump is a single line.
        EXPECT_GE(static_cast<unsigned char>(c), 0x20);
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    }
}

struct SurrogateCase {
    const char* caseName;
    std::u16string text;
    std::string dumped;
};

void PrintTo(const SurrogateCase& surrogateCase, std::ostream* out) {
    *out << surrogateCase.caseName;
}

class UnpairedSurrogateTest : public ::testing::TestWithParam<SurrogateCase> {};

TEST_P(UnpairedSurrogateTest, BecomesItsOwnEscape) {
    EXPECT_EQ(DumpOne(GetParam().text), GetParam().dumped);
}

// Halves pair up only as high then low: in D83D DE00 DE00 the first two stay together and the last
// is unpaired, while DFFF DBFF is two unpaired halves.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnpairedSurrogateTest,
    ::testing::Values(
        SurrogateCase{"Low", u"\xDC00", R"({"t":"\udc00"})"},
        SurrogateCase{"HighBetweenLetters", u"a\xD800z", R"({"t":"a\ud800z"})"},
        SurrogateCase{"Reversed", u"\xDFFF\xDBFF", R"({"t":"\udfff\udbff"})"},
        SurrogateCase{"BesideAPair", u"\xD83D\xDE00\xDE00", R"({"t":"\ud83d\ude00\ude00"})"},
        // The first private-use character is in the text, so it cannot serve as the marker.
        SurrogateCase{"BesideTheFirstMarkerCandidate", u"\xDB80\xDC00" u"dc01\xDC01",
                      R"({"t":"\udb80\udc00dc01\udc01"})"},
        // Backslashes and escape-like letters in the text are never taken for the marker.
        SurrogateCase{"AfterEscapeLikeText", u"\\udb80\\udc00\xDC02", R"({"t":"\\udb80\\udc00\udc02"})"}),
    [](const auto& info) { return std::string(info.param.caseName); });

TEST(JsonTextsTest, TheMarkerAvoidsCharactersOfEveryTextInTheDocument) {
    const std::u16string first = u"\xDB80\xDC00";  // U+F0000, the first candidate
    const std::u16string second = u"\xDC05";
    // The first text needs no marker but holds U+F0000; a marker picked from the second text alone
    // could be that character, and the first text's own pair would then be mistaken for it.
    const JsonTexts texts({first, second});
    nlohmann::ordered_json document;
    document["a"] = texts.Value(first);
    document["b"] = texts.Value(second);
    EXPECT_EQ(texts.Dump(document), R"({"a":"\udb80\udc00","b":"\udc05"})");
}

}  // namespace
}  // namespace orvane::text
