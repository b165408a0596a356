// The set of files a benchmark workload unpacks, and the deterministic bytes each file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::bench {

struct BenchFile {
    std::string name;  // plain ASCII, no separators: the same name in every container
    std::uint64_t size = 0;
};

struct FileSet {
    std::vector<BenchFile> files;
    std::uint64_t TotalBytes() const;
};

// `count` files of `size` bytes each, named f000000.bin, f000001.bin, ...
FileSet UniformFileSet(std::size_t count, std::uint64_t size);

// Fills `out` with bytes [offset, offset + length) of file `index`. The bytes look random, so
// no tool can shortcut them (no zero runs a writer could turn into holes), and every file differs.
void FillContent(std::size_t index, std::uint64_t offset, unsigned char* out, std::size_t length);

// Block size the writers and the checks stream content through; bounds their memory.
inline constexpr std::size_t kContentBlock = 1 << 20;

}  // namespace orvane::bench
