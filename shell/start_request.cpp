// What Orvane.exe is asked to do by its command line: archives to unpack at start, and what to
// do once they are unpacked.
#include "start_request.h"

#include <windows.h>

#include <shellapi.h>

namespace {

bool IsUnpackSwitch(const std::wstring& word) {
    return ::CompareStringOrdinal(word.c_str(), -1, kUnpackSwitch, -1, TRUE) == CSTR_EQUAL;
}

// GetFullPathNameW only joins and tidies the text: nothing needs to exist. The word as it is
// when that fails, so the unpack warns about it like any other path.
std::wstring AbsolutePath(const std::wstring& word) {
    const DWORD size = ::GetFullPathNameW(word.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return word;
    }
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(word.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) {
        return word;
    }
    full.resize(length);
    return full;
}

}  // namespace

StartRequest StartRequestFromWords(const std::vector<std::wstring>& words) {
    StartRequest request;
    for (const std::wstring& word : words) {
        if (IsUnpackSwitch(word)) {
            request.after = AfterUnpack::Close;
        } else if (!word.empty()) {
            request.paths.push_back(AbsolutePath(word));
        }
    }
    return request;
}

StartRequest StartRequestOfThisProcess() {
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::wstring> words;
    for (int i = 1; argv != nullptr && i < count; ++i) {
        words.emplace_back(argv[i]);
    }
    ::LocalFree(argv);
    return StartRequestFromWords(words);
}

std::wstring OutputFolderOf(const std::wstring& archive) {
    constexpr std::size_t kExtensionLength = 4;  // ".hv3", checked by the unpack
    return archive.substr(0, archive.size() - (archive.size() < kExtensionLength ? archive.size() : kExtensionLength));
}
