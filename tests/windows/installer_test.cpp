// The installer built beside this test program, run for real: a silent install puts the programs,
// the licence, the Start-menu shortcut, the PATH entry, the .hv3 file type and the Add/Remove
// Programs entry in place; the installed dialog opens and closes, and archives opened through the
// shell with each verb are unpacked; the silent uninstall registered there takes all of it away
// and leaves .hv3 to a program that has taken it since.
#include <gtest/gtest.h>

#include <windows.h>

#include <richedit.h>
#include <shlobj.h>
#include <winternl.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cwchar>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "main_dialog_check.h"
#include "orvane_process.h"
#include "shell_test_support.h"
#include "temp_dir.h"
#include "test_archives.h"
#include "window_probe.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto kInstallerTimeout = std::chrono::seconds(120);
const wchar_t kEnvironmentKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvane";
const wchar_t kExtensionKey[] = L"Software\\Classes\\.hv3";
const wchar_t kOpenWithKey[] = L"Software\\Classes\\.hv3\\OpenWithProgids";
const wchar_t kProgIdKey[] = L"Software\\Classes\\Orvane.hv3";
const wchar_t kProgId[] = L"Orvane.hv3";

fs::path SetupProgram() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / ORVANE_SETUP_NAME;
}

// The registry view that this program's own bitness (and so the installer's) writes to.
constexpr REGSAM kOwnView = sizeof(void*) == 8 ? KEY_WOW64_64KEY : 0;

std::optional<std::wstring> ReadString(HKEY root, const wchar_t* key, const wchar_t* name) {
    DWORD bytes = 0;
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND |
                        (kOwnView ? RRF_SUBKEY_WOW6464KEY : 0);
    if (::RegGetValueW(root, key, name, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(root, key, name, flags, nullptr, value.data(), &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.resize(::wcsnlen(value.c_str(), value.size()));
    return value;
}

std::optional<DWORD> ReadNumber(HKEY root, const wchar_t* key, const wchar_t* name) {
    DWORD value = 0;
    DWORD bytes = sizeof value;
    const DWORD flags = RRF_RT_REG_DWORD | (kOwnView ? RRF_SUBKEY_WOW6464KEY : 0);
    if (::RegGetValueW(root, key, name, flags, nullptr, &value, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

bool KeyExists(const wchar_t* key) {
    HKEY handle = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | kOwnView, &handle) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(handle);
    return true;
}

std::wstring MachinePath() {
    return ReadString(HKEY_LOCAL_MACHINE, kEnvironmentKey, L"Path").value_or(L"<missing>");
}

void SetMachinePath(const std::wstring& value) {
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kEnvironmentKey, L"Path", REG_EXPAND_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The machine's PATH as it was before the test, put back whatever the test leaves.
class SavedMachinePath {
public:
    SavedMachinePath() : m_value(MachinePath()) {}
    ~SavedMachinePath() { SetMachinePath(m_value); }
    const std::wstring& Value() const { return m_value; }

private:
    std::wstring m_value;
};

fs::path KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    fs::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path))) {
        result = path;
    }
    ::CoTaskMemFree(path);
    return result;
}

fs::path InstallDir() {
    return KnownFolder(sizeof(void*) == 8 ? FOLDERID_ProgramFilesX64 : FOLDERID_ProgramFiles) / L"Orvane";
}

fs::path Shortcut() { return KnownFolder(FOLDERID_CommonPrograms) / L"Orvane.lnk"; }

struct ShortcutFields {
    std::optional<std::wstring> target;
    std::optional<std::wstring> workingFolder;
};

// Where a shell link points and the folder it starts in, read through the shell's own interface.
ShortcutFields ReadShortcut(const fs::path& link) {
    ShortcutFields fields;
    IShellLinkW* shellLink = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                     reinterpret_cast<void**>(&shellLink)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            if (SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
                wchar_t text[MAX_PATH] = {};
                if (SUCCEEDED(shellLink->GetPath(text, MAX_PATH, nullptr, 0))) {
                    fields.target = text;
                }
                text[0] = L'\0';
                if (SUCCEEDED(shellLink->GetWorkingDirectory(text, MAX_PATH))) {
                    fields.workingFolder = text;
                }
            }
            file->Release();
        }
        shellLink->Release();
    }
    return fields;
}

std::optional<DWORD> RunToEnd(const std::wstring& commandLine) {
    OrvaneProcess process(commandLine);
    if (!process.Started() || !process.JobEnded(kInstallerTimeout)) {
        return std::nullopt;
    }
    return process.ExitCode(0);
}

void ExpectNoFileType(const std::string& when) {
    EXPECT_FALSE(KeyExists(kProgIdKey)) << when;
    EXPECT_FALSE(KeyExists(kExtensionKey)) << when;
}

void ExpectNothingInstalled(const std::string& when) {
    EXPECT_FALSE(fs::exists(InstallDir())) << when;
    EXPECT_FALSE(fs::exists(Shortcut())) << when;
    EXPECT_FALSE(KeyExists(kUninstallKey)) << when;
    ExpectNoFileType(when);
}

void SetExtensionType(const wchar_t* progId) {
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kExtensionKey, nullptr, REG_SZ, progId,
                      static_cast<DWORD>((std::wcslen(progId) + 1) * sizeof(wchar_t)));
}

// The file type's keys as the installer writes them, in the installer's language.
void ExpectFileType(const fs::path& program) {
    const bool korean = PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_KOREAN;
    const auto text = [](const std::wstring& key, const wchar_t* name) {
        return ReadString(HKEY_LOCAL_MACHINE, key.c_str(), name).value_or(L"<missing>");
    };
    const std::wstring progId = kProgIdKey;
    const std::wstring quoted = L"\"" + program.native() + L"\"";
    EXPECT_EQ(text(kExtensionKey, nullptr), kProgId);
    EXPECT_EQ(text(kOpenWithKey, kProgId), L"");
    EXPECT_EQ(text(progId, nullptr), korean ? L"HV3 묶음 파일" : L"HV3 archive");
    EXPECT_EQ(text(progId + L"\\DefaultIcon", nullptr), program.native() + L",-129");
    EXPECT_EQ(text(progId + L"\\shell", nullptr), L"open");
    EXPECT_EQ(text(progId + L"\\shell\\open\\command", nullptr), quoted + L" \"%1\"");
    EXPECT_EQ(text(progId + L"\\shell\\unpack", nullptr), korean ? L"Orvane으로 풀기" : L"Unpack with Orvane");
    EXPECT_EQ(text(progId + L"\\shell\\unpack\\command", nullptr), quoted + L" /unpack \"%1\"");
}

// Opens `file` through the shell with `verb` (null: the default one), as Explorer does, and waits
// for the program it starts to end.
bool ShellOpen(const fs::path& file, const wchar_t* verb) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info) || info.hProcess == nullptr) {
        return false;
    }
    const bool ended = ::WaitForSingleObject(info.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended) {
        ::TerminateProcess(info.hProcess, 1);
    }
    ::CloseHandle(info.hProcess);
    return ended;
}

// Archives opened through the shell, as a double-click ("open") and from the menu ("unpack"), are
// unpacked beside themselves by the installed Orvane.exe, which then ends by itself.
void ExpectShellVerbsUnpack() {
    TempDir dir;
    const FolderLog log(dir / L"shown.txt");
    struct Case {
        const wchar_t* verb;
        const wchar_t* archive;
        bool folderShown;
    } cases[] = {
        {nullptr, L"더블클릭.hv3", true},
        {L"open", L"open.hv3", true},
        {L"unpack", L"menu.hv3", false},
    };
    std::vector<std::wstring> shown;
    for (const Case& c : cases) {
        const fs::path archive = dir / c.archive;
        WriteFile(archive, BuildArchive({{u"inside.txt", AsciiBytes("inside")}}));
        EXPECT_TRUE(ShellOpen(archive, c.verb)) << fs::path(c.archive).string();
        const fs::path folder = fs::path(archive).replace_extension();
        EXPECT_EQ(ReadFile(folder / L"inside.txt"), AsciiBytes("inside")) << fs::path(c.archive).string();
        if (c.folderShown) {
            shown.push_back(folder.native());
        }
    }
    EXPECT_EQ(log.Lines(), shown);
}

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(fs::exists(SetupProgram())) << SetupProgram();
        ExpectNothingInstalled("before the install");
    }
    void TearDown() override { ::CoUninitialize(); }

    SavedMachinePath m_savedPath;
};

TEST_F(InstallerTest, SilentInstallThenSilentUninstallLeavesNothingBehind) {
    const fs::path dir = InstallDir();
    const fs::path bin = dir / L"bin";
    // A PATH of the longest length the installer still edits: one more character and it refuses.
    const std::wstring longPath = m_savedPath.Value() + L";C:\\" +
        std::wstring(1022 - m_savedPath.Value().size() - 4 - 1 - bin.native().size(), L'x');
    struct Case {
        const char* name;
        std::wstring path;        // PATH before the install
        const wchar_t* options;   // on the installer's command line besides /S
        bool pathEntryExpected;
    } cases[] = {
        {"PATH as Wine makes it", m_savedPath.Value(), L"", true},
        {"PATH with a trailing separator", m_savedPath.Value() + L";", L"", true},
        {"PATH at the longest length that is edited", longPath, L"", true},
        {"PATH too long to edit without cutting it", longPath + L"y", L"", false},
        {"PATH that already names the folder", m_savedPath.Value() + L";" + bin.native() + L"\\", L"", false},
        {"PATH component left out", m_savedPath.Value(), L" /NOPATH", false},
        {"file type left out", m_savedPath.Value(), L" /NOASSOC", true},
    };
    bool dialogChecked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMachinePath(c.path);

        ASSERT_EQ(RunToEnd(L"\"" + SetupProgram().native() + L"\" /S" + c.options), 0u);
        EXPECT_TRUE(fs::is_regular_file(dir / L"Orvane.exe"));
        EXPECT_TRUE(fs::is_regular_file(dir / L"uninstall.exe"));
        EXPECT_TRUE(fs::is_directory(bin));
        const Bytes licence = ReadFile(dir / L"LICENSE.txt");
        EXPECT_EQ(std::string(licence.begin(), licence.end()).substr(0, 53),
                  "MIT License\n\nCopyright (c) 2026 The Orvane developers");
        EXPECT_EQ(RunToEnd(L"\"" + (bin / L"orvane.exe").native() + L"\" --version"), 0u);
        const ShortcutFields shortcut = ReadShortcut(Shortcut());
        ASSERT_TRUE(shortcut.target.has_value());
        EXPECT_TRUE(fs::equivalent(fs::path(*shortcut.target), dir / L"Orvane.exe"));
        // No start folder: the file dialog opens where the user's files are, not in bin\.
        EXPECT_EQ(shortcut.workingFolder, std::wstring());
        if (std::wstring(c.options).find(L"/NOASSOC") == std::wstring::npos) {
            ExpectFileType(dir / L"Orvane.exe");
        } else {
            ExpectNoFileType("installed with /NOASSOC");
        }

        const std::wstring uninstaller = L"\"" + (dir / L"uninstall.exe").native() + L"\"";
        const auto text = [](const wchar_t* name) {
            return ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, name).value_or(L"<missing>");
        };
        EXPECT_EQ(text(L"DisplayName"), L"Orvane " ORVANE_VERSION);
        EXPECT_EQ(text(L"DisplayVersion"), ORVANE_VERSION);
        EXPECT_EQ(text(L"Publisher"), L"Orvane developers");
        EXPECT_EQ(text(L"UninstallString"), uninstaller);
        EXPECT_EQ(text(L"QuietUninstallString"), uninstaller + L" /S");
        const DWORD programKiB = static_cast<DWORD>(fs::file_size(dir / L"Orvane.exe") / 1024);
        EXPECT_GE(ReadNumber(HKEY_LOCAL_MACHINE, kUninstallKey, L"EstimatedSize").value_or(0), programKiB);

        if (c.pathEntryExpected) {
            EXPECT_EQ(MachinePath(), c.path.back() == L';' ? c.path + bin.native() + L";"
                                                           : c.path + L";" + bin.native());
        } else {
            EXPECT_EQ(MachinePath(), c.path);
        }

        if (!dialogChecked) {
            dialogChecked = true;
            OrvaneProcess program(dir / L"Orvane.exe", L"");
            ASSERT_TRUE(program.Started());
            HWND hwnd = nullptr;
            ASSERT_TRUE(WaitUntil([&] { return (hwnd = FindOrvaneDialog(program.Id())) != nullptr; }));
            ExpectMainDialogLayout(hwnd);
            ::PostMessageW(::GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0);
            EXPECT_TRUE(program.Ended(10000));
            ExpectShellVerbsUnpack();
        }

        const std::optional<std::wstring> quiet = ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString");
        ASSERT_TRUE(quiet.has_value());
        EXPECT_EQ(RunToEnd(*quiet), 0u);
        ExpectNothingInstalled("after the uninstall");
        EXPECT_EQ(MachinePath(), c.path);
    }
}

// Running setup again: without /D= it finds the folder of the install before and replaces that
// copy; with /D= another folder it moves the install there. Each time one copy, one Add/Remove
// Programs entry and one PATH entry remain, and the uninstall leaves PATH as it was.
TEST_F(InstallerTest, AnInstallOverAnInstallReplacesIt) {
    TempDir scratch;
    const fs::path custom = scratch / L"Orvane";
    const std::wstring setup = L"\"" + SetupProgram().native() + L"\" /S";
    const auto installLocation = [] {
        return ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation").value_or(L"<missing>");
    };
    struct Step {
        const char* name;
        std::wstring options;  // besides /S
        fs::path expected;     // where the one copy is
        fs::path gone;         // where none may be
    } steps[] = {
        {"into a folder of the user's", L" /D=" + custom.native(), custom, InstallDir()},
        {"again, without a folder", L"", custom, InstallDir()},
        {"again, the same folder named", L" /D=" + custom.native(), custom, InstallDir()},
        {"into the default folder", L" /D=" + InstallDir().native(), InstallDir(), custom},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_EQ(RunToEnd(setup + step.options), 0u);
        EXPECT_TRUE(fs::is_regular_file(step.expected / L"Orvane.exe"));
        EXPECT_TRUE(fs::is_regular_file(step.expected / L"bin" / L"orvane.exe"));
        EXPECT_FALSE(fs::exists(step.gone));
        EXPECT_EQ(installLocation(), step.expected.native());
        EXPECT_EQ(MachinePath(), m_savedPath.Value() + L";" + (step.expected / L"bin").native());
        ExpectFileType(step.expected / L"Orvane.exe");
    }
    const std::optional<std::wstring> quiet = ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString");
    ASSERT_TRUE(quiet.has_value());
    EXPECT_EQ(RunToEnd(*quiet), 0u);
    ExpectNothingInstalled("after the uninstall");
    EXPECT_FALSE(fs::exists(custom));
    EXPECT_EQ(MachinePath(), m_savedPath.Value());
}

// The installer's window: its pages are dialogs inside it, the buttons below them are its own
// (1: next, install, finish; 2: cancel; 3: back).
HWND InstallerWindow(DWORD threadId) {
    for (HWND hwnd : ThreadWindows(threadId)) {
        if (ClassName(hwnd) == L"#32770" && ::GetDlgItem(hwnd, IDOK) != nullptr) {
            return hwnd;
        }
    }
    return nullptr;
}

// A rich edit box's text, which Wine does not carry across processes with WM_GETTEXT: the box
// copies it into memory of its own process, which is read from there.
std::wstring RichEditTextOfAnotherProcess(HWND box) {
    DWORD processId = 0;
    ::GetWindowThreadProcessId(box, &processId);
    const HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        return {};
    }
    constexpr std::size_t kChars = 8192;
    std::wstring text;
    void* remote = ::VirtualAllocEx(process, nullptr, sizeof(TEXTRANGEW) + kChars * sizeof(wchar_t),
                                    MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (remote != nullptr) {
        auto* remoteText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + sizeof(TEXTRANGEW));
        const TEXTRANGEW range{{0, static_cast<LONG>(kChars - 1)}, remoteText};
        if (::WriteProcessMemory(process, remote, &range, sizeof range, nullptr)) {
            const LRESULT length = ::SendMessageW(box, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(remote));
            text.resize(static_cast<std::size_t>(length));
            if (length <= 0 || !::ReadProcessMemory(process, remoteText, text.data(),
                                                    text.size() * sizeof(wchar_t), nullptr)) {
                text.clear();
            }
        }
        ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    ::CloseHandle(process);
    return text;
}

HWND CurrentPage(HWND installer) {
    for (HWND child : Children(installer)) {
        if (ClassName(child) == L"#32770" && ::IsWindowVisible(child)) {
            return child;
        }
    }
    return nullptr;
}

// The folder a running process works in, read from its process parameters: after four 32-bit
// lengths and flags stand five handle-sized fields (the console's handle and flags, the three
// standard handles), then the current folder's UNICODE_STRING.
std::optional<fs::path> CurrentFolderOf(DWORD processId) {
    using QueryProcess = LONG(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QueryProcess>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (query == nullptr || process == nullptr) {
        return std::nullopt;
    }
    std::optional<fs::path> folder;
    PROCESS_BASIC_INFORMATION basic{};
    PEB peb{};
    UNICODE_STRING text{};
    if (query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) >= 0 &&
        ::ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
        ::ReadProcessMemory(process, reinterpret_cast<const char*>(peb.ProcessParameters) + 16 + 5 * sizeof(void*),
                            &text, sizeof text, nullptr)) {
        std::wstring path(text.Length / sizeof(wchar_t), L'\0');
        if (::ReadProcessMemory(process, text.Buffer, path.data(), text.Length, nullptr)) {
            folder = fs::path(path);
        }
    }
    ::CloseHandle(process);
    return folder;
}

fs::path DocumentsFolder() {
    wchar_t* path = nullptr;
    ::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path);
    const fs::path folder = path != nullptr ? fs::path(path) : fs::path();
    ::CoTaskMemFree(path);
    return folder;
}

// The installer's side picture as built into it: a 24-bit BMP, rows stored from the bottom.
ScreenPixels ReadSidePicture() {
    std::ifstream in(fs::path(ORVANE_SIDE_PICTURE), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScreenPixels picture;
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        return picture;
    }
    auto number = [&](std::size_t at) {
        return static_cast<int>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    picture.width = number(18);
    picture.height = number(22);
    const std::size_t start = static_cast<std::size_t>(number(10));
    const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) / 4 * 4;
    if (bytes.size() < start + stride * static_cast<std::size_t>(picture.height)) {
        return {};
    }
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = bytes.data() + start + stride * static_cast<std::size_t>(picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x) {
            picture.rgb.insert(picture.rgb.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
        }
    }
    return picture;
}

// The page's picture box: the static control that shows a bitmap.
HWND PictureBox(HWND page) {
    for (HWND child : Children(page)) {
        if (ClassName(child) == L"Static" && (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) {
            return child;
        }
    }
    return nullptr;
}

// The share of the box's pixels that show the picture's pixel at the same place (the page
// stretches the picture to its box, so the two are compared by position, not pixel for pixel).
double ShareShowingPicture(const ScreenPixels& shown, const ScreenPixels& picture) {
    if (shown.rgb.empty() || picture.rgb.empty()) {
        return 0;
    }
    int alike = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const std::uint8_t* a = shown.At(x, y);
            const std::uint8_t* b = picture.At(x * picture.width / shown.width, y * picture.height / shown.height);
            alike += std::abs(a[0] - b[0]) <= 48 && std::abs(a[1] - b[1]) <= 48 && std::abs(a[2] - b[2]) <= 48;
        }
    }
    return static_cast<double>(alike) / (shown.width * shown.height);
}

// Installed by hand, page after page with the installer's first button: the licence page shows
// the MIT licence, and the last page, beside Orvane's own picture, offers to start Orvane
// (ticked), which it does on Finish, in the user's documents folder.
TEST_F(InstallerTest, InteractiveInstallShowsTheLicenceAndEndsOnAFinishPageThatStartsOrvane) {
    constexpr int kLicenceText = 1000;  // the licence page's text box
    constexpr int kRunCheckbox = 1203;  // the finish page's "run" box
    constexpr int kProgressBar = 1004;  // the files page's progress bar
    OrvaneProcess setup(L"\"" + SetupProgram().native() + L"\" /NOPATH");
    ASSERT_TRUE(setup.Started());
    HWND installer = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (installer = InstallerWindow(setup.ThreadId())) != nullptr; },
                          std::chrono::seconds(60)));
    bool licenceShown = false;
    bool finishReached = false;
    HWND page = nullptr;
    for (int step = 0; step < 10 && !finishReached; ++step) {
        HWND previous = page;
        ASSERT_TRUE(WaitUntil([&] {
            page = CurrentPage(installer);
            return page != nullptr && page != previous && ::IsWindowEnabled(::GetDlgItem(installer, IDOK));
        }, kInstallerTimeout)) << "page " << step << " did not come";
        if (HWND text = ::GetDlgItem(page, kLicenceText); text != nullptr && ClassName(text).starts_with(L"RichEdit")) {
            // The page streams the text in after it shows.
            std::wstring licence;
            WaitUntil([&] { return !(licence = RichEditTextOfAnotherProcess(text)).empty(); });
            int colours = 0;
            EXPECT_TRUE(SaveScreenshot(installer, "screenshots/licence.png", &colours));
            licenceShown = licence.find(L"MIT License") != std::wstring::npos &&
                           licence.find(L"Copyright (c) 2026 The Orvane developers") != std::wstring::npos;
        }
        if (::GetDlgItem(page, kProgressBar) != nullptr) {
            continue;  // the files page goes on to the next by itself once the files are in
        }
        if (HWND run = ::GetDlgItem(page, kRunCheckbox); run != nullptr && ::IsWindowVisible(run)) {
            finishReached = true;
            EXPECT_EQ(::SendMessageW(run, BM_GETCHECK, 0, 0), BST_CHECKED);
            EXPECT_NE(WindowText(run).find(L"Orvane"), std::wstring::npos);
            const HWND pictureBox = PictureBox(page);
            const ScreenPixels picture = ReadSidePicture();
            EXPECT_EQ(picture.width, 164);
            double share = 0;
            WaitUntil([&] {
                return pictureBox != nullptr && (share = ShareShowingPicture(CaptureWindow(pictureBox), picture)) > 0.9;
            });
            EXPECT_GT(share, 0.9) << "the finish page shows another picture";
        }
        ::PostMessageW(::GetDlgItem(installer, IDOK), BM_CLICK, 0, 0);
    }
    EXPECT_TRUE(licenceShown);
    ASSERT_TRUE(finishReached);
    EXPECT_TRUE(setup.Ended(60000));
    EXPECT_TRUE(fs::is_regular_file(InstallDir() / L"LICENSE.txt"));

    HWND dialog = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (dialog = FindOrvaneDialog(0)) != nullptr; }))
        << "Finish did not start Orvane";
    if (dialog != nullptr) {
        DWORD orvaneId = 0;
        ::GetWindowThreadProcessId(dialog, &orvaneId);
        // The process keeps its folder with a final separator; Windows compares names without case.
        std::wstring folder = CurrentFolderOf(orvaneId).value_or(fs::path()).native();
        if (!folder.empty() && folder.back() == L'\\') {
            folder.pop_back();
        }
        const std::wstring documents = DocumentsFolder().native();
        EXPECT_EQ(::CompareStringOrdinal(folder.c_str(), -1, documents.c_str(), -1, TRUE), CSTR_EQUAL)
            << "Orvane started in " << fs::path(folder).string() << ", not in " << fs::path(documents).string();
        ::PostMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(dialog); }));
    }
    EXPECT_TRUE(setup.JobEnded(kInstallerTimeout));
    const std::optional<std::wstring> quiet = ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString");
    ASSERT_TRUE(quiet.has_value());
    EXPECT_EQ(RunToEnd(*quiet), 0u);
    ExpectNothingInstalled("after the uninstall");
}

// .hv3 as another program left it before the install is given back by the uninstaller; taken by
// another program after the install, it is left to that program. Either way the uninstaller
// takes out the type and the "open with" entry of its own.
TEST_F(InstallerTest, UninstallGivesBackOrLeavesTheExtensionOfAnotherProgram) {
    struct ExtensionKeyRemover {
        ~ExtensionKeyRemover() { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kExtensionKey); }
    } removeAtTheEnd;
    struct Case {
        const char* name;
        bool takenBeforeInstall;
    } cases[] = {{"taken before the install", true}, {"taken after the install", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.takenBeforeInstall) {
            SetExtensionType(L"Other.Archive");
        }
        ASSERT_EQ(RunToEnd(L"\"" + SetupProgram().native() + L"\" /S /NOPATH"), 0u);
        EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kExtensionKey, nullptr).value_or(L"<missing>"), kProgId);
        if (!c.takenBeforeInstall) {
            SetExtensionType(L"Other.Archive");
        }
        const std::optional<std::wstring> quiet = ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString");
        ASSERT_TRUE(quiet.has_value());
        EXPECT_EQ(RunToEnd(*quiet), 0u);
        EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kExtensionKey, nullptr).value_or(L"<missing>"), L"Other.Archive");
        EXPECT_FALSE(ReadString(HKEY_LOCAL_MACHINE, kOpenWithKey, kProgId).has_value());
        EXPECT_FALSE(KeyExists(kProgIdKey));
        EXPECT_FALSE(fs::exists(InstallDir()));
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kExtensionKey);
    }
}

}  // namespace
}  // namespace orvane::testing
