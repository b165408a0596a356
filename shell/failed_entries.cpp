// The entries of one archive that could not be written, gathered for the dialog's one warning.
#include "failed_entries.h"

#include "system_reason.h"

namespace {

// The name up to its first NUL, on one line: control characters would break the box's layout.
std::wstring ShownName(std::u16string_view name) {
    std::wstring shown;
    for (const char16_t unit : orvane::NameBeforeNul(name)) {
        shown += unit < 0x20 || unit == 0x7F ? L'\uFFFD' : static_cast<wchar_t>(unit);
    }
    return shown;
}

// "못 푼 파일 N개:" or the like, then at most kNamesShown names one a line, and "…" for more.
void AppendNames(std::wstring& text, const wchar_t* label, int count, const std::vector<std::wstring>& names) {
    text += label + std::to_wstring(count) + L"개:";
    for (const std::wstring& name : names) {
        text += L"\n" + name;
    }
    if (count > FailedEntries::kNamesShown) {
        text += L"\n…";
    }
}

}  // namespace

void FailedEntries::AddDamaged(const orvane::ChecksumMismatch& mismatch) {
    ++m_damagedCount;
    if (m_damagedNames.size() < static_cast<std::size_t>(kNamesShown)) {
        m_damagedNames.push_back(ShownName(mismatch.name));
    }
}

void FailedEntries::Add(const orvane::EntryOutcome& outcome) {
    if (outcome.fate != orvane::EntryFate::Failed) {
        return;
    }
    ++m_count;
    if (m_names.size() < static_cast<std::size_t>(kNamesShown)) {
        m_names.push_back(ShownName(outcome.name));
    }
}

const wchar_t* ArchiveFailureWarning(orvane::ArchiveProblem problem) {
    switch (problem) {
    case orvane::ArchiveProblem::OutputFolderNotCreated:
        return L"폴더를 만들지 못한듯?";
    case orvane::ArchiveProblem::DiskFull:
        return L"디스크가 가득 찬듯?";
    case orvane::ArchiveProblem::QuotaExceeded:
        return L"디스크 할당량을 넘은듯?";
    case orvane::ArchiveProblem::ReadOnly:
        return L"읽기 전용 디스크인듯?";
    case orvane::ArchiveProblem::None:
        break;
    }
    return kFailedEntriesWarning;
}

std::wstring FailedEntries::WarningText() const {
    if (m_archiveFailure) {
        std::wstring text = ArchiveFailureWarning(m_archiveFailure->problem);
        text += L"\n\n";
        if (m_archiveFailure->problem == orvane::ArchiveProblem::OutputFolderNotCreated) {
            text += m_archiveFailure->folder.native() + L"\n";
        }
        text += L"못 푼 파일 " + std::to_wstring(m_archiveFailure->notWritten) + L"개 (모두 " +
                std::to_wstring(m_archiveFailure->entries) + L"개 중)";
        // Why the folder could not be made, as the command line says it; the other failures'
        // first lines already are the reason.
        if (m_archiveFailure->problem == orvane::ArchiveProblem::OutputFolderNotCreated && m_archiveFailure->osError) {
            text += L"\n\n" + orvane::platform::SystemReasonWide(m_archiveFailure->osError) + L".";
        }
        return text;
    }
    std::wstring text = m_count > 0 || m_cut.size() > 0 ? kFailedEntriesWarning : kDamagedEntriesWarning;
    if (!m_cut.empty()) {
        text += L"\n\n" + m_cut;
    }
    if (m_count > 0) {
        AppendNames(text, L"\n\n못 푼 파일 ", m_count, m_names);
    }
    if (m_damagedCount > 0) {
        AppendNames(text, L"\n\n손상된 파일 ", m_damagedCount, m_damagedNames);
    }
    return text;
}
