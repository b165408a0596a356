// The set of files a benchmark workload unpacks, and the deterministic bytes each file holds.
#include "file_set.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orvane::bench {

namespace {

// splitmix64: cheap and well spread, so a gigabyte is made in a fraction of a second.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

std::uint64_t FileSet::TotalBytes() const {
    std::uint64_t total = 0;
    for (const BenchFile& file : files) {
        total += file.size;
    }
    return total;
}

FileSet UniformFileSet(std::size_t count, std::uint64_t size) {
    FileSet set;
    set.files.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%06zu.bin", i);
        set.files.push_back({name, size});
    }
    return set;
}

void FillContent(std::size_t index, std::uint64_t offset, unsigned char* out, std::size_t length) {
    const std::uint64_t seed = Mix(index + 1);
    std::uint64_t word = offset / 8;
    std::size_t skip = static_cast<std::size_t>(offset % 8);
    std::size_t done = 0;
    while (done < length) {
        const std::uint64_t value = Mix(seed ^ word++);
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i) {
            bytes[i] = static_cast<unsigned char>(value >> (8 * i));
        }
        const std::size_t take = std::min<std::size_t>(8 - skip, length - done);
        std::memcpy(out + done, bytes + skip, take);
        done += take;
        skip = 0;
    }
}

}  // namespace orvane::bench
