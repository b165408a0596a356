// Copies archive data into output files inside the kernel (copy_file_range), where the two files
// allow it: no trip through the process's memory.
#pragma once

#include "range_copier.h"

namespace orvane::cli {

class KernelRangeCopier final : public RangeCopier {
public:
    // `unsupported` for a pair of files the call does not take (EXDEV, EINVAL, ENOSYS,
    // EOPNOTSUPP): the caller then reads and writes. Any other failure is the file's (a full
    // disk, a file size limit) and comes back as `error`.
    RangeCopyResult Copy(const ArchiveFile& archive, std::int64_t offset, OutputFile& out,
                         std::size_t size) const override;
};

// The platform's copier for the driver: the kernel's on Linux, none elsewhere.
const RangeCopier* SystemRangeCopier();

}  // namespace orvane::cli
