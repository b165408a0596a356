// Run beside a 32-bit Orvane.exe that another process started (under user-mode emulation it
// takes a minute or more to open): finds its dialog, checks that it belongs to a 32-bit process
// and shows the template's layout and texts, then closes it with "끝내기".
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

#include "main_dialog_check.h"
#include "orvane_process.h"
#include "window_probe.h"

namespace orvane::testing {
namespace {

constexpr auto kEmulatedStart = std::chrono::minutes(15);

bool IsWow64Process32(DWORD processId) {
    BOOL wow64 = FALSE;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process != nullptr) {
        ::IsWow64Process(process, &wow64);
        ::CloseHandle(process);
    }
    return wow64 != FALSE;
}

TEST(EmulatedDialogTest, OpensWithItsLayoutAndTextsAndCloses) {
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = FindOrvaneDialog(0)) != nullptr; }, kEmulatedStart))
        << "no Orvane dialog appeared";
    DWORD processId = 0;
    ::GetWindowThreadProcessId(dialog, &processId);
    EXPECT_TRUE(IsWow64Process32(processId)) << "the dialog's process is not a 32-bit one";
    // Its controls are made right after the window; give them time to appear under emulation.
    EXPECT_TRUE(WaitUntil([&] { return Children(dialog).size() == std::size(kMainDialogControls); },
                          std::chrono::minutes(2)));
    ExpectMainDialogLayout(dialog);
    ::PostMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(dialog); }, std::chrono::minutes(2)));
}

}  // namespace
}  // namespace orvane::testing
