// The file an entry is written to: created or truncated, written in blocks, closed on scope exit.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>

namespace orvane {

class OutputFile {
public:
    // Creates `path`, or truncates the file already there, for writing; false when it cannot.
    bool Open(const std::filesystem::path& path);
    // Write errors are not reported: a full disk leaves a shorter file, as the caller expects.
    void Write(const char* data, std::size_t size);

private:
    std::ofstream m_out;
};

}  // namespace orvane
