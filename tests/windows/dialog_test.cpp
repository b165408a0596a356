// The real main dialog, run modally on the test's thread and driven from a second thread through
// its messages: layout, drops, the browse button, help, minimising and closing.
#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>

#include <atomic>
#include <cwchar>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "failed_entries.h"
#include "test_archives.h"
#include "icon_origin.h"
#include "main_dialog_check.h"
#include "orvane_app.h"
#include "orvane_dlg.h"
#include "temp_dir.h"
#include "window_probe.h"
#include "windows_text.h"

namespace orvane::testing {
namespace {

// The application object of this program: Orvane's own message map, with the help call
// recorded instead of starting the platform's help viewer.
class RecordingApp : public COrvaneApp {
public:
    // Runs on the thread that pumps the dialog's messages, while the driver thread polls the
    // results. The count goes up last, so a driver that sees helpCalls reach 1 reads the data and
    // command of that same call.
    void WinHelp(DWORD_PTR data, UINT command) override {
        helpData = data;
        helpCommand = command;
        helpCalls.fetch_add(1);
    }
    std::atomic<int> helpCalls{0};
    std::atomic<DWORD_PTR> helpData{0};
    std::atomic<UINT> helpCommand{0};
};

// One object serves every dialog test of the program, so what one test leaves in it is there for
// the next unless SetUp resets it.
RecordingApp g_app;

// The first line of the box for a refused file. The dialog adds a line break and the bare file
// name, so the tests append "\n" and the name before comparing.
const std::wstring kWarningNotArchive = L"HV3 파일이 아닌듯?";
// Besides being checked, this caption is how the tests find a warning box among the thread's
// windows, for every kind of warning.
const std::wstring kWarningCaption = L"오류";

class DialogTest : public ::testing::Test {
protected:
    // The application object outlives each fixture, so its main window pointer must be aimed at
    // this test's own dialog before Run. Of the recorded help values just the count is reset; the
    // data and command mean something only once the count has risen.
    void SetUp() override {
        g_app.SetModule(::GetModuleHandleW(nullptr));
        g_app.m_pMainWnd = &dialog;
        g_app.helpCalls = 0;
    }

    std::wstring PathOf(const std::wstring& name) const { return (dir.path() / name).native(); }

    void WriteArchive(const std::wstring& name, const std::u16string& entry, const Bytes& data) {
        WriteFile(dir / name, BuildArchive({{entry, data}}));
    }

    // Runs the dialog here and `drive` on a second thread once the dialog is up; whatever the
    // driver leaves open is closed afterwards, so a failing check cannot hang the test.
    INT_PTR Run(const std::function<void(HWND)>& drive) {
        // Taken before the driver starts: inside the lambda the same call would name the driver's
        // thread, where the dialog's windows do not live.
        const DWORD thread = ::GetCurrentThreadId();
        std::thread driver([&] {
            HWND hwnd = WaitForDialog(thread, L"Orvane");
            // Without a dialog the driver is never called, but the clean-up below still runs, so a
            // different window left open on the thread is asked to close.
            if (hwnd == nullptr) {
                ADD_FAILURE() << "the dialog did not open";
            } else {
                // An ASSERT inside the driver returns from that function alone, so control always
                // comes back here and the closing below is still reached.
                drive(hwnd);
            }
            // Boxes and file dialogs are asked to close before the main dialog, since their modal
            // loops run inside the dialog's own handling. The requests are posted, not sent, so
            // this thread never waits for a window that is busy.
            for (HWND open : ThreadWindows(thread)) {
                if (open != hwnd) {
                    ::PostMessageW(open, WM_CLOSE, 0, 0);
                }
            }
            // The dialog may already have ended by itself. If a driver has just posted a click on
            // the OK button, that click stands earlier in the queue than this cancel, so the
            // dialog still ends with IDOK.
            if (hwnd != nullptr && ::IsWindow(hwnd)) {
                ::PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
            }
        });
        // Blocks here and pumps messages until the dialog ends; whatever the driver posts or sends
        // is handled inside this call, on this thread.
        const INT_PTR result = dialog.DoModal();
        // The driver uses references to locals of this function and of the test, so it must be
        // finished before either goes out of scope. The join also makes plain variables written by
        // the driver readable afterwards without a lock.
        driver.join();
        return result;
    }

    // Drops `drop` and tells whether a warning box came up within the handling of the drop.
    bool DropShowsABox(HGLOBAL drop) {
        bool boxSeen = false;
        Run([&](HWND hwnd) {
            ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
            // GlobalSize gives 0 for a block that has been freed, which is how the tests learn
            // that the dialog has finished with the drop data. The dialog owns the block once the
            // message is posted, so the test must not free it.
            EXPECT_TRUE(WaitUntil([&] { return ::GlobalSize(drop) == 0; })) << "drop not handled";
            // A box that never comes cannot be waited for, so a late one is given this long to
            // appear before its absence is believed.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            boxSeen = FindDialog(::GetWindowThreadProcessId(hwnd, nullptr), kWarningCaption) != nullptr;
        });
        return boxSeen;
    }

    TempDir dir;
    COrvaneDlg dialog;
};

// The parts of a message box that a test checks: its texts, whether it shows the warning icon,
// and its buttons.
struct BoxContents {
    std::vector<std::wstring> texts;
    bool warningIcon = false;
    std::vector<HWND> buttons;
};

// Sorts the direct children of the box by window class and style: buttons are kept as handles for
// clicking, the icon is reduced to a yes or no, and any other static control gives a text. A
// caller that expects one text thus also notices an extra one.
BoxContents ReadBox(HWND box) {
    BoxContents contents;
    // Loaded with a null module, this is the system's shared icon, so the box's icon can be
    // compared with it by handle.
    const HICON warning = ::LoadIconW(nullptr, IDI_WARNING);
    for (HWND child : Children(box)) {
        const std::wstring cls = ClassName(child);
        if (cls == L"Button") {
            contents.buttons.push_back(child);
        } else if (cls == L"Static" && (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            // The kind of a static control is a number in the low bits of its style, not a flag of
            // its own, hence the mask before the comparison with SS_ICON above.
            contents.warningIcon =
                reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0)) == warning;
        } else if (cls == L"Static") {
            contents.texts.push_back(WindowText(child));
        }
    }
    return contents;
}

// The origin is (client - icon + 1) / 2 on each axis, with C++ division cutting toward zero. For
// the last case that is (160 - 16 + 1) / 2 = 72 across and (24 - 16 + 1) / 2 = 4 down. A client
// area smaller than the icon gives a negative origin.
TEST(IconDrawOriginTest, CentresWithRoundingTowardZero) {
    struct Case {
        int clientWidth, clientHeight, icon, x, y;
    } cases[] = {
        {37, 37, 32, 3, 3},    // (37 - 32 + 1) / 2 = 3, not 2
        {20, 20, 32, -5, -5},  // -11 / 2 = -5, not -6
        {32, 32, 32, 0, 0},
        {0, 0, 32, -15, -15},
        {160, 24, 16, 72, 4},
    };
    for (const Case& c : cases) {
        const POINT origin = IconDrawOrigin(RECT{0, 0, c.clientWidth, c.clientHeight}, c.icon, c.icon);
        EXPECT_EQ(origin.x, c.x) << c.clientWidth;
        EXPECT_EQ(origin.y, c.y) << c.clientHeight;
    }
}

TEST_F(DialogTest, OpensCentredWithItsControlsAndFocusOnBrowse) {
    const INT_PTR result = Run([&](HWND hwnd) {
        EXPECT_EQ(WindowText(hwnd), L"Orvane");

        // The size is in dialog units; MapDialogRect turns it into pixels for this dialog's font,
        // so the check holds at other font sizes and scalings too.
        RECT expected{0, 0, 164, 74};
        ::MapDialogRect(hwnd, &expected);
        RECT client{};
        ::GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, expected.right);
        EXPECT_EQ(client.bottom, expected.bottom);

        RECT window{};
        ::GetWindowRect(hwnd, &window);
        RECT work{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // Left plus right is twice the centre, which avoids a division. The slack of 1 is half a
        // pixel: a window 301 wide in a work area from 0 to 1920 sits at 809 to 1110, a sum of
        // 1919 against 1920.
        EXPECT_LE(std::abs((window.left + window.right) - (work.left + work.right)), 1);
        EXPECT_LE(std::abs((window.top + window.bottom) - (work.top + work.bottom)), 1);

        const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
        const LONG exStyle = ::GetWindowLongW(hwnd, GWL_EXSTYLE);
        EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
        // WS_CAPTION is made of two bits, so the masked value is compared with the whole mask; a
        // test for non-zero would pass with a border alone.
        EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
        // This style is what makes the shell offer dropped files to the window. The drop tests
        // post WM_DROPFILES themselves and would pass without it, so it is checked here.
        EXPECT_NE(exStyle & WS_EX_ACCEPTFILES, 0);
        EXPECT_NE(exStyle & WS_EX_APPWINDOW, 0);

        const HWND browse = ::GetDlgItem(hwnd, IDC_BROWSE_UNPACK);
        // The dialog can be found before the focus has settled, so the check waits. The focus
        // belongs to the dialog's thread and has to be asked for by thread id.
        EXPECT_TRUE(WaitUntil([&] { return FocusOfThread(::GetWindowThreadProcessId(hwnd, nullptr)) == browse; }));

        ExpectTemplateControls(Children(hwnd));

        // Loading the same icon resource again gives the same shared handle, so comparing handles
        // is enough to show that the window uses this icon.
        const HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ORVANE));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0)), icon);
        EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0)), icon);

        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        // Leaves time for the repainted window to reach the screen before it is captured.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int colours = 0;
        EXPECT_TRUE(SaveScreenshot(hwnd, "screenshots/dialog.png", &colours));
        EXPECT_GT(colours, 8) << "the dialog looks blank";

        ::PostMessageW(browse == nullptr ? hwnd : ::GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(result, IDOK);
}

// How the user ends the program: the "끝내기" button, the close box and Escape.
TEST_F(DialogTest, EndsByExitButtonCloseBoxOrEscape) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas below captures anything;
        // each works from the window it is handed.
        void (*close)(HWND dialog);
        INT_PTR result;
    } cases[] = {
        {"exit button", [](HWND hwnd) { ::PostMessageW(::GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0); }, IDOK},
        {"close box", [](HWND hwnd) { ::PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL},
        {"escape",
         [](HWND hwnd) {
             // A real key press goes to the control with the focus, and the dialog's message loop
             // turns Escape there into IDCANCEL. The dialog itself is the fallback when no control
             // has the focus.
             const HWND focus = FocusOfThread(::GetWindowThreadProcessId(hwnd, nullptr));
             ::PostMessageW(focus ? focus : hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
         },
         IDCANCEL},
    };
    for (const Case& c : cases) {
        HWND seen = nullptr;
        bool closedByItself = false;
        const INT_PTR result = Run([&](HWND hwnd) {
            seen = hwnd;
            // Escape needs a focused control, so no way of closing is tried before the focus has
            // been set.
            WaitUntil([&] { return FocusOfThread(::GetWindowThreadProcessId(hwnd, nullptr)) != nullptr; });
            c.close(hwnd);
            // Measured before the driver returns: afterwards Run posts its own cancel, and a
            // dialog that had ignored the user would close all the same and hide the failure.
            closedByItself = WaitUntil([&] { return !::IsWindow(hwnd); }, std::chrono::seconds(5));
        });
        EXPECT_TRUE(closedByItself) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_FALSE(::IsWindow(seen)) << c.name;
        EXPECT_EQ(dialog.m_hWnd, nullptr) << c.name;
        EXPECT_EQ(g_app.m_pMainWnd, nullptr) << c.name;
        // DoModal has just left this pointer null, as checked above, and SetUp runs once per test,
        // not once per round. The next round opens the same dialog object again and needs it set.
        g_app.m_pMainWnd = &dialog;
    }
    // Opening and closing the dialog three times must leave no file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(DialogTest, DropUnpacksInOrderAndWarnsBetween) {
    WriteArchive(L"a.hv3", u"first.txt", AsciiBytes("from a"));
    WriteFile(dir / L"notes.txt", AsciiBytes("not an archive"));
    WriteArchive(L"b.hv3", u"second.txt", AsciiBytes("from b"));
    // The refused file stands between two archives, so the test can tell that the files are
    // handled in the order of the drop and that a refusal does not end the drop.
    HGLOBAL drop = MakeDrop({PathOf(L"a.hv3"), PathOf(L"notes.txt"), PathOf(L"b.hv3")});

    Run([&](HWND hwnd) {
        ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        // The drop message is still being handled while this box is open. The driver can look at
        // the disk meanwhile because it runs on its own thread.
        const HWND box = WaitForDialog(::GetWindowThreadProcessId(hwnd, nullptr), kWarningCaption);
        ASSERT_NE(box, nullptr) << "no warning for notes.txt";

        // The box is up: a.hv3 is done and b.hv3 has not been touched.
        EXPECT_EQ(ReadFile(dir / L"a" / L"first.txt"), AsciiBytes("from a"));
        EXPECT_FALSE(std::filesystem::exists(dir / L"b"));

        // Being owned by the dialog keeps the box above it and makes it modal to it.
        EXPECT_EQ(::GetWindow(box, GW_OWNER), hwnd);
        const BoxContents contents = ReadBox(box);
        const std::vector<HWND>& buttons = contents.buttons;
        EXPECT_EQ(contents.texts, std::vector<std::wstring>{kWarningNotArchive + L"\nnotes.txt"});
        EXPECT_TRUE(contents.warningIcon);
        // An ASSERT rather than an EXPECT, because the first button is used below.
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(::GetDlgCtrlID(buttons[0]), IDOK);

        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int colours = 0;
        EXPECT_TRUE(SaveScreenshot(box, "screenshots/warning.png", &colours));
        EXPECT_GT(colours, 8) << "the warning box looks blank";

        // Together with the wait before the screenshot this holds the box open for at least half a
        // second, long enough for unpacking that went on behind it to show up on disk.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(std::filesystem::exists(dir / L"b")) << "b.hv3 unpacked while the box was open";
        ::PostMessageW(buttons[0], BM_CLICK, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir / L"b" / L"second.txt"); }));
        EXPECT_TRUE(WaitUntil([&] { return ::GlobalSize(drop) == 0; })) << "drop data not released";
        // The drop data is released by now, so a box for b.hv3 would have been seen: its archive
        // is sound and must cause none.
        EXPECT_EQ(FindDialog(::GetWindowThreadProcessId(hwnd, nullptr), kWarningCaption), nullptr);
    });
    EXPECT_EQ(ReadFile(dir / L"b" / L"second.txt"), AsciiBytes("from b"));
    EXPECT_FALSE(std::filesystem::exists(dir / L"notes"));
}

// An archive with an entry Windows cannot create ('*' in its name) and one with an unsafe name:
// one box after it, for the failed entry only; the next dropped archive is unpacked after OK.
TEST_F(DialogTest, FailedEntriesGetOneWarningAfterTheArchive) {
    // Of the four entries two can be written, one fails and one is skipped for leading out of the
    // folder. The last good one comes after both, so it shows that neither stops the archive.
    WriteFile(dir / L"a.hv3", BuildArchive({{u"good.txt", AsciiBytes("g")},
                                            {u"a*b.txt", AsciiBytes("x")},
                                            {u"..\\skipped.txt", AsciiBytes("s")},
                                            {u"docs\\in.txt", AsciiBytes("d")}}));
    WriteArchive(L"b.hv3", u"second.txt", AsciiBytes("from b"));
    HGLOBAL drop = MakeDrop({PathOf(L"a.hv3"), PathOf(L"b.hv3")});

    Run([&](HWND hwnd) {
        const DWORD thread = ::GetWindowThreadProcessId(hwnd, nullptr);
        ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        const HWND box = WaitForDialog(thread, kWarningCaption);
        ASSERT_NE(box, nullptr) << "no warning for the entry that failed";
        // Both good entries are on disk while the box is open, so the warning comes after the
        // whole archive and not at the entry that failed.
        EXPECT_EQ(ReadFile(dir / L"a" / L"good.txt"), AsciiBytes("g"));
        EXPECT_EQ(ReadFile(dir / L"a" / L"docs" / L"in.txt"), AsciiBytes("d"));
        EXPECT_FALSE(std::filesystem::exists(dir / L"b"));

        EXPECT_EQ(::GetWindow(box, GW_OWNER), hwnd);
        const BoxContents contents = ReadBox(box);
        // The count is 1, not 2: the skipped name is left out. The archive's name fills the line
        // under the first sentence, a line that FailedEntries leaves empty in its own text.
        EXPECT_EQ(contents.texts, std::vector<std::wstring>{L"일부 파일을 풀지 못한듯?\na.hv3\n\n못 푼 파일 1개:\na*b.txt"});
        EXPECT_TRUE(contents.warningIcon);
        ASSERT_EQ(contents.buttons.size(), 1u);
        EXPECT_EQ(::GetDlgCtrlID(contents.buttons[0]), IDOK);

        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int colours = 0;
        EXPECT_TRUE(SaveScreenshot(box, "screenshots/failed-entries.png", &colours));
        EXPECT_GT(colours, 8) << "the warning box looks blank";
        ::PostMessageW(contents.buttons[0], BM_CLICK, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir / L"b" / L"second.txt"); }));
        EXPECT_TRUE(WaitUntil([&] { return ::GlobalSize(drop) == 0; })) << "drop data not released";
        EXPECT_EQ(FindDialog(thread, kWarningCaption), nullptr) << "a second box for b.hv3";
    });
    EXPECT_EQ(ReadFile(dir / L"b" / L"second.txt"), AsciiBytes("from b"));
}

// Several archives dropped, each refused: a box for each, one after another, each naming its
// archive under the warning.
TEST_F(DialogTest, EachBoxOfADropNamesItsArchive) {
    WriteFile(dir / L"one.hv3", AsciiBytes("not an archive"));
    WriteFile(dir / L"두 번째.hv3", AsciiBytes("nor this"));
    HGLOBAL drop = MakeDrop({PathOf(L"one.hv3"), PathOf(L"두 번째.hv3")});

    Run([&](HWND hwnd) {
        const DWORD thread = ::GetWindowThreadProcessId(hwnd, nullptr);
        ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        for (const wchar_t* name : {L"one.hv3", L"두 번째.hv3"}) {
            const HWND box = WaitForDialog(thread, kWarningCaption);
            // The test framework's message stream is narrow, so the wide name is converted to
            // UTF-8 for it.
            ASSERT_NE(box, nullptr) << "no box for " << platform::Utf8FromWide(name);
            const BoxContents contents = ReadBox(box);
            EXPECT_EQ(contents.texts, std::vector<std::wstring>{kWarningNotArchive + L"\n" + name});
            ASSERT_EQ(contents.buttons.size(), 1u);
            ::PostMessageW(contents.buttons[0], BM_CLICK, 0, 0);
            // Both boxes have the same caption. Unless the first is gone, the next round could
            // find it again and compare it with the second name.
            EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(box); }));
        }
        EXPECT_TRUE(WaitUntil([&] { return ::GlobalSize(drop) == 0; })) << "drop data not released";
        EXPECT_EQ(FindDialog(thread, kWarningCaption), nullptr) << "a third box";
    });
}

// Skipped names alone stay silent, as before.
TEST_F(DialogTest, SkippedNamesShowNoWarning) {
    // Neither of the first two names can be used: one climbs out of the output folder and the
    // other is a reserved device name on Windows.
    WriteFile(dir / L"a.hv3", BuildArchive({{u"../x", AsciiBytes("x")}, {u"nul.txt", AsciiBytes("n")},
                                            {u"ok.txt", AsciiBytes("o")}}));
    EXPECT_FALSE(DropShowsABox(MakeDrop({PathOf(L"a.hv3")})));
    EXPECT_EQ(ReadFile(dir / L"a" / L"ok.txt"), AsciiBytes("o"));
}

struct FailedTextCase {
    const char* label;
    int failed;
    // Skipped entries are fed in as well, to show that they change neither the count nor the list.
    int skipped;
    std::wstring text;
};

// The box's text: the count, then at most five names one a line, "…" when more failed.
TEST(FailedEntriesTest, ListsTheCountAndUpToFiveNames) {
    const FailedTextCase cases[] = {
        {"one", 1, 3, L"일부 파일을 풀지 못한듯?\n\n못 푼 파일 1개:\nf0"},
        {"five", 5, 0, L"일부 파일을 풀지 못한듯?\n\n못 푼 파일 5개:\nf0\nf1\nf2\nf3\nf4"},
        {"seven", 7, 1, L"일부 파일을 풀지 못한듯?\n\n못 푼 파일 7개:\nf0\nf1\nf2\nf3\nf4\n…"},
    };
    for (const FailedTextCase& c : cases) {
        FailedEntries failed;
        // The failed entries come first, and one running number serves both kinds: the first case
        // adds f0, s1, s2 and s3. The number is a single digit, so a case may hold at most ten
        // entries; the largest here has eight.
        for (int i = 0; i < c.failed + c.skipped; ++i) {
            EntryOutcome outcome;
            outcome.fate = i < c.failed ? EntryFate::Failed : EntryFate::Skipped;
            outcome.name = (i < c.failed ? u"f" : u"s") + std::u16string(1, static_cast<char16_t>(u'0' + i));
            failed.Add(outcome);
        }
        EXPECT_EQ(failed.Count(), c.failed) << c.label;
        EXPECT_EQ(failed.WarningText(), c.text) << c.label;
    }
    // A name from an archive may hold control characters. The line break becomes U+FFFD, so one
    // name cannot pose as two lines, and the text stops at the NUL, leaving "hidden" out.
    FailedEntries controls;
    EntryOutcome odd;
    odd.fate = EntryFate::Failed;
    // The explicit length of 10 counts the NUL and the six letters after it; without it the string
    // would end at "b".
    odd.name = std::u16string(u"a\nb\0hidden", 10);
    controls.Add(odd);
    EXPECT_EQ(controls.WarningText(), L"일부 파일을 풀지 못한듯?\n\n못 푼 파일 1개:\na\uFFFDb");
}

// An archive cut inside its last entry: the box says where it ends and what that cost, in the
// command line's Korean words, above the entry it took; the entries before the cut are written.
TEST_F(DialogTest, ACutArchiveIsToldInTheWarning) {
    Bytes archive = BuildArchive({{u"first.txt", AsciiBytes("first")}, {u"last.txt", Pattern(400)}});
    // Takes 100 bytes off the end, fewer than the 400 that the last entry holds, so the cut falls
    // inside that entry and leaves the first one whole.
    archive.resize(archive.size() - 100);
    WriteFile(dir / L"a.hv3", archive);
    Run([&](HWND hwnd) {
        const DWORD thread = ::GetWindowThreadProcessId(hwnd, nullptr);
        ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({PathOf(L"a.hv3")})), 0);
        const HWND box = WaitForDialog(thread, kWarningCaption);
        ASSERT_NE(box, nullptr) << "no warning for the cut";
        EXPECT_EQ(ReadFile(dir / L"a" / L"first.txt"), AsciiBytes("first"));
        // The part of the last entry that is still in the archive must not stay behind as a file
        // that looks complete.
        EXPECT_FALSE(std::filesystem::exists(dir / L"a" / L"last.txt"));
        // The position named in the warning is the length of the shortened archive, so it is taken
        // after the resize.
        const std::wstring end = std::to_wstring(archive.size());
        EXPECT_EQ(ReadBox(box).texts, std::vector<std::wstring>{L"일부 파일을 풀지 못한듯?\na.hv3\n\n" + end +
                                                                 L"바이트에서 잘림: 파일 2개 중 1개를 잃음\n\n못 푼 파일 1개:\nlast.txt"});
        ::PostMessageW(ReadBox(box).buttons[0], BM_CLICK, 0, 0);
    });
}

TEST(FailedEntriesTest, ACutComesRightAfterTheFirstLine) {
    FailedEntries failed;
    // The line is handed over ready made. It stands between the first sentence and the list of
    // names, with an empty line on either side.
    failed.SetCut(L"300바이트에서 잘림: 파일 3개 중 1개를 잃음");
    EntryOutcome lost;
    lost.fate = EntryFate::Failed;
    lost.name = u"c.txt";
    failed.Add(lost);
    EXPECT_TRUE(failed.Cut());
    EXPECT_EQ(failed.WarningText(), L"일부 파일을 풀지 못한듯?\n\n300바이트에서 잘림: 파일 3개 중 1개를 잃음\n\n못 푼 파일 1개:\nc.txt");
}

// A failure that dooms the rest of an archive (here its folder cannot be made: a file stands
// there) is one box for the archive, not one per entry; the next dropped archive is unpacked.
TEST_F(DialogTest, AFolderThatCannotBeMadeGetsOneWarning) {
    WriteFile(dir / L"a.hv3", BuildArchive({{u"one.txt", AsciiBytes("1")}, {u"two.txt", AsciiBytes("2")}}));
    // A plain file already has the name the output folder needs, so creating the folder fails with
    // ERROR_ALREADY_EXISTS.
    WriteFile(dir / L"a", AsciiBytes("a file where the folder would go"));
    WriteArchive(L"b.hv3", u"second.txt", AsciiBytes("from b"));
    HGLOBAL drop = MakeDrop({PathOf(L"a.hv3"), PathOf(L"b.hv3")});

    Run([&](HWND hwnd) {
        const DWORD thread = ::GetWindowThreadProcessId(hwnd, nullptr);
        ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        const HWND box = WaitForDialog(thread, kWarningCaption);
        ASSERT_NE(box, nullptr) << "no warning for the archive";
        const BoxContents contents = ReadBox(box);
        // The parts are the sentence with the archive's name, the folder that was refused, the
        // count and the system's reason. The reason is fetched at run time because its wording
        // follows the language of Windows.
        EXPECT_EQ(contents.texts, std::vector<std::wstring>{L"폴더를 만들지 못한듯?\na.hv3\n\n" + PathOf(L"a") +
                                                            L"\n못 푼 파일 2개 (모두 2개 중)\n\n" +
                                                            platform::SystemMessageText(ERROR_ALREADY_EXISTS) + L"."});
        ASSERT_EQ(contents.buttons.size(), 1u);
        ::PostMessageW(contents.buttons[0], BM_CLICK, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir / L"b" / L"second.txt"); }));
        EXPECT_TRUE(WaitUntil([&] { return ::GlobalSize(drop) == 0; })) << "drop data not released";
        EXPECT_EQ(FindDialog(thread, kWarningCaption), nullptr) << "a second box";
    });
    // The file in the way must be neither replaced nor removed.
    EXPECT_EQ(ReadFile(dir / L"a"), AsciiBytes("a file where the folder would go"));
}

// The box for each failure that stops an archive: its line in the dialog's voice, the count.
TEST(FailedEntriesTest, AnArchiveFailureReplacesTheListOfNames) {
    const std::error_code denied(ERROR_ACCESS_DENIED, std::system_category());
    const std::error_code full(ERROR_DISK_FULL, std::system_category());
    const struct {
        ArchiveProblem problem;
        // Shown in the text just for the folder failure. The disk-full case sets a code too and
        // expects no system message; the first folder case has none and expects the text to end at
        // the count.
        std::error_code osError;
        std::wstring text;
    } cases[] = {
        {ArchiveProblem::DiskFull, full, L"디스크가 가득 찬듯?\n\n못 푼 파일 466개 (모두 601개 중)"},
        {ArchiveProblem::QuotaExceeded, {}, L"디스크 할당량을 넘은듯?\n\n못 푼 파일 466개 (모두 601개 중)"},
        {ArchiveProblem::ReadOnly, {}, L"읽기 전용 디스크인듯?\n\n못 푼 파일 466개 (모두 601개 중)"},
        {ArchiveProblem::OutputFolderNotCreated, {}, L"폴더를 만들지 못한듯?\n\nD:\\book\n못 푼 파일 466개 (모두 601개 중)"},
        // The folder's reason, as the command line gives it.
        {ArchiveProblem::OutputFolderNotCreated, denied,
         L"폴더를 만들지 못한듯?\n\nD:\\book\n못 푼 파일 466개 (모두 601개 중)\n\n" +
             platform::SystemMessageText(ERROR_ACCESS_DENIED) + L"."},
    };
    for (const auto& c : cases) {
        FailedEntries failed;
        // A single failure recorded earlier, whose name must not appear: once the archive as a
        // whole has failed, its own text takes the place of the list. The number shown is
        // notWritten as given, 466, and not one more for this entry.
        EntryOutcome earlier;
        earlier.fate = EntryFate::Failed;
        earlier.name = u"cut.bin";
        failed.Add(earlier);
        ArchiveFailure failure;
        failure.problem = c.problem;
        failure.osError = c.osError;
        // Set for every problem, though the expected texts name the folder just where it could not
        // be created.
        failure.folder = L"D:\\book";
        failure.notWritten = 466;
        failure.entries = 601;
        failed.SetArchiveFailure(failure);
        EXPECT_TRUE(failed.ArchiveFailed());
        EXPECT_EQ(failed.WarningText(), c.text);
    }
}

TEST_F(DialogTest, DropWithoutPathsDoesNothing) {
    EXPECT_FALSE(DropShowsABox(MakeDrop({})));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(DialogTest, DroppedFolderIsPassedOnAndWarnedAbout) {
    // The folder carries the archive extension, so a check of the name alone would take it for an
    // archive.
    std::filesystem::create_directory(dir / L"music.hv3");
    HGLOBAL drop = MakeDrop({PathOf(L"music.hv3")});
    Run([&](HWND hwnd) {
        ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        const HWND box = WaitForDialog(::GetWindowThreadProcessId(hwnd, nullptr), kWarningCaption);
        ASSERT_NE(box, nullptr);
        ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(box); }));
    });
    EXPECT_FALSE(std::filesystem::exists(dir / L"music"));
}

// The OPENFILENAMEW the file dialog was shown with, as its hook received it.
bool ShownOpenFileName(HWND fileDialog, OPENFILENAMEW& shown) {
    for (HWND child : Descendants(fileDialog)) {
        if (ClassName(child) != L"#32770") {
            continue;
        }
        if (const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(::GetWindowLongPtrW(child, DWLP_USER))) {
            // Copies the structure but not its strings: the title and filter still point into the
            // caller's memory, so they have to be read while the file dialog is open.
            shown = *ofn;
            return true;
        }
    }
    return false;
}

// A filter list is pairs of strings ended by an empty one: its text up to and with that double NUL,
// read no further.
std::wstring FilterWithItsEnd(const wchar_t* filter) {
    const wchar_t* end = filter;
    while (*end != L'\0') {
        end += std::wcslen(end) + 1;
    }
    return std::wstring(filter, end + 1);
}

// The file-name box: a combo box (id 0x47C) in the Explorer-style dialog, an edit box (0x480)
// in older ones.
HWND FileNameBox(HWND fileDialog) {
    for (HWND child : Descendants(fileDialog)) {
        const int id = ::GetDlgCtrlID(child);
        if (id == 0x47C || id == 0x480) {
            return child;
        }
    }
    return nullptr;
}

// The push button with this id: a toolbar beside it may carry the same id.
HWND PushButton(HWND fileDialog, int id) {
    for (HWND child : Descendants(fileDialog)) {
        if (ClassName(child) == L"Button" && ::GetDlgCtrlID(child) == id) {
            return child;
        }
    }
    return nullptr;
}

// The file dialog's title says what it is for; its filter is the archive type's.
const wchar_t kFileDialogTitle[] = L"풀 HV3 파일 찾기";

TEST_F(DialogTest, BrowseShowsTheArchiveFilterAndUnpacksTheChosenFile) {
    WriteArchive(L"picked.hv3", u"inside.txt", AsciiBytes("picked"));
    Run([&](HWND hwnd) {
        ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_BROWSE_UNPACK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, IDC_BROWSE_UNPACK)));
        // The browse command was posted, not sent: sending it would block the driver until the
        // file dialog closed, and the driver is the one that has to close it.
        const HWND files = WaitForDialog(::GetWindowThreadProcessId(hwnd, nullptr), kFileDialogTitle);
        ASSERT_NE(files, nullptr) << "no file dialog with the title";
        EXPECT_EQ(::GetWindow(files, GW_OWNER), hwnd);
        // A modal file dialog disables its owner, so a second browse cannot be started meanwhile.
        EXPECT_FALSE(::IsWindowEnabled(hwnd));

        OPENFILENAMEW shown{};
        ASSERT_TRUE(ShownOpenFileName(files, shown));
        // The platform adds OFN_PATHMUSTEXIST to OFN_FILEMUSTEXIST itself, in the structure.
        EXPECT_EQ(shown.Flags & ~static_cast<DWORD>(OFN_PATHMUSTEXIST), 0x00081026u);
        EXPECT_EQ(shown.nMaxFile, 260u);
        EXPECT_EQ(std::wstring(shown.lpstrTitle), kFileDialogTitle);
        // The length is spelled out because the literal has NULs inside; without it the expected
        // string would stop after the first name.
        EXPECT_EQ(FilterWithItsEnd(shown.lpstrFilter), std::wstring(L"HV3 파일\0*.hv3\0\0", 14));
        EXPECT_EQ(shown.lpstrDefExt, nullptr);
        EXPECT_EQ(shown.lpstrInitialDir, nullptr);
        // 0 asks for the first filter; the platform writes back the index it shows (1).
        EXPECT_LE(shown.nFilterIndex, 1u);

        bool filterShown = false;
        // The structure shows what was asked for; this looks at what the user sees, the filter's
        // name in one of the combo boxes.
        for (HWND child : Descendants(files)) {
            if (ClassName(child) == L"ComboBox" && WindowText(child) == L"HV3 파일") {
                filterShown = true;
            }
        }
        EXPECT_TRUE(filterShown);

        const HWND nameBox = FileNameBox(files);
        ASSERT_NE(nameBox, nullptr);
        // A full path, so the choice does not depend on the folder the file dialog happens to open
        // in.
        const std::wstring picked = PathOf(L"picked.hv3");
        ::SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(picked.c_str()));
        ::PostMessageW(PushButton(files, IDOK), BM_CLICK, 0, 0);
        // Waited for before the driver returns, because Run then starts closing windows and could
        // cut the unpacking short.
        EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir / L"picked" / L"inside.txt"); }));
    });
    EXPECT_EQ(ReadFile(dir / L"picked" / L"inside.txt"), AsciiBytes("picked"));
}

TEST_F(DialogTest, BrowseCancelledDoesNothing) {
    // Starts as true so that a driver that leaves early at the ASSERT fails the test instead of
    // passing it unseen.
    bool boxSeen = true;
    Run([&](HWND hwnd) {
        ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_BROWSE_UNPACK, BN_CLICKED), 0);
        const HWND files = WaitForDialog(::GetWindowThreadProcessId(hwnd, nullptr), kFileDialogTitle);
        ASSERT_NE(files, nullptr);
        ::PostMessageW(PushButton(files, IDCANCEL), BM_CLICK, 0, 0);
        // Both conditions matter: the file dialog must be gone and its owner usable again before
        // the wait for a stray box begins.
        EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(files) && ::IsWindowEnabled(hwnd); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        boxSeen = FindDialog(::GetWindowThreadProcessId(hwnd, nullptr), kWarningCaption) != nullptr;
    });
    EXPECT_FALSE(boxSeen);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(DialogTest, BrowseToAnotherKindOfFileWarns) {
    WriteFile(dir / L"notes.txt", AsciiBytes("not an archive"));
    Run([&](HWND hwnd) {
        ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_BROWSE_UNPACK, BN_CLICKED), 0);
        const HWND files = WaitForDialog(::GetWindowThreadProcessId(hwnd, nullptr), kFileDialogTitle);
        ASSERT_NE(files, nullptr);
        // Typing a path gets round the filter, so a file that is no archive can still be chosen;
        // it must end in the same warning as when it is dropped.
        const std::wstring picked = PathOf(L"notes.txt");
        ::SendMessageW(FileNameBox(files), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(picked.c_str()));
        ::PostMessageW(PushButton(files, IDOK), BM_CLICK, 0, 0);
        const HWND box = WaitForDialog(::GetWindowThreadProcessId(hwnd, nullptr), kWarningCaption);
        ASSERT_NE(box, nullptr);
        ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_FALSE(std::filesystem::exists(dir / L"notes"));
}

TEST_F(DialogTest, F1AsksTheApplicationForTheDialogsHelp) {
    Run([&](HWND hwnd) {
        const DWORD thread = ::GetWindowThreadProcessId(hwnd, nullptr);
        // The key is posted to the focused control, as a real F1 would arrive, so there has to be
        // one first.
        WaitUntil([&] { return FocusOfThread(thread) != nullptr; });
        ::PostMessageW(FocusOfThread(thread), WM_KEYDOWN, VK_F1, 0);
        EXPECT_TRUE(WaitUntil([&] { return g_app.helpCalls.load() == 1; }));
    });
    EXPECT_EQ(g_app.helpCalls.load(), 1);
    // The help topic is 0x20000 plus the resource id of the dialog, so renumbering the dialog also
    // changes the topic that is asked for.
    EXPECT_EQ(g_app.helpData.load(), 0x20000u + IDD_ORVANE_DIALOG);
    EXPECT_EQ(g_app.helpCommand.load(), static_cast<UINT>(HELP_CONTEXT));
    const std::wstring helpFile = g_app.m_helpFilePath.GetString();
    // The comparison is exact, so the extension must be in capitals.
    EXPECT_EQ(helpFile.substr(helpFile.size() - 4), L".HLP");
}

TEST_F(DialogTest, MinimisedDialogKeepsItsIconForDragging) {
    Run([&](HWND hwnd) {
        ::ShowWindowAsync(hwnd, SW_MINIMIZE);
        // ShowWindowAsync returns before the window has changed, so the test waits for the
        // minimised state.
        ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(hwnd) != FALSE; }));
        const HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ORVANE));
        EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_QUERYDRAGICON, 0, 0)), icon);
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        // The redraw just above runs the painting code in the minimised state; the dialog has to
        // come through it alive.
        EXPECT_TRUE(::IsWindow(hwnd));
        ::PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
    });
}

// Damaged entries (written, but not matching their stored CRC-32) are named apart, after any
// that could not be written, and open the box themselves when nothing else failed.
TEST(FailedEntriesTest, DamagedEntriesAreNamedApart) {
    // Fills in the name alone, the one part of a mismatch that these texts show.
    const auto mismatch = [](std::u16string name) {
        ChecksumMismatch damaged;
        damaged.name = std::move(name);
        return damaged;
    };
    FailedEntries onlyDamaged;
    onlyDamaged.AddDamaged(mismatch(u"d0"));
    // Damaged entries were written, so they have a count of their own and do not add to the failed
    // ones.
    EXPECT_EQ(onlyDamaged.Count(), 0);
    EXPECT_EQ(onlyDamaged.DamagedCount(), 1);
    EXPECT_EQ(onlyDamaged.WarningText(), L"일부 파일이 손상된듯?\n\n손상된 파일 1개:\nd0");

    FailedEntries both;
    EntryOutcome failed;
    failed.fate = EntryFate::Failed;
    failed.name = u"f0";
    both.Add(failed);
    // One more than the list shows: five names and then the ellipsis, while the heading still says
    // 6. With a failed entry present the first sentence speaks of the failure and the damaged
    // names follow in their own section.
    for (int i = 0; i < 6; ++i) {
        both.AddDamaged(mismatch(u"d" + std::u16string(1, static_cast<char16_t>(u'0' + i))));
    }
    EXPECT_EQ(both.WarningText(),
              L"일부 파일을 풀지 못한듯?\n\n못 푼 파일 1개:\nf0\n\n손상된 파일 6개:\nd0\nd1\nd2\nd3\nd4\n…");
}

// A damaged entry of an archive whose other entries show CRC-32: written as it is, and named in
// the one box after the archive.
TEST_F(DialogTest, ADamagedEntryIsNamedInTheBox) {
    const std::vector<EntrySpec> entries = {{u"good.txt", AsciiBytes("good")}, {u"bad.bin", Pattern(200000)}};
    std::vector<std::optional<std::uint32_t>> crcs;
    // The checksums are taken from the untouched data, before the archive is altered below, so the
    // one stored for bad.bin is right for data it no longer holds.
    for (const EntrySpec& entry : entries) {
        crcs.push_back(ReferenceCrc32(entry.data));
    }
    Bytes archive = BuildArchiveWithCrcs(entries, crcs);
    // The last entry is 200000 bytes long, so 1000 bytes from the end is well inside it. Flipping
    // one bit changes the checksum but no length, and the archive still reads as whole.
    archive[archive.size() - 1000] ^= 0x01;  // inside bad.bin's data
    WriteFile(dir / L"a.hv3", archive);
    HGLOBAL drop = MakeDrop({PathOf(L"a.hv3")});

    Run([&](HWND hwnd) {
        const DWORD thread = ::GetWindowThreadProcessId(hwnd, nullptr);
        ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        const HWND box = WaitForDialog(thread, kWarningCaption);
        ASSERT_NE(box, nullptr) << "no warning for the damaged entry";
        const BoxContents contents = ReadBox(box);
        EXPECT_EQ(contents.texts, std::vector<std::wstring>{L"일부 파일이 손상된듯?\na.hv3\n\n손상된 파일 1개:\nbad.bin"});
        ASSERT_EQ(contents.buttons.size(), 1u);
        ::PostMessageW(contents.buttons[0], BM_CLICK, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return ::GlobalSize(drop) == 0; })) << "drop data not released";
    });
    EXPECT_EQ(ReadFile(dir / L"a" / L"good.txt"), AsciiBytes("good"));
    // The file keeps its full length: a mismatch is reported, and the data is neither dropped nor
    // cut.
    EXPECT_EQ(ReadFile(dir / L"a" / L"bad.bin").size(), 200000u);
}

}  // namespace
}  // namespace orvane::testing
