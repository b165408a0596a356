// From a path on the command line to the forms the driver and the checks take.
#include "archive_path.h"

#include <filesystem>
#include <system_error>

#include "diagnostics.h"

namespace orvane::cli {

// Turns a typed argument into an absolute native path and gives the reader only paths that split
// into their pieces. RunUnpack asks AbsoluteArchivePath first and falls back on ReportUnusablePath
// when it returns nothing.
std::optional<NativeString> AbsoluteArchivePath(const std::string& argument) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(argument, error);
    // absolute() does not need the file to exist, so a missing archive passes here and fails when
    // it is opened.
    if (error || !SplitArchivePath(absolute.native())) {
        return std::nullopt;
    }
    return absolute.native();
}

std::optional<ArchiveRefusal> OpenArchive(const NativeString& path, CHv3Reader& reader) {
    const std::optional<PathPieces> pieces = SplitArchivePath(path);
    if (!pieces) {
        return ArchiveRefusal{UnpackWarning::NotAnArchive, {}};
    }
    return orvane::OpenArchive(path, *pieces, reader);
}

void ReportUnusablePath(const std::string& argument) {
    if (argument.empty()) {
        PrintWarning(stderr, UnpackWarning::NotAnArchive, argument, {});
    } else {
        PrintProblem(stderr, "cannot use this path (an archive directly in / is not supported)",
                     argument);
    }
}

}  // namespace orvane::cli
