// What the unpack driver needs from its host: a warning box and folder creation, plus progress
// and the outcome of each entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "archive_cut.h"
#include "checksum.h"
#include "checksum_judge.h"
#include "archive_failure.h"
#include "entry_outcome.h"
#include "range_copier.h"

namespace orvane {

enum class UnpackWarning {
    NotAnArchive,         // wrong extension, or the first four bytes are not the magic
    DamagedOrTruncated,   // the magic is right but the chunk walk failed
};

// What a refused archive path is, for front ends that say why beside the warning.
enum class RefusalCause {
    NoExtension,  // the name does not end in ".hv3"
    NoStem,       // the name is ".hv3" and nothing before it
    Folder,       // a folder, whatever its name
    NotAFile,     // a pipe, a socket or a terminal: what is read from it is gone, and an archive is read twice
    Unreadable,   // the file cannot be opened or read: the OS reason says why
    NoMagic,      // the first four bytes are not the magic, or there are fewer
    Damaged,      // the chunk walk failed
};

// The user-visible texts, exactly as the dialog shows them.
inline constexpr std::wstring_view kWarningCaptionWide = L"오류";

constexpr std::wstring_view WarningTextWide(UnpackWarning warning) {
    return warning == UnpackWarning::NotAnArchive ? L"HV3 파일이 아닌듯?"
                                                  : L"HV3 파일이 아니거나 파일이 잘린듯?";
}

class UnpackPlatform {
public:
    // Returns once the user has seen the warning (the dialog's box is modal). `reason` is the
    // OS reason when there is one (the archive cannot be opened or read), empty otherwise.
    virtual void ShowWarning(UnpackWarning warning, const std::filesystem::path& archive,
                             const std::error_code& reason) = 0;
    // The same warning for a front end that also says what the path is; by default the plain
    // warning, as the dialog shows it.
    virtual void ShowRefusal(UnpackWarning warning, const std::filesystem::path& archive,
                             const std::error_code& reason, RefusalCause /*cause*/) {
        ShowWarning(warning, archive, reason);
    }
    // One level only; the OS reason when it could not be made (a folder already there is no
    // failure). The driver itself tells the platform when no entry can be written there
    // (OnArchiveFailed).
    virtual std::error_code CreateFolder(const std::filesystem::path& folder) = 0;

    // Progress, for hosts that show it: the bytes the archive's extractable entries declare,
    // then each block as it is written.
    virtual void OnArchiveOpened(std::uint64_t /*totalBytes*/) {}
    virtual void OnBytesWritten(std::size_t /*bytes*/) {}
    // Once for every entry of the file table, in order, after its work is done: written, skipped
    // for its name, or failed; up to a stop or an archive failure, after which no entry is.
    virtual void OnEntryDone(const EntryOutcome& /*outcome*/) {}
    // Before the first entry of an archive cut short that is unpacked all the same
    // (UnpackOptions::salvageCut): what the cut lost.
    virtual void OnArchiveCut(const CutSummary& /*cut*/) {}
    // Instead of the entry that met it, once: a failure that dooms every later entry (see
    // ArchiveFailure). No entry is reported after it, and the archive ends there.
    virtual void OnArchiveFailed(const ArchiveFailure& /*failure*/) {}
    // After the entries: once for each include pattern (UnpackOptions::includes) that matched
    // no entry of the archive, in the order given.
    virtual void OnIncludeUnmatched(std::u16string_view /*pattern*/) {}
    // The system's own way of copying archive data into output files, tried first for large
    // entries; null (the default) to read and write. Used by several threads at once.
    virtual const RangeCopier* SystemCopier() const { return nullptr; }
    // The CRC-32 to sum each entry's data with as it is copied, so that the data is compared
    // with the entry's stored checksum where the archive shows it stores CRC-32 (ChecksumJudge);
    // null (the default) to compare nothing. Called by several threads at once.
    virtual ChecksumUpdate Checksum() const { return nullptr; }
    // In table order, as soon as it is known, for each entry written whole whose data differs
    // from its stored checksum; the file stays, as written. Entries written before the archive
    // showed that it stores CRC-32 come when it does; if it never does, none come.
    virtual void OnChecksumMismatch(const ChecksumMismatch& /*mismatch*/) {}

protected:
    ~UnpackPlatform() = default;
};

}  // namespace orvane
