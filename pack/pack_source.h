// One file's bytes read for `orvane pack`, with their CRC-32 taken on the way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "archive_sink.h"
#include "read_tally.h"
#include "stop_flag.h"

namespace orvane::pack {

class PackFileSource final : public writer::EntrySource {
public:
    // `onRead` hears the size of every block read, for the progress bar. Once `stop` is set,
    // reads deliver nothing, so the copy ends at the next block.
    PackFileSource(const std::filesystem::path& path, std::function<void(std::size_t)> onRead,
                   const StopFlag* stop);
    ~PackFileSource() override;
    PackFileSource(const PackFileSource&) = delete;
    PackFileSource& operator=(const PackFileSource&) = delete;

    // False when the file could not be opened as a regular file; Reason() tells why.
    bool Ok() const { return m_fd >= 0; }
    std::size_t Read(unsigned char* buffer, std::size_t capacity) override;

    std::uint32_t Crc() const { return m_tally.Crc(); }
    // Empty while nothing failed; otherwise the OS reason of the failed open or read.
    const std::string& Reason() const { return m_reason; }

private:
    int m_fd = -1;
    ReadTally m_tally;
    std::string m_reason;
    const StopFlag* m_stop;
};

}  // namespace orvane::pack
