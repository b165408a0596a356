// The output format: from --format's word or from OUT's name, in any case, the longest ending first.
#include <gtest/gtest.h>

#include "convert_formats.h"

namespace orvane::convert {
namespace {

// Two value-parameterized suites pass text to FormatForFileName and FormatNamed and compare the
// name of the format that comes back. They share this row type, where a null format means the
// lookup must return an empty optional. A file name needs something before a known ending, while a
// format word is the ending without its dot, so ".zip" is refused by both lookups and "zip" only
// by the one for file names.
struct FormatCase {
    const char* text;
    const char* format;  // nullptr: none
};

class FileNameFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FileNameFormatTest, TheEndingChoosesTheFormat) {
    const std::optional<OutputFormat> format = FormatForFileName(GetParam().text);
    if (GetParam().format == nullptr) {
        // The message is evaluated only when the expectation fails, which is when format holds a
        // value, so an empty optional is not dereferenced.
        EXPECT_FALSE(format) << format->name;
    } else {
        // ASSERT, not EXPECT: the test must stop here on an empty optional, because the next line
        // dereferences it.
        ASSERT_TRUE(format);
        EXPECT_EQ(format->name, GetParam().format);
    }
}

// The ".gz" ending counts only behind ".tar": "a.tar.gz" gives tar.gz, but "a.gz" gives nothing.
INSTANTIATE_TEST_SUITE_P(Names, FileNameFormatTest,
                         ::testing::Values(FormatCase{"book.zip", "zip"}, FormatCase{"BOOK.ZIP", "zip"},
                                           FormatCase{"a.tar", "tar"}, FormatCase{"a.tar.gz", "tar.gz"},
                                           FormatCase{"a.tgz", "tar.gz"}, FormatCase{"a.Tar.Bz2", "tar.bz2"},
                                           FormatCase{"a.tar.xz", "tar.xz"}, FormatCase{"a.tar.zst", "tar.zst"},
                                           FormatCase{"a.7z", "7z"}, FormatCase{"a.cpio", "cpio"},
                                           FormatCase{"책.zip", "zip"},
                                           // An ending alone is no name; unknown endings choose nothing.
                                           FormatCase{".zip", nullptr}, FormatCase{"a.gz", nullptr},
                                           FormatCase{"a.rar", nullptr}, FormatCase{"a.hv3", nullptr},
                                           FormatCase{"zip", nullptr}, FormatCase{"a.zip.part", nullptr}));

class FormatWordTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatWordTest, TheWordNamesTheFormat) {
    const std::optional<OutputFormat> format = FormatNamed(GetParam().text);
    if (GetParam().format == nullptr) {
        EXPECT_FALSE(format) << format->name;
    } else {
        ASSERT_TRUE(format);
        EXPECT_EQ(format->name, GetParam().format);
    }
}

// An alias answers with the full name: "tgz" gives a format whose name is "tar.gz".
INSTANTIATE_TEST_SUITE_P(Words, FormatWordTest,
                         ::testing::Values(FormatCase{"zip", "zip"}, FormatCase{"TAR", "tar"},
                                           FormatCase{"tgz", "tar.gz"}, FormatCase{"tar.zst", "tar.zst"},
                                           FormatCase{"7z", "7z"}, FormatCase{"cpio", "cpio"},
                                           FormatCase{".zip", nullptr}, FormatCase{"gz", nullptr},
                                           FormatCase{"", nullptr}, FormatCase{"rar", nullptr}));

}  // namespace
}  // namespace orvane::convert
