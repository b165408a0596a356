// Usage errors as a new user meets them: the word that is wrong, what was expected, in the user's
// language, exit status 2 and where the command's help is; nothing is unpacked.
#include <gtest/gtest.h>

#include "orvane_fixture.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// One command line and the complete message it must give in each language. The name only labels a
// failure.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string english;  // the whole of stderr
    std::string korean;
};

// The closing lines shared by many cases. They have to stay above kUsageCases: objects in one
// source file are initialised from top to bottom, and the table copies these strings while it is
// being built.
const std::string kUnpackHelp = "Run 'orvane help unpack' for more information.\n";
const std::string kUnpackHelpKo = "자세한 내용은 'orvane help unpack'를 실행해 보세요.\n";
const std::string kPackHelp = "Run 'orvane help pack' for more information.\n";
const std::string kPackHelpKo = "자세한 내용은 'orvane help pack'를 실행해 보세요.\n";

// An unknown letter in a cluster is reported with the whole word, '-qz', but a known option with a
// bad or missing value is reported alone: -qj0 gives -j and '0'. The number cases sit just outside
// the range 1 to 64, at 0 and 65. An option given twice is named as it was written the second
// time, so -o followed by --output=y complains about --output. For a.hv3/x the message names
// a.hv3, the part of the path that is a file.
const std::vector<UsageCase> kUsageCases = {
    {"unknown long option", {"unpack", "--bogus", "a.hv3"},
     "orvane: unpack: unknown option '--bogus'\n" + kUnpackHelp,
     "orvane: unpack: 모르는 옵션 '--bogus'\n" + kUnpackHelpKo},
    {"unknown option in a cluster", {"unpack", "-qz", "a.hv3"},
     "orvane: unpack: unknown option '-qz'\n" + kUnpackHelp,
     "orvane: unpack: 모르는 옵션 '-qz'\n" + kUnpackHelpKo},
    {"option before any command", {"-z"},
     "orvane: unknown option '-z'\nRun 'orvane help' for more information.\n",
     "orvane: 모르는 옵션 '-z'\n자세한 내용은 'orvane help'를 실행해 보세요.\n"},
    {"jobs not a number", {"unpack", "-j", "abc", "a.hv3"},
     "orvane: unpack: -j: 'abc' is not a number from 1 to 64\n" + kUnpackHelp,
     "orvane: unpack: -j: 'abc'은(는) 1부터 64까지의 수가 아닙니다\n" + kUnpackHelpKo},
    {"jobs out of range, long form", {"unpack", "--jobs=65", "a.hv3"},
     "orvane: unpack: --jobs: '65' is not a number from 1 to 64\n" + kUnpackHelp,
     "orvane: unpack: --jobs: '65'은(는) 1부터 64까지의 수가 아닙니다\n" + kUnpackHelpKo},
    {"jobs zero, joined", {"unpack", "-qj0", "a.hv3"},
     "orvane: unpack: -j: '0' is not a number from 1 to 64\n" + kUnpackHelp,
     "orvane: unpack: -j: '0'은(는) 1부터 64까지의 수가 아닙니다\n" + kUnpackHelpKo},
    {"output is a file", {"unpack", "-o", "a.hv3", "a.hv3"},
     "orvane: unpack: -o: a.hv3 is a file, not a folder\n" + kUnpackHelp,
     "orvane: unpack: -o: a.hv3은(는) 폴더가 아니라 파일입니다\n" + kUnpackHelpKo},
    {"value missing", {"unpack", "a.hv3", "-j"},
     "orvane: unpack: -j: a value is missing\n" + kUnpackHelp,
     "orvane: unpack: -j: 값이 빠졌습니다\n" + kUnpackHelpKo},
    {"value missing after a cluster", {"unpack", "a.hv3", "-qj"},
     "orvane: unpack: -j: a value is missing\n" + kUnpackHelp,
     "orvane: unpack: -j: 값이 빠졌습니다\n" + kUnpackHelpKo},
    {"archive missing", {"cat"},
     "orvane: cat: ARCHIVE is required\nRun 'orvane help cat' for more information.\n",
     "orvane: cat: ARCHIVE이(가) 필요합니다\n자세한 내용은 'orvane help cat'를 실행해 보세요.\n"},
    {"no command", {},
     "orvane: a command is required\nRun 'orvane help' for more information.\n",
     "orvane: 명령이 필요합니다\n자세한 내용은 'orvane help'를 실행해 보세요.\n"},
    {"option given twice", {"unpack", "-o", "x", "-o", "y", "a.hv3"},
     "orvane: unpack: -o: given more than once; it takes one value\n" + kUnpackHelp,
     "orvane: unpack: -o: 두 번 이상 주어짐. 값은 하나만 받습니다\n" + kUnpackHelpKo},
    {"the second time in its long form", {"unpack", "-o", "x", "--output=y", "a.hv3"},
     "orvane: unpack: --output: given more than once; it takes one value\n" + kUnpackHelp,
     "orvane: unpack: --output: 두 번 이상 주어짐. 값은 하나만 받습니다\n" + kUnpackHelpKo},
    {"output under a file", {"unpack", "-o", "a.hv3/x", "a.hv3"},
     "orvane: unpack: -o: a.hv3 is a file, not a folder\n" + kUnpackHelp,
     "orvane: unpack: -o: a.hv3은(는) 폴더가 아니라 파일입니다\n" + kUnpackHelpKo},
    {"into a file", {"unpack", "--into", "a.hv3", "a.hv3"},
     "orvane: unpack: --into: a.hv3 is a file, not a folder\n" + kUnpackHelp,
     "orvane: unpack: --into: a.hv3은(는) 폴더가 아니라 파일입니다\n" + kUnpackHelpKo},
    {"into and output together", {"unpack", "-C", "x", "-o", "y", "a.hv3"},
     "orvane: unpack: -o and -C cannot be used together\n" + kUnpackHelp,
     "orvane: unpack: -o와(과) -C는 함께 쓸 수 없습니다\n" + kUnpackHelpKo},
    {"list pattern missing", {"list", "a.hv3", "-i"},
     "orvane: list: -i: a value is missing\nRun 'orvane help list' for more information.\n",
     "orvane: list: -i: 값이 빠졌습니다\n자세한 내용은 'orvane help list'를 실행해 보세요.\n"},
#ifndef _WIN32
    {"pack text twice", {"pack", "--title", "a", "--title", "b", "x"},
     "orvane: pack: --title: given more than once; it takes one value\n" + kPackHelp,
     "orvane: pack: --title: 두 번 이상 주어짐. 값은 하나만 받습니다\n" + kPackHelpKo},
    {"pack time not understood", {"pack", "--mtime", "yesterday", "x"},
     "orvane: pack: --mtime: 'yesterday' is not @SECONDS nor YYYY-MM-DD[THH:MM:SS] (UTC)\n" + kPackHelp,
     "orvane: pack: --mtime: 'yesterday'은(는) @초나 YYYY-MM-DD[THH:MM:SS] (UTC) 꼴이 아닙니다\n" + kPackHelpKo},
    {"pack without a name for the archive", {"pack", "a.hv3", "a.hv3"},
     "orvane: pack: name the archive with -o ARCHIVE.hv3 (without -o, give exactly one folder)\n" + kPackHelp,
     "orvane: pack: -o ARCHIVE.hv3로 HV3 파일의 이름을 주세요 (-o 없이는 폴더를 꼭 하나만 주세요)\n" + kPackHelpKo},
#endif
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class UsageErrorTest : public OrvaneTest {};

// Runs the whole table once in each language. The cases share one scratch folder, so they rely on
// each run failing before it writes anything.
TEST_F(UsageErrorTest, NameTheWordAndWhatWasExpectedInEachLanguage) {
    // The archive must really exist: the cases that give a.hv3 as the output folder expect to be
    // told that it is a file, and the others must fail for their options and not for a missing
    // archive.
    Write("a.hv3", BuildArchive({{u"x.txt", AsciiBytes("x")}}));
    for (const bool korean : {false, true}) {
        const std::vector<std::string> locale = {korean ? "LC_ALL=ko_KR.UTF-8" : "LC_ALL=C"};
        for (const UsageCase& c : kUsageCases) {
            // Calls RunProgram directly because Run has no way to pass a locale. The empty braces
            // stand for no extra step in the child, and the locale given here replaces the default
            // English one.
            const ProgramResult result = RunProgram(ORVANE_PROGRAM, c.arguments, Dir(), {}, locale);
            // Compares the whole of stderr, so an extra line or a missing help hint fails as well
            // as a wrong word.
            EXPECT_EQ(result.err, korean ? c.korean : c.english) << c.name;
            EXPECT_EQ(result.exitStatus, 2) << c.name;
            EXPECT_EQ(result.out, "") << c.name;
        }
    }
    // Without -o, a.hv3 would be unpacked into a folder named a. One check after all the runs is
    // enough, as nothing in the loop removes such a folder.
    EXPECT_FALSE(fs::exists(Dir() / "a")) << "nothing was unpacked";
}

}  // namespace
}  // namespace orvane::testing
