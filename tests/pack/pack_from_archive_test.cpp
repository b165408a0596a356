// orvane pack @ARCHIVE: archives bsdtar makes, in every format it writes, packed without a
// detour through the disk; links, folders and bad sources by pack's rules.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "hv3_reader.h"
#include "run_program.h"
#include "temp_dir.h"
#include "test_archives.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

using SourceTree = std::map<std::string, Bytes>;

class PackFromArchiveTest : public ::testing::Test {
protected:
    ProgramResult Run(const std::vector<std::string>& arguments) {
        return RunProgram(ORVANE_PROGRAM, arguments, Dir());
    }
    fs::path Dir() const { return m_dir.path(); }

    void MakeTree(const fs::path& root, const SourceTree& tree) {
        fs::create_directories(root);
        for (const auto& [name, bytes] : tree) {
            const fs::path path = root / PathOf(name);
            fs::create_directories(path.parent_path());
            WriteFile(path, bytes);
        }
    }

    // Every entry of `archive` by its name as unpack writes it ('/' between folders), with its bytes.
    SourceTree ReadBack(const fs::path& archive) {
        CHv3Reader reader;
        SourceTree entries;
        EXPECT_EQ(reader.Open(archive), 0) << archive;
        TempDir scratch;
        for (int i = 0; i < reader.GetEntryCount(); ++i) {
            const fs::path out = scratch / "extracted";
            EXPECT_EQ(reader.ExtractEntry(out, static_cast<std::uint32_t>(i)), 0);
            std::u16string name = reader.GetEntry(i).name;
            std::replace(name.begin(), name.end(), u'\\', u'/');
            entries[Utf8Path(fs::path(name))] = ReadFile(out);
        }
        return entries;
    }

private:
    TempDir m_dir;
};

struct SourceCase {
    const char* archive;                // its name: bsdtar -a chooses the format from it
    std::vector<std::string> bsdtarFormat;  // options that choose what -a cannot
};

void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.archive;
}

class PackSourceFormatTest : public PackFromArchiveTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(PackSourceFormatTest, EveryFileOfTheArchiveComesBackWithItsNameBytesAndTime) {
    const SourceTree tree = {{"폴더/하위 폴더/봄날의 노래.txt", AsciiBytes("노래")},
                       {"빈 파일.txt", {}},
                       {"big.bin", Pattern(3 * 1024 * 1024 + 5)},
                       {"a/b/c/d.txt", AsciiBytes("deep")}};
    MakeTree(Dir() / "tree", tree);
    for (const auto& item : fs::recursive_directory_iterator(Dir() / "tree")) {
        fs::last_write_time(item.path(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    }
    std::vector<std::string> create = {"-a", "-cf", GetParam().archive};
    create.insert(create.end(), GetParam().bsdtarFormat.begin(), GetParam().bsdtarFormat.end());
    create.insert(create.end(), {"-C", "tree", "."});
    const ProgramResult made = RunProgram(ORVANE_BSDTAR, create, Dir());
    ASSERT_EQ(made.exitStatus, 0) << made.err;

    const ProgramResult result = Run({"pack", "-q", "-o", "new.hv3", std::string("@") + GetParam().archive});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(ReadBack(Dir() / "new.hv3") == tree);
    const ProgramResult tested = Run({"test", "new.hv3"});
    EXPECT_EQ(tested.exitStatus, 0) << tested.err;
    // Each file's time went over with it (list shows the day).
    const ProgramResult listed = Run({"list", "new.hv3"});
    const std::string day = [&] {
        struct stat info {};
        stat((Dir() / "tree" / "big.bin").c_str(), &info);
        char text[16];
        const std::time_t seconds = info.st_mtime;
        std::strftime(text, sizeof text, "%Y-%m-%d", std::gmtime(&seconds));
        return std::string(text);
    }();
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n') - 2,
              static_cast<std::ptrdiff_t>(std::count_if(tree.begin(), tree.end(), [](auto&) { return true; })));
    EXPECT_NE(listed.out.find(day + "T"), std::string::npos) << listed.out;
}

INSTANTIATE_TEST_SUITE_P(Formats, PackSourceFormatTest,
                         ::testing::Values(SourceCase{"in.tar", {}}, SourceCase{"in.tar.gz", {}},
                                           SourceCase{"in.tar.bz2", {}}, SourceCase{"in.tar.xz", {}},
                                           SourceCase{"in.tar.zst", {}}, SourceCase{"in.zip", {}},
                                           SourceCase{"in.7z", {}}, SourceCase{"in.cpio", {"--format", "newc"}},
                                           SourceCase{"in.iso", {"--format", "iso9660"}}),
                         [](const auto& info) {
                             std::string label = info.param.archive;
                             std::replace(label.begin(), label.end(), '.', '_');
                             return label;
                         });

TEST_F(PackFromArchiveTest, PlainPathsAndArchivesTogetherAndAConvertedArchiveComesBackTheSame) {
    MakeTree(Dir() / "tree", {{"a.txt", AsciiBytes("a")}, {"sub/b.txt", AsciiBytes("b")}});
    ASSERT_EQ(RunProgram(ORVANE_BSDTAR, {"-cf", "old.zip", "--format", "zip", "-C", "tree", "."}, Dir()).exitStatus, 0);
    WriteFile(Dir() / "extra.txt", AsciiBytes("extra"));
    const ProgramResult result = Run({"pack", "-q", "-o", "new.hv3", "extra.txt", "@old.zip"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const SourceTree expected = {{"extra.txt", AsciiBytes("extra")}, {"a.txt", AsciiBytes("a")}, {"sub/b.txt", AsciiBytes("b")}};
    EXPECT_TRUE(ReadBack(Dir() / "new.hv3") == expected);

    // Out to a tar and back: the same entries.
    ASSERT_EQ(Run({"convert", "-q", "new.hv3", "round.tar"}).exitStatus, 0);
    ASSERT_EQ(Run({"pack", "-q", "-o", "again.hv3", "@round.tar"}).exitStatus, 0);
    EXPECT_TRUE(ReadBack(Dir() / "again.hv3") == expected);
}

TEST_F(PackFromArchiveTest, LinksAndEmptyFoldersAreNamedAndLeftOutTheRestIsPacked) {
    MakeTree(Dir() / "tree", {{"a.txt", AsciiBytes("a")}});
    fs::create_directories(Dir() / "tree" / "empty");
    fs::create_symlink("a.txt", Dir() / "tree" / "link");
    ASSERT_EQ(RunProgram(ORVANE_BSDTAR, {"-cf", "in.tar", "-C", "tree", "."}, Dir()).exitStatus, 0);
    const ProgramResult result = Run({"pack", "-q", "-o", "new.hv3", "@in.tar"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("a link inside the archive, which is not followed; left out: in.tar/./link"),
              std::string::npos) << result.err;
    EXPECT_NE(result.err.find("empty folder, not stored (archives hold files only): in.tar/./empty/"),
              std::string::npos) << result.err;
    EXPECT_TRUE(ReadBack(Dir() / "new.hv3") == (SourceTree{{"a.txt", AsciiBytes("a")}}));
}

struct RefusedSourceCase {
    const char* label;
    std::vector<std::string> bsdtar;  // makes in.tar in the scratch folder; empty: none
    const char* says;
};

void PrintTo(const RefusedSourceCase& c, std::ostream* os) {
    *os << c.label;
}

class PackRefusedSourceTest : public PackFromArchiveTest, public ::testing::WithParamInterface<RefusedSourceCase> {};

TEST_P(PackRefusedSourceTest, NoArchiveIsWrittenAndTheReasonIsNamed) {
    WriteFile(Dir() / "text.tar", AsciiBytes("this is no archive, only words in a file"));
    fs::create_directories(Dir() / "tree");
    WriteFile(Dir() / "tree" / "x", AsciiBytes("x"));
    if (!GetParam().bsdtar.empty()) {
        const ProgramResult made = RunProgram(ORVANE_BSDTAR, GetParam().bsdtar, Dir());
        ASSERT_EQ(made.exitStatus, 0) << made.err;
    }
    const std::string source = GetParam().bsdtar.empty() ? "@text.tar" : "@in.tar";
    const ProgramResult result = Run({"pack", "-q", "-o", "new.hv3", source});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("no archive written"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(Dir() / "new.hv3"));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PackRefusedSourceTest,
    ::testing::Values(
        RefusedSourceCase{"not_an_archive", {}, "cannot read it as an archive (Unrecognized archive format): text.tar"},
        // A name that climbs out, as unpack would never write it back.
        RefusedSourceCase{"parent_folder_name", {"-cf", "in.tar", "-P", "-s", ",^tree/x$,../x,", "tree/x"},
                    "in.tar/../x"},
        RefusedSourceCase{"backslash_in_a_name", {"-cf", "in.tar", "-s", ",^tree/x$,a\\\\b,", "tree/x"},
                    "the name holds '\\', which the archive reads as a folder separator"},
        RefusedSourceCase{"two_members_one_name", {"-cf", "in.tar", "tree/x", "tree/x"}, "stored under the same name as"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane::testing
