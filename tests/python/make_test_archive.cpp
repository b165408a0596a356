// Test helper: writes a tiny archive for the Python tests, with any UTF-16 units in names and
// titles (unpaired surrogates too) and any stored checksum.
// Usage: make_test_archive OUTPUT [TITLE=HEX] ENTRY...
//   ENTRY: NAME_HEX=DATA_HEX[=crc|=CRC_HEX]; NAME_HEX and TITLE's HEX are UTF-16LE units in hex;
//   "crc" stores the data's CRC-32, CRC_HEX that value, nothing no checksum at all.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "test_archives.h"
#include "temp_dir.h"

namespace {

using namespace orvane::testing;

Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(at, 2), nullptr, 16)));
    }
    return out;
}

std::u16string UnitsFromHex(const std::string& hex) {
    const Bytes bytes = FromHex(hex);
    std::u16string units;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        units.push_back(static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8));
    }
    return units;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('=', start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: make_test_archive OUTPUT [TITLE=HEX] NAME_HEX=DATA_HEX[=crc|=CRC_HEX]...\n", stderr);
        return 2;
    }
    orvane::writer::ArchiveContents contents;
    std::vector<Bytes> data;
    for (int i = 2; i < argc; ++i) {
        const std::vector<std::string> parts = Split(argv[i]);
        if (parts.size() == 2 && parts[0] == "TITLE") {
            contents.headAttributes = orvane::writer::Record("TITL", orvane::writer::TextValue(UnitsFromHex(parts[1])));
            continue;
        }
        std::optional<std::uint32_t> crc;
        data.push_back(FromHex(parts.at(1)));
        if (parts.size() > 2) {
            crc = parts[2] == "crc" ? ReferenceCrc32(data.back()) : std::stoul(parts[2], nullptr, 16);
        }
        contents.entries.push_back({UnitsFromHex(parts[0]), data.back().size(), crc, {}});
    }
    WriteFile(argv[1], orvane::writer::ArchiveInMemory(std::move(contents), data));
    return 0;
}
