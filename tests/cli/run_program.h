// Runs a program as a child process and collects its exit status, stdout and stderr.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.h"

namespace orvane::testing {

struct ProgramResult {
    int exitStatus = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// execv's argument vector: the program, the arguments, then a null pointer. Owns the strings.
class ArgumentVector {
public:
    ArgumentVector(const std::filesystem::path& program, const std::vector<std::string>& arguments)
        : m_strings{program.string()} {
        m_strings.insert(m_strings.end(), arguments.begin(), arguments.end());
        for (std::string& text : m_strings) {
            m_pointers.push_back(text.data());
        }
        m_pointers.push_back(nullptr);
    }
    const char* program() const { return m_strings.front().c_str(); }
    char* const* data() { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};

// The messages' own language, English, whatever the environment of the test run says.
inline const std::vector<std::string> kEnglish = {"LC_ALL=C.UTF-8"};

// execve's environment: this process's without any locale variable (LANG, LANGUAGE, LC_*), plus
// `locale`. Owns the strings.
class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const std::vector<std::string>& locale) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text = *entry;
            if (!text.starts_with("LANG=") && !text.starts_with("LANGUAGE=") &&
                !text.starts_with("LC_")) {
                m_strings.emplace_back(text);
            }
        }
        m_strings.insert(m_strings.end(), locale.begin(), locale.end());
        for (std::string& text : m_strings) {
            m_pointers.push_back(text.data());
        }
        m_pointers.push_back(nullptr);
    }
    char* const* data() { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};

// Output goes through files rather than pipes, so a chatty child can never block on a full pipe.
// `inChild` runs in the child just before the program starts (limits, signal dispositions). The
// child's locale is always set: `locale` replaces every locale variable of the environment.
inline ProgramResult RunProgram(const std::filesystem::path& program,
                                const std::vector<std::string>& arguments,
                                const std::filesystem::path& workingFolder,
                                const std::function<void()>& inChild = {},
                                const std::vector<std::string>& locale = kEnglish) {
    TempDir capture;
    const std::filesystem::path outPath = capture / "stdout";
    const std::filesystem::path errPath = capture / "stderr";

    ArgumentVector argv(program, arguments);
    LocaleEnvironment environment(locale);

    const pid_t child = fork();
    if (child == 0) {
        const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nullFd = open("/dev/null", O_RDONLY);
        if (outFd < 0 || errFd < 0 || nullFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
            dup2(nullFd, 0) < 0 || chdir(workingFolder.c_str()) != 0) {
            _exit(127);
        }
        if (inChild) {
            inChild();
        }
        execve(argv.program(), argv.data(), environment.data());
        _exit(127);
    }
    ProgramResult result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    const Bytes out = ReadFile(outPath);
    const Bytes err = ReadFile(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

}  // namespace orvane::testing
