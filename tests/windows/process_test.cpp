// Orvane.exe as a process: without arguments it opens its dialog and ends when the dialog is
// closed in any of the three ways; with archive paths (as Explorer's verbs start it) it unpacks
// each as a drop would, then shows the output folders and ends, or stays open on a warning.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folder_window.h"
#include "held_file_windows.h"
#include "orvane_process.h"
#include "shell_test_support.h"
#include "test_archives.h"
#include "temp_dir.h"
#include "window_probe.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Orvane.exe is built beside this test program.
fs::path OrvaneExe() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / L"Orvane.exe";
}

std::wstring Quoted(const fs::path& path) { return L"\"" + path.native() + L"\""; }

constexpr DWORD kEndsAfterUnpack = 30000;

TEST(OrvaneProcessTest, WithoutArgumentsOpensAndEndsEachWay) {
    ASSERT_TRUE(fs::exists(OrvaneExe())) << OrvaneExe();
    TempDir dir;
    const FolderLog log(dir / L"shown.txt");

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
        OrvaneProcess process(OrvaneExe(), L"");
        ASSERT_TRUE(process.Started()) << c.name;
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (dialog = FindOrvaneDialog(process.Id())) != nullptr; }))
            << c.name << ": no dialog";
        EXPECT_TRUE(WaitUntil([&] { return FocusOfThread(process.ThreadId()) == ::GetDlgItem(dialog, 1000); }))
            << c.name;
        EXPECT_FALSE(process.Ended(500)) << c.name << ": ended by itself";
        c.close(dialog, process.ThreadId());
        EXPECT_TRUE(process.Ended(10000)) << c.name << ": still running";
    }
    EXPECT_TRUE(log.Lines().empty());
}

// "open" (no switch) shows each output folder once; "/unpack" shows none. Either way the
// process ends by itself once every archive is unpacked, in the order given.
TEST(OrvaneProcessTest, ArchivesOnTheCommandLineAreUnpackedThenItEnds) {
    TempDir dir;
    WriteFile(dir / L"a.hv3", BuildArchive({{u"first.txt", AsciiBytes("from a")}}));
    WriteFile(dir / L"봄 노래.hv3", BuildArchive({{u"둘째.txt", AsciiBytes("from b")}}));
    const fs::path a = dir / L"a.hv3";
    const fs::path b = dir / L"봄 노래.hv3";
    struct Case {
        const char* name;
        std::wstring arguments;
        std::vector<std::wstring> shown;
    } cases[] = {
        {"open, two paths", Quoted(a) + L" " + Quoted(b), {(dir / L"a").native(), (dir / L"봄 노래").native()}},
        {"the same path twice", Quoted(a) + L" " + Quoted(a), {(dir / L"a").native()}},
        {"unpack switch", L"/unpack " + Quoted(a) + L" " + Quoted(b), {}},
        {"unpack switch in capitals, after the path", Quoted(b) + L" /UNPACK", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / L"a");
        fs::remove_all(dir / L"봄 노래");
        const FolderLog log(dir / L"shown.txt");
        OrvaneProcess process(OrvaneExe(), c.arguments);
        ASSERT_TRUE(process.Started());
        EXPECT_TRUE(process.Ended(kEndsAfterUnpack)) << "still running";
        EXPECT_EQ(log.Lines(), c.shown);
        if (c.arguments.find(a.native()) != std::wstring::npos) {
            EXPECT_EQ(ReadFile(dir / L"a" / L"first.txt"), AsciiBytes("from a"));
        }
        if (c.arguments.find(b.native()) != std::wstring::npos) {
            EXPECT_EQ(ReadFile(dir / L"봄 노래" / L"둘째.txt"), AsciiBytes("from b"));
        }
    }
}

// An archive whose path is longer than 260 characters, with an entry deeper still, as Explorer
// hands it over: unpacked beside itself, and its folder shown.
TEST(OrvaneProcessTest, APathPastTwoHundredSixtyCharactersIsUnpacked) {
    TempDir dir;
    const fs::path deep = fs::path(LR"(\\?\)" + dir.path().native()) / std::wstring(100, L'a') / std::wstring(100, L'b');
    fs::create_directories(deep);
    const std::wstring stem(60, L'c');
    WriteFile(deep / (stem + L".hv3"),
              BuildArchive({{std::u16string(u"d/") + std::u16string(40, u'e') + u".txt", AsciiBytes("deep")}}));
    const fs::path typed = dir / std::wstring(100, L'a') / std::wstring(100, L'b') / (stem + L".hv3");
    ASSERT_GT(typed.native().size(), 300u);
    const FolderLog log(dir / L"shown.txt");
    OrvaneProcess process(OrvaneExe(), Quoted(typed));
    ASSERT_TRUE(process.Started());
    EXPECT_TRUE(process.Ended(kEndsAfterUnpack)) << "still running";
    EXPECT_EQ(ReadFile(deep / stem / L"d" / (std::wstring(40, L'e') + L".txt")), AsciiBytes("deep"));
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{(typed.parent_path() / stem).native()});
}

// A name typed in a Command Prompt is relative to its current folder.
TEST(OrvaneProcessTest, RelativePathIsTakenFromTheCurrentFolder) {
    TempDir dir;
    WriteFile(dir / L"music.hv3", BuildArchive({{u"a.txt", AsciiBytes("a")}}));
    const FolderLog log(dir / L"shown.txt");
    OrvaneProcess process(Quoted(OrvaneExe()) + L" music.hv3", dir.path());
    ASSERT_TRUE(process.Started());
    EXPECT_TRUE(process.Ended(kEndsAfterUnpack));
    EXPECT_EQ(ReadFile(dir / L"music" / L"a.txt"), AsciiBytes("a"));
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{(dir / L"music").native()});
}

// Several processes at once, as Explorer starts them for a selection of archives.
TEST(OrvaneProcessTest, SeveralProcessesAtOnceAllUnpack) {
    TempDir dir;
    const FolderLog log(dir / L"shown.txt");
    std::vector<std::unique_ptr<OrvaneProcess>> processes;
    for (int i = 0; i < 3; ++i) {
        const fs::path archive = dir / (L"part" + std::to_wstring(i) + L".hv3");
        WriteFile(archive, BuildArchive({{u"data.bin", Bytes(100000, static_cast<std::uint8_t>(i))}}));
        processes.push_back(std::make_unique<OrvaneProcess>(OrvaneExe(), L"/unpack " + Quoted(archive)));
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(processes[static_cast<std::size_t>(i)]->Started());
        EXPECT_TRUE(processes[static_cast<std::size_t>(i)]->Ended(kEndsAfterUnpack)) << i;
        EXPECT_EQ(ReadFile(dir / (L"part" + std::to_wstring(i)) / L"data.bin"),
                  Bytes(100000, static_cast<std::uint8_t>(i)));
    }
}

// A warning is shown as after a drop, the paths after it wait for OK, and the dialog then stays
// open: nothing is shown in Explorer and the process ends only when the user closes it.
TEST(OrvaneProcessTest, AWarningKeepsTheDialogOpen) {
    TempDir dir;
    WriteFile(dir / L"a.hv3", BuildArchive({{u"first.txt", AsciiBytes("from a")}}));
    WriteFile(dir / L"notes.txt", AsciiBytes("not an archive"));
    WriteFile(dir / L"b.hv3", BuildArchive({{u"second.txt", AsciiBytes("from b")}}));
    const FolderLog log(dir / L"shown.txt");
    OrvaneProcess process(OrvaneExe(), Quoted(dir / L"a.hv3") + L" " + Quoted(dir / L"notes.txt") + L" " +
                                           Quoted(dir / L"b.hv3"));
    ASSERT_TRUE(process.Started());
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = FindOrvaneDialog(process.Id())) != nullptr; }));
    const HWND box = WaitForDialog(process.ThreadId(), L"오류");
    ASSERT_NE(box, nullptr) << "no warning for notes.txt";
    EXPECT_EQ(::GetWindow(box, GW_OWNER), dialog);
    EXPECT_EQ(BoxTexts(box), std::vector<std::wstring>{L"HV3 파일이 아닌듯?\nnotes.txt"});
    EXPECT_EQ(ReadFile(dir / L"a" / L"first.txt"), AsciiBytes("from a"));
    EXPECT_FALSE(fs::exists(dir / L"b"));
    ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(dir / L"b" / L"second.txt"); }));
    EXPECT_FALSE(process.Ended(1000)) << "ended after a warning";
    EXPECT_TRUE(::IsWindowVisible(dialog));
    ::PostMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(process.Ended(10000));
    EXPECT_TRUE(log.Lines().empty());
}

// A file that is gone by the time Explorer's verb runs: the warning says why, in the words
// Windows uses in the user's language (Korean here), not the C runtime's English.
TEST(OrvaneProcessTest, AMissingArchiveIsWarnedAboutWithTheSystemsReason) {
    ASSERT_EQ(PRIMARYLANGID(::GetUserDefaultUILanguage()), LANG_KOREAN)
        << "run with LANG=ko_KR.UTF-8: Wine's language comes from the Unix locale it starts in";
    TempDir dir;
    OrvaneProcess process(OrvaneExe(), Quoted(dir / L"gone.hv3"));
    ASSERT_TRUE(process.Started());
    const HWND box = WaitForDialog(process.ThreadId(), L"오류");
    ASSERT_NE(box, nullptr);
    const std::wstring reason = KoreanSystemMessage(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(reason.empty());
    EXPECT_TRUE(ContainsHangul(reason)) << "no Korean system messages in this Wine";
    EXPECT_EQ(BoxTexts(box), std::vector<std::wstring>{L"HV3 파일이 아닌듯?\ngone.hv3\n\n" + reason + L"."});
    ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = FindOrvaneDialog(process.Id())) != nullptr; }));
    EXPECT_FALSE(process.Ended(1000));
    ::PostMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(process.Ended(10000));
}

// An archive another program holds with share mode 0 (a download still being written): the
// warning names it and gives the system's sharing reason, not the C runtime's "access denied".
TEST(OrvaneProcessTest, AnArchiveAnotherProgramHoldsIsWarnedAboutWithTheSharingReason) {
    TempDir dir;
    WriteFile(dir / L"held.hv3", BuildArchive({{u"a.txt", AsciiBytes("a")}}));
    const HeldFile held(ORVANE_FILE_HOLDER, dir / L"held.hv3");
    ASSERT_TRUE(held.Held());
    OrvaneProcess process(OrvaneExe(), Quoted(dir / L"held.hv3"));
    ASSERT_TRUE(process.Started());
    const HWND box = WaitForDialog(process.ThreadId(), L"오류");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxTexts(box), std::vector<std::wstring>{L"HV3 파일이 아닌듯?\nheld.hv3\n\n" +
                                                       KoreanSystemMessage(ERROR_SHARING_VIOLATION) + L"."});
    ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = FindOrvaneDialog(process.Id())) != nullptr; }));
    EXPECT_FALSE(fs::exists(dir / L"held"));
    ::PostMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(process.Ended(10000));
}

}  // namespace
}  // namespace orvane::testing
