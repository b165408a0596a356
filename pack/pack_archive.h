// The steps of `orvane pack` after its arguments: the archive's time, its contents, and the write
// through a temporary file, for every front end that packs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "file_time.h"
#include "hv3_writer.h"
#include "pack_files.h"
#include "pack_header.h"
#include "stop_flag.h"

namespace orvane::pack {

// "@SECONDS" or "SECONDS" since 1970, or "YYYY-MM-DD[THH:MM:SS][Z]", always UTC.
std::optional<UnixTime> ParseTime(const std::string& text);

// The archive's own time (FTIM): `fixed`, else SOURCE_DATE_EPOCH (reproducible builds), else now.
UnixTime PackingTime(const std::optional<UnixTime>& fixed);

// ".hv3" in any case after a name of at least one character: the only archives unpack opens.
bool EndsInArchiveExtension(const std::filesystem::path& path);

// The archive's contents: the header record, and each file under its stored name with `fixed` as
// its time, else its own. The problem when the archive would pass the format's 2 GiB limit.
std::optional<PackProblem> ArchiveContentsFor(const PackHeader& header, const PackSelection& selection,
                                              const std::optional<UnixTime>& fixed,
                                              const std::filesystem::path& archive,
                                              writer::ArchiveContents& contents);

// What a write tells as it goes; any may be empty.
struct PackHooks {
    std::function<void(std::uint64_t totalBytes)> start;
    std::function<void(std::size_t bytes)> advance;
    // Once set, the write ends at the next block, and the temporary file is removed.
    const StopFlag* stop = nullptr;
};

enum class PackEnd { Written, Failed, Stopped };

// Writes the files into a temporary file beside `archive`, renamed to it once it is whole and
// removed otherwise: no half archive ever has the name. `problem` says why on Failed.
PackEnd WriteArchive(const std::filesystem::path& archive, const PackSelection& selection,
                     writer::ArchiveContents contents, const PackHooks& hooks, PackProblem& problem);

}  // namespace orvane::pack
