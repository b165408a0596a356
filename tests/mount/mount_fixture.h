// Real mounts for the tests: orvane mount -f as a child process, unmounted in every clean-up,
// and the trees on both sides of a comparison read the same way.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "mount_table.h"
#include "run_program.h"
#include "temp_dir.h"

namespace orvane::testing {

namespace fs = std::filesystem;

inline const fs::path kOrvane = ORVANE_PROGRAM;

// What reading one file through read(2) gave: the bytes, then the error that stopped it (0 at
// the end of the file), or the error of the open itself.
struct ReadOutcome {
    Bytes bytes;
    int readError = 0;
    int openError = 0;
    bool operator==(const ReadOutcome&) const = default;
};

inline ReadOutcome ReadThrough(const fs::path& path, std::size_t blockSize = 64 * 1024) {
    ReadOutcome outcome;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        outcome.openError = errno;
        return outcome;
    }
    std::vector<unsigned char> block(blockSize);
    for (;;) {
        const ssize_t got = read(fd, block.data(), block.size());
        if (got < 0) {
            outcome.readError = errno;
            break;
        }
        if (got == 0) {
            break;
        }
        outcome.bytes.insert(outcome.bytes.end(), block.begin(), block.begin() + got);
    }
    close(fd);
    return outcome;
}

// A tree as the tests compare it: each path below the root (as UTF-8 bytes), "/" for a folder
// or the file's bytes.
struct TreeItem {
    bool folder = false;
    ReadOutcome content;
    bool operator==(const TreeItem&) const = default;
};
using Tree = std::map<std::string, TreeItem>;

inline Tree ReadTree(const fs::path& root) {
    Tree tree;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        TreeItem entry;
        entry.folder = item.is_directory();
        if (!entry.folder) {
            entry.content = ReadThrough(item.path());
        }
        tree[item.path().lexically_relative(root).string()] = entry;
    }
    return tree;
}

// The tree with every file's content dropped, for messages and shape checks.
inline std::string Shape(const Tree& tree) {
    std::string out;
    for (const auto& [path, item] : tree) {
        out += path + (item.folder ? "/" : " (" + std::to_string(item.content.bytes.size()) + ")") +
               "\n";
    }
    return out;
}

// What `orvane unpack` writes for the archive: the output folder's tree.
inline Tree UnpackedTree(const fs::path& archive, const TempDir& scratch) {
    const fs::path out = scratch / "unpacked";
    fs::create_directories(out);
    RunProgram(kOrvane, {"unpack", "-q", "-o", out.string(), archive.string()}, scratch.path());
    const fs::path folder = out / archive.stem();
    return fs::exists(folder) ? ReadTree(folder) : Tree{};
}

// `orvane mount -f ARCHIVE FOLDER` running until the object goes; its exit status and stderr are
// checked then, so a sanitizer report in the serving process fails the test.
class ForegroundMount {
public:
    // `folder`: an absolute path without links, as the mount table names it. `errors`: what the
    // mount must say on stderr (a cut archive's line), nothing by default.
    ForegroundMount(const fs::path& archive, const fs::path& folder, std::string errors = {})
        : m_folder(folder), m_expectedErrors(std::move(errors)) {
        m_stderr = folder.parent_path() / (folder.filename().string() + ".stderr");
        LocaleEnvironment environment(kEnglish);
        m_child = fork();
        if (m_child == 0) {
            // Whatever the test's own parent ignores or blocks (a script's background job ignores
            // SIGINT), the mount must meet the signals the tests send it as a user's shell would.
            for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
                ::signal(signal, SIG_DFL);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            const int err = open(m_stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err < 0 || dup2(err, 2) < 0) {
                _exit(127);
            }
            execle(kOrvane.c_str(), kOrvane.c_str(), "mount", "-f", archive.c_str(), folder.c_str(),
                   static_cast<char*>(nullptr), environment.data());
            _exit(127);
        }
        // Waits for the mount to appear; stops early if the child has ended instead.
        for (int round = 0; round < 6000 && !mount::IsOrvaneMount(m_folder.string()); ++round) {
            int status = 0;
            if (waitpid(m_child, &status, WNOHANG) == m_child) {
                m_child = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_mounted = mount::IsOrvaneMount(m_folder.string());
    }

    ~ForegroundMount() { Unmount(); }
    ForegroundMount(const ForegroundMount&) = delete;
    ForegroundMount& operator=(const ForegroundMount&) = delete;

    bool Mounted() const { return m_mounted; }
    // What the serving process wrote to stderr so far: why a mount did not appear.
    std::string Errors() const {
        const Bytes err = ReadFile(m_stderr);
        return std::string(err.begin(), err.end());
    }
    pid_t Child() const { return m_child; }

    // Sends `signal` to the serving process, which must unmount and exit 0.
    void Stop(int signal) {
        kill(m_child, signal);
        Reap();
        EXPECT_FALSE(mount::IsOrvaneMount(m_folder.string()));
    }

    // Ends the mount (lazily if it must) and checks the serving process ended cleanly.
    void Unmount() {
        if (m_child <= 0) {
            return;
        }
        if (mount::IsOrvaneMount(m_folder.string())) {
            const ProgramResult result = RunProgram(kOrvane, {"unmount", m_folder.string()}, "/");
            if (result.exitStatus != 0) {
                ADD_FAILURE() << "orvane unmount failed: " << result.err;
                RunProgram("/usr/bin/fusermount3", {"-u", "-z", m_folder.string()}, "/");
            }
        }
        Reap();
    }

private:
    void Reap() {
        int status = 0;
        waitpid(m_child, &status, 0);
        m_child = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(Errors(), m_expectedErrors);
    }

    fs::path m_folder;
    std::string m_expectedErrors;
    fs::path m_stderr;
    pid_t m_child = -1;
    bool m_mounted = false;
};

// A scratch folder with the archive written into it and an empty mount point beside it.
class MountTest : public ::testing::Test {
protected:
    fs::path WriteArchive(const Bytes& bytes, const std::string& name = "book.hv3") {
        const fs::path path = scratch / name;
        WriteFile(path, bytes);
        return path;
    }
    fs::path MountPoint(const std::string& name = "mnt") {
        const fs::path path = scratch / name;
        fs::create_directories(path);
        return fs::canonical(path);
    }

    TempDir scratch;
};

}  // namespace orvane::testing
