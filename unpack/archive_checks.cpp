// The checks an archive path passes before it is unpacked or shown, then the reader's Open.
#include "archive_checks.h"

#include <cerrno>
#include <fstream>

#include "tag_code.h"

namespace orvane {

bool StartsWithMagic(const NativeString& path, std::error_code& reason) {
    reason.clear();
    errno = 0;
    std::ifstream probe(std::filesystem::path(path), std::ios::in | std::ios::binary);
    unsigned char magic[4] = {};
    if (probe.is_open()) {
        probe.read(reinterpret_cast<char*>(magic), sizeof magic);
    }
    // The stream keeps no reason of its own; errno from its failed open or read is the OS's.
    const int error = errno;
    if (probe.is_open() && probe.gcount() == static_cast<std::streamsize>(sizeof magic)) {
        return LoadU32(magic) == tags::kHv30;
    }
    if (error != 0 && (!probe.is_open() || probe.bad())) {
        reason = std::error_code(error, std::generic_category());
    }
    return false;
}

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
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(path), ignored);
    if (std::filesystem::is_directory(status)) {
        // The reason a read would give on POSIX, whatever the system says when a folder is opened.
        return ArchiveRefusal{UnpackWarning::NotAnArchive, std::make_error_code(std::errc::is_a_directory),
                              RefusalCause::Folder};
    }
    if (std::filesystem::is_fifo(status) || std::filesystem::is_socket(status) ||
        std::filesystem::is_character_file(status)) {
        return ArchiveRefusal{UnpackWarning::NotAnArchive, {}, RefusalCause::NotAFile};
    }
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
