// Running one command as a child process and measuring its wall time and peak memory.
#include "child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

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

// In the child only: set up the standard streams and exec; never returns.
[[noreturn]] void ExecChild(std::vector<char*>& pointers, const char* stdoutPath, bool mergeStderr) {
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
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            return run;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssKiB = usage.ru_maxrss;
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
