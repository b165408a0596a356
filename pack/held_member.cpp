// An `@ARCHIVE` member's bytes kept in memory from the read that listed it.
#include "held_member.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace orvane::pack {

namespace {

constexpr std::size_t kBlockLength = 2 << 20;

std::size_t RoundUpToBlocks(std::size_t size) {
    return (std::max<std::size_t>(size, 1) + kBlockLength - 1) / kBlockLength * kBlockLength;
}

}  // namespace

// Whole huge pages where the system gives them: 2000 members of 4 KiB from the heap took a page
// fault each, and on the benchmark's virtual machine those faults, or pages mapped in advance,
// cost more than reading the archive a second time; a huge page is one fault per 2 MiB.
HeldBlock::HeldBlock(std::size_t length) {
    // Mapped with room to spare, then cut to a block that starts on a 2 MiB boundary.
    const std::size_t mappedLength = length + kBlockLength;
    void* mapped = mmap(nullptr, mappedLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return;
    }
    auto* start = static_cast<unsigned char*>(mapped);
    const std::size_t before = (kBlockLength - reinterpret_cast<std::uintptr_t>(start) % kBlockLength) % kBlockLength;
    if (before > 0) {
        munmap(start, before);
    }
    if (const std::size_t after = mappedLength - before - length; after > 0) {
        munmap(start + before + length, after);
    }
    m_bytes = start + before;
    m_length = length;
#ifdef MADV_HUGEPAGE
    madvise(m_bytes, m_length, MADV_HUGEPAGE);  // a refusal leaves ordinary pages
#endif
}

HeldBlock::~HeldBlock() {
    if (m_bytes != nullptr) {
        munmap(m_bytes, m_length);
    }
}

std::optional<HeldMember> HeldBytesStore::Take(std::size_t size) {
    if (size == 0) {
        return HeldMember{};
    }
    if (!m_block || m_block->Length() - m_used < size) {
        // The budget pays for whole blocks, as whole huge pages are what the memory holds.
        const std::size_t length = RoundUpToBlocks(size);
        if (length > m_budget) {
            return std::nullopt;
        }
        auto block = std::make_shared<HeldBlock>(length);
        if (block->Bytes() == nullptr) {
            Close();  // no memory to spare: the rest is read where it is copied
            return std::nullopt;
        }
        m_budget -= length;
        m_block = std::move(block);
        m_used = 0;
    }
    HeldMember member{m_block, m_block->Bytes() + m_used, size, 0};
    m_used += size;
    return member;
}

std::size_t HeldMemberSource::Read(unsigned char* buffer, std::size_t capacity) {
    const std::size_t count = StopRequested(m_stop) ? 0 : std::min(capacity, m_member.size - m_offset);
    if (count > 0) {
        std::memcpy(buffer, m_member.bytes + m_offset, count);
        m_offset += count;
        if (m_onRead) {
            m_onRead(count);
        }
    }
    return count;
}

}  // namespace orvane::pack
