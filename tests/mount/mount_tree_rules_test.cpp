// The pure rules under the mount: how a relative output path splits into folders and a file,
// and how mount points read back from the kernel's mount table.
#include <gtest/gtest.h>

#include "mount_table.h"
#include "output_path.h"

namespace orvane::testing {
namespace {

// Passes fixed strings to three pure functions and compares the results, with no mount, child
// process or file involved. The loops check with EXPECT and stream the input, so a failing row is
// named and the rows after it still run.
struct SplitCase {
    const char* relative;
    std::vector<std::string> folders;
    const char* file;
};

TEST(SplitOutputPathTest, FoldersAsTheSystemResolvesThem) {
    // Empty and "." steps before the last slash add no folder, but whatever follows that slash is
    // kept as the file: "./d/./a.txt" gives {d} and "a.txt", "d/" gives {d} and "", "d/." gives
    // {d} and ".".
    const SplitCase cases[] = {
        {"a.txt", {}, "a.txt"},
        {"d/a.txt", {"d"}, "a.txt"},
        {"d/e/f/a.txt", {"d", "e", "f"}, "a.txt"},
        {"d//a.txt", {"d"}, "a.txt"},
        {"./d/./a.txt", {"d"}, "a.txt"},
        {"d/", {"d"}, ""},
        {"d/.", {"d"}, "."},
        {".", {}, "."},
        {"...", {}, "..."},
        {"d/.../a", {"d", "..."}, "a"},
    };
    for (const SplitCase& c : cases) {
        const OutputPathSteps steps = SplitOutputPath(c.relative);
        EXPECT_EQ(steps.folders, c.folders) << c.relative;
        EXPECT_EQ(steps.file, c.file) << c.relative;
    }
}

TEST(RelativeOutputPathTest, SkippedNamesHaveNone) {
    EXPECT_EQ(RelativeOutputPath(u"docs\\guide.txt"), "docs/guide.txt");
    // The explicit length keeps the NUL inside the string; the name then ends at it, leaving "a".
    EXPECT_EQ(RelativeOutputPath(std::u16string(u"a\0b", 3)), "a");
    for (const std::u16string_view name : {u"", u"../x", u"/x", u"\\x", u"c:x", u"a/../../x"}) {
        EXPECT_FALSE(RelativeOutputPath(name)) << std::string(name.begin(), name.end());
    }
}

TEST(MountTableTest, MountPointEscapesReadBack) {
    // An escape is a backslash and three octal digits: \040 is 32, the space. \08 has a digit that
    // is not octal and the closing \04 is one digit short, so both stay as written.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/plain", "/tmp/plain"},
        {"/tmp/with\\040space", "/tmp/with space"},
        {"/tmp/tab\\011and\\012newline", "/tmp/tab\tand\nnewline"},
        {"/tmp/back\\134slash", "/tmp/back\\slash"},
        {"/tmp/not\\08escape", "/tmp/not\\08escape"},
        {"/tmp/end\\04", "/tmp/end\\04"},
    };
    for (const auto& [field, path] : cases) {
        EXPECT_EQ(mount::UnescapeMountField(field), path) << field;
    }
}

}  // namespace
}  // namespace orvane::testing
