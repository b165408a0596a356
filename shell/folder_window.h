// Opening a folder in Explorer, as the dialog does for the archives Explorer handed it.
#pragma once

#include <windows.h>

#include <string>

// The environment variable that turns ShowFolderWindow into a record: when it names a file,
// each folder is appended to it as a line of UTF-8 instead of being opened, so that tests leave
// no Explorer window behind and can see what would have been shown.
inline constexpr wchar_t kFolderLogVariable[] = L"ORVANE_TEST_FOLDER_LOG";

// Opens `folder` in a window of the shell (its default verb), without waiting for it.
void ShowFolderWindow(HWND owner, const std::wstring& folder);
