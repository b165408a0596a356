// Reading a long run of archive bytes one block ahead on a second thread.
#include "read_ahead.h"

#include <algorithm>

namespace orvane {

// A reader thread fills two buffers in turn and the consumer takes them in the same order through
// Next, so one block can be read while another is in use. The counts m_free and m_filled, changed
// under m_mutex, settle which side owns a buffer; its bytes and length are then touched without
// the lock. The inline build starts no thread and reads into the first buffer on each call.
ReadAhead::ReadAhead(const ArchiveFile& archive, std::int64_t offset, std::int64_t total,
                     std::size_t blockSize, ChecksumUpdate checksum)
    : m_archive(archive), m_offset(offset), m_total(total), m_blockSize(blockSize), m_checksum(checksum) {
    for (auto& buffer : m_buffers) {
        buffer = std::unique_ptr<char[]>(new char[blockSize]);
    }
#ifndef ORVANE_READ_AHEAD_INLINE
    m_reader = std::thread([this] { ReadBlocks(); });
#endif
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, so the reader cannot miss it between testing its condition and going
        // to sleep.
        m_cancelled = true;  // the reader stops before its next block
    }
    m_changed.notify_all();
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

void ReadAhead::ReadBlocks() {
    std::int64_t done = 0;
    for (int index = 0;; index = (index + 1) % kBuffers) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_free > 0 || m_cancelled; });
            if (m_cancelled) {
                return;
            }
            --m_free;
        }
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(m_total - done, static_cast<std::int64_t>(m_blockSize)));
        m_lengths[index] = m_archive.ReadAt(m_offset + done, m_buffers[index].get(), wanted);
        done += static_cast<std::int64_t>(m_lengths[index]);
        if (m_checksum != nullptr) {
            m_sum = m_checksum(m_sum, m_buffers[index].get(), m_lengths[index]);
        }
        // With a total of 10 and blocks of 4, the reads are 4, 4 and 2, and the third ends the
        // loop because done reaches 10.
        const bool last = m_lengths[index] < wanted || done == m_total;
        {
            const std::lock_guard lock(m_mutex);
            ++m_filled;  // publishes the block and its length to the consumer
        }
        m_changed.notify_all();
        if (last) {
            return;
        }
    }
}

std::span<const char> ReadAhead::Next() {
#ifdef ORVANE_READ_AHEAD_INLINE
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(m_total - m_done, static_cast<std::int64_t>(m_blockSize)));
    const std::size_t length = m_archive.ReadAt(m_offset + m_done, m_buffers[0].get(), wanted);
    m_done += static_cast<std::int64_t>(length);
    return {m_buffers[0].get(), length};
#endif
    std::unique_lock lock(m_mutex);
    if (m_holding) {
        // Freed only now, since the caller's span pointed into this buffer until this call.
        ++m_free;  // the block handed out before is done with
        m_changed.notify_all();
    }
    // After its last block the reader is gone and nothing raises m_filled, so a further call would
    // wait forever.
    m_changed.wait(lock, [this] { return m_filled > 0; });
    --m_filled;
    lock.unlock();
    const int index = m_next;
    m_next = (m_next + 1) % kBuffers;
    m_holding = true;
    return {m_buffers[index].get(), m_lengths[index]};
}

}  // namespace orvane
