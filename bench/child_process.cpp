// Running one command as a child process and measuring its wall time and peak memory.
#include "child_process.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace orvane::bench {

namespace {

std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& arg : argv) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The peak resident set of the process's current program, from /proc; -1 when unknown.
long PeakRssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// In the child only: set up the standard streams and exec; never returns. The child asks to be
// traced so that the parent can stop it at its exit and read its peak memory: ru_maxrss cannot
// serve, since Linux carries over into it the peak of the harness that forked the child.
[[noreturn]] void ExecChild(std::vector<char*>& pointers, const char* stdoutPath, bool mergeStderr) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) {
        ::_exit(126);
    }
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    if (mergeStderr) {
        ::dup2(out, STDERR_FILENO);
    }
    ::execvp(pointers[0], pointers.data());
    ::_exit(127);
}

ChildRun Run(const std::vector<std::string>& argv, const std::string& stdoutPath, bool mergeStderr) {
    std::vector<char*> pointers = ArgvPointers(argv);
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ExecChild(pointers, stdoutPath.c_str(), mergeStderr);
    }
    ChildRun run;
    if (pid < 0) {
        return run;
    }
    // Traced, the child stops once after its exec and once as it exits; any other stop is a
    // signal meant for it, passed on.
    int status = 0;
    rusage usage{};
    long peak = -1;
    for (;;) {
        if (::wait4(pid, &status, 0, &usage) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return run;
        }
        if (!WIFSTOPPED(status)) {
            break;
        }
        int forward = 0;
        if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
            peak = PeakRssKiB(pid);
        } else if (WSTOPSIG(status) == SIGTRAP && peak == -1) {
            ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
        } else {
            forward = WSTOPSIG(status);
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, forward);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssKiB = peak >= 0 ? peak : usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& stdoutPath) {
    return Run(argv, stdoutPath.empty() ? "/dev/null" : stdoutPath.string(), false);
}

std::string CaptureOutput(const std::vector<std::string>& argv) {
    char pattern[] = "/tmp/orvane-bench-capture-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) {
        return {};
    }
    ::close(fd);
    Run(argv, pattern, true);
    std::ifstream in(pattern);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(pattern);
    return text;
}

}  // namespace orvane::bench
