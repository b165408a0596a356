// What the unpack driver gets from the command line: warnings on stderr, folders, a progress bar.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "progress_bar.h"
#include "unpack_platform.h"

namespace orvane::cli {

class CliPlatform final : public UnpackPlatform {
public:
    CliPlatform(std::FILE* messages, bool showProgress);

    // The path as the user typed it: warnings name it rather than the absolute form the driver
    // was handed.
    void BeginArchive(std::string shownPath);
    // -v: each file written (and each file kept by -k) as one line on `out`, under the output
    // folder as the user would type it (see ShownOutputFolder; `outputParent` is -o as typed,
    // `into` -C as typed less its trailing separators: the folder itself).
    void ListFiles(std::FILE* out, std::optional<std::string> outputParent, std::optional<std::string> into = {});
    void EndArchive();
    // -o DIR: made, with whichever of its parents are missing, before the first output folder
    // goes into it; a folder on that path that cannot be made is reported for each archive.
    void SetOutputParent(std::filesystem::path parent);
    void CountProblem() { ++m_problems; }
    int Problems() const { return m_problems; }

    // Compare each entry's data with its stored checksum (the default), or not (--no-verify).
    void CompareChecksums(bool compare) { m_compareChecksums = compare; }

    void ShowWarning(UnpackWarning warning, const std::filesystem::path& archive,
                     const std::error_code& reason) override;
    // The warning, with what the path is where that says why (see PrintRefusal).
    void ShowRefusal(UnpackWarning warning, const std::filesystem::path& archive, const std::error_code& reason,
                     RefusalCause cause) override;
    // The damaged-archive warning with what the cut lost, once; a problem. Each entry the cut
    // reached is then told as cut short when its outcome comes.
    void OnArchiveCut(const CutSummary& cut) override;
    // The folder, made with the standard library, for -o DIR after each missing folder of
    // DIR's path; the driver reports a folder it cannot use (naming, for DIR, the first folder
    // of its path that could not be made).
    std::error_code CreateFolder(const std::filesystem::path& folder) override;
    void OnArchiveOpened(std::uint64_t totalBytes) override;
    void OnBytesWritten(std::size_t bytes) override;
    // One line for every entry not written whole, skipped ones included: each counts as a problem.
    // Entries left out by the patterns or kept by -k are no problem.
    void OnEntryDone(const EntryOutcome& outcome) override;
    // "orvane: ARCHIVE: disk full: 466 of 601 entries not written (No space left on device)":
    // one line, and one problem, for the whole archive.
    void OnArchiveFailed(const ArchiveFailure& failure) override;
    // "orvane: ARCHIVE: PATTERN: no entry matches", a problem as tar counts it.
    void OnIncludeUnmatched(std::u16string_view pattern) override;
    // The kernel copies large entries' data where the files allow it (see SystemRangeCopier).
    const RangeCopier* SystemCopier() const override;
    // CRC-32, unless CompareChecksums(false).
    ChecksumUpdate Checksum() const override;
    // "orvane: ARCHIVE: NAME: checksum mismatch (stored X, computed Y)", a problem.
    void OnChecksumMismatch(const ChecksumMismatch& mismatch) override;

private:
    // Makes each missing folder of `path`, from the top; the reason, and m_unmadeFolder, for
    // the first that cannot be made.
    std::error_code MakeFolders(const std::filesystem::path& path);

    std::FILE* m_messages;
    progress::ProgressBar m_progress;
    std::string m_shownPath;
    std::FILE* m_listing = nullptr;
    std::optional<std::string> m_outputParent;
    std::optional<std::string> m_into;
    std::optional<std::filesystem::path> m_outputParentPath;
    bool m_outputParentMade = false;
    std::optional<std::filesystem::path> m_unmadeFolder;  // of the archive being unpacked
    std::string m_shownFolder;  // escaped for the terminal
    int m_problems = 0;
    bool m_compareChecksums = true;
    std::optional<CutSummary> m_cut;  // of the archive under way
};

}  // namespace orvane::cli
