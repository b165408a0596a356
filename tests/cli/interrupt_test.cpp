// orvane unpack ended in the middle of an entry: by Ctrl-C, SIGTERM or SIGHUP, alone or in a
// burst, it drops that incomplete file, keeps the files already written, and dies by the first
// signal it was sent; killed outright at any moment, it leaves no partial file under any name.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "background_program.h"
#include "large_archive.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

struct InterruptCase {
    const char* label;
    std::vector<int> ignoredAtStart;
    std::vector<int> sent;
    int diesBy;
    const char* jobs;    // -j: with 1 the entry after the large one is never started
    bool burst = false;  // sent 1 ms apart while orvane runs, as a double Ctrl-C or timeout(1) sends
    // With threads, the first handler to run decides, and on a loaded machine a thread that took
    // the first signal can be preempted while another runs the second's handler (seen once under
    // the sanitizers): either signal of such a burst may then end it, never a third kind.
    int orDiesBy = 0;
};


void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.label;
}

class InterruptTest : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptTest, RemovesTheIncompleteFileAndDiesByTheSignal) {
    const InterruptCase& c = GetParam();
    TempDir dir;
    WriteLargeArchive(dir / "books.hv3");
    const auto archiveSize = fs::file_size(dir / "books.hv3");
    fs::create_directory(dir / "books");
    WriteFile(dir / "books" / "keep.txt", AsciiBytes("mine"));
    const int output = open((dir / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);

    BackgroundProgram orvane(ORVANE_PROGRAM, {"unpack", "-j", c.jobs, "books.hv3"}, dir.path(), output,
                             c.ignoredAtStart);
    close(output);
    // The large entry is written without a name; once it holds some bytes orvane is in its middle.
    ASSERT_TRUE(orvane.WaitUntil([&] { return UnnamedFileBeingWritten(orvane.Pid(), dir / "books").value_or(0) > 0; }));
    EXPECT_FALSE(fs::exists(dir / "books" / "large.bin"));
    if (c.burst) {
        for (int signal : c.sent) {
            orvane.Send(signal);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else {
        // Paused, the signals wait until it runs again; it still has writes to make, so it sees
        // them in the middle of the entry.
        ASSERT_TRUE(orvane.Pause());
        ASSERT_LT(UnnamedFileBeingWritten(orvane.Pid(), dir / "books").value_or(0),
                  static_cast<std::uintmax_t>(kLargeEntrySize));
        for (int signal : c.sent) {
            orvane.Send(signal);
        }
        orvane.Resume();
    }

    const int status = orvane.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    if (c.orDiesBy != 0 && WTERMSIG(status) == c.orDiesBy) {
        std::printf("ended by the burst's second signal: %s\n", strsignal(c.orDiesBy));
    } else {
        EXPECT_EQ(WTERMSIG(status), c.diesBy) << strsignal(WTERMSIG(status));
    }
    EXPECT_FALSE(fs::exists(dir / "books" / "large.bin"));
    if (std::string(c.jobs) == "1") {
        EXPECT_FALSE(fs::exists(dir / "books" / "last.txt"));
    } else if (fs::exists(dir / "books" / "last.txt")) {
        EXPECT_EQ(ReadFile(dir / "books" / "last.txt"), AsciiBytes("last"));  // another thread's, whole
    }
    // One thread writes the entries in order, so the one before the large entry is done; with
    // threads another thread may still have held it when the stop came (seen under the
    // sanitizers on a loaded machine): then it is whole or absent.
    if (std::string(c.jobs) == "1" || fs::exists(dir / "books" / "first.txt")) {
        EXPECT_EQ(ReadFile(dir / "books" / "first.txt"), AsciiBytes("first"));
    }
    EXPECT_EQ(ReadFile(dir / "books" / "keep.txt"), AsciiBytes("mine"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "books"), fs::directory_iterator()),
              1 + fs::exists(dir / "books" / "first.txt") + fs::exists(dir / "books" / "last.txt"))
        << "nothing else, no temporary file";
    EXPECT_EQ(fs::file_size(dir / "books.hv3"), archiveSize);
    EXPECT_EQ(ReadFile(dir / "output"), Bytes{});
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptTest,
    ::testing::Values(InterruptCase{"ctrl_c", {}, {SIGINT}, SIGINT, "1"},
                      InterruptCase{"terminate", {}, {SIGTERM}, SIGTERM, "1"},
                      InterruptCase{"hang_up", {}, {SIGHUP}, SIGHUP, "1"},
                      // Started with nohup: the hang-up passes unnoticed, a later SIGTERM ends it.
                      InterruptCase{"hang_up_ignored_since_start", {SIGHUP}, {SIGHUP, SIGTERM}, SIGTERM, "1"},
                      InterruptCase{"ctrl_c_with_threads", {}, {SIGINT}, SIGINT, "4"},
                      InterruptCase{"terminate_with_threads", {}, {SIGTERM}, SIGTERM, "4"},
                      // A burst is one interrupt: the clean-up runs to its end, the first decides.
                      InterruptCase{"double_ctrl_c", {}, {SIGINT, SIGINT}, SIGINT, "1", true},
                      InterruptCase{"ctrl_c_terminate_ctrl_c_with_threads", {}, {SIGINT, SIGTERM, SIGINT}, SIGINT,
                                    "4", true, SIGTERM}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) { return std::string(info.param.label); });

// Killed outright (SIGKILL: no clean-up at all) at some moment of a real unpack of large and small
// entries, some over older files: every name holds its entry whole or its old content, and
// nothing else is in the folder, not even a temporary file. Rows: when the kill comes, and -j.
struct KillCase {
    const char* label;
    int afterMilliseconds;
    const char* jobs;
};

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.label;
}

class KillTest : public ::testing::TestWithParam<KillCase> {};

// Four 8 MiB entries (copied by the kernel) among 300 of 4 KiB.
std::vector<EntrySpec> KillTestEntries() {
    std::vector<EntrySpec> entries;
    for (unsigned i = 0; i < 304; ++i) {
        const bool large = i % 76 == 0;
        const std::string digits = std::to_string(i);
        entries.push_back({(large ? u"big" : u"small") + std::u16string(digits.begin(), digits.end()),
                           Pattern(large ? 8u << 20 : 4096u, i)});
    }
    return entries;
}

TEST_P(KillTest, LeavesEveryNameWholeOrAsItWas) {
    const KillCase& c = GetParam();
    static const std::vector<EntrySpec> entries = KillTestEntries();
    static const Bytes archive = BuildArchive(entries);
    TempDir dir;
    WriteFile(dir / "books.hv3", archive);
    fs::create_directory(dir / "books");
    std::map<fs::path, Bytes> expected;  // what each name may hold besides its entry
    for (const char* old : {"big76", "small1", "small150", "small303"}) {
        WriteFile(dir / "books" / old, AsciiBytes("old"));
        expected[old] = AsciiBytes("old");
    }
    const int output = open((dir / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    BackgroundProgram orvane(ORVANE_PROGRAM, {"unpack", "-q", "-j", c.jobs, "books.hv3"}, dir.path(), output);
    close(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMilliseconds));
    orvane.Send(SIGKILL);
    orvane.Wait();

    for (const auto& item : fs::directory_iterator(dir / "books")) {
        const fs::path name = item.path().filename();
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const EntrySpec& e) { return fs::path(e.name) == name; });
        ASSERT_NE(entry, entries.end()) << name << ": not an entry's name";
        const Bytes bytes = ReadFile(item.path());
        if (bytes != entry->data) {
            EXPECT_EQ(bytes, expected[name]) << name << ": neither the entry nor the old file";
        }
    }
    for (const auto& [name, old] : expected) {
        EXPECT_TRUE(fs::exists(dir / "books" / name)) << name << ": an old file is replaced, never removed";
    }
    EXPECT_EQ(fs::file_size(dir / "books.hv3"), archive.size());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, KillTest,
    ::testing::Values(KillCase{"at_once", 0, "1"}, KillCase{"early", 3, "1"}, KillCase{"later", 12, "1"},
                      KillCase{"early_with_threads", 2, "4"}, KillCase{"midway_with_threads", 8, "4"},
                      KillCase{"late_with_threads", 30, "4"}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane::testing
