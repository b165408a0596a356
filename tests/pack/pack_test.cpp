// orvane pack end to end: real trees on disk packed by the built program, read back, refused,
// repeated, and failing part way without leaving anything behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <functional>
#include <map>

#include "background_program.h"
#include "hv3_reader.h"
#include "run_program.h"
#include "temp_dir.h"
#include "test_archives.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// In Unix time this is 1710493200, a whole second. Passed to --mtime it takes the clock out of a
// pack, so archives can be compared by exact time bytes or byte for byte.
constexpr const char* kFixedTime = "2024-03-15T09:00:00Z";

// A tree to pack: relative path (UTF-8, '/' between folders) and content.
using Tree = std::map<std::string, Bytes>;

// GoogleTest builds a new fixture object for each test and each parameter, so no test sees files
// that another one left behind.
class PackTest : public ::testing::Test {
protected:
    // The program runs in the test's folder, so arguments such as "book" are relative to Dir(),
    // and messages can be matched against those short paths rather than against a random temporary
    // path.
    ProgramResult Run(const std::vector<std::string>& arguments) {
        return RunProgram(ORVANE_PROGRAM, arguments, m_dir.path());
    }
    fs::path Dir() const { return m_dir.path(); }

    // Can be called again on the same root: folders that exist are kept and the new files are
    // added. Folders come only from the names in the tree, so an empty folder has to be made
    // separately.
    void MakeTree(const fs::path& root, const Tree& tree) {
        fs::create_directories(root);
        for (const auto& [name, bytes] : tree) {
            // Going through u8string states that the name is UTF-8, instead of leaving the
            // encoding to the path's plain char constructor.
            const fs::path path = root / fs::path(std::u8string(name.begin(), name.end()));
            fs::create_directories(path.parent_path());
            WriteFile(path, bytes);
        }
    }

    // Every entry of `archive` by its stored name (as UTF-8, '\' kept), with its extracted bytes.
    std::map<std::u16string, Bytes> ReadBack(const fs::path& archive) {
        // The checks here are EXPECT, not ASSERT, because ASSERT returns without a value and so
        // cannot be used in a function that returns the map. A failed open is recorded and the
        // test carries on.
        CHv3Reader reader;
        std::map<std::u16string, Bytes> entries;
        EXPECT_EQ(reader.Open(archive), 0) << archive;
        // A separate folder, so that extracting leaves nothing in Dir() for ExpectOnly to trip
        // over.
        TempDir scratch;
        for (int i = 0; i < reader.GetEntryCount(); ++i) {
            // The same output file serves for each entry. The stored name becomes a map key and
            // never a path on disk, so names with '\' need no conversion here.
            const fs::path out = scratch / "extracted";
            EXPECT_EQ(reader.ExtractEntry(out, static_cast<std::uint32_t>(i)), 0);
            // The map sorts by name and would fold two entries of one name into one. Tests that
            // care about the order or the number of entries ask the reader directly.
            entries[reader.GetEntry(i).name] = ReadFile(out);
        }
        return entries;
    }

    // Nothing but `expected` in the folder: no temporary file, no archive that should not be.
    void ExpectOnly(const fs::path& folder, std::vector<std::string> expected) {
        std::vector<std::string> found;
        for (const auto& item : fs::directory_iterator(folder)) {
            found.push_back(item.path().filename().string());
        }
        // Directory order is unspecified, so both lists are sorted before they are compared;
        // `expected` is taken by value for that reason.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }

private:
    TempDir m_dir;
};

// Turns a tree's name into the form the archive holds: UTF-16 with '\' between folders, so
// "sub/also empty" becomes u"sub\\also empty".
std::u16string StoredName(std::string_view utf8) {
    std::u16string name = fs::path(std::u8string(utf8.begin(), utf8.end())).u16string();
    std::replace(name.begin(), name.end(), u'/', u'\\');
    return name;
}

// One tree for the round trip. The label doubles as the test's name suffix, where GoogleTest
// accepts only letters, digits and underscores.
struct RoundTripCase {
    const char* label;
    Tree tree;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failing case
// instead of a dump of the struct's bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.label;
}

class PackRoundTripTest : public PackTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(PackRoundTripTest, EveryFileComesBackUnderItsNameWithItsBytesAndUnpacksToTheSameTree) {
    const RoundTripCase& c = GetParam();
    MakeTree(Dir() / "book", c.tree);
    const ProgramResult result = Run({"pack", "-q", "book"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // With -q a successful pack has to be silent on both streams, so even a harmless notice fails
    // the test.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    std::map<std::u16string, Bytes> expected;
    for (const auto& [name, bytes] : c.tree) {
        expected[StoredName(name)] = bytes;
    }
    // Comparing whole maps catches missing, extra and misnamed entries as well as wrong bytes, all
    // in one check.
    EXPECT_EQ(ReadBack(Dir() / "book.hv3"), expected);
    ExpectOnly(Dir(), {"book", "book.hv3"});

    // Unpacked again, the same tree comes back.
    fs::rename(Dir() / "book", Dir() / "original");
    // The source was renamed to "original" first, so what is found under "book" from here on can
    // only have come out of the archive.
    const ProgramResult unpacked = Run({"unpack", "-q", "book.hv3"});
    ASSERT_EQ(unpacked.exitStatus, 0) << unpacked.err;
    Tree found;
    for (const auto& item : fs::recursive_directory_iterator(Dir() / "book")) {
        // Folders are skipped because a Tree lists files only; they are still checked through the
        // paths of the files inside them.
        if (item.is_regular_file()) {
            // The generic form uses '/', as the keys of the tree do, so the two maps can be
            // compared directly.
            const std::u8string relative = item.path().lexically_relative(Dir() / "book").generic_u8string();
            found[std::string(relative.begin(), relative.end())] = ReadFile(item.path());
        }
    }
    EXPECT_EQ(found, c.tree);
}

// Builds "level0/level1/.../level39/bottom.txt": ten folders of 7 characters with their '/',
// thirty of 8, and a file name of 10, which makes 320 characters in all.
std::string DeepName() {
    std::string name;
    for (int level = 0; level < 40; ++level) {
        name += "level" + std::to_string(level) + "/";
    }
    return name + "bottom.txt";
}

// The sizes sit on both sides of 4096 bytes, with an empty file and one of 700 KiB at the ends.
// The last tree mixes '-', '.' and '/' after the same "a"; these are neighbours in ASCII (0x2D,
// 0x2E, 0x2F), where a mistake in sorting or in telling the file "a.txt" from the folder "a" would
// show.
INSTANTIATE_TEST_SUITE_P(
    Trees, PackRoundTripTest,
    ::testing::Values(
        RoundTripCase{"empty_files", {{"empty", {}}, {"sub/also empty", {}}}},
        RoundTripCase{"block_sizes", {{"0", {}}, {"4096", Pattern(4096)}, {"4097", Pattern(4097, 2)},
                                      {"big", Pattern(700 * 1024, 3)}}},
        RoundTripCase{"korean_and_non_bmp_names",
                      {{"한글 이름.txt", AsciiBytes("a")}, {"폴더/😀 웃음.txt", AsciiBytes("b")},
                       {"𝄞/音楽.mp3", Pattern(10)}}},
        RoundTripCase{"deep_folders", {{DeepName(), AsciiBytes("deep")}, {"level0/side.txt", AsciiBytes("s")}}},
        RoundTripCase{"names_near_the_separator_in_sort_order",
                      {{"a.txt", AsciiBytes("1")}, {"a/b", AsciiBytes("2")}, {"a-b", AsciiBytes("3")},
                       {"A", AsciiBytes("4")}}}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.label); });

// The files are given out of order, and one is empty.
TEST_F(PackTest, EntriesAreInSortedOrderWithChecksumsAndTimes) {
    MakeTree(Dir() / "book", {{"b/z", AsciiBytes("z")}, {"a", AsciiBytes("hello")}, {"b.txt", {}}});
    ASSERT_EQ(Run({"pack", "book", "--mtime", kFixedTime}).exitStatus, 0);
    CHv3Reader reader;
    ASSERT_EQ(reader.Open(Dir() / "book.hv3"), 0);
    // ASSERT, because the loop below indexes three entries and must not run past a shorter
    // archive.
    ASSERT_EQ(reader.GetEntryCount(), 3);
    // Order goes folder by folder, not by the characters of the whole name. "b" sorts before
    // "b.txt", so b\z comes first, although '.' (0x2E) is lower than both '/' (0x2F) and '\'
    // (0x5C) and a plain string comparison would put b.txt ahead.
    const std::u16string names[] = {u"a", u"b\\z", u"b.txt"};
    const std::uint32_t crcs[] = {0x3610A686u, 0x62D277AFu, 0u};  // CRC-32 of "hello", "z", ""
    // FILETIME counts 100 ns steps from 1601: (11644473600 + 1710493200) * 10000000 =
    // 133549668000000000 = 0x01DA76B72902E800, stored here with the low byte first.
    const FileTimeBytes time = {0x00, 0xE8, 0x02, 0x29, 0xB7, 0x76, 0xDA, 0x01};  // kFixedTime
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.GetEntry(i).name, names[i]);
        EXPECT_EQ(reader.GetEntry(i).crc, crcs[i]) << i;
        EXPECT_EQ(reader.GetEntry(i).mtime, time) << i;
    }
    // --mtime sets the archive's own time as well as the time of its entries.
    EXPECT_EQ(reader.Ftim(), time);
    // The size in the header covers the whole file, header included, and is a signed 32-bit
    // number.
    EXPECT_EQ(reader.Fsiz(), static_cast<std::int32_t>(fs::file_size(Dir() / "book.hv3")));
}

TEST_F(PackTest, AFileKeepsItsModificationTimeWithoutMtime) {
    MakeTree(Dir() / "book", {{"a", AsciiBytes("x")}});
    // utimensat takes the access time first and the modification time second. Only the second has
    // a fraction, so taking the wrong one would be noticed. 123456700 ns is a whole number of 100
    // ns steps (1234567), so FILETIME holds it without rounding.
    const struct timespec times[2] = {{1710493200, 0}, {1710493200, 123456700}};
    ASSERT_EQ(utimensat(AT_FDCWD, (Dir() / "book" / "a").c_str(), times, 0), 0);
    ASSERT_EQ(Run({"pack", "book"}).exitStatus, 0);
    CHv3Reader reader;
    ASSERT_EQ(reader.Open(Dir() / "book.hv3"), 0);
    EXPECT_EQ(reader.GetEntry(0).mtime, UnixToFileTime({1710493200, 123456700}));
}

TEST_F(PackTest, FilesAndFoldersTogetherAndAFileUnderItsOwnName) {
    MakeTree(Dir() / "in", {{"one/x.txt", AsciiBytes("x")}, {"two.txt", AsciiBytes("2")}});
    // A folder given as PATH contributes its contents without its own name, and a file is stored
    // under its last component: in/one/x.txt becomes x.txt and in/two.txt becomes two.txt. The
    // upper-case extension is accepted too.
    const ProgramResult result = Run({"pack", "-o", "out.HV3", "in/one", "in/two.txt"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadBack(Dir() / "out.HV3"),
              (std::map<std::u16string, Bytes>{{u"x.txt", AsciiBytes("x")}, {u"two.txt", AsciiBytes("2")}}));
}

TEST_F(PackTest, TwoPacksOfTheSameTreeAreByteIdentical) {
    const Tree tree = {{"z", Pattern(5000)}, {"a/b", AsciiBytes("b")}, {"m", {}}};
    MakeTree(Dir() / "first", tree);
    // The same files made in the opposite order, so the folder lists them differently.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        // Makes a tree of one file at a time; a map cannot hold the reverse order itself, since it
        // would sort the names again.
        MakeTree(Dir() / "second", {*it});
    }
    for (const char* folder : {"first", "second"}) {
        // The fixed time is needed because the two sets of files were made at different moments.
        // The folder names differ as well, so equal bytes also show that the packed folder's name
        // does not get into the archive.
        const ProgramResult result = Run({"pack", folder, "--mtime", kFixedTime, "--title", "제목"});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
    }
    EXPECT_EQ(ReadFile(Dir() / "first.hv3"), ReadFile(Dir() / "second.hv3"));
}

TEST_F(PackTest, InfoJsonSurvivesAPackOfItsOwnOutput) {
    MakeTree(Dir() / "book", {{"a.txt", AsciiBytes("a")}});
    // The comment holds quotes and a backslash, which must be escaped when the JSON is printed and
    // unescaped when it is read back. The Korean texts check the way through UTF-8.
    ASSERT_EQ(Run({"pack", "book", "--title", "봄날의 기록", "--writer", "김하늘", "--comment",
                   "\"quoted\" \\ text", "--mtime", kFixedTime})
                  .exitStatus,
              0);
    const ProgramResult first = Run({"info", "--json", "book.hv3"});
    ASSERT_EQ(first.exitStatus, 0);
    WriteFile(Dir() / "info.json", AsciiBytes(first.out));
    fs::rename(Dir() / "book.hv3", Dir() / "old.hv3");

    // No title, writer or time is given this time, so whatever the second output shows of them has
    // to come from info.json. Comparing the complete output covers all the fields it prints.
    const ProgramResult packed = Run({"pack", "book", "--info", "info.json"});
    ASSERT_EQ(packed.exitStatus, 0) << packed.err;
    EXPECT_EQ(Run({"info", "--json", "book.hv3"}).out, first.out);

    // An option overrides the document's field; the rest stays.
    ASSERT_EQ(Run({"pack", "-o", "edited.hv3", "book", "--info", "info.json", "--isbn", "979-11"}).exitStatus, 0);
    const std::string edited = Run({"info", "book.hv3"}).out;
    EXPECT_NE(Run({"info", "edited.hv3"}).out.find("979-11"), std::string::npos);
    EXPECT_NE(edited.find("봄날의 기록"), std::string::npos);
}

// Whatever `info --json` prints for a valid archive, a pack takes back: the signed fields' extremes.
TEST_F(PackTest, TheSignedFieldsTakeTheirWholeRange) {
    MakeTree(Dir() / "book", {{"a", {}}});
    // The ends of a signed 32-bit number, and zero. A parser that went through an unsigned or
    // narrower type would change one of them.
    for (const char* value : {"2147483647", "-2147483648", "0"}) {
        // The value is spliced in as text, giving for example
        // {"vers":-2147483648,"dire":-2147483648}, so the test itself does no number conversion.
        const std::string document = std::string(R"({"vers":)") + value + R"(,"dire":)" + value + "}";
        WriteFile(Dir() / "info.json", AsciiBytes(document));
        const ProgramResult packed = Run({"pack", "-o", "out.hv3", "book", "--info", "info.json"});
        ASSERT_EQ(packed.exitStatus, 0) << value << ": " << packed.err;
        const std::string shown = Run({"info", "--json", "out.hv3"}).out;
        EXPECT_NE(shown.find(std::string("\"vers\":") + value), std::string::npos) << shown;
        EXPECT_NE(shown.find(std::string("\"dire\":") + value), std::string::npos) << shown;
    }
}

// `reason` is a piece of the expected message, not the whole line; the name of the document is
// checked separately.
struct BadInfoCase {
    const char* label;
    const char* document;
    const char* reason;
};

TEST_F(PackTest, AHeaderRecordThatIsNotOneIsRefused) {
    MakeTree(Dir() / "book", {{"a", {}}});
    // Each document breaks one rule. 4294967296 is 2^32, which would become 0 if cut to 32 bits;
    // the ftim text has the right length of 16 but is not hexadecimal; "3" in quotes is not taken
    // for a number.
    const BadInfoCase cases[] = {
        {"not_json", "{", "not one header record"},
        {"array", "[1]", "not one header record"},
        {"two_records", R"([{"vers":1},{"vers":2}])", "not one header record"},
        {"unknown_key", R"({"title":"x"})", "unknown key \"title\""},
        {"vers_too_large", R"({"vers":4294967296})", "\"vers\" must be a whole number"},
        {"vers_text", R"({"vers":"3"})", "\"vers\" must be a whole number"},
        {"guid_short", R"({"guid":"00"})", "\"guid\" must be 20 hexadecimal digits"},
        {"ftim_not_hex", R"({"ftim":"zz00000000000000"})", "\"ftim\" must be 16 hexadecimal digits"},
        {"text_number", R"({"titl":3})", "\"titl\" must be a text"},
    };
    for (const BadInfoCase& c : cases) {
        WriteFile(Dir() / "info.json", AsciiBytes(c.document));
        const ProgramResult result = Run({"pack", "book", "--info", "info.json"});
        // Status 1 marks bad input found while working; mistakes on the command line give 2, as
        // UsageErrorsWriteNothing checks.
        EXPECT_EQ(result.exitStatus, 1) << c.label;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.label << ": " << result.err;
        EXPECT_NE(result.err.find("info.json"), std::string::npos) << c.label;
        // Checked inside the loop, so an archive written for one case is pinned to that case.
        ExpectOnly(Dir(), {"book", "info.json"});
    }
}

// `name` is a std::string and not a C++ UTF-8 string because some cases are deliberately not valid
// UTF-8. It may hold a '/' where the folder is the part that is refused.
struct RefusedCase {
    const char* label;
    std::string name;  // file name bytes inside the packed folder
    const char* reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.label;
}

class PackRefusedNameTest : public PackTest, public ::testing::WithParamInterface<RefusedCase> {};

// Nothing is written, and the line names the file and why, so it can be renamed.
TEST_P(PackRefusedNameTest, NamesUnpackWouldNotWriteBackStopThePack) {
    const RefusedCase& c = GetParam();
    // A good file lies beside the bad one: a single refused name has to stop the whole pack, not
    // just drop that file.
    MakeTree(Dir() / "book", {{"good.txt", AsciiBytes("g")}});
    // For "folder./a.txt" this makes the folder "folder."; for a plain name the parent is "book",
    // which is there already, and nothing happens.
    fs::create_directories((Dir() / "book" / c.name).parent_path());
    WriteFile(Dir() / "book" / c.name, AsciiBytes("x"));
    const ProgramResult result = Run({"pack", "book"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("book/"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("no archive written"), std::string::npos) << result.err;
    ExpectOnly(Dir(), {"book"});
}

// "COM\xC2\xB9" is COM followed by a superscript one, which Windows also reserves. 0x1F is the
// last control code before the space. 0xE9 alone is the start of a three-byte UTF-8 sequence with
// nothing after it. Each of these is a legal file name on Linux, so the test can create it.
INSTANTIATE_TEST_SUITE_P(
    Names, PackRefusedNameTest,
    ::testing::Values(RefusedCase{"backslash", "a\\b.txt", "folder separator"},
                      RefusedCase{"colon", "a:b", "':'"},
                      RefusedCase{"device", "CON", "device name"},
                      RefusedCase{"device_with_extension", "nul.txt", "device name"},
                      RefusedCase{"device_superscript", "COM\xC2\xB9", "device name"},
                      RefusedCase{"question_mark", "why?", "Windows cannot store"},
                      RefusedCase{"control", "tab\there", "Windows cannot store"},
                      RefusedCase{"last_control", "unit\x1fseparator", "Windows cannot store"},
                      RefusedCase{"folder_trailing_dot", "folder./a.txt", "dot or a space"},
                      RefusedCase{"folder_trailing_space", "folder /a.txt", "dot or a space"},
                      RefusedCase{"trailing_dot", "name.", "dot or a space"},
                      RefusedCase{"trailing_space", "name ", "dot or a space"},
                      RefusedCase{"not_utf8", "caf\xE9", "not valid UTF-8"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

TEST_F(PackTest, WhatIsNotAFileIsRefusedAndLinksToFilesAreFollowed) {
    MakeTree(Dir() / "book", {{"real.txt", AsciiBytes("real")}});
    // Opening a pipe for reading normally blocks until someone writes to it, so a pack that did
    // not look at the file type first would hang here.
    ASSERT_EQ(mkfifo((Dir() / "book" / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/nonexistent/target", Dir() / "book" / "dangling");
    // The link leads to the folder that contains "book", so following it would go round without
    // end.
    fs::create_directory_symlink(Dir(), Dir() / "book" / "loop");
    const ProgramResult refused = Run({"pack", "book"});
    EXPECT_EQ(refused.exitStatus, 1);
    // All three problems must be told in one run. A dangling link by itself would still let the
    // archive be written (see ExclusionsAndUnreadableFilesAreLeftOut); the pipe and the link to a
    // folder are what stop it.
    for (const char* expected : {"book/pipe", "not a regular file", "points nowhere; left out: book/dangling",
                                 "book/loop", "link to a folder"}) {
        EXPECT_NE(refused.err.find(expected), std::string::npos) << expected << "\n" << refused.err;
    }
    ExpectOnly(Dir(), {"book"});

    fs::remove(Dir() / "book" / "pipe");
    fs::remove(Dir() / "book" / "dangling");
    fs::remove(Dir() / "book" / "loop");
    // A relative target is resolved from the folder of the link, so this reaches book/real.txt.
    // The content is stored a second time under the link's name.
    fs::create_symlink("real.txt", Dir() / "book" / "link.txt");
    ASSERT_EQ(Run({"pack", "book"}).exitStatus, 0);
    EXPECT_EQ(ReadBack(Dir() / "book.hv3"),
              (std::map<std::u16string, Bytes>{{u"link.txt", AsciiBytes("real")}, {u"real.txt", AsciiBytes("real")}}));
}

struct LeftOutCase {
    const char* label;
    std::vector<std::string> options;            // between "pack" and the folder
    std::function<void(const fs::path&)> setUp;  // adds to the folder "book"
    std::vector<std::u16string> stored;          // the archive's names, in order
    int status;
    std::vector<std::string> told;  // each a line of stderr, in order; nothing else is said
};

// --exclude leaves out what unpack -x would (a folder with all it holds), without a word; a link
// that points nowhere or a file that cannot be read is named and left out, and the rest is still
// packed, with status 1, as tar goes on past what it cannot read.
TEST_F(PackTest, ExclusionsAndUnreadableFilesAreLeftOut) {
    // "*.png" also reaches a file inside docs, and "docs" alone takes the folder with its
    // contents. The two dangling links are reported in sorted walk order, so the one in docs comes
    // before "gone".
    const std::vector<LeftOutCase> cases = {
        {"nothing left out", {}, [](const fs::path&) {}, {u"a.txt", u"docs\\b.txt", u"docs\\c.png"}, 0, {}},
        {"exclude by pattern", {"--exclude", "*.png"}, [](const fs::path&) {}, {u"a.txt", u"docs\\b.txt"}, 0, {}},
        {"exclude a folder", {"-x", "docs"}, [](const fs::path&) {}, {u"a.txt"}, 0, {}},
        {"two excludes, / and \\ alike", {"-x", "a.txt", "-x", "docs\\c.png"}, [](const fs::path&) {},
         {u"docs\\b.txt"}, 0, {}},
        {"dangling links", {},
         [](const fs::path& book) {
             fs::create_symlink("/nonexistent/one", book / "gone");
             fs::create_symlink("nowhere", book / "docs" / "gone too");
         },
         {u"a.txt", u"docs\\b.txt", u"docs\\c.png"}, 1,
         {"orvane: a symbolic link that points nowhere; left out: book/docs/gone too",
          "orvane: a symbolic link that points nowhere; left out: book/gone"}},
        {"an excluded dangling link is not named", {"-x", "gone"},
         [](const fs::path& book) { fs::create_symlink("/nonexistent/one", book / "gone"); },
         {u"a.txt", u"docs\\b.txt", u"docs\\c.png"}, 0, {}},
    };
    for (const LeftOutCase& c : cases) {
        // Each case starts from a new folder and without the previous archive; otherwise links
        // from an earlier case, or an old out.hv3, could make a later case pass or fail wrongly.
        // Removing an archive that is not there yet is no error.
        fs::remove_all(Dir() / "book");
        fs::remove(Dir() / "out.hv3");
        MakeTree(Dir() / "book", {{"a.txt", AsciiBytes("a")}, {"docs/b.txt", AsciiBytes("b")}, {"docs/c.png", AsciiBytes("c")}});
        c.setUp(Dir() / "book");
        std::vector<std::string> arguments = {"pack", "-o", "out.hv3"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("book");
        const ProgramResult result = Run(arguments);
        EXPECT_EQ(result.exitStatus, c.status) << c.label << ": " << result.err;
        std::string told;
        for (const std::string& line : c.told) {
            told += line + "\n";
        }
        // The whole of stderr is compared, so an extra line fails as surely as a missing one.
        EXPECT_EQ(result.err, told) << c.label;
        CHv3Reader reader;
        // Opened for the cases with status 1 too: there the status says that something was left
        // out, not that the archive is missing.
        ASSERT_EQ(reader.Open(Dir() / "out.hv3"), 0) << c.label << ": the archive is written";
        std::vector<std::u16string> stored;
        for (int i = 0; i < reader.GetEntryCount(); ++i) {
            // Collected in a vector to keep the archive's order, which ReadBack would lose.
            stored.push_back(reader.GetEntry(i).name);
        }
        EXPECT_EQ(stored, c.stored) << c.label;
    }
}

TEST_F(PackTest, AFileThatCannotBeReadIsNamedAndLeftOut) {
    MakeTree(Dir() / "book", {{"a.txt", AsciiBytes("a")}, {"secret.txt", AsciiBytes("s")}});
    // Mode 000: on systems that apply permissions to the user, even the owner cannot open the
    // file.
    fs::permissions(Dir() / "book" / "secret.txt", fs::perms::none);
    // Root reads whatever the permissions say: there the pack runs as the user nobody, in a
    // folder it may write to.
    std::function<void()> asUser;
    if (::geteuid() == 0) {
        // The user nobody needs write permission here to create book.hv3, and access to "book" to
        // list it.
        fs::permissions(Dir(), fs::perms::all);
        fs::permissions(Dir() / "book", fs::perms::all);
        asUser = [] {
            // The group has to go first: after setuid the process no longer has the right to
            // change its group.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                // Leaves at once, without exit handlers or flushing buffers. 125 is not the
                // expected status 1, so a failed change of user shows up in the check below.
                std::_Exit(125);
            }
        };
    }
    const ProgramResult result = RunProgram(ORVANE_PROGRAM, {"pack", "book"}, Dir(), asUser);
    EXPECT_EQ(result.exitStatus, 1);
    // The reason is taken from strerror, so the test follows the wording of the C library while
    // still comparing the complete message.
    EXPECT_EQ(result.err, "orvane: " + std::string(std::strerror(EACCES)) + "; left out: book/secret.txt\n");
    EXPECT_EQ(ReadBack(Dir() / "book.hv3"), (std::map<std::u16string, Bytes>{{u"a.txt", AsciiBytes("a")}}));
}

TEST_F(PackTest, TwoFilesUnderOneNameOrAFileWhereAFolderGoesAreRefused) {
    // one/x and two/x would both be stored as "x". three/x/y would be stored as "x\y", which needs
    // a folder where one/x puts a file.
    MakeTree(Dir(), {{"one/x", AsciiBytes("1")}, {"two/x", AsciiBytes("2")}, {"three/x/y", AsciiBytes("3")}});
    const ProgramResult same = Run({"pack", "-o", "a.hv3", "one", "two"});
    EXPECT_EQ(same.exitStatus, 1);
    EXPECT_NE(same.err.find("same name as one/x"), std::string::npos) << same.err;
    const ProgramResult folder = Run({"pack", "-o", "a.hv3", "one", "three"});
    EXPECT_EQ(folder.exitStatus, 1);
    EXPECT_NE(folder.err.find("stored as a file"), std::string::npos) << folder.err;
    // Both runs name a.hv3, so this one check covers them both.
    EXPECT_FALSE(fs::exists(Dir() / "a.hv3"));
}

TEST_F(PackTest, EmptyFoldersAreNamedSinceTheyAreNotStored) {
    MakeTree(Dir() / "book", {{"a", AsciiBytes("a")}});
    // Only the innermost folder is truly empty, since "hollow" holds "inner"; that is the path the
    // message has to name.
    fs::create_directories(Dir() / "book" / "hollow" / "inner");
    const ProgramResult result = Run({"pack", "book"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("empty folder, not stored"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("book/hollow/inner"), std::string::npos) << result.err;
    // Status 1 goes with a written archive: the empty folder is reported, and the file beside it
    // is still packed.
    EXPECT_EQ(ReadBack(Dir() / "book.hv3").size(), 1u);
}

TEST_F(PackTest, UsageErrorsWriteNothing) {
    MakeTree(Dir() / "book", {{"a", AsciiBytes("a")}});
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"pack", "-o", "book.zip", "book"}, "must end in .hv3"},
        {{"pack", "-o", ".hv3", "book"}, "must end in .hv3"},
        {{"pack", "book/a"}, "name the archive with -o"},
        {{"pack", "book", "book"}, "name the archive with -o"},
        {{"pack", "book", "--mtime", "yesterday"}, "orvane: pack: --mtime: 'yesterday' is not @SECONDS"},
        {{"pack", "book", "--mtime", "2024-02-30"}, "--mtime: '2024-02-30' is not"},
        {{"pack", "book", "--title", "\xFF"}, "not valid UTF-8"},
        {{"pack", "--title", "a", "--title", "b", "book"}, "orvane: pack: --title: given more than once"},
        {{"pack"}, "PATH is required"},
    };
    for (const Case& c : cases) {
        const ProgramResult result = Run(c.arguments);
        // 2 stands for a wrong command line, and the message must end with the pointer to the
        // help.
        EXPECT_EQ(result.exitStatus, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("Run 'orvane help pack' for more information.\n"), std::string::npos) << result.err;
        ExpectOnly(Dir(), {"book"});
    }
}

TEST_F(PackTest, MissingInputsAndFoldersAreReportedWithTheReason) {
    MakeTree(Dir() / "book", {{"a", AsciiBytes("a")}});
    const ProgramResult missingInput = Run({"pack", "absent"});
    EXPECT_EQ(missingInput.exitStatus, 1);
    EXPECT_NE(missingInput.err.find("No such file or directory: absent"), std::string::npos) << missingInput.err;
    // The folder "nowhere" must not be created on the way; the check at the end would find it.
    const ProgramResult missingFolder = Run({"pack", "-o", "nowhere/a.hv3", "book"});
    EXPECT_EQ(missingFolder.exitStatus, 1);
    EXPECT_NE(missingFolder.err.find("cannot create the archive (No such file or directory)"), std::string::npos)
        << missingFolder.err;
    ExpectOnly(Dir(), {"book"});
}

TEST_F(PackTest, FilesAndArchivesBeyondTheSigned32BitRangeAreRefused) {
    fs::create_directories(Dir() / "huge");
    // Sparse files: nothing is read or written before the sizes are refused.
    WriteFile(Dir() / "huge" / "over", {});
    // 0x80000000 is 2147483648, one byte more than the largest size allowed for a file.
    fs::resize_file(Dir() / "huge" / "over", 0x80000000ULL);
    const ProgramResult one = Run({"pack", "huge"});
    EXPECT_EQ(one.exitStatus, 1);
    EXPECT_NE(one.err.find("larger than 2147483647 bytes"), std::string::npos) << one.err;
    EXPECT_NE(one.err.find("huge/over"), std::string::npos) << one.err;

    // Cut to 1 GiB so that each file passes on its own. Two of them make 2147483648 bytes, again
    // one over the limit, which only a check on the sum can find.
    fs::resize_file(Dir() / "huge" / "over", 0x40000000ULL);
    WriteFile(Dir() / "huge" / "second", {});
    fs::resize_file(Dir() / "huge" / "second", 0x40000000ULL);
    const ProgramResult both = Run({"pack", "huge"});
    EXPECT_EQ(both.exitStatus, 1);
    EXPECT_NE(both.err.find("more than the 2147483647 an archive can hold"), std::string::npos) << both.err;
    ExpectOnly(Dir(), {"huge"});
}

TEST_F(PackTest, AnArchiveInsideThePackedFolderIsReplacedNotPackedIntoItself) {
    MakeTree(Dir() / "book", {{"a", AsciiBytes("a")}, {"book.hv3", AsciiBytes("old archive")}});
    // The output lies inside the folder being packed. The old archive there must be recognised and
    // kept out of the list, or it would appear as an entry of its own replacement.
    ASSERT_EQ(Run({"pack", "-o", "book/book.hv3", "book"}).exitStatus, 0);
    EXPECT_EQ(ReadBack(Dir() / "book" / "book.hv3"), (std::map<std::u16string, Bytes>{{u"a", AsciiBytes("a")}}));
}

// A write that fails part way (here the file size limit, as a full disk would) leaves the old
// archive as it was and no temporary file.
TEST_F(PackTest, AFailedWriteLeavesTheOldArchiveAndNoTemporaryFile) {
    MakeTree(Dir() / "book", {{"big", Pattern(200 * 1024)}});
    WriteFile(Dir() / "book.hv3", AsciiBytes("the old archive"));
    const ProgramResult result =
        RunProgram("/bin/sh", {"-c", std::string("trap '' XFSZ; ulimit -f 64; exec ") + ORVANE_PROGRAM + " pack book"},
                   Dir());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("cannot write the archive (File too large)"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(Dir() / "book.hv3"), AsciiBytes("the old archive"));
    ExpectOnly(Dir(), {"book", "book.hv3"});
}

// What the packing process is writing in `folder`: the size of its unnamed file (O_TMPFILE), or
// of a hidden temporary file where the file system has no unnamed files.
std::optional<std::uintmax_t> ArchiveBeingWritten(pid_t pid, const fs::path& folder) {
    if (const std::optional<std::uintmax_t> unnamed = UnnamedFileBeingWritten(pid, folder)) {
        return unnamed;
    }
    for (const auto& item : fs::directory_iterator(folder)) {
        // The prefix is tied to an archive named book.hv3, so a caller has to pack "book" into
        // `folder`.
        if (item.path().filename().string().starts_with(".book.hv3.")) {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(item.path(), error);
            // The file can vanish between the listing and the question for its size. That counts
            // as 0 bytes, which still means that a file was seen; nullopt means that there is
            // none.
            return error ? 0 : size;
        }
    }
    return std::nullopt;
}

// A threshold of 0 asks for the earliest moment, when the file exists but may still be empty.
struct PackSignalCase {
    int signal;
    std::uintmax_t writtenAtLeast;  // the moment: how much of the archive the process has written
    const char* label;
};

void PrintTo(const PackSignalCase& c, std::ostream* os) {
    *os << c.label;
}

class PackInterruptTest : public PackTest, public ::testing::WithParamInterface<PackSignalCase> {};

// Stopped by a signal at a given moment (its file just made, or part way through a large entry):
// nothing but the old archive stands afterwards, byte for byte, and the process ends by the
// signal it was sent. SIGKILL cannot be caught: only a file without a name leaves nothing then.
TEST_P(PackInterruptTest, LeavesOnlyTheOldArchiveAndDiesByTheSignal) {
    // 1 GiB gives the test time to catch the process while it is still writing.
    constexpr std::uintmax_t kLarge = 1 << 30;
    fs::create_directories(Dir() / "book");
    WriteFile(Dir() / "book" / "large.bin", {});
    fs::resize_file(Dir() / "book" / "large.bin", kLarge);  // a hole: no disk space taken
    WriteFile(Dir() / "book.hv3", AsciiBytes("the old archive"));
    const int output = open((Dir() / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);

    BackgroundProgram orvane(ORVANE_PROGRAM, {"pack", "book"}, Dir(), output);
    close(output);
    // An absent file is nullopt and fails the condition, so even a threshold of 0 waits until the
    // file has been made.
    ASSERT_TRUE(orvane.WaitUntil([&] {
        const std::optional<std::uintmax_t> written = ArchiveBeingWritten(orvane.Pid(), Dir());
        return written && *written >= GetParam().writtenAtLeast;
    }));
    ASSERT_TRUE(orvane.Pause());
    // The process went on between the last poll and the pause, so the size is taken again now that
    // it stands still. A missing file or a full 1 GiB would mean that the moment has passed and
    // the signal would prove nothing.
    const std::optional<std::uintmax_t> written = ArchiveBeingWritten(orvane.Pid(), Dir());
    ASSERT_TRUE(written);
    ASSERT_LT(*written, kLarge);
    // Sent before Resume, so the process gets no time to finish the archive between the check
    // above and the signal.
    orvane.Send(GetParam().signal);
    orvane.Resume();

    const int status = orvane.Wait();
    // Catching the signal, cleaning up and then calling exit is not enough: the parent must see a
    // death by signal, as a shell does when it decides whether to go on.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam().signal) << strsignal(WTERMSIG(status));
    EXPECT_EQ(ReadFile(Dir() / "book.hv3"), AsciiBytes("the old archive"));
    // "output" is the test's own file; a temporary file that was left would be a fourth name.
    ExpectOnly(Dir(), {"book", "book.hv3", "output"});
    EXPECT_EQ(ReadFile(Dir() / "output"), Bytes{});
}

// The three signals that can be caught are sent after 1 MiB of data. SIGKILL is also tried right
// after the file is made, since no cleanup code can run at either moment.
INSTANTIATE_TEST_SUITE_P(Signals, PackInterruptTest,
                         ::testing::Values(PackSignalCase{SIGINT, 1 << 20, "INT_in_the_data"},
                                           PackSignalCase{SIGTERM, 1 << 20, "TERM_in_the_data"},
                                           PackSignalCase{SIGHUP, 1 << 20, "HUP_in_the_data"},
                                           PackSignalCase{SIGKILL, 0, "KILL_once_the_file_is_made"},
                                           PackSignalCase{SIGKILL, 1 << 20, "KILL_in_the_data"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PackTest, TheArchiveGetsTheUsualPermissions) {
    MakeTree(Dir() / "book", {{"a", AsciiBytes("a")}});
    // The umask is set in the shell and survives exec, so the result does not depend on the umask
    // of whoever runs the tests.
    const ProgramResult result = RunProgram("/bin/sh", {"-c", std::string("umask 022; exec ") + ORVANE_PROGRAM + " pack book"}, Dir());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // 0666 less the umask 022 gives 0644. An archive that kept the private 0600 mode usual for
    // temporary files would fail here.
    EXPECT_EQ(fs::status(Dir() / "book.hv3").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

}  // namespace
}  // namespace orvane::testing
