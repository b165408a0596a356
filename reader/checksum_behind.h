// The checksum of archive bytes that the kernel copies straight into a file, summed on a second
// thread right behind the copy.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "archive_file.h"
#include "checksum.h"

namespace orvane {

// A kernel copy never shows this process the bytes it moves. The thread reads each run the copy
// has just finished once more, from the page cache the copy has just filled, and sums it while
// the copy goes on with the next run; the copy itself waits for nothing, so a large entry is
// still copied as fast as without a check, and the sum costs the second core.
class ChecksumBehind {
public:
    // Sums the archive's bytes from `offset` on, as Copied reports them.
    ChecksumBehind(const ArchiveFile& archive, std::int64_t offset, ChecksumUpdate checksum);
    // Stops the thread after the run it is summing.
    ~ChecksumBehind();
    ChecksumBehind(const ChecksumBehind&) = delete;
    ChecksumBehind& operator=(const ChecksumBehind&) = delete;

    // The copy has moved `bytes` more, right after the ones reported before.
    void Copied(std::size_t bytes);
    // Waits until everything reported is summed: the checksum, or none when the archive could
    // not be read again in full (a read error).
    bool Finish(std::uint32_t& sum);

private:
    static constexpr std::size_t kBlockSize = 1024 * 1024;

    void SumRuns();

    const ArchiveFile& m_archive;
    const std::int64_t m_offset;
    const ChecksumUpdate m_checksum;
    std::vector<char> m_buffer;  // the thread's own
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_copied = 0;  // guarded by m_mutex, as the three below
    std::int64_t m_summed = 0;
    bool m_finishing = false;
    bool m_failed = false;
    std::uint32_t m_sum = 0;  // the thread's own until it ends
    std::thread m_thread;     // last: starts once everything above is ready
};

}  // namespace orvane
