// The entries of one archive that could not be written, gathered for the dialog's one warning.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive_failure.h"
#include "checksum_judge.h"
#include "entry_outcome.h"

// The warning's first line, exactly as the dialog shows it.
inline constexpr wchar_t kFailedEntriesWarning[] = L"일부 파일을 풀지 못한듯?";

// The warning's first line when the only entries to tell of were written but are damaged.
inline constexpr wchar_t kDamagedEntriesWarning[] = L"일부 파일이 손상된듯?";

// The first line of the one warning for a failure that stopped the archive.
const wchar_t* ArchiveFailureWarning(orvane::ArchiveProblem problem);

class FailedEntries {
public:
    // Only failed entries count; a skipped name stays silent in the dialog.
    void Add(const orvane::EntryOutcome& outcome);
    int Count() const { return m_count; }
    // An entry written whole whose data differs from the checksum the archive stores for it.
    void AddDamaged(const orvane::ChecksumMismatch& mismatch);
    int DamagedCount() const { return m_damagedCount; }
    // The archive stopped (see ArchiveFailure): its warning replaces the list of names.
    void SetArchiveFailure(const orvane::ArchiveFailure& failure) { m_archiveFailure = failure; }
    bool ArchiveFailed() const { return m_archiveFailure.has_value(); }
    // The archive is cut short: `line` says where and what it cost.
    void SetCut(std::wstring line) { m_cut = std::move(line); }
    bool Cut() const { return !m_cut.empty(); }

    // "일부 파일을 풀지 못한듯?", an empty line, "못 푼 파일 N개:", then the first five names one a
    // line, and "…" on a last line when there are more; then, for damaged entries, an empty line,
    // "손상된 파일 N개:" and their names the same way (opened by "일부 파일이 손상된듯?" when no
    // entry failed). After an archive failure instead: its
    // line (ArchiveFailureWarning), an empty line, the folder for a folder that could not be
    // made, and "못 푼 파일 N개 (모두 M개 중)", then for that folder an empty line and the system's
    // reason. A cut archive's line comes after the first line, parted by empty lines.
    std::wstring WarningText() const;

    static constexpr int kNamesShown = 5;

private:
    int m_count = 0;
    std::vector<std::wstring> m_names;
    int m_damagedCount = 0;
    std::vector<std::wstring> m_damagedNames;
    std::optional<orvane::ArchiveFailure> m_archiveFailure;
    std::wstring m_cut;
};
