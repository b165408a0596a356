// The entries of one archive that could not be written, gathered for the dialog's one warning.
#pragma once

#include <string>
#include <vector>

#include "entry_outcome.h"

// The warning's first line, exactly as the dialog shows it.
inline constexpr wchar_t kFailedEntriesWarning[] = L"일부 파일을 풀지 못한듯?";

class FailedEntries {
public:
    // Only failed entries count; a skipped name stays silent in the dialog.
    void Add(const orvane::EntryOutcome& outcome);
    int Count() const { return m_count; }

    // "일부 파일을 풀지 못한듯?", an empty line, "못 푼 파일 N개:", then the first five names one a
    // line, and "…" on a last line when there are more.
    std::wstring WarningText() const;

    static constexpr int kNamesShown = 5;

private:
    int m_count = 0;
    std::vector<std::wstring> m_names;
};
