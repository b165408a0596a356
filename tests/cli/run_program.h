// Runs a program as a child process and collects its exit status, stdout and stderr.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.h"

namespace orvane::testing {

// A UTF-8 word as a path and back, on every platform (path::string() would go through the ANSI
// code page on Windows and lose every Korean character).
inline std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

struct ProgramResult {
    int exitStatus = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// What the program wrote to the files its standard output and standard error went to.
inline void ReadCapturedOutput(const std::filesystem::path& outPath, const std::filesystem::path& errPath,
                               ProgramResult& result) {
    const Bytes out = ReadFile(outPath);
    const Bytes err = ReadFile(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
}

#ifndef _WIN32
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
    ReadCapturedOutput(outPath, errPath, result);
    return result;
}
#else
// One argument as the C runtime's parser reads it back: quoted when it holds a space, a tab or a
// quote, with the backslashes before a quote doubled.
inline std::wstring QuotedArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(unit == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted += unit;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// The command line that starts `program` with `arguments` (UTF-8), each quoted as the C runtime
// splits it back.
inline std::wstring CommandLine(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::wstring line = QuotedArgument(program.native());
    for (const std::string& argument : arguments) {
        line += L' ' + QuotedArgument(PathOf(argument).native());
    }
    return line;
}

// Standard output and standard error go to files (see the POSIX form), standard input is NUL;
// the arguments are UTF-8 and reach the program as UTF-16.
inline ProgramResult RunProgram(const std::filesystem::path& program,
                                const std::vector<std::string>& arguments,
                                const std::filesystem::path& workingFolder) {
    TempDir capture;
    const std::filesystem::path outPath = capture / "stdout";
    const std::filesystem::path errPath = capture / "stderr";
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto open = [&inherited](const std::filesystem::path& path, DWORD access, DWORD disposition) {
        return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE out = open(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = open(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE in = open(L"NUL", GENERIC_READ, OPEN_EXISTING);

    std::wstring commandLine = CommandLine(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    ProgramResult result;
    // Wine, busy with many test programs at once, now and then fails to start a process at all;
    // a start that fails is tried again, and a last failure is told apart from the program's own.
    DWORD startError = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                           nullptr, workingFolder.c_str(), &startup, &process)) {
            startError = 0;
            break;
        }
        startError = GetLastError();
        Sleep(200);
    }
    if (startError == 0) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        if (GetExitCodeProcess(process.hProcess, &status)) {
            result.exitStatus = static_cast<int>(status);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(in);
    CloseHandle(err);
    CloseHandle(out);
    ReadCapturedOutput(outPath, errPath, result);
    if (startError != 0) {
        result.err += "[test harness: CreateProcessW failed three times, last error " +
                      std::to_string(startError) + "]";
    }
    return result;
}
#endif

}  // namespace orvane::testing
