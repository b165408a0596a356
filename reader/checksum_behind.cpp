// The checksum of archive bytes that the kernel copies straight into a file.
#include "checksum_behind.h"

#include <algorithm>

namespace orvane {

ChecksumBehind::ChecksumBehind(const ArchiveFile& archive, std::int64_t offset, ChecksumUpdate checksum)
    : m_archive(archive), m_offset(offset), m_checksum(checksum), m_thread([this] { SumRuns(); }) {}

ChecksumBehind::~ChecksumBehind() {
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
        m_failed = true;  // whatever is left unsummed stays so
    }
    m_changed.notify_all();
    m_thread.join();
}

void ChecksumBehind::Copied(std::size_t bytes) {
    {
        const std::lock_guard lock(m_mutex);
        m_copied += static_cast<std::int64_t>(bytes);
    }
    m_changed.notify_all();
}

bool ChecksumBehind::Finish(std::uint32_t& sum) {
    std::unique_lock lock(m_mutex);
    m_finishing = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_summed == m_copied || m_failed; });
    sum = m_sum;
    return !m_failed;
}

void ChecksumBehind::SumRuns() {
    for (;;) {
        std::int64_t from = 0;
        std::size_t length = 0;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_copied > m_summed || m_finishing; });
            if (m_copied == m_summed || m_failed) {
                return;  // finishing, and everything is summed
            }
            from = m_summed;
            length = static_cast<std::size_t>(std::min<std::int64_t>(m_copied - m_summed, kBlockSize));
        }
        // The buffer grows with the runs, up to a block: what it holds was copied, so it never
        // outgrows the archive.
        if (m_buffer.size() < length) {
            m_buffer.resize(length);
        }
        const bool read = m_archive.ReadAt(m_offset + from, m_buffer.data(), length) == length;
        if (read) {
            m_sum = m_checksum(m_sum, m_buffer.data(), length);
        }
        {
            const std::lock_guard lock(m_mutex);
            if (!read) {
                m_failed = true;
            } else {
                m_summed += static_cast<std::int64_t>(length);
            }
        }
        m_changed.notify_all();
        if (!read) {
            return;
        }
    }
}

}  // namespace orvane
