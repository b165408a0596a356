// Messages in the user's language: English unless the messages locale is Korean, chosen from
// LC_ALL, LC_MESSAGES, LANG and LANGUAGE as gettext reads them; the report line keeps its shape
// and JSON stays the same in both languages.
#include <gtest/gtest.h>

#include <clocale>

#include "test_archives.h"
#include "run_program.h"
#include "temp_dir.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Runs orvane as a child process under one set of locale variables at a time and compares what it
// prints with fixed English and Korean texts. The fixture first writes a small set of sound and
// broken archives into a temporary folder, and the command lines in the message table name those
// files. One test walks the whole table and picks the expected language by the case's flag; the
// other compares JSON output under the case's locale with a run in English. A new table row that
// needs a file must have it written by the fixture's set-up.
struct LocaleCase {
    const char* caseName;
    std::vector<std::string> variables;
    bool korean;
};

// One message: the command, what it is run on, and the text expected at the start of stderr
// (or stdout, for help and test's verdict) in each language. PATH in a text stands for the path
// given.
struct MessageCase {
    // Shown only when a check fails; it selects nothing.
    const char* name;
    std::vector<std::string> arguments;
    // Picks the one stream that is compared; the other is not looked at.
    bool onStdout;
    // A prefix of the output, not all of it: the "output folder" row stops before the folder's
    // path, so what follows there goes unchecked.
    std::string english;
    std::string korean;
};

// The rows run in order in the same folder, so files left by one unpack are there for the rows
// after it. missing.hv3 must stay unwritten, as its row expects the open to fail.
const std::vector<MessageCase> kMessages = {
    {"not an archive", {"unpack", "PATH"}, false,
     "orvane: not an HV3 file: PATH (the name does not end in .hv3)\n",
     "orvane: HV3 파일이 아닌듯?: PATH (이름이 .hv3로 끝나지 않음)\n"},
    {"OS reason", {"list", "missing.hv3"}, false,
     "orvane: cannot open the file: missing.hv3 (No such file or directory)\n",
     "orvane: 파일을 열 수 없음: missing.hv3 (그런 파일이나 디렉터리가 없습니다)\n"},
    {"damaged", {"list", "cut.hv3"}, false,
     "orvane: not an HV3 file, or the file is cut short: cut.hv3\n",
     "orvane: HV3 파일이 아니거나 파일이 잘린듯?: cut.hv3\n"},
    {"output folder", {"unpack", "blocked.hv3"}, false,
     "orvane: blocked.hv3: cannot create the output folder ", "orvane: blocked.hv3: 출력 폴더 "},
    {"report reason", {"unpack", "unsafe.hv3"}, false,
     "orvane: unsafe.hv3: ../x.txt: unsafe name (..)\n",
     "orvane: unsafe.hv3: ../x.txt: 안전하지 않은 이름 (..)\n"},
    {"archive cut short", {"test", "short.hv3"}, false,
     "orvane: short.hv3: cut short at byte 92: 1 of 1 entry lost\n",
     "orvane: short.hv3: 92바이트에서 잘림: 파일 1개 중 1개를 잃음\n"},
    {"entry cut short", {"unpack", "-q", "-v", "short.hv3"}, false,
     "orvane: short.hv3: cut short at byte 92: 1 of 1 entry lost\norvane: short.hv3: a.txt: data cut short: 2 of 5 bytes\n",
     "orvane: short.hv3: 92바이트에서 잘림: 파일 1개 중 1개를 잃음\norvane: short.hv3: a.txt: 데이터가 잘림: 5바이트 중 2바이트\n"},
    {"unknown command", {"lsit"}, false,
     "orvane: unknown command 'lsit'; did you mean 'list'?\n",
     "orvane: 모르는 명령 'lsit'; 'list'을(를) 뜻했나요?\n"},
    {"no command", {}, false,
     "orvane: a command is required\nRun 'orvane help' for more information.\n",
     "orvane: 명령이 필요합니다\n자세한 내용은 'orvane help'를 실행해 보세요.\n"},
    {"missing argument", {"list"}, false,
     "orvane: list: ARCHIVE is required\n", "orvane: list: ARCHIVE이(가) 필요합니다\n"},
    {"output folder on a file's path", {"unpack", "-o", "blocked/out", "blocked.hv3"}, false,
     "orvane: unpack: -o: blocked is a file, not a folder\n",
     "orvane: unpack: -o: blocked은(는) 폴더가 아니라 파일입니다\n"},
    {"help", {"--help"}, true,
     "Unpacks HV3 archives, shows what they hold, and packs new ones.\nUsage: orvane [OPTIONS] COMMAND\n",
     "HV3 파일을 풀고, 무엇이 들었는지 보여 주고, 새 HV3 파일을 묶습니다.\n사용법: orvane [옵션] 명령\n"},
    {"sound archive", {"test", "sound.hv3"}, true,
     "sound.hv3: read whole; 1 entry stores no checksum, not compared (1 file, 5 bytes)\n",
     "sound.hv3: 모두 읽음. 체크섬이 없는 파일 1개는 비교하지 않음 (파일 1개, 5바이트)\n"},
    // The words over the table's columns and info's labels; the columns stay in line in both.
    {"list's header", {"list", "sound.hv3"}, true,
     "       size  date                  name\n",
     "       크기  날짜" + std::string(18, ' ') + "이름\n"},
    {"list -l's header", {"list", "-l", "sound.hv3"}, true,
     "index    position        size  crc       mtime                 name\n",
     " 번호        위치        크기  crc       수정 시각" + std::string(13, ' ') + "이름\n"},
    {"info's labels", {"info", "-a", "sound.hv3"}, true,
     "Title:     \nISBN:      \nWriter:    \nPublisher: \n",
     "제목:      \nISBN:      \n지은이:    \n펴낸곳:    \n"},
    {"command help", {"unpack", "--help"}, true,
     "Unpack each archive into a folder named after it, beside it or in DIR.\n",
     "각 HV3 파일을 그 이름의 폴더에 풉니다. 폴더는 파일 옆이나 DIR 안에 생깁니다.\n"},
};

class LanguageTest : public ::testing::TestWithParam<LocaleCase> {
protected:
    // Runs before every test, so each locale case starts with its own copy of the files. A failed
    // assertion here keeps the test's body from running.
    void SetUp() override {
        // Without the locale the C library falls back to English and every Korean case would fail
        // for a reason that has nothing to do with orvane.
        ASSERT_NE(std::setlocale(LC_ALL, "ko_KR.UTF-8"), nullptr)
            << "the ko_KR.UTF-8 locale is not generated (tools/install-deps.sh makes it)";
        // The check above switched the test process itself to Korean; this puts it back. The
        // child's language comes from the variables given to Run.
        std::setlocale(LC_ALL, "C");
        WriteFile(m_dir / "bad.txt", AsciiBytes("text"));
        Bytes cut = BuildArchive({{u"a.txt", AsciiBytes("alpha")}});
        // Keeps the first 40 bytes only. The archive must be longer than that, since resize would
        // pad a shorter one with zeros instead of cutting it.
        cut.resize(40);
        WriteFile(m_dir / "cut.hv3", cut);
        WriteFile(m_dir / "blocked.hv3", BuildArchive({{u"a.txt", AsciiBytes("alpha")}}));
        // Takes the name that unpacking blocked.hv3 needs for its folder. The row with "-o
        // blocked/out" uses it too, as a parent that is not a folder.
        WriteFile(m_dir / "blocked", AsciiBytes("a file where the folder would go"));
        WriteFile(m_dir / "unsafe.hv3", BuildArchive({{u"../x.txt", AsciiBytes("x")}}));
        WriteFile(m_dir / "sound.hv3", BuildArchive({{u"a.txt", AsciiBytes("alpha")}}));
        // The header and the entry's record both promise 5 bytes but only the 2 of "al" follow,
        // which gives the "2 of 5 bytes" in the expected text.
        Bytes cutEntry = ChunkHeaderBytes(tags::kFile, 0, 0, 5);
        Append(cutEntry, AsciiBytes("al"));
        WriteFile(m_dir / "short.hv3", ArchiveWithPayload({{u"a.txt", 0, 5}}, cutEntry));
    }
    ProgramResult Run(std::vector<std::string> arguments, const std::vector<std::string>& locale) {
        return RunProgram(ORVANE_PROGRAM, arguments, m_dir.path(), {}, locale);
    }

    TempDir m_dir;
};

// The checks in the loop are EXPECTs, so one wrong message does not hide the rows after it.
TEST_P(LanguageTest, EveryMessageIsInTheLanguageTheLocaleAsksFor) {
    const LocaleCase& locale = GetParam();
    for (const MessageCase& message : kMessages) {
        // A copy, because the table is constant and shared by every locale case.
        std::vector<std::string> arguments = message.arguments;
        const std::string path = (m_dir / "bad.txt").string();
        for (std::string& argument : arguments) {
            if (argument == "PATH") {
                argument = path;
            }
        }
        const ProgramResult result = Run(arguments, locale.variables);
        std::string expected = locale.korean ? message.korean : message.english;
        // Replaces the first PATH only, so a text may hold it once.
        if (const std::size_t at = expected.find("PATH"); at != std::string::npos) {
            expected.replace(at, 4, path);
        }
        const std::string& shown = message.onStdout ? result.out : result.err;
        // Both sides are cut by bytes, not characters. Output shorter than the expected text gives
        // a shorter string and fails.
        EXPECT_EQ(shown.substr(0, expected.size()), expected) << message.name;
        // Rows cover both failing and successful commands, so no exact status is asked for.
        EXPECT_NE(result.exitStatus, -1) << message.name;
    }
}

TEST_P(LanguageTest, JsonIsTheSameInEveryLanguage) {
    for (const char* command : {"list", "info"}) {
        const ProgramResult english = Run({command, "--json", ORVANE_SAMPLE}, kEnglish);
        const ProgramResult local = Run({command, "--json", ORVANE_SAMPLE}, GetParam().variables);
        // Without this, two runs that both failed with empty output would compare as equal.
        ASSERT_EQ(english.exitStatus, 0) << english.err;
        EXPECT_EQ(local.out, english.out) << command;
        EXPECT_EQ(local.err, "") << command;
    }
}

// GoogleTest finds this by the argument's type, so it must stay in the namespace of LocaleCase.
void PrintTo(const LocaleCase& locale, std::ostream* out) {
    *out << locale.caseName;
}

// Several rows set two variables that disagree, to pin which one wins: LC_ALL=ko_KR.UTF-8 beats
// LANG=C, and LANGUAGE=ko changes nothing while LC_ALL=C. The case name becomes part of the test's
// name, so it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageTest,
    ::testing::Values(
        LocaleCase{"LangC", {"LANG=C"}, false},
        LocaleCase{"NoLocaleAtAll", {}, false},
        LocaleCase{"LangKorean", {"LANG=ko_KR.UTF-8"}, true},
        LocaleCase{"LcAllKoreanOverLangC", {"LANG=C", "LC_ALL=ko_KR.UTF-8"}, true},
        LocaleCase{"LcMessagesCOverLangKorean", {"LANG=ko_KR.UTF-8", "LC_MESSAGES=C"}, false},
        LocaleCase{"LcMessagesKorean", {"LANG=C.UTF-8", "LC_MESSAGES=ko_KR.UTF-8"}, true},
        LocaleCase{"LcAllCOverLcMessagesKorean", {"LC_MESSAGES=ko_KR.UTF-8", "LC_ALL=C"}, false},
        LocaleCase{"LanguageIgnoredInTheCLocale", {"LC_ALL=C", "LANGUAGE=ko"}, false},
        LocaleCase{"LanguageEnglishOverLangKorean", {"LANG=ko_KR.UTF-8", "LANGUAGE=en"}, false},
        LocaleCase{"LanguageKoreanFirst", {"LANG=ko_KR.UTF-8", "LANGUAGE=ko:en"}, true}),
    [](const auto& info) { return std::string(info.param.caseName); });

}  // namespace
}  // namespace orvane::testing
