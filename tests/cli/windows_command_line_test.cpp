// orvane.exe as a Korean Windows user meets it: wildcards in archive paths expanded as cmd.exe
// leaves them to the program (never in patterns or entry names), the help and the answers about
// the commands this build has, and the system's reasons in Korean, written as UTF-8.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "held_file_windows.h"
#include "orvane_fixture.h"
#include "windows_text.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// LANG for the orvane.exe a test starts (it inherits this process's variables); orvane.exe reads
// it as gettext would. Wine's own language (its system messages) stays the one it started in.
class ScopedLang {
public:
    explicit ScopedLang(const wchar_t* value) {
        wchar_t old[64] = {};
        m_had = ::GetEnvironmentVariableW(L"LANG", old, 64) != 0;
        m_old = old;
        ::SetEnvironmentVariableW(L"LANG", value);
    }
    ~ScopedLang() { ::SetEnvironmentVariableW(L"LANG", m_had ? m_old.c_str() : nullptr); }

private:
    bool m_had = false;
    std::wstring m_old;
};

// Windows' Korean text for an error, without its line end and final full stop.
std::string KoreanSystemText(DWORD code) {
    return platform::Utf8FromWide(platform::SystemMessageText(code, MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN)));
}

bool IsUtf8(const std::string& text) {
    return text.empty() || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                 static_cast<int>(text.size()), nullptr, 0) > 0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

class WindowsCommandLineTest : public OrvaneTest {
protected:
    Bytes Archive(const char* text) { return BuildArchive({{u"a.txt", AsciiBytes(text)}}); }
};

// "part*.hv3" is every archive of that name, in Explorer's order (part2 before part10), without
// folders and hidden files; the names are shown as typed, folder part and all.
TEST_F(WindowsCommandLineTest, WildcardsInArchivePathsAreExpandedInExplorersOrder) {
    fs::create_directory(Dir() / "books");
    for (const char* name : {"part10.hv3", "part2.hv3", "part1.hv3", "Part3.HV3", "part6.hv3"}) {
        Write(std::string("books/") + name, Archive(name));
    }
    Write("books/part4.hv3x", Archive("not matched"));
    fs::create_directory(Dir() / "books" / "part5.hv3");
    ::SetFileAttributesW((Dir() / "books" / "part6.hv3").c_str(), FILE_ATTRIBUTE_HIDDEN);

    const ProgramResult result = Run({"unpack", "-v", "books/p?rt*.hv3"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(Lines(result.out), (std::vector<std::string>{"books/part1\\a.txt", "books/part2\\a.txt",
                                                           "books/Part3\\a.txt", "books/part10\\a.txt"}));
    EXPECT_FALSE(fs::exists(Dir() / "books" / "part4"));
    EXPECT_FALSE(fs::exists(Dir() / "books" / "part6"));

    const ProgramResult tested = Run({"test", "-q", "books/part1*.hv3", "books/part2.hv3"});
    EXPECT_EQ(tested.exitStatus, 0) << tested.err;
}

// A pattern that matches nothing is a missing file, told in the system's words.
TEST_F(WindowsCommandLineTest, APatternThatMatchesNothingIsAMissingFile) {
    const std::string reason = " (" + SystemReasonText(kWindowsFileNotFound, std::errc::no_such_file_or_directory) + ")\n";
    for (const char* command : {"unpack", "list", "test"}) {
        const ProgramResult result = Run({command, "none*.hv3"});
        EXPECT_EQ(result.exitStatus, 1) << command;
        EXPECT_EQ(result.err, "orvane: 파일을 열 수 없음: none*.hv3" + reason) << command;
    }
}

// cat reads one archive: a pattern for one works, one for several is refused; list and info
// take every archive a pattern matches, each headed by its name.
TEST_F(WindowsCommandLineTest, OneArchiveCommandsTakeAPatternForOneArchiveOnly) {
    Write("one.hv3", Archive("alpha"));
    Write("two.hv3", Archive("beta"));
    const ProgramResult single = Run({"cat", "on?.hv3", "a.txt"});
    EXPECT_EQ(single.exitStatus, 0) << single.err;
    EXPECT_EQ(single.out, "alpha");
    const ProgramResult several = Run({"cat", "*.hv3", "a.txt"});
    EXPECT_EQ(several.exitStatus, 2);
    EXPECT_EQ(several.out, "");
    EXPECT_NE(several.err.find("*.hv3"), std::string::npos) << several.err;
    for (const char* command : {"list", "info"}) {
        const ProgramResult both = Run({command, "*.hv3"});
        EXPECT_EQ(both.exitStatus, 0) << command << '\n' << both.err;
        EXPECT_NE(both.out.find("==> one.hv3 <=="), std::string::npos) << command << '\n' << both.out;
        EXPECT_NE(both.out.find("==> two.hv3 <=="), std::string::npos) << command << '\n' << both.out;
    }
}

// -i, -x and the entry names of cat are matched against the archive's names, never the disk's,
// even when a file of the current folder matches them.
TEST_F(WindowsCommandLineTest, PatternsAndEntryNamesAreNeverExpanded) {
    Write("book.hv3", BuildArchive({{u"a.txt", AsciiBytes("a")}, {u"b.txt", AsciiBytes("b")}, {u"c.bin", AsciiBytes("c")}}));
    Write("a.txt", AsciiBytes("a file of the current folder"));
    const ProgramResult chosen = Run({"unpack", "-i", "*.txt", "-x", "b*", "book.hv3"});
    EXPECT_EQ(chosen.exitStatus, 0) << chosen.err;
    EXPECT_TRUE(fs::exists(Dir() / "book" / "a.txt"));
    EXPECT_FALSE(fs::exists(Dir() / "book" / "b.txt"));
    EXPECT_FALSE(fs::exists(Dir() / "book" / "c.bin"));

    const ProgramResult cat = Run({"cat", "book.hv3", "*.txt"});
    EXPECT_NE(cat.exitStatus, 0);
    EXPECT_EQ(cat.out, "");
}

// An archive in a folder whose path is longer than 260 characters, with an entry deeper still:
// unpacked, listed and tested like any other.
TEST_F(WindowsCommandLineTest, PathsPastTwoHundredSixtyCharactersWork) {
    const fs::path deep = fs::path(LR"(\\?\)" + Dir().native()) / std::wstring(100, L'a') / std::wstring(100, L'b');
    fs::create_directories(deep);
    const fs::path archive = deep / (std::wstring(60, L'c') + L".hv3");
    WriteFile(archive, BuildArchive({{std::u16string(u"d/") + std::u16string(40, u'e') + u".txt", AsciiBytes("deep")}}));
    const std::string shown = Utf8Path(archive).substr(4);  // as a user types it, without "\\?\"
    ASSERT_GT(shown.size(), 300u);

    const ProgramResult unpacked = Run({"unpack", "-q", shown});
    EXPECT_EQ(unpacked.exitStatus, 0) << unpacked.err;
    const fs::path written = deep / std::wstring(60, L'c') / L"d" / (std::wstring(40, L'e') + L".txt");
    EXPECT_EQ(ReadFile(written), AsciiBytes("deep"));
    EXPECT_EQ(Run({"test", "-q", shown}).exitStatus, 0);
    const ProgramResult listed = Run({"list", shown});
    EXPECT_EQ(listed.exitStatus, 0) << listed.err;
    EXPECT_NE(listed.out.find(std::string(40, 'e') + ".txt"), std::string::npos) << listed.out;
}

// Windows drops a component's trailing dots and spaces: the file is written under the name it
// keeps, and -v shows that name, so a name read on the screen is one that stands on disk.
TEST_F(WindowsCommandLineTest, NamesWindowsTrimsAreShownAsWritten) {
    struct Case {
        std::u16string stored;
        const char* shown;        // after "dot\" in the -v line
        const wchar_t* onDisk;    // inside the output folder
    } const cases[] = {
        {u"readme.tx.", "readme.tx", L"readme.tx"},
        {u"report ", "report", L"report"},
        {u"notes. . ", "notes", L"notes"},
        {u"dir. \\a.txt.", "dir\\a.txt", L"dir\\a.txt"},
    };
    std::vector<EntrySpec> entries;
    std::vector<std::string> wantedLines;
    for (const Case& c : cases) {
        entries.push_back({c.stored, AsciiBytes(c.shown)});
        wantedLines.push_back(std::string("dot\\") + c.shown);
    }
    Write("dot.hv3", BuildArchive(entries));

    const ProgramResult result = Run({"unpack", "-v", "dot.hv3"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Lines(result.out), wantedLines);
    std::vector<fs::path> found;
    for (const auto& item : fs::recursive_directory_iterator(Dir() / "dot")) {
        if (item.is_regular_file()) {
            found.push_back(fs::relative(item.path(), Dir() / "dot"));
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> wanted;
    for (const Case& c : cases) {
        wanted.emplace_back(c.onDisk);
        EXPECT_EQ(ReadFile(Dir() / "dot" / c.onDisk), AsciiBytes(c.shown)) << c.shown;
    }
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(found, wanted);
}

// -o "new folder\" a.hv3 as cmd.exe passes it on: the '\' keeps the closing quote, and the archive
// name ends up in the folder's word. Said as such, in both languages, rather than "PATH is needed".
TEST_F(WindowsCommandLineTest, AQuoteTakenIntoTheFolderNameIsSaidSo) {
    Write("a.hv3", Archive("alpha"));
    const std::string word = "new folder\" a.hv3";
    const struct {
        const wchar_t* lang;
        std::string line;
    } languages[] = {
        {L"C", "orvane: unpack: 'new folder\" a.hv3': the quote was taken as part of the folder name "
               "(a \\ right before a closing quote keeps it); leave out the last \\\n"},
        {L"ko_KR.UTF-8", "orvane: unpack: 'new folder\" a.hv3': 따옴표가 폴더 이름에 들어감 (닫는 따옴표 바로 앞의 "
                         "\\는 따옴표를 남김). 마지막 \\를 빼고 쓰십시오\n"},
    };
    for (const auto& language : languages) {
        const ScopedLang lang(language.lang);
        const ProgramResult result = Run({"unpack", "-o", word});
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), language.line);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(fs::exists(Dir() / "a"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir()), fs::directory_iterator()), 1) << "something was made";
}

// "/?", as Windows programs take it: orvane.exe's help first, a command's help after the command,
// the same text as --help; elsewhere it is no call for help.
TEST_F(WindowsCommandLineTest, SlashQuestionMarkShowsTheHelp) {
    const ScopedLang lang(L"C");
    EXPECT_EQ(Run({"/?"}).out, Run({"--help"}).out);
    for (const char* command : {"unpack", "list", "info", "cat", "test"}) {
        const ProgramResult asked = Run({command, "/?"});
        const ProgramResult expected = Run({command, "--help"});
        EXPECT_EQ(asked.exitStatus, 0) << command << asked.err;
        EXPECT_NE(asked.out, "") << command;
        EXPECT_EQ(asked.out, expected.out) << command;
    }
    const ProgramResult later = Run({"list", "a.hv3", "/?"});
    EXPECT_NE(later.exitStatus, 0);
    EXPECT_EQ(later.out, "");
}

// The help names only the commands orvane.exe has; pack and mount get their own answer.
TEST_F(WindowsCommandLineTest, HelpAndUsageKnowOnlyTheCommandsOfThisBuild) {
    struct Language {
        const wchar_t* lang;
        std::string description;
        std::string leftOut;  // {command} stands for the command
    } languages[] = {
        {L"C", "Unpacks HV3 archives and shows what they hold.\n", "orvane: the command '{command}' is not available on Windows\n"},
        {L"ko_KR.UTF-8", "HV3 파일을 풀고, 무엇이 들었는지 보여 줍니다.\n", "orvane: '{command}' 명령은 Windows에서 쓸 수 없음\n"},
    };
    for (const Language& language : languages) {
        const ScopedLang lang(language.lang);
        for (const std::vector<std::string>& asked : {std::vector<std::string>{"--help"}, {"help"}, {"/?"}}) {
            const ProgramResult help = Run(asked);
            EXPECT_EQ(help.exitStatus, 0);
            EXPECT_EQ(help.out.substr(0, language.description.size()), language.description) << help.out;
            for (const std::string& line : Lines(help.out)) {
                for (const char* command : {"  pack", "  repair", "  convert", "  mount", "  unmount"}) {
                    EXPECT_NE(line.substr(0, std::string(command).size() + 1), std::string(command) + " ") << line;
                }
            }
            for (const char* command : {"  unpack", "  list", "  info", "  cat", "  test", "  help"}) {
                EXPECT_NE(help.out.find(command), std::string::npos) << command;
            }
        }
        for (const std::vector<std::string>& asked :
             {std::vector<std::string>{"pack", "book"}, {"repair", "book.hv3"}, {"convert", "book.hv3", "book.zip"},
              {"mount", "a.hv3", "m"}, {"help", "pack"}}) {
            const ProgramResult result = Run(asked);
            std::string expected = language.leftOut;
            expected.replace(expected.find("{command}"), 9, asked[0] == "help" ? asked[1] : asked[0]);
            EXPECT_EQ(result.exitStatus, 2);
            EXPECT_EQ(result.err, expected);
        }
    }
}

// A file named "book" where the output folder must go, and a missing archive: Windows' own
// Korean words (not its ANSI code page 949 bytes, not the C runtime's English), as UTF-8 in a
// redirected stream.
TEST_F(WindowsCommandLineTest, SystemReasonsAreWindowsOwnWordsInKorean) {
    ASSERT_EQ(PRIMARYLANGID(::GetUserDefaultUILanguage()), LANG_KOREAN)
        << "run with LANG=ko_KR.UTF-8: Wine's language comes from the Unix locale it starts in";
    const ScopedLang lang(L"ko_KR.UTF-8");
    Write("book.hv3", BuildArchive({{u"a.txt", AsciiBytes("a")}, {u"봄.txt", AsciiBytes("b")}}));
    Write("book", AsciiBytes("a file where the output folder must go"));

    const ProgramResult blocked = Run({"unpack", "book.hv3"});
    EXPECT_EQ(blocked.exitStatus, 1);
    EXPECT_TRUE(IsUtf8(blocked.err)) << blocked.err;
    EXPECT_EQ(blocked.err, "orvane: book.hv3: 출력 폴더 " + Utf8Path(Dir() / "book") + "을(를) 만들 수 없음: " +
                               "항목 2개 중 2개를 풀지 못함 (" + KoreanSystemText(ERROR_ALREADY_EXISTS) + ")\n");

    // A name Windows cannot hold: CreateFileW's own error, which std::error_code would give in
    // the ANSI code page.
    Write("star.hv3", BuildArchive({{u"a*b.txt", AsciiBytes("a")}}));
    const ProgramResult star = Run({"unpack", "star.hv3"});
    EXPECT_EQ(star.exitStatus, 1);
    EXPECT_TRUE(IsUtf8(star.err)) << star.err;
    const std::string prefix = "orvane: star.hv3: a*b.txt: 파일을 만들 수 없음 (";
    ASSERT_EQ(star.err.substr(0, prefix.size()), prefix) << star.err;
    const std::string reason = star.err.substr(prefix.size());
    EXPECT_EQ(reason.find('?'), std::string::npos) << star.err;
    std::wstring wide(reason.size(), L'\0');
    wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()),
                                                                wide.data(), static_cast<int>(wide.size()))));
    EXPECT_TRUE(std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return c >= 0xAC00 && c <= 0xD7A3; })) << star.err;

    const ProgramResult missing = Run({"list", "missing.hv3"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.err, "orvane: 파일을 열 수 없음: missing.hv3 (" + KoreanSystemText(ERROR_FILE_NOT_FOUND) + ")\n");
}

// The error CreateFileW gives for reading `path` (relative to `folder`) here and now.
DWORD OpenError(const fs::path& folder, const std::string& path) {
    const fs::path full = fs::path(path).is_absolute() ? fs::path(path) : folder / path;
    const HANDLE file = ::CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
    }
    return error;
}

// An archive that cannot be opened is told as such, with the reason of the call that failed
// (the C runtime would say "access denied" for a file another program holds): another program
// holding it (a download still being written), a drive or a folder that is not there. Every
// command that reads it says the same, and nothing is made.
TEST_F(WindowsCommandLineTest, AnArchiveThatCannotBeOpenedGetsTheReasonOfTheFailedCall) {
    const ScopedLang lang(L"ko_KR.UTF-8");
    Write("held.hv3", Archive("alpha"));
    const HeldFile held(ORVANE_FILE_HOLDER, Dir() / "held.hv3");
    ASSERT_TRUE(held.Held());
    // A drive letter Wine maps to nothing.
    std::string noDrive;
    for (char letter = 'Q'; letter <= 'Y' && noDrive.empty(); ++letter) {
        const std::string root = std::string(1, letter) + ":\\";
        if (::GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR) {
            noDrive = root + "a.hv3";
        }
    }
    ASSERT_FALSE(noDrive.empty());
    const struct {
        std::string path;
        DWORD error;
    } cases[] = {{"held.hv3", ERROR_SHARING_VIOLATION},
                 {noDrive, OpenError(Dir(), noDrive)},
                 {"nowhere\\a.hv3", OpenError(Dir(), "nowhere\\a.hv3")}};
    for (const auto& c : cases) {
        ASSERT_NE(c.error, static_cast<DWORD>(ERROR_SUCCESS)) << c.path;
        const std::string expected = "orvane: 파일을 열 수 없음: " + c.path + " (" + KoreanSystemText(c.error) + ")\n";
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"unpack", c.path}, {"list", c.path}, {"info", c.path}, {"test", c.path},
              {"cat", c.path, "a.txt"}}) {
            const ProgramResult result = Run(command);
            EXPECT_EQ(result.exitStatus, 1) << command[0] << " " << c.path;
            EXPECT_EQ(result.err, expected) << command[0];
            EXPECT_EQ(result.out, "") << command[0];
        }
    }
    EXPECT_FALSE(fs::exists(Dir() / "held"));
}

}  // namespace
}  // namespace orvane::testing
