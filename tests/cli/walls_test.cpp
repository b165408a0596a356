// The walls as a user meets them: on by default in every command, off with --no-sandbox, and
// named by --version. The kernel shows a process's seccomp filter and no_new_privs in
// /proc/PID/status; orvane cat is caught there while it writes an entry into a full pipe, which
// it only does once it has confined itself.
#include <unistd.h>

#include <sstream>

#include "background_program.h"
#include "orvane_fixture.h"

namespace orvane::testing {
namespace {

struct WallsRow {
    const char* name;
    std::vector<std::string> leading;  // the words before the command
    std::string expected;
};

class WallsUpTest : public OrvaneTest, public ::testing::WithParamInterface<WallsRow> {};

TEST_P(WallsUpTest, CatRunsConfinedUnlessToldNot) {
    const Bytes data = Pattern(1 << 20);  // far more than a pipe holds
    Write("big.hv3", BuildArchive({{u"big.bin", data}}));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::vector<std::string> arguments = GetParam().leading;
    for (const char* word : {"cat", "big.hv3", "big.bin"}) {
        arguments.push_back(word);
    }
    BackgroundProgram cat(ORVANE_PROGRAM, arguments, Dir(), pipeFds[1]);
    ::close(pipeFds[1]);

    char first = 0;
    ASSERT_EQ(::read(pipeFds[0], &first, 1), 1);  // the data flows: orvane is past its walls
    EXPECT_EQ(WallFields(cat.Pid()), GetParam().expected);

    std::string rest(1 << 16, '\0');
    std::size_t received = 1;
    for (ssize_t got; (got = ::read(pipeFds[0], rest.data(), rest.size())) > 0;) {
        received += static_cast<std::size_t>(got);
    }
    ::close(pipeFds[0]);
    const int status = cat.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(received, data.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, WallsUpTest,
                         ::testing::Values(WallsRow{"ByDefault", {}, "NoNewPrivs:\t1\nSeccomp:\t2\n"},
                                           WallsRow{"NoSandbox", {"--no-sandbox"}, "NoNewPrivs:\t0\nSeccomp:\t0\n"}),
                         [](const ::testing::TestParamInfo<WallsRow>& info) { return std::string(info.param.name); });

// test, like cat, confines itself before it reads: caught while its report of many archives
// fills a pipe nobody reads yet.
TEST_F(OrvaneTest, TestRunsConfined) {
    Write("book.hv3", BuildArchive({{u"a.txt", AsciiBytes("a")}}));
    std::vector<std::string> arguments{"test"};
    arguments.insert(arguments.end(), 3000, "book.hv3");  // some 90 KiB of lines, more than a pipe holds
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    BackgroundProgram test(ORVANE_PROGRAM, arguments, Dir(), pipeFds[1]);
    ::close(pipeFds[1]);
    char first = 0;
    ASSERT_EQ(::read(pipeFds[0], &first, 1), 1);
    EXPECT_EQ(WallFields(test.Pid()), "NoNewPrivs:\t1\nSeccomp:\t2\n");
    std::string rest(1 << 16, '\0');
    while (::read(pipeFds[0], rest.data(), rest.size()) > 0) {
    }
    ::close(pipeFds[0]);
    const int status = test.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(OrvaneTest, VersionNamesTheWallsOrSaysTheyAreOff) {
    for (const char* flag : {"--version", "-v"}) {
        const ProgramResult version = Run({flag});
        EXPECT_EQ(version.exitStatus, 0);
        EXPECT_EQ(version.out.rfind("orvane " ORVANE_VERSION "\nsandbox: ", 0), 0U) << version.out;
        EXPECT_NE(version.out.find("seccomp"), std::string::npos) << version.out;
    }
    const ProgramResult off = Run({"--no-sandbox", "--version"});
    EXPECT_EQ(off.out, "orvane " ORVANE_VERSION "\nsandbox: off (--no-sandbox)\n");
}

// With the walls up every command still does its whole work, lazily read catalogues included.
TEST_F(OrvaneTest, ConfinedCommandsStillSpeakKorean) {
    Write("a.hv3", BuildArchive({{u"a.txt", AsciiBytes("a")}}));
    const ProgramResult listed =
        RunProgram(ORVANE_PROGRAM, {"list", "a.hv3", "gone.hv3"}, Dir(), {}, {"LANG=ko_KR.UTF-8"});
    EXPECT_NE(listed.out.find("a.txt"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.err.rfind("orvane: 파일을 열 수 없음: gone.hv3 (", 0), 0U) << listed.err;
}

}  // namespace
}  // namespace orvane::testing
