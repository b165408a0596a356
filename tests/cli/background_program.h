// A program run in the background, which the test pauses, signals and resumes while it works.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace orvane::testing {

// The size of the unnamed file (O_TMPFILE) that process `pid` is writing in `folder`, once it has
// one: its descriptor's link reads "FOLDER/#INODE (deleted)".
inline std::optional<std::uintmax_t> UnnamedFileBeingWritten(pid_t pid, const std::filesystem::path& folder) {
    const std::filesystem::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    const std::string prefix = folder.string() + "/#";
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(descriptors, error)) {
        const std::string target = std::filesystem::read_symlink(item.path(), error).string();
        struct stat info {};
        if (!error && target.rfind(prefix, 0) == 0 && target.ends_with(" (deleted)") &&
            stat(item.path().c_str(), &info) == 0) {
            return static_cast<std::uintmax_t>(info.st_size);
        }
    }
    return std::nullopt;
}

// The lines of /proc/PID/status that say whether the walls are up: "NoNewPrivs:\t1\nSeccomp:\t2\n"
// once a seccomp filter holds the process.
inline std::string WallFields(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::string fields;
    while (std::getline(status, line)) {
        if (line.rfind("Seccomp:", 0) == 0 || line.rfind("NoNewPrivs:", 0) == 0) {
            fields += line + "\n";
        }
    }
    return fields;
}

class BackgroundProgram {
public:
    // stdin from /dev/null, stdout and stderr to `outputFd`, the locale English. SIGINT, SIGTERM
    // and SIGHUP start with their default action, except those in `ignored`, whatever the test
    // runner was given.
    BackgroundProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& workingFolder, int outputFd,
                      const std::vector<int>& ignored = {}) {
        ArgumentVector argv(program, arguments);
        LocaleEnvironment environment(kEnglish);
        m_pid = fork();
        if (m_pid != 0) {
            return;
        }
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            std::signal(signal, SIG_DFL);
        }
        for (int signal : ignored) {
            std::signal(signal, SIG_IGN);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int nullFd = open("/dev/null", O_RDONLY);
        if (nullFd < 0 || dup2(nullFd, 0) < 0 || dup2(outputFd, 1) < 0 || dup2(outputFd, 2) < 0 ||
            chdir(workingFolder.c_str()) != 0) {
            _exit(127);
        }
        execve(argv.program(), argv.data(), environment.data());
        _exit(127);
    }
    // A test that failed half-way leaves no program behind.
    ~BackgroundProgram() {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            Wait();
        }
    }
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    void Send(int signal) const { kill(m_pid, signal); }
    pid_t Pid() const { return m_pid; }

    // Stops the program where it is (SIGSTOP) and returns once it has stopped; false when it
    // ended first.
    bool Pause() {
        Send(SIGSTOP);
        int status = 0;
        if (waitpid(m_pid, &status, WUNTRACED) != m_pid) {
            return false;
        }
        if (WIFSTOPPED(status)) {
            return true;
        }
        m_status = status;
        return false;
    }

    void Resume() const { Send(SIGCONT); }

    // Waits until `path` exists; false when the program ended, or failed to get there in a
    // minute, first.
    bool WaitForFile(const std::filesystem::path& path) {
        return WaitUntil([&path] { return std::filesystem::exists(path); });
    }

    // Waits until `reached` says so; false when the program ended, or failed to get there in a
    // minute, first.
    template <typename Condition>
    bool WaitUntil(Condition reached) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!reached()) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_status = status;
                return false;
            }
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // The program's wait status, once it has ended.
    int Wait() {
        if (!m_status) {
            int status = 0;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_status = status;
        }
        return *m_status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

}  // namespace orvane::testing
