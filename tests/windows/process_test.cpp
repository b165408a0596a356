// Orvane.exe as a process: it opens its dialog, ignores file names on its command line, and
// ends when the dialog is closed in any of the three ways.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "orvane_process.h"
#include "test_archives.h"
#include "temp_dir.h"
#include "window_probe.h"

namespace orvane::testing {
namespace {

// Orvane.exe is built beside this test program.
std::filesystem::path OrvaneExe() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(self).parent_path() / L"Orvane.exe";
}

TEST(OrvaneProcessTest, IgnoresFileNamesOnItsCommandLineAndEndsEachWay) {
    ASSERT_TRUE(std::filesystem::exists(OrvaneExe())) << OrvaneExe();
    TempDir dir;
    WriteFile(dir / L"music.hv3", BuildArchive({{u"a.txt", AsciiBytes("a")}}));
    const std::wstring archive = L"\"" + (dir / L"music.hv3").native() + L"\"";

    struct Case {
        const char* name;
        void (*close)(HWND dialog, DWORD thread);
    } cases[] = {
        {"exit button", [](HWND hwnd, DWORD) { ::PostMessageW(::GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0); }},
        {"close box", [](HWND hwnd, DWORD) { ::PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"escape",
         [](HWND hwnd, DWORD thread) {
             const HWND focus = FocusOfThread(thread);
             ::PostMessageW(focus ? focus : hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
         }},
    };
    for (const Case& c : cases) {
        OrvaneProcess process(OrvaneExe(), archive + L" " + archive);
        ASSERT_TRUE(process.Started()) << c.name;
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (dialog = FindOrvaneDialog(process.Id())) != nullptr; }))
            << c.name << ": no dialog";
        EXPECT_TRUE(WaitUntil([&] { return FocusOfThread(process.ThreadId()) == ::GetDlgItem(dialog, 1000); }))
            << c.name;
        EXPECT_FALSE(process.Ended(500)) << c.name << ": ended by itself";
        EXPECT_FALSE(std::filesystem::exists(dir / L"music")) << c.name << ": unpacked its argument";
        c.close(dialog, process.ThreadId());
        EXPECT_TRUE(process.Ended(10000)) << c.name << ": still running";
    }
    EXPECT_FALSE(std::filesystem::exists(dir / L"music"));
}

}  // namespace
}  // namespace orvane::testing
