// The fixture of the tests that run the built orvane: a scratch folder, archives written into
// it, and the program run there as a user would run it.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>

#include <csignal>
#endif
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "test_archives.h"
#include "run_program.h"
#include "temp_dir.h"

namespace orvane::testing {


// A path written with '/' as orvane shows it on this platform (with '\\' on Windows).
inline std::string ShownPath(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// What orvane says of a file that is not an archive or is cut short.
inline constexpr std::string_view kDamaged = "not an HV3 file, or the file is cut short";

// Windows error codes (winerror.h) the tests expect, named on every platform.
inline constexpr unsigned long kWindowsFileNotFound = 2;
inline constexpr unsigned long kWindowsAccessDenied = 5;
inline constexpr unsigned long kWindowsAlreadyExists = 183;

// The OS reason orvane gives after a path, as the system words it in the user's language: on
// Windows, Windows' own message for `windowsError` (never the C runtime's English); elsewhere
// the C library's text for `posixError`.
#ifdef _WIN32
inline std::string SystemReasonText(unsigned long windowsError, std::errc /*posixError*/) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        windowsError, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.')) {
        text.pop_back();
    }
    std::string utf8(text.size() * 3, '\0');
    utf8.resize(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                               utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
    return utf8;
}
#else
inline std::string SystemReasonText(unsigned long /*windowsError*/, std::errc posixError) {
    return std::make_error_code(posixError).message();
}
#endif

class OrvaneTest : public ::testing::Test {
protected:
    ProgramResult Run(const std::vector<std::string>& arguments) {
        return RunProgram(ORVANE_PROGRAM, arguments, m_dir.path());
    }
    ProgramResult Run(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder) {
        return RunProgram(ORVANE_PROGRAM, arguments, workingFolder);
    }
#ifndef _WIN32
    // With files limited to `limit` bytes and SIGXFSZ ignored: a write past it fails (EFBIG).
    ProgramResult RunWithFileSizeLimit(const std::vector<std::string>& arguments, rlim_t limit) {
        return RunProgram(ORVANE_PROGRAM, arguments, m_dir.path(), [limit] {
            const rlimit small{limit, limit};
            std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &small);
        });
    }
#endif
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::filesystem::path path = m_dir / PathOf(name);
        WriteFile(path, bytes);
        return Utf8Path(path);
    }
    std::string Text(const std::filesystem::path& path) {
        const Bytes bytes = ReadFile(path);
        return std::string(bytes.begin(), bytes.end());
    }
    std::filesystem::path Dir() const { return m_dir.path(); }

private:
    TempDir m_dir;
};

}  // namespace orvane::testing
