// Writing a file set as a plain folder, streaming content, and checking extracted files against it.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

#include "file_set_writers.h"

namespace orvane::bench {

// Generates file content block by block, either to write it out or to compare it with what is on
// disk, so memory use does not grow with file size. The bytes depend on a file's index in the set,
// so ContentMatches must get the index the file was written with. WriteContent reports no failure
// itself; the caller has to test the stream.
void WriteContent(std::ostream& out, std::size_t index, std::uint64_t size) {
    const auto block = std::make_unique<unsigned char[]>(kContentBlock);
    for (std::uint64_t offset = 0; offset < size;) {
        // The last block is cut to what is left: 1,500,000 bytes go as 1,048,576 and then 451,424.
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kContentBlock, size - offset));
        FillContent(index, offset, block.get(), length);
        out.write(reinterpret_cast<const char*>(block.get()), static_cast<std::streamsize>(length));
        offset += length;
    }
}

bool WriteFolder(const std::filesystem::path& folder, const FileSet& set) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return false;
    }
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        std::ofstream out(folder / set.files[i].name, std::ios::binary | std::ios::trunc);
        WriteContent(out, i, set.files[i].size);
        // Closing flushes the buffered bytes, so the test after it also catches a failure that
        // shows only then.
        out.close();
        if (!out) {
            return false;
        }
    }
    return true;
}

bool ContentMatches(const std::filesystem::path& path, std::size_t index, std::uint64_t size) {
    std::error_code error;
    // The loop below reads only the first size bytes, so a longer file has to be refused here.
    if (std::filesystem::file_size(path, error) != size || error) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const auto expected = std::make_unique<unsigned char[]>(kContentBlock);
    const auto actual = std::make_unique<char[]>(kContentBlock);
    for (std::uint64_t offset = 0; offset < size;) {
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kContentBlock, size - offset));
        FillContent(index, offset, expected.get(), length);
        in.read(actual.get(), static_cast<std::streamsize>(length));
        if (in.gcount() != static_cast<std::streamsize>(length) ||
            std::memcmp(expected.get(), actual.get(), length) != 0) {
            return false;
        }
        offset += length;
    }
    return true;
}

}  // namespace orvane::bench
