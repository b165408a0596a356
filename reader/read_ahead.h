// Reading a long run of archive bytes one block ahead on a second thread, so that whoever
// consumes a block (a checksum, a pipe) works while the next one is read.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "archive_file.h"
#include "checksum.h"

// A WebAssembly build without threads reads each block when it is asked for, on the caller's
// thread: the same blocks, without the overlap.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define ORVANE_READ_AHEAD_INLINE 1
#endif

namespace orvane {

class ReadAhead {
public:
    // Reads `total` bytes from `offset` in blocks of `blockSize`, the first one at once. With a
    // `checksum`, the reading thread also sums each block as it arrives, so the consumer's
    // thread never spends time on it (see Checksum).
    ReadAhead(const ArchiveFile& archive, std::int64_t offset, std::int64_t total,
              std::size_t blockSize, ChecksumUpdate checksum = nullptr);
    // Waits for the block being read, at most; nothing is read after it.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next block, valid until the next call; call it only while bytes of `total` remain. A
    // block shorter than asked for means the archive ended there (or a read failed), and nothing
    // follows it.
    std::span<const char> Next();
    // The checksum of every block handed out so far, once the last block has been handed out.
    std::uint32_t Checksum() const { return m_sum; }

private:
    static constexpr int kBuffers = 2;

    void ReadBlocks();

    const ArchiveFile& m_archive;
    const std::int64_t m_offset;
    const std::int64_t m_total;
    const std::size_t m_blockSize;
    const ChecksumUpdate m_checksum;
    std::uint32_t m_sum = 0;  // written by the reading thread before it publishes a block
    std::unique_ptr<char[]> m_buffers[kBuffers];
    std::size_t m_lengths[kBuffers] = {};
    // A mutex and a condition variable, not semaphores: GCC 12's semaphores can miss a wake-up
    // and sleep for good (seen as hangs in the Windows build).
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_free = kBuffers;  // buffers the reader may fill
    int m_filled = 0;       // buffers filled, waiting for the consumer
    bool m_cancelled = false;
    int m_next = 0;          // the buffer Next hands out next
    bool m_holding = false;  // the consumer still holds the buffer before m_next
    std::int64_t m_done = 0;  // bytes read so far, where blocks are read inline
    std::thread m_reader;    // last: starts once everything above is ready
};

}  // namespace orvane
