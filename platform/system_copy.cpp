// Copies archive data into output files inside the kernel (copy_file_range), where the two files
// allow it: no trip through the process's memory.
#include "system_copy.h"

#ifdef __linux__
#include <cerrno>
#include <unistd.h>
#endif

namespace orvane::platform {

#ifdef __linux__

namespace {

// The call cannot copy between these two files (another file system on older kernels, a kind of
// file it does not take, a kernel without it); reading and writing can.
bool IsUnsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

class KernelRangeCopier final : public RangeCopier {
public:
    RangeCopyResult Copy(const ArchiveFile& archive, std::int64_t offset, OutputFile& out,
                         std::size_t size) const override;
};

RangeCopyResult KernelRangeCopier::Copy(const ArchiveFile& archive, std::int64_t offset,
                                        OutputFile& out, std::size_t size) const {
    off_t from = static_cast<off_t>(offset);
    for (;;) {
        const ssize_t copied =
            ::copy_file_range(archive.Descriptor(), &from, out.Descriptor(), nullptr, size, 0);
        if (copied >= 0) {
            return {static_cast<std::size_t>(copied), {}, false};
        }
        if (errno == EINTR) {
            continue;
        }
        if (IsUnsupported(errno)) {
            return {0, {}, true};
        }
        return {0, std::error_code(errno, std::system_category()), false};
    }
}

}  // namespace

const RangeCopier* SystemRangeCopier() {
    static const KernelRangeCopier copier;
    return &copier;
}

#else

const RangeCopier* SystemRangeCopier() {
    return nullptr;
}

#endif

}  // namespace orvane::platform
