// The checks an archive path passes before it is unpacked or shown, then the reader's Open.
#include "archive_checks.h"

#include "system_path.h"


namespace orvane {

namespace {

// The extension ".hv3" in any mix of ASCII case, whatever comes before it.
bool EndsInExtension(const PathPieces& pieces) {
    PathPieces extensionOnly = pieces;
    extensionOnly.stem = NativeString(2, kPathSeparator);  // any stem of a character or more
    return HasArchiveExtension(extensionOnly);
}

}  // namespace

std::optional<ArchiveRefusal> OpenArchive(const NativeString& path, const PathPieces& pieces,
                                          CHv3Reader& reader, CutArchives cut, ArchiveNames names) {
    std::error_code ignored;
#ifdef _WIN32
    const std::filesystem::path probed(SystemPathForm(path));
#else
    const std::filesystem::path probed(path);
#endif
    const std::filesystem::file_status status = std::filesystem::status(probed, ignored);
    if (std::filesystem::is_directory(status)) {
        // The reason a read would give on POSIX, whatever the system says when a folder is opened.
        return ArchiveRefusal{UnpackWarning::NotAnArchive, std::make_error_code(std::errc::is_a_directory),
                              RefusalCause::Folder};
    }
#ifndef __EMSCRIPTEN__
    // (The WebAssembly engine reads what the page or the package hands it through a device of
    // its own: a file, whatever the status says.)
    if (std::filesystem::is_fifo(status) || std::filesystem::is_socket(status) ||
        std::filesystem::is_character_file(status)) {
        return ArchiveRefusal{UnpackWarning::NotAnArchive, {}, RefusalCause::NotAFile};
    }
#endif
    if (names == ArchiveNames::ByExtension && !HasArchiveExtension(pieces)) {
        return ArchiveRefusal{UnpackWarning::NotAnArchive, {},
                              EndsInExtension(pieces) ? RefusalCause::NoStem : RefusalCause::NoExtension};
    }
    std::error_code reason;
    if (!StartsWithMagic(path, reason)) {
        return ArchiveRefusal{UnpackWarning::NotAnArchive, reason,
                              reason ? RefusalCause::Unreadable : RefusalCause::NoMagic};
    }
    const int opened = cut == CutArchives::Salvage ? reader.OpenSalvaging(path) : reader.Open(path);
    if (opened < 0) {
        return ArchiveRefusal{UnpackWarning::DamagedOrTruncated, {}, RefusalCause::Damaged};
    }
    return std::nullopt;
}

}  // namespace orvane
