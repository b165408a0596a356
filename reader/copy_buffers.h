// What one thread's entry copies reuse: a window of archive bytes read ahead, and whether the
// kernel refused to copy between these files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "archive_file.h"

namespace orvane {

// Small entries lie next to each other in an archive; one read of the window brings the FILE
// headers and data of many of them, so each costs no read of its own. The same buffer serves
// as the read buffer of copies the kernel cannot make. Made on first use; one per thread.
class CopyBuffers {
public:
    static constexpr std::size_t kSize = 256 * 1024;

    // The bytes [offset, offset + size) of the archive (size at most kSize), from the window
    // when it holds them, otherwise after reading the window anew from `offset`. Shorter only
    // where the archive ends (or a read fails) first.
    std::span<const char> Window(const ArchiveFile& archive, std::int64_t offset, std::size_t size);

    // The whole buffer for one read; what the window held is forgotten.
    char* Scratch();

    // Forgets what the window holds (another archive is opened).
    void Forget() {
        m_filled = 0;
        m_kernelCopiesRefused = false;
    }

    // A kernel copy the files refused (another file system) is not tried again for this thread's
    // later entries of the archive: they are read and written from the start.
    void RefuseKernelCopies() { m_kernelCopiesRefused = true; }
    bool KernelCopiesRefused() const { return m_kernelCopiesRefused; }

private:
    std::unique_ptr<char[]> m_buffer;
    std::int64_t m_start = 0;
    std::size_t m_filled = 0;
    bool m_kernelCopiesRefused = false;
};

}  // namespace orvane
