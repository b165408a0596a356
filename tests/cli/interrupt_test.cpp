// orvane unpack ended by Ctrl-C, SIGTERM or SIGHUP in the middle of an entry: it removes that
// incomplete file, keeps the files already written, and dies by the signal it was sent.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <csignal>
#include <cstring>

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
    const char* jobs;  // -j: with 1 the entry after the large one is never started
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
    ASSERT_TRUE(orvane.WaitForFile(dir / "books" / "large.bin"));
    // Paused, the signals wait until it runs again; it still has writes to make, so it sees them
    // in the middle of the entry.
    ASSERT_TRUE(orvane.Pause());
    ASSERT_LT(fs::file_size(dir / "books" / "large.bin"), static_cast<std::uintmax_t>(kLargeEntrySize));
    for (int signal : c.sent) {
        orvane.Send(signal);
    }
    orvane.Resume();

    const int status = orvane.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.diesBy) << strsignal(WTERMSIG(status));
    EXPECT_FALSE(fs::exists(dir / "books" / "large.bin"));
    if (std::string(c.jobs) == "1") {
        EXPECT_FALSE(fs::exists(dir / "books" / "last.txt"));
    } else if (fs::exists(dir / "books" / "last.txt")) {
        EXPECT_EQ(ReadFile(dir / "books" / "last.txt"), AsciiBytes("last"));  // another thread's, whole
    }
    EXPECT_EQ(ReadFile(dir / "books" / "first.txt"), AsciiBytes("first"));
    EXPECT_EQ(ReadFile(dir / "books" / "keep.txt"), AsciiBytes("mine"));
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
                      InterruptCase{"terminate_with_threads", {}, {SIGTERM}, SIGTERM, "4"}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane::testing
