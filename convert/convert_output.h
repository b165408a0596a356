// Where a converted archive's bytes go: a file that gets its name only once it is whole, or
// standard output.
#pragma once

#include <cstddef>
#include <filesystem>
#include <system_error>

#include "file_identity.h"
#include "output_file.h"

namespace orvane::convert {

class ConvertOutput {
public:
    virtual ~ConvertOutput() = default;
    // All of `data`, or the OS reason why not.
    virtual std::error_code Write(const void* data, std::size_t size) = 0;
    // The last byte is written: the file takes its name (standard output has nothing to do).
    virtual std::error_code Commit() = 0;
    // A failure or a stop: nothing appears at the name, and what stood there stays.
    virtual void Discard() = 0;
};

// The file OUT, written unnamed (or under a hidden temporary name) and named by Commit, replacing
// what stood there; never the archive being read, which Commit refuses to replace.
class FileOutput final : public ConvertOutput {
public:
    std::error_code Open(const std::filesystem::path& path, const FileIdentity& archive);
    std::error_code Write(const void* data, std::size_t size) override;
    std::error_code Commit() override;
    void Discard() override { m_file.Discard(); }

private:
    OutputFile m_file;
};

// Standard output, bytes as they are; a stream cannot be taken back, so Discard leaves what
// was written.
class StandardOutput final : public ConvertOutput {
public:
    std::error_code Write(const void* data, std::size_t size) override;
    std::error_code Commit() override { return {}; }
    void Discard() override {}
};

}  // namespace orvane::convert
