// Which entries' data differs from the checksum the archive stores for them.
#include "checksum_judge.h"

namespace orvane {

std::vector<ChecksumMismatch> ChecksumJudge::Judge(std::uint32_t index, const FileEntry& entry,
                                                   std::uint32_t computed) {
    std::vector<ChecksumMismatch> known;
    m_sawData = m_sawData || entry.size > 0;
    if (computed == entry.crc) {
        if (entry.size > 0 && !m_crc32) {
            m_crc32 = true;
            known.swap(m_held);
        }
        return known;
    }
    ChecksumMismatch mismatch{index, entry.name, entry.crc, computed};
    if (m_crc32) {
        known.push_back(std::move(mismatch));
    } else {
        m_held.push_back(std::move(mismatch));
    }
    return known;
}

}  // namespace orvane
