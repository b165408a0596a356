// From a path on the command line to the forms the driver and the checks take.
#include "archive_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive_patterns.h"
#include "diagnostics.h"
#include "messages.h"
#include "native_path.h"

namespace orvane::open {

// The path need not exist: std::filesystem::absolute works from the text and the current folder,
// so a missing file is not noticed here.
std::optional<NativeString> AbsoluteArchivePath(const std::string& argument) {
    if (platform::IsUnmatchedPattern(argument)) {
        return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(platform::PathFromUtf8(argument), error);
    // make_preferred: "C:/books/x.hv3" as typed on Windows gets the '\\' the path rules split at.
    const NativeString native = std::filesystem::path(absolute).make_preferred().native();
    // The split serves as a test and its pieces are dropped; OpenArchive splits the path again for
    // itself.
    if (error || !SplitArchivePath(native)) {
        return std::nullopt;
    }
    return native;
}

std::optional<ArchiveRefusal> OpenArchive(const NativeString& path, CHv3Reader& reader, CutArchives cut,
                                          ArchiveNames names) {
    const std::optional<PathPieces> pieces = SplitArchivePath(path);
    if (!pieces) {
        return ArchiveRefusal{UnpackWarning::NotAnArchive, {}};
    }
    // The qualified name reaches the function of the enclosing namespace, which also takes the
    // pieces; the overload defined here hides it from ordinary lookup.
    return orvane::OpenArchive(path, *pieces, reader, cut, names);
}

bool OpenArchiveArgument(const std::string& argument, CHv3Reader& reader) {
    const std::optional<NativeString> path = AbsoluteArchivePath(argument);
    if (!path) {
        ReportUnusablePath(argument);
        return false;
    }
    // Both defaults of OpenArchive, Refuse and ByExtension, are overridden here. The messages
    // carry the argument as typed, not the absolute path.
    if (const std::optional<ArchiveRefusal> refusal = OpenArchive(*path, reader, CutArchives::Salvage, ArchiveNames::ByContent)) {
        report::PrintRefusal(stderr, refusal->warning, argument, refusal->reason, refusal->cause);
        return false;
    }
    if (const std::optional<CutSummary> cut = SummarizeCut(reader)) {
        report::PrintCut(stderr, argument, *cut);
    }
    return true;
}

std::string ShownOutputFolder(const std::string& archive, const std::optional<std::string>& outputParent) {
    constexpr std::size_t kExtensionLength = 4;  // ".hv3"
    // The min keeps the subtraction from wrapping on a name shorter than the extension.
    // "a/music.hv3" has 11 characters and keeps its first 7, "a/music".
    const std::string withoutExtension = archive.substr(0, archive.size() - std::min(archive.size(), kExtensionLength));
    if (!outputParent) {
        return withoutExtension;
    }
    const std::size_t slash = withoutExtension.find_last_of(platform::kTypedSeparators);
    const std::string stem = slash == std::string::npos ? withoutExtension : withoutExtension.substr(slash + 1);
    const bool endsInSeparator = !outputParent->empty() &&
                                 std::string_view(platform::kTypedSeparators).find(outputParent->back()) != std::string_view::npos;
    // With the stem "music" and '/' as the shown separator, "out" and "out/" both give
    // "out/music".
    return endsInSeparator ? *outputParent + stem : *outputParent + platform::kShownSeparator + stem;
}

void ReportUnusablePath(const std::string& argument, std::FILE* out) {
    // The pattern test comes first, as in AbsoluteArchivePath; otherwise an unmatched pattern
    // would be reported as the root-folder case.
    if (platform::IsUnmatchedPattern(argument)) {
        report::PrintUnopenable(out, argument, std::make_error_code(std::errc::no_such_file_or_directory));
    } else if (argument.empty()) {
        report::PrintWarning(out, UnpackWarning::NotAnArchive, argument, {});
    } else {
        report::PrintProblem(out, _("cannot use this path (an archive directly in / is not supported)"),
                     argument);
    }
}

}  // namespace orvane::open
