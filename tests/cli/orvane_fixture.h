// The fixture of the tests that run the built orvane: a scratch folder, archives written into
// it, and the program run there as a user would run it.
#pragma once

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif
#include <algorithm>
#include <filesystem>
#include <string>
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
