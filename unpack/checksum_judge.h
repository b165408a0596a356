// Which entries' data differs from the checksum the archive stores for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checksum.h"
#include "file_entry.h"

namespace orvane {

struct ChecksumMismatch {
    std::uint32_t index = 0;
    std::u16string name;  // as the file table holds it
    std::uint32_t stored = 0;
    std::uint32_t computed = 0;
};

// The CRC3 field's algorithm is not fixed by the format. It is known to be CRC-32 when the archive
// says so (CHv3Reader::Crc32Marked) or the user does (--crc32); otherwise one non-empty entry
// whose stored value is the CRC-32 of its data shows that the archive's writer used CRC-32 (a
// chance match has odds of one in four billion). Once known, every mismatch is damage. Entries
// are judged in table order; a mismatch met before that proof is held until it comes, and dropped
// if it never does. An entry without a CRC3 record stores no checksum: it is never compared.
class ChecksumJudge {
public:
    explicit ChecksumJudge(bool crc32Known = false) : m_crc32(crc32Known) {}

    // Entry `index`, whose data was read whole and sums to `computed`: the mismatches now known,
    // in table order (those held for want of proof first).
    std::vector<ChecksumMismatch> Judge(std::uint32_t index, const FileEntry& entry, std::uint32_t computed);
    // An entry read only for the proof (never reported): when it gives it, the mismatches held.
    std::vector<ChecksumMismatch> Prove(const FileEntry& entry, std::uint32_t computed);
    // True when entry `index` was judged (Judge).
    bool Judged(std::uint32_t index) const { return index < m_judged.size() && m_judged[index]; }
    // True while mismatches wait for the proof.
    bool Holding() const { return !m_held.empty(); }
    // True once some entry showed that the checksums are CRC-32.
    bool Crc32Shown() const { return m_crc32; }
    // True when some non-empty entry with a checksum was judged: whether a sum could be compared.
    bool SawData() const { return m_sawData; }

private:
    std::vector<ChecksumMismatch> TakeHeld();

    bool m_crc32 = false;
    bool m_sawData = false;
    std::vector<ChecksumMismatch> m_held;
    std::vector<bool> m_judged;
};

class CHv3Reader;

// Where mismatches wait for a proof that the entries read did not give (a few entries chosen with
// -i, or cat of one entry): reads other non-empty entries, smallest first, at most a few and a few
// MiB, until one proves CRC-32. The mismatches that proof releases, in table order; none when no
// proof came.
std::vector<ChecksumMismatch> SettleChecksums(CHv3Reader& reader, ChecksumUpdate checksum, ChecksumJudge& judge);

}  // namespace orvane
