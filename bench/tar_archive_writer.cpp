// Writing a file set as an uncompressed POSIX ustar archive.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "file_set_writers.h"

namespace orvane::bench {

namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kRecord = 20 * kBlock;  // tar's default blocking factor

// Octal, zero-padded, NUL-terminated, filling a field of `width` bytes.
void PutOctal(char* field, std::size_t width, std::uint64_t value) {
    std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1),
                  static_cast<unsigned long long>(value));
}

void PutHeader(std::ostream& out, const BenchFile& file) {
    char header[kBlock] = {};
    std::memcpy(header, file.name.data(), std::min(file.name.size(), std::size_t{100}));
    PutOctal(header + 100, 8, 0644);
    PutOctal(header + 108, 8, 0);
    PutOctal(header + 116, 8, 0);
    PutOctal(header + 124, 12, file.size);
    PutOctal(header + 136, 12, 1700000000);
    header[156] = '0';
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    std::memcpy(header + 265, "root", 4);
    std::memcpy(header + 297, "root", 4);
    // The checksum is taken with its own field read as eight spaces.
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    for (const char c : header) {
        sum += static_cast<unsigned char>(c);
    }
    std::snprintf(header + 148, 8, "%06o", sum);
    header[155] = ' ';
    out.write(header, kBlock);
}

}  // namespace

bool WriteTarArchive(const std::filesystem::path& path, const FileSet& set) {
    for (const BenchFile& file : set.files) {
        if (file.name.size() > 100 || file.size >= (std::uint64_t{1} << 33)) {
            return false;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    static const char zeros[kRecord] = {};
    std::uint64_t written = 0;
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        PutHeader(out, set.files[i]);
        WriteContent(out, i, set.files[i].size);
        const std::size_t pad = (kBlock - set.files[i].size % kBlock) % kBlock;
        out.write(zeros, static_cast<std::streamsize>(pad));
        written += kBlock + set.files[i].size + pad;
    }
    // Two zero blocks end the archive; the last record is filled up with zeros.
    written += 2 * kBlock;
    const std::size_t tail = 2 * kBlock + (kRecord - written % kRecord) % kRecord;
    out.write(zeros, static_cast<std::streamsize>(tail));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace orvane::bench
