// The installer built beside this test program, run for real: a silent install puts the programs,
// the Start-menu shortcut, the PATH entry and the Add/Remove Programs entry in place; the
// installed dialog opens and closes; the silent uninstall registered there takes all of it away.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <filesystem>
#include <optional>
#include <string>

#include "main_dialog_check.h"
#include "orvane_process.h"
#include "window_probe.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto kInstallerTimeout = std::chrono::seconds(120);
const wchar_t kEnvironmentKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvane";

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

// Where a shell link points, read through the shell's own interface.
std::wstring ShortcutTarget(const fs::path& link) {
    std::wstring target;
    IShellLinkW* shellLink = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                     reinterpret_cast<void**>(&shellLink)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t path[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
                SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, 0))) {
                target = path;
            }
            file->Release();
        }
        shellLink->Release();
    }
    return target;
}

std::optional<DWORD> RunToEnd(const std::wstring& commandLine) {
    OrvaneProcess process(commandLine);
    if (!process.Started() || !process.JobEnded(kInstallerTimeout)) {
        return std::nullopt;
    }
    return process.ExitCode(0);
}

void ExpectNothingInstalled(const std::string& when) {
    EXPECT_FALSE(fs::exists(InstallDir())) << when;
    EXPECT_FALSE(fs::exists(Shortcut())) << when;
    EXPECT_FALSE(KeyExists(kUninstallKey)) << when;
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
    };
    bool dialogChecked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMachinePath(c.path);

        ASSERT_EQ(RunToEnd(L"\"" + SetupProgram().native() + L"\" /S" + c.options), 0u);
        EXPECT_TRUE(fs::is_regular_file(dir / L"Orvane.exe"));
        EXPECT_TRUE(fs::is_regular_file(dir / L"uninstall.exe"));
        EXPECT_TRUE(fs::is_directory(bin));
        EXPECT_EQ(RunToEnd(L"\"" + (bin / L"orvane.exe").native() + L"\" --version"), 0u);
        EXPECT_TRUE(fs::equivalent(fs::path(ShortcutTarget(Shortcut())), dir / L"Orvane.exe"));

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
        }

        const std::optional<std::wstring> quiet = ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString");
        ASSERT_TRUE(quiet.has_value());
        EXPECT_EQ(RunToEnd(*quiet), 0u);
        ExpectNothingInstalled("after the uninstall");
        EXPECT_EQ(MachinePath(), c.path);
    }
}

}  // namespace
}  // namespace orvane::testing
