// Which entries' data differs from the checksum the archive stores for them.
#include "checksum_judge.h"

#include <algorithm>

#include "hv3_reader.h"

namespace orvane {

std::vector<ChecksumMismatch> ChecksumJudge::Judge(std::uint32_t index, const FileEntry& entry,
                                                   std::uint32_t computed) {
    std::vector<ChecksumMismatch> known;
    if (index >= m_judged.size()) {
        m_judged.resize(index + 1);
    }
    // Set before the test for a checksum, so entries without one count as judged too.
    m_judged[index] = true;
    if (!entry.hasCrc) {
        return known;
    }
    m_sawData = m_sawData || entry.size > 0;
    if (computed == entry.crc) {
        // A match adds no mismatch of its own, but it may be the proof that releases those held
        // earlier.
        return Prove(entry, computed);
    }
    ChecksumMismatch mismatch{index, entry.name, entry.crc, computed};
    // Once the proof is in, mismatches go straight to the caller; until then they queue in
    // `m_held`, which keeps the order of the calls.
    if (m_crc32) {
        known.push_back(std::move(mismatch));
    } else {
        m_held.push_back(std::move(mismatch));
    }
    return known;
}

std::vector<ChecksumMismatch> ChecksumJudge::Prove(const FileEntry& entry, std::uint32_t computed) {
    // An empty entry proves nothing: the CRC-32 of no data is 0, a value other algorithms give as
    // well.
    if (entry.hasCrc && entry.size > 0 && computed == entry.crc && !m_crc32) {
        m_crc32 = true;
        return TakeHeld();
    }
    return {};
}

std::vector<ChecksumMismatch> ChecksumJudge::TakeHeld() {
    std::vector<ChecksumMismatch> held;
    // The swap leaves `m_held` empty, so Holding turns false and no mismatch is handed out twice.
    held.swap(m_held);
    return held;
}

namespace {

// Enough to find a proof in any archive whose writer used CRC-32, little enough never to read an
// archive a second time.
constexpr int kMaxProofReads = 8;
constexpr std::int64_t kMaxProofBytes = 64 * 1024 * 1024;

class ChecksumSink final : public EntrySink {
public:
    explicit ChecksumSink(ChecksumUpdate checksum) : m_checksum(checksum) {}
    std::error_code Write(const char* data, std::size_t size) override {
        // Each call continues from the sum so far, so data arriving in pieces sums as one run.
        m_sum = m_checksum(m_sum, data, size);
        return {};
    }
    std::uint32_t Sum() const { return m_sum; }

private:
    ChecksumUpdate m_checksum;
    std::uint32_t m_sum = 0;
};

}  // namespace

std::vector<ChecksumMismatch> SettleChecksums(CHv3Reader& reader, ChecksumUpdate checksum, ChecksumJudge& judge) {
    if (checksum == nullptr || !judge.Holding() || judge.Crc32Shown()) {
        return {};
    }
    const std::vector<FileEntry>& entries = reader.Entries();
    std::vector<std::uint32_t> candidates;
    for (std::uint32_t index = 0; index < entries.size(); ++index) {
        // Judged entries are left out: had one matched with data, the proof would already exist.
        if (!judge.Judged(index) && entries[index].hasCrc && entries[index].size > 0) {
            candidates.push_back(index);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return entries[a].size < entries[b].size; });
    std::int64_t bytes = 0;
    for (std::size_t tried = 0; tried < candidates.size() && tried < kMaxProofReads; ++tried) {
        const FileEntry& entry = entries[candidates[tried]];
        bytes += entry.size;
        // The size is added before the read, so the entry that passes the limit is not read. With
        // 30 and 40 MiB entries, the first is read and the second stops the loop at 70. Later
        // entries are no smaller, so none is missed.
        if (bytes > kMaxProofBytes) {
            break;
        }
        ChecksumSink sink(checksum);
        // A failed read proves nothing, yet it still counts towards both limits.
        if (reader.ReadEntry(candidates[tried], sink) == 0) {
            std::vector<ChecksumMismatch> released = judge.Prove(entry, sink.Sum());
            if (judge.Crc32Shown()) {
                return released;
            }
        }
    }
    return {};
}

}  // namespace orvane
