// From a path on the command line to the forms the driver and the checks take.
#include "archive_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "diagnostics.h"
#include "messages.h"
#include "native_path.h"

namespace orvane::cli {

std::optional<NativeString> AbsoluteArchivePath(const std::string& argument) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(argument), error);
    // make_preferred: "C:/books/x.hv3" as typed on Windows gets the '\\' the path rules split at.
    const NativeString native = std::filesystem::path(absolute).make_preferred().native();
    if (error || !SplitArchivePath(native)) {
        return std::nullopt;
    }
    return native;
}

std::optional<ArchiveRefusal> OpenArchive(const NativeString& path, CHv3Reader& reader, CutArchives cut) {
    const std::optional<PathPieces> pieces = SplitArchivePath(path);
    if (!pieces) {
        return ArchiveRefusal{UnpackWarning::NotAnArchive, {}};
    }
    return orvane::OpenArchive(path, *pieces, reader, cut);
}

bool OpenArchiveArgument(const std::string& argument, CHv3Reader& reader) {
    const std::optional<NativeString> path = AbsoluteArchivePath(argument);
    if (!path) {
        ReportUnusablePath(argument);
        return false;
    }
    if (const std::optional<ArchiveRefusal> refusal = OpenArchive(*path, reader, CutArchives::Salvage)) {
        PrintRefusal(stderr, refusal->warning, argument, refusal->reason, refusal->cause);
        return false;
    }
    if (const std::optional<CutSummary> cut = SummarizeCut(reader)) {
        PrintCut(stderr, argument, *cut);
    }
    return true;
}

std::string ShownOutputFolder(const std::string& archive, const std::optional<std::string>& outputParent) {
    constexpr std::size_t kExtensionLength = 4;  // ".hv3"
    const std::string withoutExtension = archive.substr(0, archive.size() - std::min(archive.size(), kExtensionLength));
    if (!outputParent) {
        return withoutExtension;
    }
    const std::size_t slash = withoutExtension.find_last_of(kTypedSeparators);
    const std::string stem = slash == std::string::npos ? withoutExtension : withoutExtension.substr(slash + 1);
    const bool endsInSeparator = !outputParent->empty() &&
                                 std::string_view(kTypedSeparators).find(outputParent->back()) != std::string_view::npos;
    return endsInSeparator ? *outputParent + stem : *outputParent + kShownSeparator + stem;
}

void ReportUnusablePath(const std::string& argument) {
    if (argument.empty()) {
        PrintWarning(stderr, UnpackWarning::NotAnArchive, argument, {});
    } else {
        PrintProblem(stderr, _("cannot use this path (an archive directly in / is not supported)"),
                     argument);
    }
}

}  // namespace orvane::cli
