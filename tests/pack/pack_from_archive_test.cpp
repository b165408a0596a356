// orvane pack @ARCHIVE: archives bsdtar makes, in every format it writes, packed without a
// detour through the disk; links, folders and bad sources by pack's rules.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <thread>

#include "hv3_reader.h"
#include "run_program.h"
#include "temp_dir.h"
#include "test_archives.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

using SourceTree = std::map<std::string, Bytes>;

// Checks `orvane pack @ARCHIVE` from outside, by running the built program on archives that bsdtar
// has just made. A test writes files into its scratch folder, has bsdtar archive them, packs the
// result through Run, and then looks at the exit status, the text on stderr and the entries that
// ReadBack takes out of the new archive. Both programs run with Dir() as their working folder,
// which is why the arguments can be bare names such as new.hv3. The scratch folder belongs to the
// fixture object, so tests can use the same names without meeting each other's files.
class PackFromArchiveTest : public ::testing::Test {
protected:
    ProgramResult Run(const std::vector<std::string>& arguments) {
        return RunProgram(ORVANE_PROGRAM, arguments, Dir());
    }
    fs::path Dir() const { return m_dir.path(); }

    // Keys are paths with '/' between folders, and parents are made as needed, so "a/b/c/d.txt"
    // alone creates a, b and c. A SourceTree has no way to describe an empty folder; a test that
    // wants one creates it afterwards.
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
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // work only in functions returning void.
        EXPECT_EQ(reader.Open(archive), 0) << archive;
        TempDir scratch;
        for (int i = 0; i < reader.GetEntryCount(); ++i) {
            // One output path serves every entry, so its bytes must be read before the next round
            // extracts over them.
            const fs::path out = scratch / "extracted";
            EXPECT_EQ(reader.ExtractEntry(out, static_cast<std::uint32_t>(i)), 0);
            std::u16string name = reader.GetEntry(i).name;
            std::replace(name.begin(), name.end(), u'\\', u'/');
            // Entries are keyed by name, so two of the same name would end up as one here, the
            // later replacing the earlier.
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

// gtest finds this overload by the argument's type and uses it in failure messages instead of
// dumping the struct's raw bytes.
void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.archive;
}

class PackSourceFormatTest : public PackFromArchiveTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(PackSourceFormatTest, EveryFileOfTheArchiveComesBackWithItsNameBytesAndTime) {
    // The rows cover names outside ASCII, a space in a folder name, an empty file, a file of
    // 3145733 bytes that ends off any round block size, and a file three folders deep.
    const SourceTree tree = {{"폴더/하위 폴더/봄날의 노래.txt", AsciiBytes("노래")},
                       {"빈 파일.txt", {}},
                       {"big.bin", Pattern(3 * 1024 * 1024 + 5)},
                       {"a/b/c/d.txt", AsciiBytes("deep")}};
    MakeTree(Dir() / "tree", tree);
    // Moves every time 400 days back, so a pack that stamped its entries with the current time
    // would show another day in the listing below.
    for (const auto& item : fs::recursive_directory_iterator(Dir() / "tree")) {
        fs::last_write_time(item.path(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    }
    std::vector<std::string> create = {"-a", "-cf", GetParam().archive};
    create.insert(create.end(), GetParam().bsdtarFormat.begin(), GetParam().bsdtarFormat.end());
    // With -C, bsdtar enters tree and archives ".", so a tar's members are called "./big.bin" and
    // the like. The comparison with `tree` below therefore also shows that pack drops the leading
    // "./".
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
    // Takes the expected day from the file itself, in UTC, as the date part that list prints
    // before the 'T'. The ten characters and the closing NUL fit the 16 bytes of `text`.
    const std::string day = [&] {
        struct stat info {};
        stat((Dir() / "tree" / "big.bin").c_str(), &info);
        char text[16];
        const std::time_t seconds = info.st_mtime;
        std::strftime(text, sizeof text, "%Y-%m-%d", std::gmtime(&seconds));
        return std::string(text);
    }();
    // Two lines of the listing are not entries: with the four files of `tree`, list must print six
    // lines.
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
                             // gtest allows only letters, digits and underscores in the name of a
                             // parameterised test, so in.tar.gz becomes in_tar_gz.
                             std::string label = info.param.archive;
                             std::replace(label.begin(), label.end(), '.', '_');
                             return label;
                         });

TEST_F(PackFromArchiveTest, PlainPathsAndArchivesTogetherAndAConvertedArchiveComesBackTheSame) {
    MakeTree(Dir() / "tree", {{"a.txt", AsciiBytes("a")}, {"sub/b.txt", AsciiBytes("b")}});
    ASSERT_EQ(RunProgram(ORVANE_BSDTAR, {"-cf", "old.zip", "--format", "zip", "-C", "tree", "."}, Dir()).exitStatus, 0);
    WriteFile(Dir() / "extra.txt", AsciiBytes("extra"));
    // The leading '@' is what tells the two sources apart: extra.txt is packed as a file, old.zip
    // is opened and its members are packed.
    const ProgramResult result = Run({"pack", "-q", "-o", "new.hv3", "extra.txt", "@old.zip"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // A map, so the comparisons cover names and bytes but not the order of the entries.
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
    // Status 1 does not mean here that nothing was written: the entries left out are reported, and
    // new.hv3 still holds a.txt. A refused source also gives 1, but leaves no archive.
    EXPECT_EQ(result.exitStatus, 1);
    // The message joins the source and the member's name exactly as the tar holds it, hence the
    // "./" in the middle.
    EXPECT_NE(result.err.find("a link inside the archive, which is not followed; left out: in.tar/./link"),
              std::string::npos) << result.err;
    EXPECT_NE(result.err.find("empty folder, not stored (archives hold files only): in.tar/./empty/"),
              std::string::npos) << result.err;
    EXPECT_TRUE(ReadBack(Dir() / "new.hv3") == (SourceTree{{"a.txt", AsciiBytes("a")}}));
}

// Members of a source, in its order: their names and sizes.
using Members = std::vector<std::pair<std::string, std::size_t>>;

struct HeldCase {
    const char* label;
    Members members;
};

void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.label;
}

class PackHeldTest : public PackFromArchiveTest, public ::testing::WithParamInterface<HeldCase> {};

// Members held in memory from the one read that lists them, and those past the 8 MiB held,
// read again: the archive is the very one packed from the same files on disk.
TEST_P(PackHeldTest, TheArchiveIsTheOnePackedFromTheSameFilesOnDisk) {
    std::vector<std::string> names;
    // Each file gets its own seed, so the contents of two members swapped or mixed up would show
    // in the final comparison.
    unsigned seed = 1;
    for (const auto& [name, size] : GetParam().members) {
        WriteFile(Dir() / name, Pattern(size, seed++));
        names.push_back(name);
    }
    std::vector<std::string> create = {"-cf", "in.tar"};
    // The names go to bsdtar and to the pack from disk in the same order, since the order of
    // entries is part of what the two results must share.
    create.insert(create.end(), names.begin(), names.end());
    ASSERT_EQ(RunProgram(ORVANE_BSDTAR, create, Dir()).exitStatus, 0);
    // Both packs are given the same --mtime, so file times cannot be what makes the two archives
    // differ.
    std::vector<std::string> fromDisk = {"pack", "-q", "--mtime", "0", "-o", "disk.hv3"};
    fromDisk.insert(fromDisk.end(), names.begin(), names.end());
    ASSERT_EQ(Run(fromDisk).exitStatus, 0);

    const ProgramResult result = Run({"pack", "-q", "--mtime", "0", "-o", "from.hv3", "@in.tar"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Compares the archive files whole, which is stricter than ReadBack: order, stored times and
    // layout must agree, not just names and contents.
    EXPECT_TRUE(ReadFile(Dir() / "from.hv3") == ReadFile(Dir() / "disk.hv3"));
}

constexpr std::size_t kMiB = 1024 * 1024;

// Against the 8 MiB held (8388608 bytes), the first case totals 3 + 307200 + 0 + 5242880 = 5550083
// and fits. In the second, 1 MiB and then 15 MiB make 16 MiB, so the limit is passed at the second
// member; in the third, the 17 MiB of a.bin pass it at once.
INSTANTIATE_TEST_SUITE_P(
    Budget, PackHeldTest,
    ::testing::Values(HeldCase{"all_held", {{"a.txt", 3}, {"b.bin", 300 * 1024}, {"c.txt", 0}, {"d.bin", 5 * kMiB}}},
                      // a.bin is held; b.bin would pass the budget, so it and c.txt are read again.
                      HeldCase{"past_the_budget", {{"a.bin", kMiB}, {"b.bin", 15 * kMiB}, {"c.txt", 5}}},
                      HeldCase{"first_past_the_budget", {{"a.bin", 17 * kMiB}, {"b.txt", 7}}}),
    [](const auto& info) { return std::string(info.param.label); });

// A pipe that gives `bytes` to the first reader to open it. A reader that opens it again gets an
// empty stream at once, so that a second read fails rather than waits for good.
class OneShotPipe {
public:
    // The pipe must exist before the thread starts, as Serve opens it by name.
    OneShotPipe(const fs::path& path, Bytes bytes) : m_path(path), m_bytes(std::move(bytes)) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        // Started in the body and not in the initialiser list: m_done is declared after m_writer,
        // so only here is it sure to be set before Serve reads it.
        m_writer = std::thread([this] { Serve(); });
    }
    // Serve looks at m_done only after its first open has returned, so some reader must have
    // opened the pipe by now, or the join would wait on.
    ~OneShotPipe() {
        m_done = true;
        m_writer.join();
    }
private:
    void Serve() {
        // A reader that stops early makes the write fail with EPIPE rather than end the tests.
        sigset_t pipeSignal;
        // The signal for a failed write goes to the thread that wrote, so blocking it in this
        // thread is enough and the rest of the test program keeps its own mask.
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = open(m_path.c_str(), O_WRONLY);  // waits for the first reader
        // A write may take only part of what is offered, so each round goes on from `written`. An
        // archive larger than the pipe's buffer goes through only as fast as the reader drains it.
        for (std::size_t written = 0; fd >= 0 && written < m_bytes.size();) {
            const ssize_t count = write(fd, m_bytes.data() + written, m_bytes.size() - written);
            if (count <= 0) {
                break;  // the reader stopped reading
            }
            written += static_cast<std::size_t>(count);
        }
        // Closing the only write end is what gives the reader its end of file; while it stayed
        // open, a reader reading to the end would wait for more.
        if (fd >= 0) {
            close(fd);
        }
        // Opening without waiting succeeds only while a reader has it open.
        while (!m_done) {
            // A waiting open would block here with no reader and never see m_done. When it
            // succeeds, the immediate close gives the late reader an end of file with no bytes.
            if (const int again = open(m_path.c_str(), O_WRONLY | O_NONBLOCK); again >= 0) {
                close(again);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    fs::path m_path;
    Bytes m_bytes;
    std::thread m_writer;
    // Set by the test's thread in the destructor while Serve polls it in the other, hence atomic.
    std::atomic<bool> m_done{false};
};

TEST_F(PackFromArchiveTest, AnArchiveFromAPipeIsReadOnceAndOneThatPassesTheMemoryHeldIsRefused) {
    MakeTree(Dir() / "tree", {{"a.txt", AsciiBytes("a")}, {"b.bin", Pattern(200 * 1024)}});
    ASSERT_EQ(RunProgram(ORVANE_BSDTAR, {"-cf", "small.tar", "-C", "tree", "."}, Dir()).exitStatus, 0);
    {
        // The block ends the pipe's life, and joins its thread, before the path is removed and
        // used again below.
        OneShotPipe pipe(Dir() / "pipe.tar", ReadFile(Dir() / "small.tar"));
        const ProgramResult result = Run({"pack", "-q", "-o", "new.hv3", "@pipe.tar"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
    }
    EXPECT_TRUE(ReadBack(Dir() / "new.hv3") == (SourceTree{{"a.txt", AsciiBytes("a")}, {"b.bin", Pattern(200 * 1024)}}));
    // mkfifo fails on a path that exists, so the first pipe has to go before the second takes its
    // name.
    fs::remove(Dir() / "pipe.tar");

    // Adds 17 MiB to the same tree, whose other files come to 204801 bytes, so the total is now
    // well past the 8 MiB limit and a second read would be needed.
    WriteFile(Dir() / "tree" / "c.bin", Pattern(17 * kMiB));
    ASSERT_EQ(RunProgram(ORVANE_BSDTAR, {"-cf", "large.tar", "-C", "tree", "."}, Dir()).exitStatus, 0);
    {
        OneShotPipe pipe(Dir() / "pipe.tar", ReadFile(Dir() / "large.tar"));
        const ProgramResult result = Run({"pack", "-q", "-o", "large.hv3", "@pipe.tar"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.err.find("cannot read it as an archive (it can be read only once, as it is not a regular "
                                  "file, and its files pass the 8 MiB held in memory): pipe.tar"),
                  std::string::npos) << result.err;
    }
    EXPECT_FALSE(fs::exists(Dir() / "large.hv3"));
}

// Damage in the data of a member that would be held is found where the member is copied, and
// told as without the holding: the member named, no archive written.
TEST_F(PackFromArchiveTest, DamagedDataInASmallMemberIsNamedWithTheMemberAndNothingIsWritten) {
    MakeTree(Dir() / "tree", {{"a.txt", AsciiBytes("hello, stored data")}, {"b.txt", AsciiBytes("second")}});
    // Stored without compression, the text of a.txt stands in the zip as it is, so the search
    // below can find it.
    ASSERT_EQ(RunProgram(ORVANE_BSDTAR, {"--format", "zip", "--options", "zip:compression=store", "-cf", "in.zip", "-C",
                                         "tree", "a.txt", "b.txt"}, Dir()).exitStatus, 0);
    Bytes zip = ReadFile(Dir() / "in.zip");
    const Bytes word = AsciiBytes("hello");
    // The byte found is then changed by one bit, 'h' (0x68) to 'i' (0x69). Lengths and the
    // recorded CRC stay as they were, so the members can still be listed and only the check of the
    // data fails. The ASSERT guards that write, as the end iterator must not be dereferenced.
    const auto at = std::search(zip.begin(), zip.end(), word.begin(), word.end());
    ASSERT_NE(at, zip.end());
    *at ^= 1;
    WriteFile(Dir() / "in.zip", zip);
    const ProgramResult result = Run({"pack", "-q", "-o", "new.hv3", "@in.zip"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("ZIP bad CRC"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(": in.zip/"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(Dir() / "new.hv3"));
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
    // Every case gets both text.tar and tree/x; an empty bsdtar list selects the text file as the
    // source, any other list makes in.tar from tree/x.
    WriteFile(Dir() / "text.tar", AsciiBytes("this is no archive, only words in a file"));
    fs::create_directories(Dir() / "tree");
    WriteFile(Dir() / "tree" / "x", AsciiBytes("x"));
    if (!GetParam().bsdtar.empty()) {
        const ProgramResult made = RunProgram(ORVANE_BSDTAR, GetParam().bsdtar, Dir());
        // bsdtar itself must succeed, so that the refusal checked below comes from pack and not
        // from an in.tar that was never made.
        ASSERT_EQ(made.exitStatus, 0) << made.err;
    }
    const std::string source = GetParam().bsdtar.empty() ? "@text.tar" : "@in.tar";
    const ProgramResult result = Run({"pack", "-q", "-o", "new.hv3", source});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("no archive written"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(Dir() / "new.hv3"));
}

// The -s rules use commas as delimiters because the names contain slashes. The backslash passes
// two levels of escaping: the C++ literal a\\\\b reaches bsdtar as a\\b, which names the member
// a\b. Giving tree/x twice stores two members under one name.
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
