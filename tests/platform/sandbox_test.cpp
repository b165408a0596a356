// The Linux walls, judged by the real kernel: a child process confined by the platform's own
// calls tries what a hostile archive would want it to do, from its main thread and from a thread
// it starts afterwards, and reports whether the kernel let it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/landlock.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "sandbox.h"
#include "temp_dir.h"

namespace orvane::testing {
namespace {

int KernelLandlockAbi() {
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

std::string KernelLandlockAnswer() {
    errno = 0;
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? "ABI " + std::to_string(abi) : std::string("landlock_create_ruleset: ") + std::strerror(errno);
}

// What the child reports as its exit status.
enum Outcome { kDone = 0, kRefused = 1, kOtherError = 2, kWallsMissing = 3 };

int Report(bool ok) {
    if (ok) {
        return kDone;
    }
    return errno == EACCES || errno == EPERM ? kRefused : kOtherError;
}

int CreateFileAt(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
    }
    return Report(fd >= 0);
}

int ConnectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Report(false);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const int outcome = Report(connected);
    ::close(fd);
    return outcome;
}

int RunTrue() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        ::execv("/bin/true", argv);
        _exit(errno == EPERM || errno == EACCES ? 100 : 101);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return kOtherError;
    }
    switch (WEXITSTATUS(status)) {
    case 0:
        return kDone;
    case 100:
        return kRefused;
    default:
        return kOtherError;
    }
}

// Runs `confine` then `attempt` in a child, on its main thread or on a thread it starts after
// confining itself; the attempt's outcome, or kWallsMissing when a wall `needs` did not go up.
struct Needs {
    bool landlock = false;
    bool seccomp = false;
};
Outcome InChild(const std::function<platform::Walls()>& confine, const std::function<int()>& attempt,
                bool onWorker, Needs needs) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const platform::Walls walls = confine();
        if ((needs.landlock && walls.landlockAbi == 0) || (needs.seccomp && !walls.seccomp)) {
            _exit(kWallsMissing);
        }
        int outcome = kOtherError;
        if (onWorker) {
            std::thread worker([&] { outcome = attempt(); });
            worker.join();
        } else {
            outcome = attempt();
        }
        _exit(outcome);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return kOtherError;
    }
    return static_cast<Outcome>(WEXITSTATUS(status));
}

// A listening socket on a free port of 127.0.0.1, which an unconfined connect reaches.
class Listener {
public:
    Listener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_fd, 4) == 0 && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~Listener() { ::close(m_fd); }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

enum class Attempt { CreateInside, CreateOutside, Connect, Run };

struct WallCase {
    const char* name;
    Attempt attempt;
    bool onWorker;
    bool wallsOn;      // false: the same child with --no-sandbox, which must succeed
    bool needsLandlock;  // only Landlock can refuse it
    Outcome expected;
};

class UnpackWalls : public ::testing::TestWithParam<WallCase> {};

TEST_P(UnpackWalls, TheKernelRefusesWhatAnUnpackNeverDoes) {
    const WallCase& row = GetParam();
    if (row.needsLandlock && KernelLandlockAbi() == 0) {
        GTEST_SKIP() << "this kernel has no Landlock (" << KernelLandlockAnswer() << "): nothing but Landlock keeps writes in a folder";
    }
    const TempDir temp;
    const std::filesystem::path output = temp / "output";
    std::filesystem::create_directories(output);
    WriteFile(temp / "a.hv3", BuildArchive({{u"a.txt", AsciiBytes("a")}}));
    const Listener listener;
    ASSERT_NE(listener.Port(), 0);

    const auto confine = [&] {
        if (!row.wallsOn) {
            platform::LeaveWallsDown();
        }
        return platform::ConfineUnpack({temp / "a.hv3"}, {output}, {});
    };
    const auto attempt = [&]() -> int {
        switch (row.attempt) {
        case Attempt::CreateInside:
            return CreateFileAt(output / "sub.txt");
        case Attempt::CreateOutside:
            return CreateFileAt(temp / "escaped.txt");
        case Attempt::Connect:
            return ConnectTo(listener.Port());
        case Attempt::Run:
            return RunTrue();
        }
        return kOtherError;
    };
    const Needs needs{row.wallsOn && row.needsLandlock, row.wallsOn && !row.needsLandlock};
    EXPECT_EQ(InChild(confine, attempt, row.onWorker, needs), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnpackWalls,
    ::testing::Values(
        WallCase{"WriteInsideOutput", Attempt::CreateInside, false, true, true, kDone},
        WallCase{"WriteInsideOutputFromWorker", Attempt::CreateInside, true, true, true, kDone},
        WallCase{"WriteOutsideOutput", Attempt::CreateOutside, false, true, true, kRefused},
        WallCase{"WriteOutsideOutputFromWorker", Attempt::CreateOutside, true, true, true, kRefused},
        WallCase{"WriteOutsideWithoutWalls", Attempt::CreateOutside, true, false, true, kDone},
        WallCase{"Connect", Attempt::Connect, false, true, false, kRefused},
        WallCase{"ConnectFromWorker", Attempt::Connect, true, true, false, kRefused},
        WallCase{"ConnectWithoutWalls", Attempt::Connect, true, false, false, kDone},
        WallCase{"RunProgram", Attempt::Run, false, true, false, kRefused},
        WallCase{"RunProgramFromWorker", Attempt::Run, true, true, false, kRefused},
        WallCase{"RunProgramWithoutWalls", Attempt::Run, true, false, false, kDone}),
    [](const ::testing::TestParamInfo<WallCase>& info) { return std::string(info.param.name); });

// list, info, test and cat write nothing at all; pack writes beside its archive only.
TEST(CommandWalls, ReadingCommandsWriteNowhereAndPackOnlyBesideItsArchive) {
    if (KernelLandlockAbi() == 0) {
        GTEST_SKIP() << "this kernel has no Landlock (" << KernelLandlockAnswer() << ")";
    }
    const TempDir temp;
    std::filesystem::create_directories(temp / "source");
    std::filesystem::create_directories(temp / "target");
    WriteFile(temp / "source" / "a.txt", AsciiBytes("a"));
    WriteFile(temp / "a.hv3", BuildArchive({{u"a.txt", AsciiBytes("a")}}));
    const Needs landlock{true, true};
    const auto reading = [&] { return platform::ConfineReading({temp / "a.hv3"}, {}); };
    const auto packing = [&] { return platform::ConfinePack({temp / "source"}, temp / "target", {}); };
    const auto readArchive = [&] { return Report(ReadFile(temp / "a.hv3").size() > 0); };
    const auto readSource = [&] { return Report(ReadFile(temp / "source" / "a.txt").size() == 1); };

    EXPECT_EQ(InChild(reading, readArchive, true, landlock), kDone);
    EXPECT_EQ(InChild(reading, [&] { return CreateFileAt(temp / "new.txt"); }, true, landlock), kRefused);
    EXPECT_EQ(InChild(packing, readSource, true, landlock), kDone);
    EXPECT_EQ(InChild(packing, [&] { return CreateFileAt(temp / "target" / "a.hv3"); }, true, landlock), kDone);
    EXPECT_EQ(InChild(packing, [&] { return CreateFileAt(temp / "source" / "b.txt"); }, true, landlock), kRefused);
    EXPECT_EQ(InChild(packing, readArchive, true, landlock), kRefused);
}

// Landlock holds the calling thread and those it starts later, never one already running: with
// another thread alive no Landlock wall is claimed, rather than one that the other thread would
// walk around. seccomp reaches every thread (TSYNC), so it still goes up.
platform::Walls ConfineBesideAThread(const std::filesystem::path& output) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        _exit(kOtherError);
    }
    std::thread early([&] {
        char byte = 0;
        (void)!::read(pipeFds[0], &byte, 1);  // alive until the walls are raised
    });
    const platform::Walls walls = platform::ConfineUnpack({}, {output}, {});
    (void)!::write(pipeFds[1], "x", 1);
    early.join();
    return walls;
}

TEST(CommandWalls, NoLandlockWallIsClaimedWhileAnotherThreadRuns) {
    if (KernelLandlockAbi() == 0) {
        GTEST_SKIP() << "this kernel has no Landlock (" << KernelLandlockAnswer() << ")";
    }
    const TempDir temp;
    const auto confine = [&] {
        const platform::Walls walls = ConfineBesideAThread(temp.path());
        _exit(walls.landlockAbi == 0 && walls.seccomp ? kDone : kWallsMissing);
        return walls;
    };
    EXPECT_EQ(InChild(confine, [] { return kDone; }, false, {}), kDone);
}

// The system-call filter by itself, as on a kernel without Landlock (here Landlock stays down
// because of the thread above): no program is run and no socket made, from either thread.
TEST(CommandWalls, SeccompAloneRefusesRunningAndConnecting) {
    const TempDir temp;
    const Listener listener;
    ASSERT_NE(listener.Port(), 0);
    const auto confine = [&] { return ConfineBesideAThread(temp.path()); };
    const Needs seccomp{false, true};
    for (const bool onWorker : {false, true}) {
        EXPECT_EQ(InChild(confine, RunTrue, onWorker, seccomp), kRefused) << "worker: " << onWorker;
        EXPECT_EQ(InChild(confine, [&] { return ConnectTo(listener.Port()); }, onWorker, seccomp), kRefused)
            << "worker: " << onWorker;
    }
}

// The filter compiled into orvane, call by call: each refused call fails with its own errno
// (the process goes on to report a clean error), on the main thread and on a later one.
struct CallCase {
    const char* name;
    long (*call)();
    int expectedErrno;
};

class FilteredCalls : public ::testing::TestWithParam<CallCase> {};

TEST_P(FilteredCalls, FailWithTheirErrno) {
    const CallCase& row = GetParam();
    const auto confine = [&] { return platform::ConfineReading({}, {}); };
    const auto attempt = [&]() -> int {
        errno = 0;
        return row.call() == -1 && errno == row.expectedErrno ? kRefused : kDone;
    };
    for (const bool onWorker : {false, true}) {
        EXPECT_EQ(InChild(confine, attempt, onWorker, {false, true}), kRefused) << "worker: " << onWorker;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FilteredCalls,
    ::testing::Values(
        CallCase{"NewUserNamespace", [] { return ::syscall(SYS_unshare, CLONE_NEWUSER); }, EPERM},
        // clone3's flags are out of the filter's sight: the C library falls back to clone.
        CallCase{"Clone3", [] { return ::syscall(SYS_clone3, nullptr, 0); }, ENOSYS},
        CallCase{"Personality", [] { return ::syscall(SYS_personality, 0xffffffffUL); }, EPERM},
        CallCase{"Bpf", [] { return ::syscall(SYS_bpf, 0, nullptr, 0); }, EPERM},
        CallCase{"ProcessVmWritev", [] { return ::syscall(SYS_process_vm_writev, 1, nullptr, 0, nullptr, 0, 0); }, EPERM},
        CallCase{"Socketpair", [] {
            int fds[2];
            return static_cast<long>(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        }, EPERM}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane::testing
