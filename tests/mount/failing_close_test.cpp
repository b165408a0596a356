// A write that the file system refuses only when the file is closed (network and quota file
// systems do so) is a failed entry, never counted as written, and leaves no file: on a file
// system without unnamed files (O_TMPFILE), as this FUSE folder is, nor a temporary one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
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

}  // namespace
}  // namespace orvane::testing
