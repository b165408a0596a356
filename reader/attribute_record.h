// One attribute of a chunk, and the ordered records of one attribute block.
#pragma once

#include <cstdint>
#include <vector>

#include "tag_code.h"

namespace orvane {

struct AttributeRecord {
    TagCode tag = 0;
    std::vector<unsigned char> value;  // owns a copy of the record's value bytes
};

// Block order, duplicates kept: the handlers let a later record win.
using AttributeList = std::vector<AttributeRecord>;

}  // namespace orvane
