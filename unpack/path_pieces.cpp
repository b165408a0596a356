// Splitting an archive path into the pieces the driver checks and builds on.
#include "path_pieces.h"

namespace orvane {

std::optional<PathPieces> SplitArchivePath(const NativeString& path) {
    const auto lastSeparator = path.rfind(kPathSeparator);
    if (lastSeparator == NativeString::npos || lastSeparator == 0) {
        return std::nullopt;
    }
    PathPieces pieces;
    pieces.folder = path.substr(0, lastSeparator);
    pieces.name = path.substr(lastSeparator);
    const auto lastDot = path.rfind(NativeChar('.'));
    pieces.extension = lastDot == NativeString::npos ? path : path.substr(lastDot);
    if (pieces.name.size() > pieces.extension.size()) {
        pieces.stem = pieces.name.substr(0, pieces.name.size() - pieces.extension.size());
    }
    return pieces;
}

bool HasArchiveExtension(const PathPieces& pieces) {
    static constexpr char kExpected[] = ".hv3";
    // A name that is only the extension would make the archive's own folder the output folder.
    if (pieces.extension.size() != sizeof kExpected - 1 || pieces.stem.size() < 2) {
        return false;
    }
    for (std::size_t i = 0; i < pieces.extension.size(); ++i) {
        NativeChar c = pieces.extension[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<NativeChar>(c - 'A' + 'a');
        }
        if (c != static_cast<NativeChar>(kExpected[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace orvane
