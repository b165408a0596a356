// The fixture of the tests that run the built orvane: a scratch folder, archives written into
// it, and the program run there as a user would run it.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "test_archives.h"
#include "run_program.h"
#include "temp_dir.h"

namespace orvane::testing {

class OrvaneTest : public ::testing::Test {
protected:
    ProgramResult Run(const std::vector<std::string>& arguments) {
        return RunProgram(ORVANE_PROGRAM, arguments, m_dir.path());
    }
    ProgramResult Run(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder) {
        return RunProgram(ORVANE_PROGRAM, arguments, workingFolder);
    }
    // With files limited to `limit` bytes and SIGXFSZ ignored: a write past it fails (EFBIG).
    ProgramResult RunWithFileSizeLimit(const std::vector<std::string>& arguments, rlim_t limit) {
        return RunProgram(ORVANE_PROGRAM, arguments, m_dir.path(), [limit] {
            const rlimit small{limit, limit};
            std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &small);
        });
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        WriteFile(m_dir / name, bytes);
        return (m_dir / name).string();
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
