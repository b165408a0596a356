// An archive written to a file whole or not at all: the file the writer fills gets its name in
// one step after its last byte, and until then nothing stands at the name but what stood there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "archive_sink.h"
#include "output_file.h"

namespace orvane::writer {

// The archive sink of every command that writes an archive to a file. The bytes go to an
// OutputFile: on Linux a file with no name (O_TMPFILE), which vanishes with the process however it
// ends, SIGKILL included; elsewhere a hidden temporary name beside the target, removed by Discard
// and the destructor. Use: Open, Write and Overwrite (through CHv3Writer), then Commit; anything
// else (a failure, a stop, an early return) drops the file and leaves the name as it was.
class OutputArchive final : public ArchiveSink {
public:
    OutputArchive() = default;
    ~OutputArchive() override;
    OutputArchive(const OutputArchive&) = delete;
    OutputArchive& operator=(const OutputArchive&) = delete;

    // Prepares the file Commit puts at `path`; the OS reason when it cannot be made in the folder.
    std::error_code Open(const std::filesystem::path& path);

    bool Write(const unsigned char* bytes, std::size_t length) override;
    bool Overwrite(std::uint64_t offset, const unsigned char* bytes, std::size_t length) override;

    // Writes what is buffered, ends the file (a write error reported only on close shows up here)
    // and gives it its name, replacing what stood there. The OS reason when any of it failed; the
    // file is then dropped.
    std::error_code Commit();
    // Drops the file now; safe to call more than once.
    void Discard();

    // Why the last Write or Overwrite returned false.
    const std::error_code& Error() const { return m_error; }

private:
    bool Flush();
    bool Fail(std::error_code error);

    OutputFile m_file;
    bool m_open = false;
    std::vector<unsigned char> m_buffer;
    std::error_code m_error;
};

}  // namespace orvane::writer
