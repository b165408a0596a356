// The checksum a front end hands the copy, so that entries are checked as they are copied.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

// The running checksum of `sum`'s bytes followed by `size` more; starts from 0. The core computes
// none of its own: the front end hands in its CRC-32, as it hands in its RangeCopier.
using ChecksumUpdate = std::uint32_t (*)(std::uint32_t sum, const void* data, std::size_t size);

}  // namespace orvane
