// The archive formats orvane writes through libarchive, by name and by a file name's ending.
#include "convert_formats.h"

#include <archive.h>

#include <algorithm>

namespace orvane::convert {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return lower;
}

// Other names and endings of the formats above: "tgz" is "tar.gz".
struct Alias {
    std::string_view alias;
    std::string_view name;
};
// tar's record, and the blocks the output is written in: a whole number of records.
constexpr int kTarRecord = 10240;
constexpr int kOutputBlock = 100 * kTarRecord;

constexpr Alias kAliases[] = {{"tgz", "tar.gz"}, {"tbz2", "tar.bz2"}, {"txz", "tar.xz"}, {"tzst", "tar.zst"}};

std::optional<std::string> Failed(struct archive* writer) {
    const char* text = archive_error_string(writer);
    return std::string(text != nullptr ? text : "libarchive refused the format");
}

}  // namespace

const std::vector<OutputFormat>& OutputFormats() {
    static const std::vector<OutputFormat> formats = {
        {"zip", Container::Zip, Compression::None},
        {"tar", Container::Tar, Compression::None},
        {"tar.gz", Container::Tar, Compression::Gzip},
        {"tar.bz2", Container::Tar, Compression::Bzip2},
        {"tar.xz", Container::Tar, Compression::Xz},
        {"tar.zst", Container::Tar, Compression::Zstd},
        {"7z", Container::SevenZip, Compression::None},
        {"cpio", Container::Cpio, Compression::None},
    };
    return formats;
}

std::optional<OutputFormat> FormatNamed(std::string_view name) {
    std::string wanted = Lower(name);
    for (const Alias& alias : kAliases) {
        if (wanted == alias.alias) {
            wanted = alias.name;
        }
    }
    for (const OutputFormat& format : OutputFormats()) {
        if (format.name == wanted) {
            return format;
        }
    }
    return std::nullopt;
}

std::optional<OutputFormat> FormatForFileName(std::string_view fileName) {
    const std::string name = Lower(fileName);
    // The longest ending wins: "a.tar.gz" is a compressed tar, not a ".gz" of something.
    std::optional<OutputFormat> found;
    std::size_t foundLength = 0;
    auto consider = [&](std::string_view ending, std::string_view formatName) {
        const std::string suffix = "." + std::string(ending);
        if (name.size() > suffix.size() && name.ends_with(suffix) && suffix.size() > foundLength) {
            found = FormatNamed(formatName);
            foundLength = suffix.size();
        }
    };
    for (const OutputFormat& format : OutputFormats()) {
        consider(format.name, format.name);
    }
    for (const Alias& alias : kAliases) {
        consider(alias.alias, alias.name);
    }
    return found;
}

std::string FormatNameList() {
    std::string list;
    for (const OutputFormat& format : OutputFormats()) {
        list += (list.empty() ? "" : ", ") + std::string(format.name);
    }
    return list;
}

std::optional<std::string> ApplyFormat(struct archive* writer, const OutputFormat& format) {
    int status = ARCHIVE_OK;
    switch (format.container) {
    case Container::Zip:
        status = archive_write_set_format_zip(writer);
        // Stored as the archive holds the data: a change of container, not a recompression.
        // The names in UTF-8, with the flag that tells unzip, zipfile and Explorer so.
        if (status == ARCHIVE_OK) {
            status = archive_write_set_format_option(writer, "zip", "compression", "store");
        }
        if (status == ARCHIVE_OK) {
            status = archive_write_set_format_option(writer, "zip", "hdrcharset", "UTF-8");
        }
        break;
    case Container::Tar:
        // ustar where a name fits it, a pax header (UTF-8 by definition) where it does not.
        status = archive_write_set_format_pax_restricted(writer);
        break;
    case Container::SevenZip:
        status = archive_write_set_format_7zip(writer);
        break;
    case Container::Cpio:
        status = archive_write_set_format_cpio_newc(writer);
        if (status == ARCHIVE_OK) {
            status = archive_write_set_format_option(writer, "cpio", "hdrcharset", "UTF-8");
        }
        break;
    }
    if (status != ARCHIVE_OK) {
        return Failed(writer);
    }
    switch (format.compression) {
    case Compression::None:
        status = archive_write_add_filter_none(writer);
        break;
    case Compression::Gzip:
        status = archive_write_add_filter_gzip(writer);
        break;
    case Compression::Bzip2:
        status = archive_write_add_filter_bzip2(writer);
        break;
    case Compression::Xz:
        status = archive_write_add_filter_xz(writer);
        break;
    case Compression::Zstd:
        status = archive_write_add_filter_zstd(writer);
        break;
    }
    // ARCHIVE_WARN: libarchive would run an outside program for it, which the walls forbid.
    if (status != ARCHIVE_OK) {
        return Failed(writer);
    }
    // The output is written in blocks of about 1 MiB: libarchive's tar blocks of 10240 bytes
    // took one write call each, a third of a 100 MiB conversion's time. A plain tar still ends
    // in whole 10240-byte blocks, as tar has always written it (the large blocks are whole
    // multiples of them); any other output ends at its last byte: zeros after a ZIP's directory
    // or a compressed stream would be read as damage.
    const bool plainTar = format.container == Container::Tar && format.compression == Compression::None;
    if (archive_write_set_bytes_per_block(writer, kOutputBlock) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(writer, plainTar ? kTarRecord : 1) != ARCHIVE_OK) {
        return Failed(writer);
    }
    return std::nullopt;
}

bool NeedsTemporaryFile(const OutputFormat& format) {
    return format.container == Container::SevenZip;
}

}  // namespace orvane::convert
