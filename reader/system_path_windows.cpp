// Paths handed to the system at any length.
#include "system_path.h"

#include <windows.h>

#include <string_view>

namespace orvane {

namespace {

// CreateDirectoryW refuses a path longer than MAX_PATH less room for an 8.3 name (12).
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

bool StartsWith(std::wstring_view text, std::wstring_view start) {
    return text.substr(0, start.size()) == start;
}

}  // namespace

std::wstring SystemPathForm(const std::filesystem::path& path) {
    const std::wstring& native = path.native();
    if (native.size() < kShortPathLimit || StartsWith(native, LR"(\\?\)") || StartsWith(native, LR"(\\.\)")) {
        return native;
    }
    const DWORD needed = ::GetFullPathNameW(native.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return native;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(native.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return native;
    }
    full.resize(length);
    if (StartsWith(full, LR"(\\?\)") || StartsWith(full, LR"(\\.\)")) {
        return full;
    }
    if (StartsWith(full, LR"(\\)")) {
        return LR"(\\?\UNC\)" + full.substr(2);
    }
    return LR"(\\?\)" + full;
}

}  // namespace orvane
