// Orvane.exe as a process: it opens its dialog, ignores file names on its command line, and
// ends when the dialog is closed in any of the three ways.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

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

struct EnumSearch {
    DWORD processId;
    HWND found;
};

HWND FindProcessDialog(DWORD processId) {
    EnumSearch search{processId, nullptr};
    ::EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<EnumSearch*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            if (owner == s->processId && ::IsWindowVisible(hwnd) && WindowText(hwnd) == L"Orvane") {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class OrvaneProcess {
public:
    explicit OrvaneProcess(const std::wstring& arguments) {
        std::wstring commandLine = L"\"" + OrvaneExe().native() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        m_started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                     nullptr, nullptr, &startup, &m_info) != FALSE;
    }
    ~OrvaneProcess() {
        if (m_started) {
            if (::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(m_info.hProcess, 1);
            }
            ::CloseHandle(m_info.hThread);
            ::CloseHandle(m_info.hProcess);
        }
    }
    bool Started() const { return m_started; }
    DWORD Id() const { return m_info.dwProcessId; }
    DWORD ThreadId() const { return m_info.dwThreadId; }
    bool Ended(DWORD milliseconds) const {
        return ::WaitForSingleObject(m_info.hProcess, milliseconds) == WAIT_OBJECT_0;
    }

private:
    PROCESS_INFORMATION m_info{};
    bool m_started = false;
};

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
        OrvaneProcess process(archive + L" " + archive);
        ASSERT_TRUE(process.Started()) << c.name;
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (dialog = FindProcessDialog(process.Id())) != nullptr; }))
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
