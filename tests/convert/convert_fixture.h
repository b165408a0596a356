// What the convert tests share: a scratch folder, the program, bsdtar and Python run in it, and
// archives built in the test with times and checksums.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hv3_writer.h"
#include "run_program.h"
#include "temp_dir.h"
#include "test_archives.h"

namespace orvane::testing {

namespace fs = std::filesystem;

// 2024-03-15T09:00:00Z, every entry's MTIM.
inline constexpr std::int64_t kEntrySeconds = 1710493200;

// Relative path (UTF-8, '/' between folders) and content.
using Tree = std::map<std::string, Bytes>;

// Bytes no compressor makes smaller (xorshift), for outputs that must stay large.
inline Bytes Noise(std::size_t length) {
    Bytes out(length);
    std::uint32_t state = 2463534242u;
    for (unsigned char& byte : out) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return out;
}

struct NamedData {
    std::u16string name;  // as the archive stores it
    Bytes data;
    bool rightCrc = true;  // false: the CRC3 record holds a wrong value
};

// An archive as pack writes it: CRC-32 marked, each entry with its CRC3 and MTIM.
inline Bytes ArchiveOf(const std::vector<NamedData>& entries) {
    writer::ArchiveContents contents;
    contents.crc32Mark = true;
    std::vector<Bytes> data;
    for (const NamedData& entry : entries) {
        const std::uint32_t crc = ReferenceCrc32(entry.data) ^ (entry.rightCrc ? 0u : 0x5A5A5A5Au);
        contents.entries.push_back({entry.name, entry.data.size(), crc, UnixToFileTime({kEntrySeconds, 0})});
        data.push_back(entry.data);
    }
    return writer::ArchiveInMemory(std::move(contents), data);
}

class ConvertTest : public ::testing::Test {
protected:
    ProgramResult Run(const std::vector<std::string>& arguments) {
        return RunProgram(ORVANE_PROGRAM, arguments, Dir());
    }
    ProgramResult Bsdtar(const std::vector<std::string>& arguments) {
        return RunProgram(ORVANE_BSDTAR, arguments, Dir());
    }
    fs::path Dir() const { return m_dir.path(); }

    // Every regular file below `root`, by its path relative to it.
    static Tree TreeOf(const fs::path& root) {
        Tree tree;
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            if (item.is_regular_file()) {
                tree[Utf8Path(item.path().lexically_relative(root))] = ReadFile(item.path());
            }
        }
        return tree;
    }

    // Nothing but `expected` in the folder: no temporary file, no output that should not be.
    static void ExpectOnly(const fs::path& folder, std::vector<std::string> expected) {
        std::vector<std::string> found;
        for (const auto& item : fs::directory_iterator(folder)) {
            found.push_back(Utf8Path(item.path().filename()));
        }
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }

    // What bsdtar extracts from `archive` (in the scratch folder) into a folder of its own.
    Tree BsdtarTree(const std::string& archive) {
        const fs::path folder = Dir() / ("bsdtar-" + archive);
        fs::create_directories(folder);
        const ProgramResult result = Bsdtar({"-xf", archive, "-C", folder.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        Tree tree = TreeOf(folder);
        fs::remove_all(folder);
        return tree;
    }

private:
    TempDir m_dir;
};

}  // namespace orvane::testing
