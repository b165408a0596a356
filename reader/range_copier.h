// A copy from the archive into an output file that the system makes by itself, where the front
// end's platform offers one (on Linux, copy_file_range).
#pragma once

#include <cstddef>
#include <cstdint>
#include <system_error>

#include "archive_file.h"
#include "output_file.h"

namespace orvane {

struct RangeCopyResult {
    // Bytes that reached the file; 0 with no error and not `unsupported`: the archive ends at
    // the offset.
    std::size_t copied = 0;
    // The OS reason the file could not take the bytes (a full disk, a file size limit).
    std::error_code error;
    // These two files cannot be copied so (another file system, a kind of file the call does
    // not take): nothing was copied, and the caller reads and writes instead.
    bool unsupported = false;
};

class RangeCopier {
public:
    // Copies up to `size` bytes of `archive` from `offset` to where `out` stands, moving its
    // position past them. Called by several threads at once, each with its own `out`.
    virtual RangeCopyResult Copy(const ArchiveFile& archive, std::int64_t offset, OutputFile& out,
                                 std::size_t size) const = 0;

protected:
    ~RangeCopier() = default;
};

}  // namespace orvane
