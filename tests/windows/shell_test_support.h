// Helpers of the tests that start Orvane.exe as Explorer would: the record of the folders it
// would have opened, environment variables for the programs a test starts, message-box texts,
// and the system's own Korean messages to compare reasons with.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "folder_window.h"
#include "windows_text.h"
#include "window_probe.h"

namespace orvane::testing {

// An environment variable of this process (and so of the programs it starts) for one scope.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const wchar_t* value) : m_name(name) {
        const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
        if (size != 0) {
            std::wstring old(size, L'\0');
            old.resize(::GetEnvironmentVariableW(name, old.data(), size));
            m_old = old;
            m_hadValue = true;
        }
        ::SetEnvironmentVariableW(name, value);
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(m_name.c_str(), m_hadValue ? m_old.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::wstring m_name;
    std::wstring m_old;
    bool m_hadValue = false;
};

inline std::wstring WideFromUtf8(const std::string& utf8) {
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(
        CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

// The folders an Orvane.exe started in this scope would have opened in Explorer, in order: it
// records them in a file instead (see kFolderLogVariable), so no Explorer window is left behind.
class FolderLog {
public:
    explicit FolderLog(std::filesystem::path file)
        : m_file(std::move(file)), m_variable(kFolderLogVariable, m_file.c_str()) {
        std::filesystem::remove(m_file);
    }

    std::vector<std::wstring> Lines() const {
        std::ifstream in(m_file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::wstring> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(WideFromUtf8(text.substr(start, end - start)));
        }
        return lines;
    }

private:
    std::filesystem::path m_file;
    ScopedVariable m_variable;
};

// The texts of a message box (of any process), without its icon and buttons.
inline std::vector<std::wstring> BoxTexts(HWND box) {
    std::vector<std::wstring> texts;
    for (HWND child : Children(box)) {
        if (ClassName(child) == L"Static" && (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
            texts.push_back(WindowText(child));
        }
    }
    return texts;
}

// Windows' own Korean text for an error, as the programs show it: no line end, no final stop.
inline std::wstring KoreanSystemMessage(DWORD code) {
    return platform::SystemMessageText(code, MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN));
}

inline bool ContainsHangul(const std::wstring& text) {
    for (const wchar_t c : text) {
        if (c >= 0xAC00 && c <= 0xD7A3) {
            return true;
        }
    }
    return false;
}

}  // namespace orvane::testing
