// Links, pipes, devices and hard links already on disk where an entry is written: each is
// replaced by a fresh file, never written through and never waited on; an ordinary file is
// still truncated and overwritten.
#include <algorithm>

#include "hostile_fixture.h"
#include "hv3_reader.h"
#include "entry_folders.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace orvane::testing {
namespace {

const Bytes kPayload = AsciiBytes("payload");

class SafeWriteTest : public SealedUnpackTest {
protected:
    void SetUp() override {
        SealedUnpackTest::SetUp();
        fs::create_directories(OutputFolder() / "sub");
    }
    // Unpacks one entry named `name` and returns what is now at that name below the output folder.
    NodeState UnpackOne(const std::u16string& name) {
        UnpackSealed(BuildArchive({{name, kPayload}}));
        EXPECT_TRUE(platform.warnings.empty());
        std::u16string relative = name;
        std::replace(relative.begin(), relative.end(), u'\\', u'/');
        const fs::path at = OutputFolder() / fs::path(relative);
        NodeState state;
        state.type = fs::symlink_status(at).type();
        if (state.type == fs::file_type::regular) {
            state.bytes = ReadFile(at);
        }
        return state;
    }
    static NodeState FreshFile() { return {fs::file_type::regular, {}, kPayload}; }

    // Some systems let only privileged users make links (Windows without developer mode).
    bool TryLink(const fs::path& target, const fs::path& link, bool folder = false) {
        std::error_code error;
        folder ? fs::create_directory_symlink(target, link, error)
               : fs::create_symlink(target, link, error);
        return !error;
    }
};

TEST_F(SafeWriteTest, OrdinaryFileIsTruncatedAndOverwritten) {
    WriteFile(OutputFolder() / "x", Pattern(10000));
    EXPECT_EQ(UnpackOne(u"x"), FreshFile());
}

TEST_F(SafeWriteTest, LinkToAFileOutsideIsReplacedNotFollowed) {
    if (!TryLink(dir / "outside" / "target", OutputFolder() / "x")) {
        GTEST_SKIP() << "links cannot be made here";
    }
    EXPECT_EQ(UnpackOne(u"x"), FreshFile());  // the sealed check proves the target is untouched
}

TEST_F(SafeWriteTest, DanglingLinkCreatesNothingOutside) {
    if (!TryLink(dir / "outside" / "new-file", OutputFolder() / "x")) {
        GTEST_SKIP() << "links cannot be made here";
    }
    EXPECT_EQ(UnpackOne(u"x"), FreshFile());
    EXPECT_FALSE(fs::exists(dir / "outside" / "new-file"));
}

TEST_F(SafeWriteTest, NameThroughALinkedSubFolderIsSkipped) {
    if (!TryLink(dir / "outside", OutputFolder() / "up", true)) {
        GTEST_SKIP() << "links cannot be made here";
    }
    EXPECT_EQ(UnpackOne(u"up/target").type, fs::file_type::regular);  // still the outside file
    EXPECT_EQ(ReadFile(dir / "outside" / "target"), AsciiBytes("outside target"));
    EXPECT_EQ(UnpackOne(u"up\\new-file").type, fs::file_type::not_found);
    EXPECT_FALSE(fs::exists(dir / "outside" / "new-file"));
}

TEST_F(SafeWriteTest, LinkDeeperDownIsFoundToo) {
    fs::create_directories(OutputFolder() / "sub" / "deeper");
    if (!TryLink(dir / "outside", OutputFolder() / "sub" / "deeper" / "up", true)) {
        GTEST_SKIP() << "links cannot be made here";
    }
    EXPECT_EQ(UnpackOne(u"sub/deeper/up/new-file").type, fs::file_type::not_found);
    EXPECT_EQ(UnpackOne(u"sub/deeper/x"), FreshFile());
}

TEST_F(SafeWriteTest, OutputFolderThatIsALinkIsTrusted) {
    fs::remove_all(OutputFolder());
    fs::create_directory(dir / "elsewhere");
    if (!TryLink(dir / "elsewhere", OutputFolder(), true)) {
        GTEST_SKIP() << "links cannot be made here";
    }
    WriteFile(ArchivePath(), BuildArchive({{u"x", kPayload}}));
    UnpackHv3(ArchivePath().native(), platform);
    EXPECT_EQ(ReadFile(dir / "elsewhere" / "x"), kPayload);
}

TEST_F(SafeWriteTest, HardLinkedFileKeepsItsOtherName) {
    fs::create_hard_link(dir / "outside" / "target", OutputFolder() / "x");
    EXPECT_EQ(UnpackOne(u"x"), FreshFile());
    EXPECT_EQ(fs::hard_link_count(dir / "outside" / "target"), 1u);
}

#ifndef _WIN32

TEST_F(SafeWriteTest, NamedPipeIsReplacedWithoutBlocking) {
    ASSERT_EQ(::mkfifo((OutputFolder() / "x").c_str(), 0600), 0);
    EXPECT_EQ(UnpackOne(u"x"), FreshFile());
}

TEST_F(SafeWriteTest, LinkToADeviceIsReplaced) {
    ASSERT_TRUE(TryLink("/dev/null", OutputFolder() / "x"));
    EXPECT_EQ(UnpackOne(u"x"), FreshFile());
}

TEST_F(SafeWriteTest, DeviceNodeIsReplaced) {
    // A copy of the null device; only a privileged user may make one.
    if (::mknod((OutputFolder() / "x").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "device nodes cannot be made here";
    }
    EXPECT_EQ(UnpackOne(u"x"), FreshFile());
}

TEST_F(SafeWriteTest, FolderAtTheNameFailsTheEntryOnly) {
    fs::create_directory(OutputFolder() / "x");
    WriteFile(ArchivePath(), BuildArchive({{u"x", kPayload}, {u"y", kPayload}}));
    UnpackHv3(ArchivePath().native(), platform);
    EXPECT_TRUE(fs::is_directory(OutputFolder() / "x"));
    EXPECT_EQ(ReadFile(OutputFolder() / "y"), kPayload);
}

// The reader on its own, without the driver's checks: the output file alone refuses to write
// through what stands at the path.
TEST(OutputFileTest, ExtractEntryReplacesALinkAndAPipe) {
    TempDir dir;
    WriteFile(dir / "outside", AsciiBytes("keep"));
    fs::create_symlink(dir / "outside", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    WriteFile(dir / "a.hv3", BuildArchive({{u"x", kPayload}}));
    CHv3Reader reader;
    ASSERT_EQ(reader.Open(dir / "a.hv3"), 0);
    EXPECT_EQ(reader.ExtractEntry(dir / "link", 0), 0);
    EXPECT_EQ(reader.ExtractEntry(dir / "pipe", 0), 0);
    EXPECT_EQ(ReadFile(dir / "outside"), AsciiBytes("keep"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "link")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "pipe")));
    EXPECT_EQ(ReadFile(dir / "link"), kPayload);
    EXPECT_EQ(ReadFile(dir / "pipe"), kPayload);
}

#endif

#ifdef _WIN32

// The reader on its own, without the driver's name rule: a device name opens the device, which
// is neither written nor deletable, so the entry fails.
TEST(OutputFileTest, ExtractEntryNeverWritesToADevice) {
    TempDir dir;
    WriteFile(dir / "a.hv3", BuildArchive({{u"x", kPayload}}));
    CHv3Reader reader;
    ASSERT_EQ(reader.Open(dir / "a.hv3"), 0);
    EXPECT_EQ(reader.ExtractEntry(dir / "NUL", 0), -1);
    EXPECT_EQ(reader.ExtractEntry(dir / "con.txt", 0), -1);
}

#endif

// The folder walk on its own: folders below the trusted one that are links, or files, stop it.
TEST(EntryFoldersTest, OnlyFoldersBelowTheTrustedOneCount) {
    TempDir dir;
    fs::create_directories(dir / "out" / "real");
    fs::create_directories(dir / "target");
    WriteFile(dir / "out" / "file", AsciiBytes("in the way"));
    std::error_code error;
    fs::create_directory_symlink(dir / "target", dir / "out" / "link", error);
    if (error) {
        GTEST_SKIP() << "links cannot be made here";
    }
    const NativeString out = (dir / "out").native();
    const auto problem = [&](const NativeString& folder, std::u16string_view name) {
        const EntryFolders result = MakeEntryFolders(folder, name);
        return std::make_pair(result.problem, result.folder);
    };
    using P = std::pair<FolderProblem, std::u16string>;
    EXPECT_EQ(problem(out, u"link/x"), P(FolderProblem::Linked, u"link"));
    EXPECT_EQ(problem(out, u"real\\..\\link\\x"), P(FolderProblem::Linked, u"real\\..\\link"));
    EXPECT_EQ(problem(out, u"file/x"), P(FolderProblem::FileInTheWay, u"file"));
    EXPECT_EQ(problem(out, u"link"), P(FolderProblem::None, u""));  // the file itself
    EXPECT_EQ(problem(out, u"real/x"), P(FolderProblem::None, u""));
    EXPECT_EQ(problem(out, u"new\\deeper//x"), P(FolderProblem::None, u""));
    EXPECT_TRUE(fs::is_directory(dir / "out" / "new" / "deeper"));
    EXPECT_EQ(problem((dir / "out" / "link").native(), u"x"), P(FolderProblem::None, u""));  // trusted
    EXPECT_TRUE(fs::is_empty(dir / "target"));
}

}  // namespace
}  // namespace orvane::testing
