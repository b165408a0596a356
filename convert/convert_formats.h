// The archive formats orvane writes through libarchive, by name and by a file name's ending.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct archive;

namespace orvane::convert {

enum class Container { Zip, Tar, SevenZip, Cpio };
enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

struct OutputFormat {
    std::string_view name;  // as --format takes it: "zip", "tar.gz", ...
    Container container = Container::Tar;
    Compression compression = Compression::None;
};

// Every format, in the order help lists them.
const std::vector<OutputFormat>& OutputFormats();

// The format --format names ("tgz" too), in any case; nothing for an unknown name.
std::optional<OutputFormat> FormatNamed(std::string_view name);

// The format a file name's ending asks for (".zip", ".tar.gz", ".tgz", ..., in any case);
// nothing when the name ends in none of them.
std::optional<OutputFormat> FormatForFileName(std::string_view fileName);

// "zip, tar, tar.gz, ...": the names, for messages and help.
std::string FormatNameList();

// Sets `format` on a libarchive writer, with the options that make every reader take the names
// as UTF-8; libarchive's message when it refuses.
std::optional<std::string> ApplyFormat(struct archive* writer, const OutputFormat& format);

// Whether the format keeps what it writes in a temporary file until the end (7z writes its
// table after the compressed data, in a file of its own in TMPDIR).
bool NeedsTemporaryFile(const OutputFormat& format);

}  // namespace orvane::convert
