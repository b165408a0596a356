// Reading a long run of archive bytes one block ahead on a second thread.
#include "read_ahead.h"

#include <algorithm>

namespace orvane {

ReadAhead::ReadAhead(const ArchiveFile& archive, std::int64_t offset, std::int64_t total,
                     std::size_t blockSize)
    : m_archive(archive), m_offset(offset), m_total(total), m_blockSize(blockSize) {
    for (auto& buffer : m_buffers) {
        buffer = std::make_unique_for_overwrite<char[]>(blockSize);
    }
    m_reader = std::thread([this] { ReadBlocks(); });
}

ReadAhead::~ReadAhead() {
    m_cancelled.store(true, std::memory_order_relaxed);
    m_free.release();  // wakes the reader if it waits for a buffer; it then sees the cancel
    m_reader.join();
}

void ReadAhead::ReadBlocks() {
    std::int64_t done = 0;
    for (int index = 0;; index = (index + 1) % kBuffers) {
        m_free.acquire();
        if (m_cancelled.load(std::memory_order_relaxed)) {
            return;
        }
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(m_total - done, static_cast<std::int64_t>(m_blockSize)));
        m_lengths[index] = m_archive.ReadAt(m_offset + done, m_buffers[index].get(), wanted);
        done += static_cast<std::int64_t>(m_lengths[index]);
        const bool last = m_lengths[index] < wanted || done == m_total;
        m_filled.release();  // publishes the block and its length to the consumer
        if (last) {
            return;
        }
    }
}

std::span<const char> ReadAhead::Next() {
    if (m_holding) {
        m_free.release();  // the block handed out before is done with
    }
    m_filled.acquire();
    const int index = m_next;
    m_next = (m_next + 1) % kBuffers;
    m_holding = true;
    return {m_buffers[index].get(), m_lengths[index]};
}

}  // namespace orvane
