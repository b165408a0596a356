// Opening a folder in Explorer, as the dialog does for the archives Explorer handed it.
#include "folder_window.h"

#include <objbase.h>
#include <shellapi.h>

namespace {

// Opens a folder through the shell or, when an environment variable names a log file, appends the
// folder's path to that file. ShowFolderWindow reads the variable on each call to choose between
// the two.
bool AppendToLog(const std::wstring& log, const std::wstring& folder) {
    const std::wstring line = folder + L"\n";
    // The explicit length leaves the terminating null out of the count, so none reaches the file.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), size,
                          nullptr, nullptr);
    // FILE_APPEND_DATA without FILE_WRITE_DATA puts the write at the end of the file, keeping
    // earlier lines.
    const HANDLE file = ::CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    ::CloseHandle(file);
    return ok != FALSE;
}

std::wstring LogFile() {
    const DWORD size = ::GetEnvironmentVariableW(kFolderLogVariable, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    // The first call counts the terminating null and the second does not: 5, then 4, for a
    // four-character value. The resize drops it.
    value.resize(::GetEnvironmentVariableW(kFolderLogVariable, value.data(), size));
    return value;
}

}  // namespace

void ShowFolderWindow(HWND owner, const std::wstring& folder) {
    if (const std::wstring log = LogFile(); !log.empty()) {
        AppendToLog(log, folder);
        return;
    }
    // The shell may hand the verb to extensions that need COM on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpFile = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    ::ShellExecuteExW(&info);
    // S_FALSE, from a thread already initialised, also needs its CoUninitialize; a failure such as
    // RPC_E_CHANGED_MODE must not be balanced.
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
}
