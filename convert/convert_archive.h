// An archive's entries streamed into another archive format through libarchive: each entry
// under the name unpack writes it to, with its time, its data checked as unpack checks it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "checksum_judge.h"
#include "convert_formats.h"
#include "convert_output.h"
#include "entry_outcome.h"
#include "hv3_reader.h"
#include "stop_flag.h"

namespace orvane::convert {

struct ConvertOptions {
    OutputFormat format;
    // unpack's -i and -x patterns: the entries unpack would write, and only those.
    std::vector<std::u16string> includes;
    std::vector<std::u16string> excludes;
    bool assumeCrc32 = false;  // --crc32
    // Once set, the conversion ends at the next block and the output is discarded.
    const StopFlag* stop = nullptr;
};

// What the conversion tells as it goes; any may be empty.
struct ConvertEvents {
    std::function<void(std::uint64_t totalBytes)> start;
    std::function<void(std::size_t bytes)> advance;
    // An entry not written (its name, a damaged chunk), or written with `zeroFilled` bytes of
    // zeros where its data could not be read, so that the entry keeps its size.
    std::function<void(const EntryOutcome& outcome, std::int64_t zeroFilled)> problem;
    // An entry left out for a name no other format can hold (an unpaired surrogate, which has
    // no UTF-8 form; a name ending in a separator, which names a folder), with the reason in the
    // user's language.
    std::function<void(std::uint32_t index, const std::u16string& name, const std::string& reason)> leftOut;
    // Written, but its data differs from the checksum the archive stores.
    std::function<void(const ChecksumMismatch& mismatch)> mismatch;
    // An -i pattern that matched no entry.
    std::function<void(const std::u16string& pattern)> unmatchedInclude;
};

enum class ConvertEnd { Written, Failed, Stopped };

struct ConvertResult {
    ConvertEnd end = ConvertEnd::Written;
    // On Failed: the OS reason when the output could not be written, else libarchive's words.
    std::error_code osError;
    std::string libraryError;
    // Entries and patterns told through `problem`, `leftOut`, `mismatch` and `unmatchedInclude`.
    unsigned problems = 0;
};

// Writes every entry `options` choose, in table order, into `output`, and on success commits it;
// on Failed and Stopped the output is discarded. Memory stays bounded whatever the entries' sizes
// (7z excepted, which libarchive keeps in a temporary file until the end).
ConvertResult ConvertEntries(CHv3Reader& reader, ConvertOutput& output, const ConvertOptions& options,
                             const ConvertEvents& events);

// Makes libarchive read and write names as UTF-8 whatever the user's locale: it converts
// through the locale's character set, which in the "C" locale holds ASCII only.
void UseUtf8ForNames();

}  // namespace orvane::convert
