// A write that the file system refuses only when the file is closed (network and quota file
// systems do so) is a failed entry, never counted as written, and leaves no file: on a file
// system without unnamed files (O_TMPFILE), as this FUSE folder is, nor a temporary one; an
// unnamed file that fails so is no more written, and pack's archive never takes its name.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <seccomp.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "mount_table.h"
#include "run_program.h"
#include "temp_dir.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

bool IsMountPoint(const fs::path& folder) {
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5 && fields >> field; ++i) {
        }
        if (mount::UnescapeMountField(field) == folder.string()) {
            return true;
        }
    }
    return false;
}

// The failing folder served at `point` from `backing` until the object goes.
class FailingCloseFolder {
public:
    FailingCloseFolder(const fs::path& backing, const fs::path& point, const fs::path& log) : m_point(point) {
        m_child = fork();
        if (m_child == 0) {
            for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
                std::signal(signal, SIG_DFL);
            }
            const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err < 0 || dup2(err, 2) < 0) {
                _exit(127);
            }
            execl(ORVANE_FAILING_CLOSE_FOLDER, ORVANE_FAILING_CLOSE_FOLDER, backing.c_str(), point.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int round = 0; round < 3000 && !IsMountPoint(point); ++round) {
            int status = 0;
            if (waitpid(m_child, &status, WNOHANG) == m_child) {
                m_child = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~FailingCloseFolder() {
        if (m_child <= 0) {
            return;
        }
        if (IsMountPoint(m_point)) {
            RunProgram("/usr/bin/fusermount3", {"-u", "-z", m_point.string()}, "/");
        }
        int status = 0;
        waitpid(m_child, &status, 0);
    }
    FailingCloseFolder(const FailingCloseFolder&) = delete;
    FailingCloseFolder& operator=(const FailingCloseFolder&) = delete;

    bool Mounted() const { return m_child > 0 && IsMountPoint(m_point); }

private:
    fs::path m_point;
    pid_t m_child = -1;
};

// A small entry (read and written) and a large one (copied by the kernel where it can), with one
// thread and with two.
TEST(FailingCloseTest, AWriteRefusedAtCloseFailsTheEntry) {
    TempDir scratch;
    fs::create_directory(scratch / "backing");
    fs::create_directory(scratch / "folder");
    const fs::path archive = scratch / "book.hv3";
    WriteFile(archive, BuildArchive({{u"small.txt", Pattern(100, 1)}, {u"large.bin", Pattern(300 * 1024, 2)}}));
    FailingCloseFolder folder(scratch / "backing", scratch / "folder", scratch / "folder.log");
    ASSERT_TRUE(folder.Mounted()) << Utf8Path(scratch / "folder.log");

    for (const char* workers : {"1", "2"}) {
        const ProgramResult result = RunProgram(
            ORVANE_PROGRAM, {"unpack", "-q", "-j", workers, "-o", (scratch / "folder").string(), archive.string()},
            scratch.path());
        EXPECT_EQ(result.exitStatus, 1) << workers << " threads\n" << result.err;
        for (const char* name : {"small.txt", "large.bin"}) {
            EXPECT_NE(result.err.find(std::string(name) + ": Input/output error\n"), std::string::npos)
                << name << '\n' << result.err;
        }
        // Whole or absent: neither the entries' names nor the temporary names of a file system
        // without unnamed files are left behind.
        EXPECT_TRUE(fs::is_empty(scratch / "backing" / "book")) << workers << " threads";
    }
}

// pack's archive: the close that reports the lost write fails the pack, and neither the archive's
// name nor its temporary name is left.
TEST(FailingCloseTest, AnArchiveRefusedAtCloseIsNotPutInPlace) {
    TempDir scratch;
    fs::create_directories(scratch / "book");
    WriteFile(scratch / "book" / "a.txt", Pattern(5000, 1));
    fs::create_directory(scratch / "backing");
    fs::create_directory(scratch / "folder");
    FailingCloseFolder folder(scratch / "backing", scratch / "folder", scratch / "folder.log");
    ASSERT_TRUE(folder.Mounted()) << Utf8Path(scratch / "folder.log");

    const ProgramResult result = RunProgram(
        ORVANE_PROGRAM, {"pack", "-o", (scratch / "folder" / "book.hv3").string(), "book"}, scratch.path());
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find("Input/output error"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_empty(scratch / "backing")) << "no archive and no temporary file";
}

// One descriptor (or none, when `fd` is -1) over a Unix socket: a message is always sent, so the
// reader never waits for one that will not come.
void SendDescriptor(int socket, int fd) {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    }
    (void)sendmsg(socket, &message, 0);
}

int ReceiveDescriptor(int socket) {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(socket, &message, 0) != 1) {
        return -1;
    }
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    int fd = -1;
    if (header != nullptr && header->cmsg_type == SCM_RIGHTS) {
        std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
    }
    return fd;
}

// Runs orvane as if its output folder were on a file system that does not say what it is and
// whose close of any file in that folder reports EIO, as NFS does for a write it could not keep.
// The kernel's own O_TMPFILE of the test's disk stays in use. A seccomp filter in the program
// refuses fstatfs and hands every close to this process, which fails those of files under
// `folder` and lets the rest go through.
ProgramResult RunWithFailingCloses(const std::vector<std::string>& arguments, const fs::path& workingFolder,
                                   const fs::path& folder) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return {};
    }
    const std::string inFolder = folder.string() + "/";
    std::thread supervisor([&] {
        const int listener = ReceiveDescriptor(sockets[0]);
        seccomp_notif* request = nullptr;
        seccomp_notif_resp* response = nullptr;
        if (listener < 0 || seccomp_notify_alloc(&request, &response) != 0) {
            return;
        }
        for (;;) {
            pollfd ready{listener, POLLIN, 0};
            if (poll(&ready, 1, -1) < 0 && errno == EINTR) {
                continue;
            }
            std::memset(request, 0, sizeof *request);  // the kernel takes only a zeroed request
            if ((ready.revents & POLLIN) == 0 || seccomp_notify_receive(listener, request) != 0) {
                break;  // POLLHUP: the program and its threads are gone
            }
            char target[4096] = {};
            const std::string link =
                "/proc/" + std::to_string(request->pid) + "/fd/" + std::to_string(request->data.args[0]);
            const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
            const bool fails = length > 0 && std::string_view(target, static_cast<std::size_t>(length)).starts_with(inFolder);
            response->id = request->id;
            response->val = 0;
            response->error = fails ? -EIO : 0;
            response->flags = fails ? 0 : SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            (void)seccomp_notify_respond(listener, response);  // fails only when the caller is gone
        }
        seccomp_notify_free(request, response);
        close(listener);
    });
    const ProgramResult result = RunProgram(ORVANE_PROGRAM, arguments, workingFolder, [&sockets] {
        const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
        const bool loaded = filter != nullptr &&
                            seccomp_rule_add(filter, SCMP_ACT_NOTIFY, SCMP_SYS(close), 0) == 0 &&
                            seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(fstatfs), 0) == 0 &&
                            seccomp_load(filter) == 0;
        SendDescriptor(sockets[1], loaded ? seccomp_notify_fd(filter) : -1);
        if (!loaded) {
            _exit(126);
        }
    });
    supervisor.join();
    close(sockets[0]);
    close(sockets[1]);
    return result;
}

// An unnamed file whose close fails is no more written than a named one: the entry fails and no
// file gets its name, with one thread and with two.
TEST(FailingCloseTest, AnUnnamedFileRefusedAtCloseFailsTheEntry) {
    TempDir scratch;
    const fs::path root = fs::canonical(scratch.path());
    WriteFile(root / "book.hv3", BuildArchive({{u"small.txt", Pattern(100, 1)}, {u"large.bin", Pattern(300 * 1024, 2)}}));
    for (const char* workers : {"1", "2"}) {
        const ProgramResult result =
            RunWithFailingCloses({"unpack", "-q", "-j", workers, "book.hv3"}, root, root / "book");
        EXPECT_EQ(result.exitStatus, 1) << workers << " threads\n" << result.err;
        for (const char* name : {"small.txt", "large.bin"}) {
            EXPECT_NE(result.err.find(std::string(name) + ": Input/output error\n"), std::string::npos)
                << name << '\n' << result.err;
        }
        EXPECT_TRUE(fs::exists(root / "book") && fs::is_empty(root / "book")) << workers << " threads";
    }
}

}  // namespace
}  // namespace orvane::testing
