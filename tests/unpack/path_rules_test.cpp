// The pure rules of the driver: path pieces, the extension, entry names and their native form.
#include <gtest/gtest.h>

#include "entry_name.h"
#include "unpack_fixture.h"

namespace orvane::testing {
namespace {

// Lets one table serve each platform: with a slash as separator, "|data|music" becomes
// "/data/music". A table entry therefore can't contain a literal '|'.
NativeString WithSeparators(std::u8string_view text) {
    NativeString native = Native(text);
    for (NativeChar& c : native) {
        if (c == NativeChar('|')) {
            c = kPathSeparator;
        }
    }
    return native;
}

// Folder, stem and extension join up to the whole path again: "|data" + "|music" + ".hv3". Where
// `splits` is false the remaining fields are not compared, except that no row expects an extension
// there.
struct PathCase {
    const char8_t* path;  // '|' stands for the platform's separator
    bool splits;
    const char8_t* folder;
    // Keeps its leading separator, and is empty when the last component has no dot, as in
    // "x|music".
    const char8_t* stem;
    bool archiveExtension;
};

// The cast is needed because C++20 deletes stream output of char8_t text to a char stream. The
// path is printed as the table spells it, with '|'.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << reinterpret_cast<const char*>(c.path);
}

class SplitArchivePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SplitArchivePathTest, GivesFolderStemAndExtension) {
    const PathCase& c = GetParam();
    const auto pieces = SplitArchivePath(WithSeparators(c.path));
    // ASSERT rather than EXPECT, because the lines below dereference `pieces`, which is undefined
    // when it holds nothing.
    ASSERT_EQ(pieces.has_value(), c.splits);
    if (!c.splits) {
        return;
    }
    EXPECT_EQ(pieces->folder, WithSeparators(c.folder));
    EXPECT_EQ(pieces->stem, WithSeparators(c.stem));
    EXPECT_EQ(HasArchiveExtension(*pieces), c.archiveExtension);
}

// A path splits only if something stands before its last separator, so "music.hv3" and
// "|music.hv3" don't. The extension starts at the last dot of the last component: "vol.1.hv3"
// gives the stem "|vol.1", while the dot in "x|my.data|music" belongs to the folder. Letter case
// is ignored, but ".hv" and ".hv30" are refused, and so is "x|.hv3", which has no name before the
// dot.
INSTANTIATE_TEST_SUITE_P(
    Paths, SplitArchivePathTest,
    ::testing::Values(PathCase{u8"|data|music.hv3", true, u8"|data", u8"|music", true},
                      PathCase{u8"D:|data|music.HV3", true, u8"D:|data", u8"|music", true},
                      PathCase{u8"x|음악.Hv3", true, u8"x", u8"|음악", true},
                      PathCase{u8"music.hv3", false, u8"", u8"", false},
                      PathCase{u8"|music.hv3", false, u8"", u8"", false},
                      PathCase{u8"x|music", true, u8"x", u8"", false},
                      PathCase{u8"x|my.data|music", true, u8"x|my.data", u8"", false},
                      PathCase{u8"x|my.data|music.hv3", true, u8"x|my.data", u8"|music", true},
                      PathCase{u8"x|music.hv30", true, u8"x", u8"|music", false},
                      PathCase{u8"x|music.hv", true, u8"x", u8"|music", false},
                      PathCase{u8"x|.hv3", true, u8"x", u8"|", false},
                      PathCase{u8"x|.HV3", true, u8"x", u8"|", false},
                      PathCase{u8"x|a.hv3", true, u8"x", u8"|a", true},
                      PathCase{u8"x|vol.1.hv3", true, u8"x", u8"|vol.1", true},
                      PathCase{u8"x|vol.1.hv", true, u8"x", u8"|vol.1", false},
                      PathCase{u8"x|music.h v3", true, u8"x", u8"|music", false}));

struct NameCase {
    // A pointer ends at the first NUL, so names with a NUL inside can't be rows here; they have a
    // test of their own below.
    const char16_t* name;
    bool safe;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    for (const char16_t* p = c.name; *p; ++p) {
        *os << (*p < 0x80 ? static_cast<char>(*p) : '?');
    }
}

// Windows drops trailing dots from a component, so there a run of dots is refused too.
#ifdef _WIN32
constexpr bool kDotsOnlyComponentIsSafe = false;
#else
constexpr bool kDotsOnlyComponentIsSafe = true;
#endif

class EntryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNameTest, RejectsNamesThatCouldLeaveTheFolder) {
    // Without a second argument the rules are those of the platform the test runs on.
    EXPECT_EQ(IsSafeEntryName(GetParam().name), GetParam().safe);
}

// A ".." component is refused wherever it stands, even in a\..\b, which would end up inside the
// folder; "..a" and "a.." merely contain dots and pass. A "." is accepted on the way to a file, as
// in "./a", but not as the last component, where it names no file.
INSTANTIATE_TEST_SUITE_P(
    Names, EntryNameTest,
    ::testing::Values(NameCase{u"a.txt", true}, NameCase{u"docs\\readme.txt", true},
                      NameCase{u"docs/readme.txt", true}, NameCase{u"...", kDotsOnlyComponentIsSafe},
                      NameCase{u"..a", true}, NameCase{u"a..", true}, NameCase{u".", false},
                      NameCase{u"a/.", false}, NameCase{u"a\\.", false}, NameCase{u"./a", true},
                      NameCase{u"a\\.\\b", true}, NameCase{u"한글.txt", true},
                      NameCase{u"", false}, NameCase{u"..", false}, NameCase{u"..\\x", false},
                      NameCase{u"../x", false}, NameCase{u"a\\..\\b", false},
                      NameCase{u"a/..", false}, NameCase{u"a\\b/../c", false},
                      NameCase{u"\\x", false}, NameCase{u"/x", false}, NameCase{u"\\\\server\\share", false},
                      NameCase{u"C:x", false}, NameCase{u"a:b", false}, NameCase{u"x:", false}));

// A writer judges the names it stores by both platforms' rules, whichever it runs on.
TEST(EntryNameRules, EachPlatformsRulesHoldOnEveryPlatform) {
    // The columns differ where Windows reads a name in its own way: CON and nul.txt are devices
    // there, in a subfolder and with an extension too, and ".. " loses its space and turns into
    // "..". "a. /b." passes both, since a/b is left after dropping.
    struct Case {
        const char16_t* name;
        bool posix;
        bool windows;
    } cases[] = {{u"a.txt", true, true},     {u"CON", true, false},     {u"sub\\nul.txt", true, false},
                 {u"...", true, false},      {u"a\\.. \\b", true, false}, {u"..\\x", false, false},
                 {u"a:b", false, false},  {u" ", true, false},      {u"a/. /b", true, false},
                 {u". ", true, false},    {u"./a", true, true},      {u"a. /b.", true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeEntryName(c.name, NameRules::kPosix), c.posix);
        EXPECT_EQ(IsSafeEntryName(c.name, NameRules::kWindows), c.windows);
        // Ties the one-argument form to the native rules, so the default can't drift from the
        // explicit call.
        EXPECT_EQ(IsSafeEntryName(c.name), kNativeNameRules == NameRules::kPosix ? c.posix : c.windows);
    }
}

// Windows drops each component's trailing dots and spaces; the name shown and the path made are
// the ones it keeps. POSIX keeps every name as it stands.
TEST(EntryNameText, AsWrittenLosesWhatWindowsDrops) {
    // There is no POSIX column because the expected result there is the name itself. Dots and
    // spaces are dropped in any mix, so "report. . " becomes "report", and in each component, not
    // just the last. A "." component survives, leading dots and spaces stay, and separators keep
    // their spelling.
    struct Case {
        const char16_t* name;
        const char16_t* windows;
    } cases[] = {
        {u"readme.tx.", u"readme.tx"},   {u"report ", u"report"},         {u"report. . ", u"report"},
        {u"dir. /a.txt", u"dir/a.txt"},  {u"a .\\b..\\c ", u"a\\b\\c"}, {u"./a.", u"./a"},
        {u"a/./b", u"a/./b"},            {u"..a.", u"..a"},               {u" lead", u" lead"},
        {u"a.b", u"a.b"},                {u"dir/", u"dir/"},              {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameAsWritten(c.name, NameRules::kWindows), c.windows) << NameToUtf8(c.name);
        EXPECT_EQ(NameAsWritten(c.name, NameRules::kPosix), c.name) << NameToUtf8(c.name);
    }
}

TEST(EntryNameText, StopsAtTheFirstNul) {
    // The explicit length is what puts the NUL and the text after it into the string; built from
    // the pointer alone it would end at "a.txt" and the test would prove nothing.
    EXPECT_EQ(NameBeforeNul(std::u16string(u"a.txt\0..\\x", 10)), u"a.txt");
    EXPECT_EQ(NameBeforeNul(std::u16string(u"\0a", 2)), u"");
    EXPECT_EQ(NameBeforeNul(std::u16string(u"a\0b\0c", 5)), u"a");
    EXPECT_EQ(NameBeforeNul(u"plain"), u"plain");
}

#ifndef _WIN32
TEST(EntryNameText, BecomesUtf8WithEitherSeparatorAsSlash) {
    EXPECT_EQ(EntryNameToNative(u"docs\\a/b.txt"), "docs/a/b.txt");
    EXPECT_EQ(EntryNameToNative(u"한글"), "\xED\x95\x9C\xEA\xB8\x80");
    // A surrogate pair is joined into one code point and gives a single four-byte sequence, not
    // two of three bytes.
    EXPECT_EQ(EntryNameToNative(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // Lone surrogates keep their three-byte form, which no valid UTF-16 name produces.
    EXPECT_EQ(EntryNameToNative(u"a\xD800"), "a\xED\xA0\x80");
    EXPECT_EQ(EntryNameToNative(u"\xDC00z"), "\xED\xB0\x80z");
    // If lone surrogates were replaced by U+FFFD, two different entry names would become the same
    // file name.
    EXPECT_NE(EntryNameToNative(u"\xD800"), EntryNameToNative(u"\xFFFD"));
}
#endif

}  // namespace
}  // namespace orvane::testing
