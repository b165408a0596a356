// The entries of one archive that could not be written, gathered for the dialog's one warning.
#include "failed_entries.h"

namespace {

// The name up to its first NUL, on one line: control characters would break the box's layout.
std::wstring ShownName(std::u16string_view name) {
    std::wstring shown;
    for (const char16_t unit : orvane::NameBeforeNul(name)) {
        shown += unit < 0x20 || unit == 0x7F ? L'\uFFFD' : static_cast<wchar_t>(unit);
    }
    return shown;
}

}  // namespace

void FailedEntries::Add(const orvane::EntryOutcome& outcome) {
    if (outcome.fate != orvane::EntryFate::Failed) {
        return;
    }
    ++m_count;
    if (m_names.size() < static_cast<std::size_t>(kNamesShown)) {
        m_names.push_back(ShownName(outcome.name));
    }
}

std::wstring FailedEntries::WarningText() const {
    std::wstring text = kFailedEntriesWarning;
    text += L"\n\n못 푼 파일 " + std::to_wstring(m_count) + L"개:";
    for (const std::wstring& name : m_names) {
        text += L"\n" + name;
    }
    if (m_count > kNamesShown) {
        text += L"\n…";
    }
    return text;
}
