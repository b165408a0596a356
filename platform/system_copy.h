// Copies archive data into output files inside the kernel (copy_file_range), where the two files
// allow it: no trip through the process's memory.
#pragma once

#include "range_copier.h"

namespace orvane::platform {

// The platform's copier for the driver: the kernel's on Linux, none elsewhere. It answers
// `unsupported` for a pair of files the call does not take (EXDEV, EINVAL, ENOSYS, EOPNOTSUPP):
// the caller then reads and writes. Any other failure is the file's (a full disk, a file size
// limit) and comes back as `error`.
const RangeCopier* SystemRangeCopier();

}  // namespace orvane::platform
