// orvane.exe's messages in Korean without gettext: the catalog built into the program, found
// entry by entry; a catalog that is not one finds nothing; and the language chosen from the
// environment as gettext chooses it on Linux.
#include <windows.h>

#include <gtest/gtest.h>

#include "message_catalog.h"
#include "run_program.h"
#include "temp_dir.h"

namespace orvane::testing {
namespace {

using report::KoreanCatalog;
using report::MessageCatalog;

// Tests the Korean messages at two levels. The first tests look texts up directly in a catalog,
// over the built-in bytes and over spoiled copies of them. The parameterized test runs the program
// on a missing archive and reads the language off its error text. What links a case to the child
// is the process environment, shared state that is set before the run and cleared after it.
TEST(MessageCatalogTest, FindsTheKoreanOfTextsAndOfPluralEntries) {
    const MessageCatalog catalog(KoreanCatalog());
    EXPECT_STREQ(catalog.Find("not an HV3 file"), "HV3 파일이 아닌듯?");
    // This key begins with the whole of the key above, so a lookup content with a shared prefix
    // could return the wrong sentence.
    EXPECT_STREQ(catalog.Find("not an HV3 file, or the file is cut short"),
                 "HV3 파일이 아니거나 파일이 잘린듯?");
    EXPECT_STREQ(catalog.Find("{count} file"), "파일 {count}개");
    EXPECT_EQ(catalog.Find("{count} files"), nullptr);  // a plural is found by its singular
    EXPECT_EQ(catalog.Find("not an HV3 fil"), nullptr);
    EXPECT_EQ(catalog.Find("no such text"), nullptr);
}

TEST(MessageCatalogTest, BytesThatAreNotACatalogFindNothing) {
    const std::span<const unsigned char> korean = KoreanCatalog();
    std::vector<unsigned char> wrongMagic(korean.begin(), korean.end());
    wrongMagic[0] ^= 0xFF;
    std::vector<unsigned char> tablePastTheEnd(korean.begin(), korean.end());
    // With all four bytes set, the 32-bit number is 0xFFFFFFFF in either byte order; adding to it
    // in 32 bits would wrap round to a small offset.
    tablePastTheEnd[12] = tablePastTheEnd[13] = tablePastTheEnd[14] = tablePastTheEnd[15] = 0xFF;
    // The front half keeps the magic, so that alone cannot reject it.
    std::vector<unsigned char> cut(korean.begin(), korean.begin() + korean.size() / 2);
    std::vector<unsigned char> empty;
    for (const std::vector<unsigned char>* bytes : {&wrongMagic, &tablePastTheEnd, &cut, &empty}) {
        const MessageCatalog catalog(*bytes);
        EXPECT_EQ(catalog.Find("not an HV3 file"), nullptr);
        EXPECT_EQ(catalog.Find("zzz"), nullptr);
    }
}

// The variables go to orvane.exe through this process's environment, which it inherits.
class ScopedVariables {
public:
    explicit ScopedVariables(
        const std::vector<std::pair<const wchar_t*, const wchar_t*>>& variables) {
        // Starts from none of the four, so the settings of the machine running the tests cannot
        // decide a case; a null value deletes the variable.
        for (const wchar_t* name : {L"LC_ALL", L"LC_MESSAGES", L"LANG", L"LANGUAGE"}) {
            ::SetEnvironmentVariableW(name, nullptr);
        }
        for (const auto& [name, value] : variables) {
            ::SetEnvironmentVariableW(name, value);
        }
    }
    ~ScopedVariables() {
        for (const wchar_t* name : {L"LC_ALL", L"LC_MESSAGES", L"LANG", L"LANGUAGE"}) {
            ::SetEnvironmentVariableW(name, nullptr);
        }
    }
};

struct LanguageCase {
    const char* name;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> variables;
    bool korean;
};

void PrintTo(const LanguageCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowsLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(WindowsLanguageTest, TheWarningIsInTheLanguageTheEnvironmentAsksFor) {
    TempDir dir;
    // Must come before RunProgram, since the child gets its environment when it is created.
    const ScopedVariables variables(GetParam().variables);
    const ProgramResult result = RunProgram(ORVANE_PROGRAM, {"list", "missing.hv3"}, dir.path());
    EXPECT_EQ(result.exitStatus, 1);
    const std::string expected = GetParam().korean ? "orvane: 파일을 열 수 없음: missing.hv3"
                                                   : "orvane: cannot open the file: missing.hv3";
    // Just the start is compared, so what follows the file name may differ; substr on a shorter
    // output gives a mismatch, not an exception.
    EXPECT_EQ(result.err.substr(0, expected.size()), expected) << result.err;
}

// LC_ALL outranks LANG, and LANGUAGE outranks both unless the locale is C: with en_US.UTF-8 the
// list ko:en yields Korean, with C the value ko is ignored.
INSTANTIATE_TEST_SUITE_P(
    Environments, WindowsLanguageTest,
    ::testing::Values(
        LanguageCase{"LangKorean", {{L"LANG", L"ko_KR.UTF-8"}}, true},
        LanguageCase{"LangC", {{L"LANG", L"C"}}, false},
        LanguageCase{
            "LcAllCOverLangKorean", {{L"LANG", L"ko_KR.UTF-8"}, {L"LC_ALL", L"C.UTF-8"}}, false},
        LanguageCase{
            "LanguageKoreanFirst", {{L"LANG", L"en_US.UTF-8"}, {L"LANGUAGE", L"ko:en"}}, true},
        LanguageCase{
            "LanguageIgnoredInTheCLocale", {{L"LC_ALL", L"C"}, {L"LANGUAGE", L"ko"}}, false}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace orvane::testing
