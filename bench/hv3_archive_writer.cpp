// Writing a file set as an HV3 archive, streamed so a gigabyte never sits in memory.
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "file_set_writers.h"
#include "tag_code.h"

namespace orvane::bench {

namespace {

using Bytes = std::string;

// Builds chunk headers and attribute records as little-endian byte strings and streams the file
// data after them. WriteHv3Archive works out all lengths before it opens the output, because the
// root header comes first yet holds the size of everything below it, and each FINF chunk holds the
// position of a FILE chunk written later. The order of writing must therefore match the order of
// the sums.
void PutU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        // Low byte first: 258 goes out as 2, 1, 0, 0.
        out.push_back(static_cast<char>(value >> shift));
    }
}

void PutRecord(Bytes& out, TagCode tag, const Bytes& value) {
    PutU32(out, tag);
    // The length counts the value alone, without the eight bytes of tag and length.
    PutU32(out, static_cast<std::uint32_t>(value.size()));
    out += value;
}

Bytes U32Value(std::uint32_t value) {
    Bytes out;
    PutU32(out, value);
    return out;
}

// ASCII names become UTF-16LE code units.
Bytes TextValue(const std::string& text) {
    Bytes out;
    for (const char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

Bytes ChunkHeader(TagCode tag, std::int64_t attributes, std::int64_t subChunks, std::int64_t data) {
    Bytes out;
    PutU32(out, tag);
    PutU32(out, static_cast<std::uint32_t>(attributes));
    PutU32(out, static_cast<std::uint32_t>(subChunks));
    PutU32(out, static_cast<std::uint32_t>(data));
    return out;
}

// For the name f000000.bin the records take 30, 12, 12, 12 and 16 bytes, 82 in all; only the
// name's length can change that.
Bytes FinfAttributes(const BenchFile& file, std::int64_t position) {
    Bytes out;
    PutRecord(out, tags::kName, TextValue(file.name));
    PutRecord(out, tags::kPos4, U32Value(static_cast<std::uint32_t>(position)));
    PutRecord(out, tags::kSize, U32Value(static_cast<std::uint32_t>(file.size)));
    PutRecord(out, tags::kCrc3, U32Value(0));
    PutRecord(out, tags::kMtim, Bytes(8, '\0'));
    return out;
}

constexpr std::int64_t kHeaderSize = 16;
constexpr std::int64_t kMaxLength = std::numeric_limits<std::int32_t>::max();

}  // namespace

bool WriteHv3Archive(const std::filesystem::path& path, const FileSet& set) {
    Bytes rootAttributes;
    PutRecord(rootAttributes, tags::kVers, U32Value(1));
    Bytes headAttributes;
    PutRecord(headAttributes, tags::kTitl, TextValue("Orvane benchmark"));

    // The FINF chunks' sizes do not depend on the positions they hold, so one pass with
    // position 0 tells where the first FILE chunk begins.
    std::int64_t metadata = kHeaderSize + static_cast<std::int64_t>(headAttributes.size());
    for (const BenchFile& file : set.files) {
        metadata += kHeaderSize + static_cast<std::int64_t>(FinfAttributes(file, 0).size());
    }
    std::int64_t fileChunks = 0;
    for (const BenchFile& file : set.files) {
        // Tested before the cast to signed, so a huge size cannot turn negative and lower the sum.
        if (file.size > static_cast<std::uint64_t>(kMaxLength)) {
            return false;
        }
        fileChunks += kHeaderSize + static_cast<std::int64_t>(file.size);
    }
    const std::int64_t subChunks = metadata + fileChunks;
    // Positions count from the start of the archive and point at a FILE chunk's header, not its
    // data. With f000000.bin as the only file, metadata is 16 + 40 + 98 = 154 and the position is
    // 16 + 12 + 154 = 182.
    const std::int64_t firstFile = kHeaderSize + static_cast<std::int64_t>(rootAttributes.size()) + metadata;
    // This sum is the whole archive's size, so once it fits, each length and position inside fits
    // too. Returning here leaves an existing file at the path untouched.
    if (firstFile + fileChunks > kMaxLength) {
        return false;
    }

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << ChunkHeader(tags::kHv30, static_cast<std::int64_t>(rootAttributes.size()), subChunks, 0)
        << rootAttributes
        << ChunkHeader(tags::kHead, static_cast<std::int64_t>(headAttributes.size()), 0, 0)
        << headAttributes;
    std::int64_t position = firstFile;
    for (const BenchFile& file : set.files) {
        const Bytes attributes = FinfAttributes(file, position);
        out << ChunkHeader(tags::kFinf, static_cast<std::int64_t>(attributes.size()), 0, 0)
            << attributes;
        position += kHeaderSize + static_cast<std::int64_t>(file.size);
    }
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        out << ChunkHeader(tags::kFile, 0, 0, static_cast<std::int64_t>(set.files[i].size));
        WriteContent(out, i, set.files[i].size);
    }
    out.close();
    return static_cast<bool>(out);
}

}  // namespace orvane::bench
