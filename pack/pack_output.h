// The archive `orvane pack` writes: a temporary file beside its final name, renamed into place
// once it is complete and removed otherwise, so no half archive is ever left under that name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_sink.h"

namespace orvane::pack {

class TemporaryArchive final : public writer::ArchiveSink {
public:
    // Creates the temporary file in `final`'s folder; Ok() tells whether that worked.
    explicit TemporaryArchive(std::filesystem::path final);
    ~TemporaryArchive() override;  // removes the temporary file unless Commit succeeded
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;

    bool Ok() const { return m_fd >= 0; }
    const std::filesystem::path& TemporaryPath() const { return m_temporary; }

    bool Write(const unsigned char* bytes, std::size_t length) override;
    bool Overwrite(std::uint64_t offset, const unsigned char* bytes, std::size_t length) override;

    // Writes what is buffered, gives the file the usual permissions, closes it and renames it to
    // its final name, replacing what was there.
    bool Commit();
    // Removes the temporary file now (also safe to call more than once).
    void Discard();

    // The OS reason of the last failure, e.g. "No space left on device".
    const std::string& Reason() const { return m_reason; }

private:
    bool Flush();
    bool Fail();

    std::filesystem::path m_final;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    std::vector<unsigned char> m_buffer;
    std::string m_reason;
};

}  // namespace orvane::pack
