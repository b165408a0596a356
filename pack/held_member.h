// An `@ARCHIVE` member's bytes kept in memory from the read that listed it, so that the archive
// need not be read a second time for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "archive_sink.h"
#include "stop_flag.h"

namespace orvane::pack {

// The memory that holds members' bytes, for all `@ARCHIVE`s together: with the rest of pack
// (about 11 MiB at its peak for 2000 files, 15 MiB for 20,000) a run stays well under 32 MiB,
// and 2000 files of 4 KiB fit whole.
inline constexpr std::uint64_t kHeldBytesBudget = 8 << 20;

// Memory taken from the system in one piece, its pages in place from the start.
class HeldBlock {
public:
    explicit HeldBlock(std::size_t length);
    ~HeldBlock();
    HeldBlock(const HeldBlock&) = delete;
    HeldBlock& operator=(const HeldBlock&) = delete;

    unsigned char* Bytes() const { return m_bytes; }
    std::size_t Length() const { return m_length; }

private:
    unsigned char* m_bytes = nullptr;
    std::size_t m_length = 0;
};

struct HeldMember {
    std::shared_ptr<HeldBlock> block;  // keeps `bytes` alive
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    std::uint32_t crc = 0;  // the CRC-32 of the bytes, once they are read
};

// Hands out room for members' bytes in blocks of 2 MiB (a larger member's own block rounded up
// to them), each paid for whole out of the budget until it is spent.
class HeldBytesStore {
public:
    explicit HeldBytesStore(std::uint64_t budget) : m_budget(budget) {}

    // Room for `size` bytes; nothing when they do not fit in what is left of the budget.
    std::optional<HeldMember> Take(std::size_t size);
    // Keeps nothing more: what is held stays valid.
    void Close() { m_budget = 0; }

private:
    std::uint64_t m_budget;
    std::shared_ptr<HeldBlock> m_block;
    std::size_t m_used = 0;
};

// A held member's bytes as the writer reads them, with word of each block for the progress bar.
class HeldMemberSource final : public writer::EntrySource {
public:
    HeldMemberSource(const HeldMember& member, const std::function<void(std::size_t)>& onRead, const StopFlag* stop)
        : m_member(member), m_onRead(onRead), m_stop(stop) {}

    std::size_t Read(unsigned char* buffer, std::size_t capacity) override;

private:
    const HeldMember& m_member;
    const std::function<void(std::size_t)>& m_onRead;
    const StopFlag* m_stop;
    std::size_t m_offset = 0;
};

}  // namespace orvane::pack
