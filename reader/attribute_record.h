// One attribute of a chunk, the records of one attribute block read in place, and the ordered
// copies of them for callers that keep them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "chunk_header.h"
#include "tag_code.h"

namespace orvane {

// An attribute block as it stands in the archive's bytes; nothing is copied.
using AttributeBlock = std::span<const unsigned char>;

struct AttributeRecord {
    TagCode tag = 0;
    std::vector<unsigned char> value;  // owns a copy of the record's value bytes
};

// Block order, duplicates kept: the handlers let a later record win.
using AttributeList = std::vector<AttributeRecord>;

// Calls `take(tag, value)` for each record of `block` in order, `value` pointing into the block.
// A record that would reach past the block's end ends the walk, together with anything after it;
// no byte outside the block is read.
template <typename Take>
void ForEachAttribute(AttributeBlock block, Take&& take) {
    const std::size_t length = block.size();
    std::size_t offset = 0;
    while (length - offset >= kRecordHeadSize) {
        const unsigned char* head = block.data() + offset;
        const std::int32_t valueLength = LoadI32(head + kRecordLengthOffset);
        const std::size_t left = length - offset - kRecordHeadSize;
        if (valueLength < 0 || static_cast<std::size_t>(valueLength) > left) {
            return;
        }
        take(LoadU32(head + kRecordTagOffset),
             AttributeBlock(head + kRecordHeadSize, static_cast<std::size_t>(valueLength)));
        offset += kRecordHeadSize + static_cast<std::size_t>(valueLength);
    }
}

}  // namespace orvane
