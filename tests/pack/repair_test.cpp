// orvane repair end to end: archives cut and damaged in the test, repaired by the built program,
// and the new archive read back; the archive itself never changes, and the new one is whole or
// absent whatever stops the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>

#include "background_program.h"
#include "hv3_reader.h"
#include "run_program.h"
#include "temp_dir.h"
#include "test_archives.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

class RepairTest : public ::testing::Test {
protected:
    ProgramResult Run(const std::vector<std::string>& arguments) {
        return RunProgram(ORVANE_PROGRAM, arguments, m_dir.path());
    }
    fs::path Dir() const { return m_dir.path(); }

    // Every name in `folder`, sorted.
    static std::vector<std::string> Names(const fs::path& folder) {
        std::vector<std::string> found;
        for (const auto& item : fs::directory_iterator(folder)) {
            found.push_back(item.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    TempDir m_dir;
};

// The archive every damage case starts from: a header record, three entries (the middle one
// large enough to be copied in several blocks), every checksum CRC-32 and marked so.
struct Book {
    std::vector<EntrySpec> entries = {{u"서문.txt", AsciiBytes("first entry")},
                                      {u"chapters/one.bin", Pattern(300 * 1024, 3)},
                                      {u"끝.txt", AsciiBytes("last entry")}};
    ArchiveContents contents;
    Bytes bytes;

    Book() {
        contents.headAttributes = Record("TITL", TextValue(u"봄의 책"));
        Append(*contents.headAttributes, Record("ISBN", TextValue(u"978-89-0000-000-0")));
        contents.crc32Mark = true;
        std::vector<Bytes> data;
        for (const EntrySpec& entry : entries) {
            contents.entries.push_back({entry.name, entry.data.size(), ReferenceCrc32(entry.data), FileTimeBytes{1, 2, 3, 4, 5, 6, 7, 8}});
            data.push_back(entry.data);
        }
        bytes = ArchiveInMemory(contents, data);
    }
    // Where entry `index`'s data begins in the archive.
    std::size_t DataOffset(std::size_t index) const {
        return static_cast<std::size_t>(LayOut(contents).positions[index]) + 16;
    }
};

// What the new archive must hold: the entries (name and data), in order.
using Expected = std::vector<EntrySpec>;

struct RepairCase {
    const char* label;
    std::function<Bytes(const Book&)> damage;
    std::vector<std::string> options;
    std::function<Expected(const Book&)> kept;
    int exitStatus;
    std::vector<std::string> said;  // lines stderr must hold (the cut's line, each entry named)
};

void PrintTo(const RepairCase& c, std::ostream* os) {
    *os << c.label;
}

Bytes CutAt(const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

Bytes FlipByteAt(Bytes bytes, std::size_t offset) {
    bytes[offset] ^= 0x5A;
    return bytes;
}

const Bytes kDamagedMiddle = [] {
    Bytes data = Pattern(300 * 1024, 3);
    data[1000] ^= 0x5A;
    return data;
}();

const RepairCase kRepairCases[] = {
    {"sound", [](const Book& book) { return book.bytes; }, {},
     [](const Book& book) { return book.entries; }, 0, {}},
    {"cut_inside_the_last_entry", [](const Book& book) { return CutAt(book.bytes, book.bytes.size() - 3); }, {},
     [](const Book& book) { return Expected{book.entries[0], book.entries[1]}; }, 1,
     {"cut short"}},
    {"cut_inside_the_large_entry", [](const Book& book) { return CutAt(book.bytes, book.DataOffset(1) + 200 * 1024); }, {},
     [](const Book& book) { return Expected{book.entries[0]}; }, 1, {"cut short"}},
    {"cut_right_after_the_table", [](const Book& book) { return CutAt(book.bytes, book.DataOffset(0) - 16); }, {},
     [](const Book&) { return Expected{}; }, 1, {"cut short"}},
    {"a_byte_of_the_large_entry_changed", [](const Book& book) { return FlipByteAt(book.bytes, book.DataOffset(1) + 1000); }, {},
     [](const Book& book) { return Expected{book.entries[0], book.entries[2]}; }, 1,
     {"chapters/one.bin: checksum mismatch", "1 entry left out: book.repaired.hv3\n"}},
    {"the_damaged_entry_kept", [](const Book& book) { return FlipByteAt(book.bytes, book.DataOffset(1) + 1000); },
     {"--keep-damaged"},
     [](const Book& book) { return Expected{book.entries[0], {book.entries[1].name, kDamagedMiddle}, book.entries[2]}; },
     1, {"chapters/one.bin: checksum mismatch", "1 damaged entry kept as it is: book.repaired.hv3\n"}},
    {"no_file_chunk_where_the_table_points", [](const Book& book) { return FlipByteAt(book.bytes, book.DataOffset(2) - 16); }, {},
     [](const Book& book) { return Expected{book.entries[0], book.entries[1]}; }, 1,
     {"끝.txt: ", "1 entry left out: book.repaired.hv3\n"}},
    {"damage_and_a_cut_together",
     [](const Book& book) { return CutAt(FlipByteAt(book.bytes, book.DataOffset(0)), book.bytes.size() - 3); }, {},
     [](const Book& book) { return Expected{book.entries[1]}; }, 1, {"cut short", "서문.txt: checksum mismatch"}},
};

class RepairCaseTest : public RepairTest, public ::testing::WithParamInterface<RepairCase> {};

// The new archive opens whole, holds exactly the entries expected, byte for byte, keeps the header
// record, and passes orvane test; the archive itself is as it was.
TEST_P(RepairCaseTest, KeepsEveryEntryReadWholeAndOnlyThose) {
    const RepairCase& c = GetParam();
    const Book book;
    const Bytes broken = c.damage(book);
    WriteFile(Dir() / "book.hv3", broken);
    std::vector<std::string> arguments = {"repair", "-q"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("book.hv3");

    const ProgramResult result = Run(arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    for (const std::string& line : c.said) {
        EXPECT_NE(result.err.find(line), std::string::npos) << "missing: " << line << "\n" << result.err;
    }
    if (c.exitStatus == 0) {
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(ReadFile(Dir() / "book.hv3"), broken);
    EXPECT_EQ(Names(Dir()), (std::vector<std::string>{"book.hv3", "book.repaired.hv3"}));

    CHv3Reader reader;
    ASSERT_EQ(reader.Open(Dir() / "book.repaired.hv3"), 0);
    EXPECT_FALSE(reader.Cut());
    EXPECT_EQ(reader.Titl(), u"봄의 책");
    EXPECT_EQ(reader.Isbn(), u"978-89-0000-000-0");
    const Expected expected = c.kept(book);
    ASSERT_EQ(reader.Entries().size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const FileEntry& entry = reader.Entries()[index];
        EXPECT_EQ(entry.name, expected[index].name);
        EXPECT_EQ(entry.mtime, (FileTimeBytes{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_TRUE(entry.hasCrc);
        EXPECT_EQ(entry.crc, ReferenceCrc32(expected[index].data));
        ASSERT_EQ(reader.ExtractEntry(Dir() / "entry", static_cast<std::uint32_t>(index)), 0);
        EXPECT_EQ(ReadFile(Dir() / "entry"), expected[index].data);
        fs::remove(Dir() / "entry");
    }
    const ProgramResult tested = Run({"test", "-q", "book.repaired.hv3"});
    EXPECT_EQ(tested.exitStatus, 0) << tested.err;
}

INSTANTIATE_TEST_SUITE_P(Damage, RepairCaseTest, ::testing::ValuesIn(kRepairCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A sound archive that orvane pack made comes out byte for byte the same: the same header
// record, table and data; so it unpacks identically.
TEST_F(RepairTest, ASoundPackedArchiveComesOutTheSame) {
    fs::create_directories(Dir() / "book" / "장" / "깊은");
    WriteFile(Dir() / "book" / "장" / "깊은" / "글.txt", AsciiBytes("nested"));
    WriteFile(Dir() / "book" / "empty", {});
    WriteFile(Dir() / "book" / "large.bin", Pattern(3 << 20, 5));
    const ProgramResult packed = Run({"pack", "-q", "--title", "제목", "--mtime", "2024-03-15", "-o", "book.hv3", "book"});
    ASSERT_EQ(packed.exitStatus, 0) << packed.err;

    const ProgramResult result = Run({"repair", "-q", "-o", "copy.hv3", "book.hv3"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(Dir() / "copy.hv3"), ReadFile(Dir() / "book.hv3"));
}

// Words that name no archive to repair, or an output that would replace it: a clear line, and
// nothing written anywhere.
struct BadInputCase {
    const char* label;
    std::function<void(const fs::path&)> make;  // what stands in the folder besides book.hv3
    std::vector<std::string> arguments;
    int exitStatus;
    std::string said;
};

void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.label;
}

const BadInputCase kBadInputCases[] = {
    {"not_an_archive", [](const fs::path& dir) { WriteFile(dir / "notes.hv3", AsciiBytes("HV30 but no more than words")); },
     {"repair", "notes.hv3"}, 1, "not an HV3 file, or the file is cut short"},
    {"missing", [](const fs::path&) {}, {"repair", "missing.hv3"}, 1, "missing.hv3"},
    {"a_folder", [](const fs::path& dir) { fs::create_directory(dir / "folder.hv3"); }, {"repair", "folder.hv3"}, 1,
     "folder.hv3"},
    {"the_archive_itself", [](const fs::path&) {}, {"repair", "-o", "book.hv3", "book.hv3"}, 2,
     "the repaired archive cannot be written over the archive itself"},
    {"the_archive_by_another_path", [](const fs::path&) {}, {"repair", "-o", "./sub/../book.hv3", "book.hv3"}, 2,
     "the repaired archive cannot be written over the archive itself"},
    {"a_hard_link_to_the_archive", [](const fs::path& dir) { fs::create_hard_link(dir / "book.hv3", dir / "link.hv3"); },
     {"repair", "-o", "link.hv3", "book.hv3"}, 2, "the repaired archive cannot be written over the archive itself"},
    {"an_output_not_named_hv3", [](const fs::path&) {}, {"repair", "-o", "fixed.zip", "book.hv3"}, 2,
     "the archive's name must end in .hv3"},
    {"no_archive", [](const fs::path&) {}, {"repair"}, 2, "ARCHIVE"},
};

class RepairBadInputTest : public RepairTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(RepairBadInputTest, IsOneClearLineAndWritesNothing) {
    const BadInputCase& c = GetParam();
    const Bytes archive = BuildArchive({{u"a.txt", AsciiBytes("a")}});
    WriteFile(Dir() / "book.hv3", archive);
    fs::create_directory(Dir() / "sub");
    c.make(Dir());
    const std::vector<std::string> before = Names(Dir());

    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_EQ(Names(Dir()), before);
    EXPECT_EQ(ReadFile(Dir() / "book.hv3"), archive);
}

INSTANTIATE_TEST_SUITE_P(Refused, RepairBadInputTest, ::testing::ValuesIn(kBadInputCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A full disk part way: the line says so, what stood at the output's name stays, nothing else is
// left. A real file system that fills up: a 2 MiB tmpfs in the test's folder, where one can be
// mounted (as root).
TEST_F(RepairTest, AFullDiskLeavesWhatStoodThere) {
    const fs::path disk = Dir() / "disk";
    fs::create_directory(disk);
    if (geteuid() != 0 || mount("orvane-test", disk.c_str(), "tmpfs", 0, "size=2m") != 0) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    }
    struct Unmount {
        fs::path at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{disk};
    WriteFile(Dir() / "book.hv3", BuildArchive({{u"large.bin", Pattern(3 << 20)}}));
    WriteFile(disk / "fixed.hv3", AsciiBytes("what stood there"));

    const ProgramResult result = Run({"repair", "-q", "-o", "disk/fixed.hv3", "book.hv3"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("orvane: cannot write the archive (No space left on device): disk/fixed.hv3\n"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(disk / "fixed.hv3"), AsciiBytes("what stood there"));
    EXPECT_EQ(Names(disk), std::vector<std::string>{"fixed.hv3"});
}

// An archive of one large entry whose data is a hole: quick to make, slow enough to repair that
// a signal finds the copy under way.
void WriteLargeArchive(const fs::path& path, std::uint64_t size) {
    ArchiveContents contents;
    contents.entries.push_back({u"large.bin", size, std::nullopt, std::nullopt});
    MemorySink head;
    CHv3Writer writer(head, contents);
    ASSERT_EQ(writer.Begin(), WriteStatus::kOk);
    Bytes bytes = head.bytes();
    Append(bytes, ChunkHeaderBytes(MakeTag("FILE"), 0, 0, static_cast<std::int32_t>(size)));
    WriteFile(path, bytes);
    fs::resize_file(path, static_cast<std::uintmax_t>(writer.Layout().archiveLength));
}

struct RepairSignalCase {
    int signal;
    const char* label;
};

void PrintTo(const RepairSignalCase& c, std::ostream* os) {
    *os << c.label;
}

class RepairInterruptTest : public RepairTest, public ::testing::WithParamInterface<RepairSignalCase> {};

// Stopped by a signal part way through the data: what stood at the output's name stays byte for
// byte, nothing else is left, and the process ends by the signal it was sent.
TEST_P(RepairInterruptTest, LeavesWhatStoodThereAndDiesByTheSignal) {
    constexpr std::uint64_t kLarge = std::uint64_t{1} << 30;
    WriteLargeArchive(Dir() / "book.hv3", kLarge);
    WriteFile(Dir() / "book.repaired.hv3", AsciiBytes("what stood there"));
    const int output = open((Dir() / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);

    BackgroundProgram orvane(ORVANE_PROGRAM, {"repair", "book.hv3"}, Dir(), output);
    close(output);
    ASSERT_TRUE(orvane.WaitUntil([&] {
        const std::optional<std::uintmax_t> written = UnnamedFileBeingWritten(orvane.Pid(), Dir());
        return written && *written >= (1u << 20);
    }));
    ASSERT_TRUE(orvane.Pause());
    const std::optional<std::uintmax_t> written = UnnamedFileBeingWritten(orvane.Pid(), Dir());
    ASSERT_TRUE(written);
    ASSERT_LT(*written, kLarge);
    EXPECT_EQ(WallFields(orvane.Pid()), "NoNewPrivs:\t1\nSeccomp:\t2\n");  // confined while it copies
    orvane.Send(GetParam().signal);
    orvane.Resume();

    const int status = orvane.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam().signal) << strsignal(WTERMSIG(status));
    EXPECT_EQ(ReadFile(Dir() / "book.repaired.hv3"), AsciiBytes("what stood there"));
    EXPECT_EQ(Names(Dir()), (std::vector<std::string>{"book.hv3", "book.repaired.hv3", "output"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, RepairInterruptTest,
                         ::testing::Values(RepairSignalCase{SIGINT, "INT"}, RepairSignalCase{SIGTERM, "TERM"},
                                           RepairSignalCase{SIGKILL, "KILL"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane::testing
