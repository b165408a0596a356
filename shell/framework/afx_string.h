// CString: the wide string the dialog code hands around; a value type over std::wstring.
#pragma once

#include <string>
#include <string_view>
#include <utility>

// Wraps a std::wstring so that text can be built from a pointer, view or string and passed
// directly where a const wchar_t* is expected.
class CString {
public:
    CString() = default;
    // Null becomes empty text, because std::wstring cannot be built from a null pointer.
    CString(const wchar_t* text) : m_text(text ? text : L"") {}
    CString(std::wstring_view text) : m_text(text) {}
    CString(std::wstring text) : m_text(std::move(text)) {}

    const wchar_t* GetString() const { return m_text.c_str(); }
    operator const wchar_t*() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    const std::wstring& Native() const { return m_text; }

    friend bool operator==(const CString&, const CString&) = default;

private:
    std::wstring m_text;
};
