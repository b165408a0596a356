// orvane end to end: the built program run on archives made in the test, as a user would run it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#endif

#include "file_time.h"
#include "orvane_fixture.h"
#include "test_archives.h"
#include "run_program.h"
#include "temp_dir.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// The warnings in English, the messages' own language (the harness runs orvane in it); their
// Korean, the dialog's texts, is checked in language_test.cpp.
constexpr std::string_view kNotAnArchive = "not an HV3 file";


Bytes TwoFileArchive() {
    return BuildArchive({{u"a.txt", AsciiBytes("alpha")}, {u"한글 이름.txt", AsciiBytes("beta")}});
}

// Every FINF gets the five attributes; positions need not point anywhere for list.
struct TableRow {
    std::u16string name;
    std::int32_t position;
    std::int32_t size;
    std::uint32_t crc;
    Bytes mtime;
};

Bytes UnixToFileTimeBytes(std::int64_t seconds) {
    const FileTimeBytes raw = UnixToFileTime(UnixTime{seconds, 0});
    return Bytes(raw.begin(), raw.end());
}

Bytes TableOnlyArchive(const std::vector<TableRow>& rows) {
    std::vector<Bytes> finfs;
    for (const TableRow& row : rows) {
        Bytes attributes = FinfAttributes(row.name, row.position, row.size);
        Append(attributes, Record("CRC3", Int32Value(static_cast<std::int32_t>(row.crc))));
        Append(attributes, Record("MTIM", row.mtime));
        finfs.push_back(Chunk("FINF", attributes));
    }
    return Chunk("HV30", {}, finfs);
}

TEST_F(OrvaneTest, UnpackWritesEveryEntryBesideTheArchiveAndSaysNothing) {
    const std::string archive = Write("music.hv3", TwoFileArchive());
    const ProgramResult result = Run({"unpack", archive});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Text(Dir() / "music" / "a.txt"), "alpha");
    EXPECT_EQ(Text(Dir() / "music" / PathOf("한글 이름.txt")), "beta");
}

TEST_F(OrvaneTest, UnpackTakesAPathRelativeToTheCurrentFolder) {
    Write("music.hv3", TwoFileArchive());
    const ProgramResult result = Run({"unpack", "music.hv3"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Text(Dir() / "music" / "a.txt"), "alpha");
}

TEST_F(OrvaneTest, UnpackIntoAnotherFolderLeavesNothingBesideTheArchive) {
    const std::string archive = Write("music.HV3", TwoFileArchive());
    fs::create_directory(Dir() / "out");
    const ProgramResult result = Run({"unpack", "-o", "out", archive});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Text(Dir() / "out" / "music" / "a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(Dir() / "music"));
}

// -o DIR is made when missing, with its missing parents, once an archive needs it; a file on its
// path is a usage error before anything is read; a folder on its path that still cannot be made
// is named, with the system's reason, for each archive.
TEST_F(OrvaneTest, UnpackMakesTheOutputFolderWithItsMissingParents) {
    const std::string archive = Write("music.hv3", TwoFileArchive());
    ProgramResult result = Run({"unpack", "-o", "new/deeper/out", archive});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Text(Dir() / "new" / "deeper" / "out" / "music" / "a.txt"), "alpha");

    Write("afile", AsciiBytes("a file where a folder of the path would go"));
    result = Run({"unpack", "-q", "-o", "afile/out", archive});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "orvane: unpack: -o: afile is a file, not a folder\nRun 'orvane help unpack' for more information.\n");
    EXPECT_FALSE(fs::exists(Dir() / "afile" / "out"));

    // Nothing is made for an archive that is refused.
    result = Run({"unpack", "-o", "never", "missing.hv3"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(fs::exists(Dir() / "never"));

#ifdef _WIN32
    GTEST_SKIP() << "a link that points nowhere is what stands in the way here";
#else
    fs::create_symlink("nowhere", Dir() / "blocked");  // neither a folder nor a file: found only when made
    result = Run({"unpack", "-q", "-o", "blocked/out", archive, archive});
    EXPECT_EQ(result.exitStatus, 1);
    const std::string line = "orvane: " + archive + ": cannot create the output folder " + ShownPath("blocked") +
                             ": 2 of 2 entries not written (" +
                             SystemReasonText(kWindowsAlreadyExists, std::errc::file_exists) + ")\n";
    EXPECT_EQ(result.err.substr(0, line.size()), line) << result.err;
    EXPECT_NE(result.err.find(line, line.size()), std::string::npos) << "not told for the second archive";
    EXPECT_FALSE(fs::exists(Dir() / "blocked" / "out"));
#endif
}

TEST_F(OrvaneTest, ABadPathInTheMiddleIsReportedAndTheOthersAreStillUnpacked) {
    const std::string first = Write("first.hv3", TwoFileArchive());
    const std::string bad = Write("bad.txt", AsciiBytes("just text"));
    const std::string last = Write("last.hv3", BuildArchive({{u"z.bin", Pattern(5000)}}));
    const ProgramResult result = Run({"unpack", first, bad, last});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "orvane: " + std::string(kNotAnArchive) + ": " + bad + " (the name does not end in .hv3)\n");
    EXPECT_EQ(Text(Dir() / "first" / "a.txt"), "alpha");
    EXPECT_EQ(ReadFile(Dir() / "last" / "z.bin"), Pattern(5000));
}

TEST_F(OrvaneTest, AnOutputFolderThatCannotBeMadeIsAWarning) {
    const std::string archive = Write("music.hv3", TwoFileArchive());
    Write("music", AsciiBytes("a file where the folder would go"));
    const ProgramResult result = Run({"unpack", archive});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("cannot create the output folder"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(archive), std::string::npos) << result.err;
}

// Each bad input, for each command: the driver's warning text, the path, status 1, no output.
struct BadInput {
    const char* caseName;
    const char* fileName;  // nullptr: the path names nothing
    Bytes content;
    std::string_view warning;
    std::string reason = {};  // the OS reason after the path, when there is one
    bool onlyUnpackRefuses = false;  // the name alone is wrong: list and info read by content
};

class BadInputTest : public OrvaneTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTest, EveryCommandWarnsWithTheDriversTextAndFails) {
    const BadInput& input = GetParam();
    std::string path = (Dir() / "missing.hv3").string();
    if (input.fileName != nullptr) {
        path = Write(input.fileName, input.content);
    }
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"unpack", path}, {"list", path}, {"list", "--json", path},
          {"info", path}, {"info", "--json", path}}) {
        const ProgramResult result = Run(command);
        if (input.onlyUnpackRefuses && command[0] != "unpack") {
            EXPECT_EQ(result.exitStatus, 0) << command[0] << " " << result.err;
            EXPECT_EQ(result.err, "") << command[0];
            if (command[0] == "list" || command[1] == "--json") {  // info shows no empty field
                EXPECT_NE(result.out, "") << command[0];
            }
            continue;
        }
        const bool json = command[1] == "--json";
        EXPECT_EQ(result.exitStatus, 1) << command[0];
        EXPECT_EQ(result.out, json ? "[]\n" : "") << command[0];
        EXPECT_EQ(result.err, "orvane: " + std::string(input.warning) + ": " + path + input.reason + "\n")
            << command[0];
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir()), fs::directory_iterator()),
              input.fileName != nullptr ? 1 : 0)
        << "no output folder may be created";
}

// Cut inside the file table, so the walk meets the end of the file.
Bytes TruncatedArchive() {
    Bytes archive = TwoFileArchive();
    archive.resize(40);
    return archive;
}

void PrintTo(const BadInput& input, std::ostream* out) {
    *out << input.caseName;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(BadInput{"WrongExtension", "music.zip", TwoFileArchive(), kNotAnArchive,
                               " (the name does not end in .hv3)", true},
                      BadInput{"WrongMagic", "music.hv3", AsciiBytes("HV31 and more"), kNotAnArchive},
                      BadInput{"LowerCaseMagic", "music.hv3", AsciiBytes("hv30xxxxxxxx"), kNotAnArchive},
                      BadInput{"ThreeBytes", "music.hv3", AsciiBytes("HV3"), kNotAnArchive},
                      BadInput{"Missing", nullptr, {}, "cannot open the file",
                               " (" + SystemReasonText(kWindowsFileNotFound, std::errc::no_such_file_or_directory) + ")"},
                      BadInput{"CutShort", "music.hv3", TruncatedArchive(), kDamaged}),
    [](const auto& info) { return std::string(info.param.caseName); });

TEST_F(OrvaneTest, AFolderNamedLikeAnArchiveIsNotAnArchive) {
    fs::create_directory(Dir() / "folder.hv3");
    const ProgramResult result = Run({"list", "folder.hv3"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "orvane: " + std::string(kNotAnArchive) + ": folder.hv3 (a folder)\n");
}

TEST_F(OrvaneTest, AnEmptyPathIsNotAnArchive) {
    for (const char* command : {"unpack", "list", "info"}) {
        const ProgramResult result = Run({command, ""});
        EXPECT_EQ(result.exitStatus, 1) << command;
        EXPECT_EQ(result.err, "orvane: " + std::string(kNotAnArchive) + ": \n") << command;
    }
}

TEST_F(OrvaneTest, UsageErrorsExitWithTwo) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{}, {"explode"}, {"unpack"}, {"list"}, {"info"},
          {"unpack", "-j", "0", "x.hv3"}, {"list", "--bogus", "x.hv3"},
          {"cat", "a.hv3"}}) {
        const ProgramResult result = Run(command);
        EXPECT_EQ(result.exitStatus, 2) << ::testing::PrintToString(command);
        EXPECT_NE(result.err, "") << ::testing::PrintToString(command);
    }
}

TEST_F(OrvaneTest, HelpAndVersionExitWithZero) {
    const ProgramResult help = Run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char* command : {"unpack", "list", "info"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << help.out;
    }
    const ProgramResult unpackHelp = Run({"unpack", "--help"});
    EXPECT_EQ(unpackHelp.exitStatus, 0);
    EXPECT_NE(unpackHelp.out.find("-o"), std::string::npos) << unpackHelp.out;

    const ProgramResult version = Run({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // The version, then the walls this system puts up.
    EXPECT_EQ(version.out.rfind("orvane " ORVANE_VERSION "\nsandbox: ", 0), 0U) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 2) << version.out;
}

TEST_F(OrvaneTest, ListJsonCarriesEveryFieldOfEveryEntry) {
    const std::u16string withNul(u"ab\0cd.txt", 9);
    const std::string archive = Write(
        "table.hv3", TableOnlyArchive({
                         {u"봄날.txt", 92, 5, 0x1234ABCD, {0, 1, 2, 3, 4, 5, 6, 7}},
                         {withNul, -1, INT32_MIN, 0xFFFFFFFF, {0xFF, 0xEE, 0, 0, 0, 0, 0, 0x10}},
                         {u"\"quoted\"\\", INT32_MAX, 0, 0, {}},
                     }));
    const ProgramResult result = Run({"list", "--json", archive});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const nlohmann::json document = nlohmann::json::parse(result.out).at(0);
    nlohmann::json expected = nlohmann::json::parse(R"({"archive":"ARCHIVE","entries":[
        {"index":0,"name":"봄날.txt","shown_name":"봄날.txt","position":92,"size":5,"crc":305441741,"has_crc":true,
         "mtime":"0001020304050607"},
        {"index":1,"name":"ab\u0000cd.txt","shown_name":"ab\u0000cd.txt","position":-1,"size":-2147483648,"crc":4294967295,
         "has_crc":true,"mtime":"ffee000000000010"},
        {"index":2,"name":"\"quoted\"\\","shown_name":"\"quoted\"","position":2147483647,"size":0,"crc":0,"has_crc":true,
         "mtime":"0000000000000000"}]})");
    expected["archive"] = archive;
#ifdef _WIN32  // both separators are Windows's own: the name is shown as stored
    expected["entries"][2]["shown_name"] = "\"quoted\"\\";
#endif
    EXPECT_EQ(document, expected);
    EXPECT_EQ(document["entries"][1]["name"].get<std::string>().size(), 9u) << "the NUL unit stays";
    EXPECT_LT(result.out.find("\"index\""), result.out.find("\"name\"")) << "keys in the stated order";
}

TEST_F(OrvaneTest, ListJsonWritesAnUnpairedSurrogateAsItsEscape) {
    const std::string archive = Write(
        "odd.hv3", TableOnlyArchive({{u"\xDC00x", 0, 0, 0, {}}, {u"y\xD800", 0, 0, 0, {}}}));
    const ProgramResult result = Run({"list", "--json", archive});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find(R"("name":"\udc00x")"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(R"("name":"y\ud800")"), std::string::npos) << result.out;
}

TEST_F(OrvaneTest, InfoJsonCarriesTheWholeHeaderRecord) {
    Bytes root = Record("VERS", Int32Value(-7));
    Append(root, Record("FSIZ", Int32Value(123456)));
    Bytes head = Record("GUID", Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    Append(head, Record("UUID", Bytes{0xAB, 0xCD}));
    Append(head, Record("FTIM", Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    Append(head, Record("DIRE", Int32Value(3)));
    Append(head, Record("TITL", TextValue(u"봄날의 기록")));
    Append(head, Record("ISBN", TextValue(u"979-11-000000-0-0")));
    Append(head, Record("WRTR", TextValue(std::u16string(u"김\0하늘", 4))));
    Append(head, Record("COMT", TextValue(u"line\nbreak")));
    const std::string archive = Write("head.hv3", BuildArchive({}, head, root));

    const ProgramResult result = Run({"info", "--json", archive});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    nlohmann::json expected = nlohmann::json::parse(R"({"archive":"ARCHIVE",
        "vers":-7,"fsiz":123456,"guid":"00010203040506070809","uuid":"abcd0000000000000000",
        "ftim":"0102030405060708","dire":3,"titl":"봄날의 기록","isbn":"979-11-000000-0-0",
        "wrtr":"김\u0000하늘","publ":"","date":"","genr":"","copy":"","link":"","makr":"",
        "comt":"line\nbreak"})");
    expected["archive"] = archive;
    EXPECT_EQ(nlohmann::json::parse(result.out), nlohmann::json::array({expected}));
    const std::vector<std::string> order = {"vers", "fsiz", "guid", "uuid", "ftim", "dire",
                                            "titl", "isbn", "wrtr", "publ", "date", "genr",
                                            "copy", "link", "makr", "comt"};
    for (std::size_t i = 1; i < order.size(); ++i) {
        EXPECT_LT(result.out.find('"' + order[i - 1] + '"'), result.out.find('"' + order[i] + '"'))
            << order[i];
    }
}

TEST_F(OrvaneTest, TextOutputEscapesControlCharactersFromTheArchive) {
    const std::u16string hostile = u"evil\x1b[2J\u0085\u202Egnp.exe\xDC00";
    Bytes head = Record("TITL", TextValue(hostile));
    const std::string archive =
        Write("hostile.hv3", BuildArchive({{hostile, AsciiBytes("x")}}, head));
    const std::string shown = R"(evil\x1b[2J\u0085\u202egnp.exe\udc00)";

    const ProgramResult list = Run({"list", archive});
    ASSERT_EQ(list.exitStatus, 0) << list.err;
    EXPECT_NE(list.out.find(shown), std::string::npos) << list.out;
    const ProgramResult info = Run({"info", archive});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_NE(info.out.find("Title:     " + shown + "\n"), std::string::npos) << info.out;
    for (const std::string& out : {list.out, info.out}) {
        EXPECT_EQ(out.find('\x1b'), std::string::npos);
        EXPECT_EQ(out.find("\xC2\x85"), std::string::npos);
        EXPECT_EQ(out.find("\xE2\x80\xAE"), std::string::npos);
    }
}

TEST_F(OrvaneTest, ListTextShowsOneRowPerEntry) {
    const std::string archive = Write("two.hv3", TwoFileArchive());
    const ProgramResult result = Run({"list", "-l", archive});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 4) << result.out;
    EXPECT_NE(result.out.find("    0 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  a.txt\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  한글 이름.txt\n"), std::string::npos) << result.out;
    EXPECT_TRUE(result.out.ends_with("\n2 files, 9 bytes\n")) << result.out;
}

TEST_F(OrvaneTest, ListShowsSizeDateAndNameByDefaultAndTheWholeTableWithLong) {
    const Bytes march = UnixToFileTimeBytes(1710493200);  // 2024-03-15T09:00:00Z
    const std::string archive = Write(
        "table.hv3", TableOnlyArchive({{u"a.txt", 92, 5, 0x1234ABCD, march},
                                       {u"b.bin", 97, 1, 0, Bytes(8, 0)}}));
    const ProgramResult brief = Run({"list", archive});
    ASSERT_EQ(brief.exitStatus, 0) << brief.err;
    EXPECT_EQ(brief.out,
              "       size  date                  name\n"
              "          5  2024-03-15T09:00:00Z  a.txt\n"
              "          1  0000000000000000      b.bin\n"
              "2 files, 6 bytes\n");
    for (const char* option : {"-l", "--long"}) {
        const ProgramResult full = Run({"list", option, archive});
        ASSERT_EQ(full.exitStatus, 0) << full.err;
        EXPECT_EQ(full.out,
                  "index    position        size  crc       mtime                 name\n"
                  "    0          92           5  1234abcd  2024-03-15T09:00:00Z  a.txt\n"
                  "    1          97           1  00000000  0000000000000000      b.bin\n"
                  "2 files, 6 bytes\n");
    }
}

TEST_F(OrvaneTest, ListTotalsCountEveryEntryAndNoNegativeSize) {
    struct Case {
        std::vector<TableRow> rows;
        std::string totals;
    };
    const std::vector<Case> cases = {
        {{}, "0 files, 0 bytes\n"},
        {{{u"one", 0, 1, 0, {}}}, "1 file, 1 byte\n"},
        {{{u"big", 0, INT32_MAX, 0, {}}, {u"big2", 0, INT32_MAX, 0, {}}, {u"odd", 0, -5, 0, {}}},
         "3 files, 4294967294 bytes\n"},
    };
    for (const Case& c : cases) {
        const ProgramResult result = Run({"list", Write("t.hv3", TableOnlyArchive(c.rows))});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_TRUE(result.out.ends_with(c.totals)) << result.out;
    }
}

// The date rule at its edges, in the table and in both JSON documents.
struct DateCase {
    const char* caseName;
    Bytes raw;
    std::optional<std::string> date;
};

class DateRuleTest : public OrvaneTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateRuleTest, ADateWithinTheSpanElseTheRawHex) {
    const DateCase& c = GetParam();
    Bytes head = Record("TITL", TextValue(u"t"));
    Append(head, Record("FTIM", c.raw));
    std::vector<Bytes> subChunks = {Chunk("HEAD", head)};
    Bytes finf = FinfAttributes(u"x", 0, 0);
    Append(finf, Record("MTIM", c.raw));
    subChunks.push_back(Chunk("FINF", finf));
    const std::string archive = Write("dates.hv3", Chunk("HV30", {}, subChunks));
    std::string hex;
    for (unsigned char byte : c.raw) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    const std::string shown = c.date.value_or(hex);

    const ProgramResult list = Run({"list", archive});
    ASSERT_EQ(list.exitStatus, 0) << list.err;
    EXPECT_NE(list.out.find("  " + shown + " "), std::string::npos) << list.out;
    const ProgramResult info = Run({"info", "-a", archive});
    EXPECT_NE(info.out.find("Time:      " + shown + "\n"), std::string::npos) << info.out;

    const nlohmann::json entry = nlohmann::json::parse(Run({"list", "--json", archive}).out).at(0)["entries"][0];
    const nlohmann::json header = nlohmann::json::parse(Run({"info", "--json", archive}).out).at(0);
    EXPECT_EQ(entry["mtime"], hex);
    EXPECT_EQ(header["ftim"], hex);
    if (c.date) {
        EXPECT_EQ(entry["mtime_utc"], *c.date);
        EXPECT_EQ(header["ftim_utc"], *c.date);
    } else {
        EXPECT_FALSE(entry.contains("mtime_utc")) << entry;
        EXPECT_FALSE(header.contains("ftim_utc")) << header;
    }
}

void PrintTo(const DateCase& c, std::ostream* out) {
    *out << c.caseName;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DateRuleTest,
    ::testing::Values(
        DateCase{"LastSecondOf1979", UnixToFileTimeBytes(315532799), std::nullopt},
        DateCase{"FirstSecondOf1980", UnixToFileTimeBytes(315532800), "1980-01-01T00:00:00Z"},
        DateCase{"LastSecondOf2107", UnixToFileTimeBytes(4354819199), "2107-12-31T23:59:59Z"},
        DateCase{"FirstSecondOf2108", UnixToFileTimeBytes(4354819200), std::nullopt},
        DateCase{"AllZero", Bytes(8, 0x00), std::nullopt},
        DateCase{"AllFF", Bytes(8, 0xFF), std::nullopt}),
    [](const auto& info) { return std::string(info.param.caseName); });

TEST_F(OrvaneTest, InfoShowsLabelledLinesAndLeavesEmptyFieldsOutUnlessAll) {
    Bytes root = Record("VERS", Int32Value(3));
    Bytes head = Record("TITL", TextValue(u"봄날의 기록"));
    Append(head, Record("WRTR", TextValue(u"김하늘")));
    Append(head, Record("DIRE", Int32Value(-1)));
    const std::string archive = Write("head.hv3", BuildArchive({}, head, root));
    const ProgramResult brief = Run({"info", archive});
    ASSERT_EQ(brief.exitStatus, 0) << brief.err;
    EXPECT_EQ(brief.out,
              "Title:     봄날의 기록\n"
              "Writer:    김하늘\n"
              "Version:   3\n"
              "Dire:      -1\n");
    for (const char* option : {"-a", "--all"}) {
        const ProgramResult all = Run({"info", option, archive});
        ASSERT_EQ(all.exitStatus, 0) << all.err;
        EXPECT_EQ(all.out,
                  "Title:     봄날의 기록\n"
                  "ISBN:      \n"
                  "Writer:    김하늘\n"
                  "Publisher: \n"
                  "Date:      \n"
                  "Genre:     \n"
                  "Copyright: \n"
                  "Link:      \n"
                  "Maker:     \n"
                  "Comment:   \n"
                  "Version:   3\n"
                  "Size:      0\n"
                  "GUID:      00000000000000000000\n"
                  "UUID:      00000000000000000000\n"
                  "Time:      0000000000000000\n"
                  "Dire:      -1\n");
    }
}

TEST_F(OrvaneTest, AnUnknownCommandSuggestsTheNearestAndExitsWithTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"unpak", "x.hv3"}, "orvane: unknown command 'unpak'; did you mean 'unpack'?\n"},
        {{"lsit"}, "orvane: unknown command 'lsit'; did you mean 'list'?\n"},
        {{"--version-not", "inf"}, "orvane: unknown command 'inf'; did you mean 'info'?\n"},
        {{"explode"}, "orvane: unknown command 'explode'; see 'orvane --help'\n"},
        {{"help", "unpakc"}, "orvane: unknown command 'unpakc'; did you mean 'unpack'?\n"},
        {{"\x1b[2J"}, "orvane: unknown command '\\x1b[2J'; see 'orvane --help'\n"},
    };
    for (const Case& c : cases) {
        const ProgramResult result = Run(c.arguments);
        EXPECT_EQ(result.exitStatus, 2) << c.arguments[0];
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(OrvaneTest, HelpCommandSaysWhatHelpOptionSays) {
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs = {
        {{"help"}, {"--help"}},
        {{"help", "unpack"}, {"unpack", "--help"}},
        {{"help", "list"}, {"list", "--help"}},
        {{"help", "info"}, {"info", "--help"}},
    };
    for (const auto& [command, option] : pairs) {
        const ProgramResult byCommand = Run(command);
        const ProgramResult byOption = Run(option);
        EXPECT_EQ(byCommand.exitStatus, 0);
        EXPECT_EQ(byCommand.out, byOption.out);
        EXPECT_NE(byCommand.out.find("Usage: orvane"), std::string::npos) << byCommand.out;
    }
}

TEST_F(OrvaneTest, AWarningShowsAHostilePathOnOneLine) {
    const std::string path = (Dir() / "two\nlines\x1b[31m.txt").string();
    WriteFile(path, AsciiBytes("text"));
    const ProgramResult result = Run({"unpack", path});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "orvane: " + std::string(kNotAnArchive) + ": " + Dir().string() +
                              ShownPath("/") + R"(two\x0alines\x1b[31m.txt)" + " (the name does not end in .hv3)\n");
}

// Three entries around one that is not written whole: one line for it, the others intact.
Bytes ArchiveWithMiddleEntry(const std::u16string& name, std::int32_t size, const Bytes& data) {
    Bytes payload = FileChunk(AsciiBytes("first"));
    const auto middle = static_cast<std::int32_t>(payload.size());
    Append(payload, ChunkHeaderBytes(tags::kFile, 0, 0, size));
    Append(payload, data);
    const auto last = static_cast<std::int32_t>(payload.size());
    Append(payload, FileChunk(AsciiBytes("last")));
    if (size > static_cast<std::int32_t>(data.size())) {
        payload.resize(payload.size() - 20);  // the data runs past the end: cut the last chunk off
        return ArchiveWithPayload({{u"first.txt", 0, 5}, {u"last.txt", 0, 5}, {name, middle, size}},
                                  payload);
    }
    return ArchiveWithPayload({{u"first.txt", 0, 5}, {name, middle, size}, {u"last.txt", last, 4}},
                              payload);
}

struct EntryLineCase {
    const char* label;
    std::u16string name;
    std::int32_t size;
    Bytes data;
    std::string line;  // after "orvane: music.hv3: "
};

void PrintTo(const EntryLineCase& c, std::ostream* out) {
    *out << c.label;
}

class EntryLineTest : public OrvaneTest, public ::testing::WithParamInterface<EntryLineCase> {};

TEST_P(EntryLineTest, EachEntryNotWrittenWholeGetsOneLineAndStatusOne) {
    const EntryLineCase& c = GetParam();
    Write("music.hv3", ArchiveWithMiddleEntry(c.name, c.size, c.data));
    fs::create_directory(Dir() / "music");
    WriteFile(Dir() / "music" / "taken", AsciiBytes("mine"));
    const ProgramResult result = Run({"unpack", "music.hv3"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "orvane: music.hv3: " + c.line + "\n");
    EXPECT_EQ(Text(Dir() / "music" / "first.txt"), "first");
    EXPECT_EQ(Text(Dir() / "music" / "taken"), "mine");
    if (c.size <= static_cast<std::int32_t>(c.data.size())) {
        EXPECT_EQ(Text(Dir() / "music" / "last.txt"), "last");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryLineTest,
    ::testing::Values(
        // The file ends inside big.bin's data: the cut's one line tells it.
        EntryLineCase{"CutShort", u"big.bin", 3000, Pattern(2000), "cut short at byte 2245: 1 of 3 entries lost"},
        EntryLineCase{"UnsafeName", u"../evil.txt", 3, Pattern(3), "../evil.txt: unsafe name (..)"},
        EntryLineCase{"AbsoluteName", u"/etc/evil", 3, Pattern(3), "/etc/evil: unsafe name (absolute path)"},
        EntryLineCase{"EmptyName", std::u16string(u"\0x", 2), 3, Pattern(3), R"(\x00x: empty name)"},
        EntryLineCase{"FileWhereAFolderMustBe", u"taken\\x.txt", 3, Pattern(3),
#ifdef _WIN32  // the backslash is the separator there, shown as itself
                      R"(taken\x.txt: a file stands where the folder taken must be)"},
#else
                      R"(taken/x.txt: a file stands where the folder taken must be)"},
#endif
        EntryLineCase{"NameShownAsListShowsIt", u"evil\x1b[2J/../x", 3, Pattern(3),
                      R"(evil\x1b[2J/../x: unsafe name (..))"}),
    [](const auto& info) { return std::string(info.param.label); });

#ifndef _WIN32  // a file size limit and a tmpfs: POSIX only
TEST_F(OrvaneTest, AWriteThatFailsIsReportedAndTheNextEntryStillWritten) {
    Bytes payload = FileChunk(Pattern(300000));
    Append(payload, FileChunk(AsciiBytes("small")));
    Write("big.hv3", ArchiveWithPayload({{u"big.bin", 0, 300000}, {u"small.txt", 300016, 5}}, payload));
    const ProgramResult result = RunWithFileSizeLimit({"unpack", "-q", "big.hv3"}, 100000);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "orvane: big.hv3: big.bin: File too large\n");
    EXPECT_FALSE(fs::exists(Dir() / "big" / "big.bin")) << "its 100000 bytes never get the name";
    EXPECT_EQ(Text(Dir() / "big" / "small.txt"), "small");
}

// Output nobody receives is no success: standard output on a full disk (/dev/full), or a pipe
// whose reader is gone while SIGPIPE is ignored (as some shells and services start programs).
TEST_F(OrvaneTest, StandardOutputThatCannotBeWrittenFailsEveryCommandThatPrintsThere) {
    Write("a.hv3", BuildArchive({{u"x.txt", AsciiBytes("data")}}));
    const std::pair<const char*, std::function<void()>> sinks[] = {
        {"full disk",
         [] {
             const int full = open("/dev/full", O_WRONLY);
             if (full < 0 || dup2(full, STDOUT_FILENO) < 0) {
                 _exit(126);
             }
         }},
        {"closed pipe",
         [] {
             int ends[2];
             if (pipe(ends) != 0 || close(ends[0]) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
                 _exit(126);
             }
             std::signal(SIGPIPE, SIG_IGN);
         }},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"cat", "a.hv3", "x.txt"}, {"list", "a.hv3"}, {"info", "--all", "a.hv3"}, {"unpack", "-v", "-o", "out", "a.hv3"}};
    for (const auto& [sink, redirect] : sinks) {
        for (const std::vector<std::string>& command : commands) {
            const ProgramResult result = RunProgram(ORVANE_PROGRAM, command, Dir(), redirect);
            EXPECT_EQ(result.exitStatus, 1) << command[0] << ", " << sink << ": " << result.err;
            EXPECT_NE(result.err.find("cannot write to standard output"), std::string::npos)
                << command[0] << ", " << sink << ": " << result.err;
        }
    }
    EXPECT_EQ(Text(Dir() / "out" / "a" / "x.txt"), "data") << "the files themselves are written";
}

// A failure that dooms every later entry: one line for the archive with the OS reason and the
// count, nothing partial left, and the next archive on the command line still unpacked. Real
// file systems: a 2 MiB tmpfs that fills up, and a read-only one that cannot hold the output
// folder, mounted in the test's own folder when running as root (as CI does).
struct DoomCase {
    const char* label;
    const char* archive;     // below the test's folder
    bool readOnly;           // the tmpfs holds the archive and is made read-only
    std::size_t entries;     // of 4 KiB each
    std::string line;        // the line; {count}: the entries not written, {folder}: the output folder
};

void PrintTo(const DoomCase& c, std::ostream* os) {
    *os << c.label;
}

class DoomedArchiveTest : public OrvaneTest, public ::testing::WithParamInterface<DoomCase> {};

TEST_P(DoomedArchiveTest, IsOneLineAndTheNextArchiveGoesOn) {
    const DoomCase& c = GetParam();
    const fs::path disk = Dir() / "disk";
    fs::create_directory(disk);
    if (geteuid() != 0 || mount("orvane-test", disk.c_str(), "tmpfs", 0, "size=2m") != 0) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    }
    struct Unmount {
        fs::path at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{disk};
    std::vector<EntrySpec> entries;
    for (std::size_t i = 0; i < c.entries; ++i) {
        const std::string digits = std::to_string(i);
        entries.push_back({u"f" + std::u16string(digits.begin(), digits.end()), Pattern(4096, static_cast<unsigned>(i))});
    }
    const Bytes archive = BuildArchive(entries);
    fs::path folder;
    if (c.readOnly) {
        WriteFile(disk / "book.hv3", archive);
        mount("orvane-test", disk.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=2m");
        folder = disk / "book";
    } else {
        Write("full.hv3", archive);
        fs::create_directory_symlink(disk, Dir() / "full");  // the output folder, on the tmpfs
        folder = disk;
    }
    Write("next.hv3", BuildArchive({{u"next.txt", AsciiBytes("next")}}));
    const ProgramResult result = Run({"unpack", "-q", c.archive, "next.hv3"});
    std::map<fs::path, Bytes> left;
    if (fs::is_directory(folder)) {
        for (const auto& item : fs::directory_iterator(folder)) {
            left[item.path().filename()] = ReadFile(item.path());
        }
    }
    umount(disk.c_str());

    EXPECT_EQ(result.exitStatus, 1);
    left.erase("book.hv3");
    std::string line = c.line;
    for (const auto& [place, value] : {std::pair<std::string, std::string>{"{folder}", (Dir() / "disk" / "book").string()},
                                       {"{count}", std::to_string(c.entries - left.size())}}) {
        if (const std::size_t at = line.find(place); at != std::string::npos) {
            line.replace(at, place.size(), value);
        }
    }
    EXPECT_EQ(result.err, line);
    for (const auto& [name, bytes] : left) {
        const std::size_t index = std::stoul(name.string().substr(1));
        EXPECT_EQ(bytes, entries.at(index).data) << name << ": only whole entries, nothing else";
    }
    EXPECT_EQ(Text(Dir() / "next" / "next.txt"), "next");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoomedArchiveTest,
    ::testing::Values(
        DoomCase{"disk_full", "full.hv3", false, 601,
                 "orvane: full.hv3: disk full: {count} of 601 entries not written (No space left on device)\n"},
        DoomCase{"read_only_parent", "disk/book.hv3", true, 500,
                 "orvane: disk/book.hv3: cannot create the output folder {folder}: {count} of 500 entries not written "
                 "(Read-only file system)\n"}),
    [](const auto& info) { return std::string(info.param.label); });
#endif

TEST_F(OrvaneTest, AnArchiveNamedOnlyByItsExtensionTouchesNothing) {
    fs::create_directory(Dir() / "d");
    WriteFile(Dir() / "d" / ".hv3", BuildArchive({{u"notes.txt", AsciiBytes("from the archive")}}));
    WriteFile(Dir() / "d" / "notes.txt", AsciiBytes("mine"));
    for (const char* name : {"d/.hv3", "d/.HV3"}) {
        if (std::string(name) == "d/.HV3") {
            fs::rename(Dir() / "d" / ".hv3", Dir() / "d" / ".HV3");
        }
        const ProgramResult result = Run({"unpack", name});
        EXPECT_EQ(result.exitStatus, 1) << name;
        EXPECT_EQ(result.err, "orvane: " + std::string(kNotAnArchive) + ": " + name + " (the name has no stem)\n");
        EXPECT_EQ(Text(Dir() / "d" / "notes.txt"), "mine");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir() / "d"), fs::directory_iterator()), 2);
}

// `-o .` of book/book.hv3 writes into book/, where the archive itself stands at one entry's name.
TEST_F(OrvaneTest, AnEntryNamedLikeTheArchiveNeverWritesOverIt) {
    fs::create_directory(Dir() / "book");
    const Bytes archive = BuildArchive(
        {{u"a.txt", AsciiBytes("alpha")}, {u"book.hv3", Pattern(100000)}, {u"z.bin", Pattern(300000)}});
    WriteFile(Dir() / "book" / "book.hv3", archive);
    for (const char* threads : {"-j1", "-j2"}) {
        const ProgramResult result = Run({"unpack", threads, "-o", ".", "book/book.hv3"});
        EXPECT_EQ(result.exitStatus, 1) << threads;
        EXPECT_EQ(result.err, "orvane: book/book.hv3: book.hv3: the archive itself stands at this name; "
                              "not overwritten\n")
            << threads;
        EXPECT_EQ(ReadFile(Dir() / "book" / "book.hv3"), archive) << threads;
        EXPECT_EQ(Text(Dir() / "book" / "a.txt"), "alpha") << threads;
        EXPECT_EQ(ReadFile(Dir() / "book" / "z.bin"), Pattern(300000)) << threads;
    }
}

TEST_F(OrvaneTest, TheBundledSampleUnpacks) {
    fs::create_directory(Dir() / "out");
    const ProgramResult result = Run({"unpack", "-q", "-o", (Dir() / "out").string(), ORVANE_SAMPLE});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const fs::path folder = Dir() / "out" / "sample";
    EXPECT_EQ(fs::file_size(folder / PathOf("빈 파일.txt")), 0u);
    EXPECT_GT(fs::file_size(folder / PathOf("봄날의 노래.txt")), 4096u);
    EXPECT_TRUE(fs::exists(folder / PathOf("읽어보세요.txt")));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 5);

    const ProgramResult info = Run({"info", "--json", ORVANE_SAMPLE});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    const nlohmann::json header = nlohmann::json::parse(info.out).at(0);
    for (const char* field : {"titl", "wrtr", "publ", "isbn"}) {
        EXPECT_NE(header[field], "") << field;
    }
}

}  // namespace
}  // namespace orvane::testing
