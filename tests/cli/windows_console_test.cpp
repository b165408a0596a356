// orvane.exe's output on a Windows console (through WriteConsoleW, read back from the screen
// buffer) and through a pipe (UTF-8 bytes, binary-safe), with Korean names in the arguments; and
// Ctrl-C typed on that console in the middle of an unpack.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "large_archive.h"
#include "orvane_fixture.h"

namespace orvane::testing {
namespace {

DWORD RunAndWait(std::wstring commandLine, const std::filesystem::path& folder, STARTUPINFOW& startup,
                 BOOL inheritHandles) {
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, inheritHandles, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
        return static_cast<DWORD>(-1);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

// What a pipe brings, read to its end while the program runs.
std::string ReadPipeOutput(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                           DWORD& status) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherited, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = CommandLine(ORVANE_PROGRAM, arguments);
    std::string out;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       folder.c_str(), &startup, &process)) {
        CloseHandle(writeEnd);
        writeEnd = nullptr;
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            out.append(buffer, got);
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (writeEnd != nullptr) {
        CloseHandle(writeEnd);
    }
    CloseHandle(readEnd);
    return out;
}

// Everything on the console's screen buffer, one line of text per row, trailing blanks dropped.
std::wstring ScreenText(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console, &info);
    std::wstring text;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, line.data(), info.dwSize.X, COORD{0, row}, &read);
        line.resize(line.find_last_not_of(L' ') + 1);
        text += line + L'\n';
    }
    return text;
}

Bytes EveryByte() {
    Bytes bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<unsigned char>(i));  // CR, LF and Ctrl-Z among them
    }
    return bytes;
}

Bytes KoreanArchive() {
    return BuildArchive({{u"가사\\봄.txt", AsciiBytes("spring")}, {u"data.bin", EveryByte()}});
}

TEST_F(OrvaneTest, PipeGetsUtf8AndCatsBinaryDataUnchanged) {
    Write("노래 모음.hv3", KoreanArchive());
    DWORD status = 1;
    const std::string listing = ReadPipeOutput({"list", "노래 모음.hv3"}, Dir(), status);
    EXPECT_EQ(status, 0u);
    EXPECT_NE(listing.find("가사\\봄.txt\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find('\r'), std::string::npos) << "lines end in LF alone";

    const std::string data = ReadPipeOutput({"cat", "노래 모음.hv3", "data.bin"}, Dir(), status);
    EXPECT_EQ(status, 0u);
    const Bytes expected = EveryByte();
    EXPECT_EQ(data, std::string(expected.begin(), expected.end()));
}

// A console of the test's own, whatever the test was started with; the programs it starts write
// to it (their standard output and standard error).
class ConsoleTest : public OrvaneTest {
protected:
    void SetUp() override {
        FreeConsole();
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        DWORD written = 0;
        if (AllocConsole()) {
            m_console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherited, OPEN_EXISTING, 0, nullptr);
        }
        if (m_console == INVALID_HANDLE_VALUE || !WriteConsoleW(m_console, L"\n", 1, &written, nullptr)) {
            GTEST_SKIP() << "no console to write to (Wine makes a usable one only with a display)";
        }
        m_startup.cb = sizeof m_startup;
        m_startup.dwFlags = STARTF_USESTDHANDLES;
        m_startup.hStdOutput = m_console;
        m_startup.hStdError = m_console;
    }
    void TearDown() override {
        if (m_console != INVALID_HANDLE_VALUE) {
            CloseHandle(m_console);
        }
        FreeConsole();
    }
    HANDLE m_console = INVALID_HANDLE_VALUE;
    STARTUPINFOW m_startup{};
};

TEST_F(ConsoleTest, ShowsKoreanTextAsCharacters) {
    Write("노래 모음.hv3", KoreanArchive());
    const DWORD listed = RunAndWait(CommandLine(ORVANE_PROGRAM, {"list", "노래 모음.hv3"}), Dir(), m_startup, TRUE);
    const DWORD warned = RunAndWait(CommandLine(ORVANE_PROGRAM, {"test", "없는 파일.hv3"}), Dir(), m_startup, TRUE);
    const std::wstring screen = ScreenText(m_console);
    EXPECT_EQ(listed, 0u) << Utf8Path(screen);
    EXPECT_EQ(warned, 1u);
    EXPECT_NE(screen.find(L"가사\\봄.txt"), std::wstring::npos);
    EXPECT_NE(screen.find(L"orvane: cannot open the file: 없는 파일.hv3"), std::wstring::npos)
        << Utf8Path(screen);
}

BOOL WINAPI IgnoreCtrlC(DWORD) {
    return TRUE;
}

// Ctrl-C typed on the console: every process attached to it gets the event (this test ignores
// it).
void TypeCtrlC() {
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    // The key going down only: a second record would be a second Ctrl-C, which ends orvane.exe
    // at once.
    INPUT_RECORD key{};
    key.EventType = KEY_EVENT;
    key.Event.KeyEvent.bKeyDown = TRUE;
    key.Event.KeyEvent.wRepeatCount = 1;
    key.Event.KeyEvent.wVirtualKeyCode = 'C';
    key.Event.KeyEvent.uChar.UnicodeChar = 3;
    key.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    DWORD written = 0;
    EXPECT_TRUE(WriteConsoleInputW(input, &key, 1, &written)) << GetLastError();
    CloseHandle(input);
}

TEST_F(ConsoleTest, CtrlCRemovesTheIncompleteFileAndExitsWith130) {
    namespace fs = std::filesystem;
    WriteLargeArchive(Dir() / "books.hv3");
    const fs::path large = Dir() / "books" / "large.bin";
    // The large entry is copied in well under a second, so the event can come after its end; the
    // run is then tried again (an orvane.exe that ignored Ctrl-C would never be caught).
    DWORD status = 0;
    for (int attempt = 0; attempt < 8 && status != 130; ++attempt) {
        fs::remove_all(Dir() / "books");
        // One thread: the entry after the large one is never started.
        std::wstring commandLine = CommandLine(ORVANE_PROGRAM, {"unpack", "-q", "-j", "1", "books.hv3"});
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                   nullptr, Dir().c_str(), &m_startup, &process));
        // The entry is written under a hidden temporary name until it is whole.
        const auto writing = [&] {
            std::error_code error;
            for (const auto& item : fs::directory_iterator(Dir() / "books", error)) {
                if (item.path().filename().wstring().starts_with(L".large.bin.orvane-")) {
                    return true;
                }
            }
            return fs::exists(large);
        };
        for (int i = 0; i < 60000 && !writing(); ++i) {
            Sleep(1);
        }
        SetConsoleCtrlHandler(IgnoreCtrlC, TRUE);
        TypeCtrlC();
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
        SetConsoleCtrlHandler(IgnoreCtrlC, FALSE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (status == 0) {
            EXPECT_TRUE(fs::exists(large) && fs::file_size(large) == static_cast<std::uintmax_t>(kLargeEntrySize))
                << "a run that ended normally wrote everything";
        }
    }
    EXPECT_EQ(status, 130u);
    EXPECT_FALSE(fs::exists(large));
    EXPECT_FALSE(fs::exists(Dir() / "books" / "last.txt"));
    EXPECT_EQ(ReadFile(Dir() / "books" / "first.txt"), AsciiBytes("first"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir() / "books"), fs::directory_iterator()), 1)
        << "no temporary file left";
}

}  // namespace
}  // namespace orvane::testing
