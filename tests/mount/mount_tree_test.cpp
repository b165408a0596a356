// The mounted tree with a real mount: the same files and folders, byte for byte, as orvane unpack
// writes, for archives with folders, repeated names, unsafe names and cut data.
#include <sys/stat.h>

#include <functional>
#include <set>

#include "mount_fixture.h"

namespace orvane::testing {
namespace {

struct TreeCase {
    const char* label;
    std::function<Bytes()> archive;
    const char* shape;                 // the mounted tree: paths, "/" for folders, readable bytes
    std::vector<std::string> damaged;  // files whose reading ends in EIO
    const char* cut = nullptr;         // the cut's line at mount time, after "cut short at byte N: "
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.label; }

Bytes Sample() { return ReadFile(ORVANE_SAMPLE); }

// The last entry's data runs 100000 bytes past the archive's end.
Bytes CutShort() {
    Bytes bytes = BuildArchive({{u"a.txt", Pattern(5000, 1)}, {u"b.bin", Pattern(300000, 2)}});
    bytes.resize(bytes.size() - 100000);
    return bytes;
}

// FILE chunks that do not match their entries, next to a sound one.
Bytes BadChunks() {
    Bytes payload = FileChunk(Pattern(10, 3));                    // offset 0: sound, 10 bytes
    Append(payload, ChunkHeaderBytes(MakeTag("FILX"), 0, 0, 4));  // offset 26: wrong tag
    Append(payload, Pattern(4, 4));
    Append(payload, FileChunk(Pattern(7, 5)));  // offset 46: 7 bytes, not 8
    return ArchiveWithPayload({{u"sound.bin", 0, 10},
                               {u"wrong_tag.bin", 26, 4},
                               {u"wrong_size.bin", 46, 8},
                               {u"past_end.bin", 100000, 3},
                               {u"empty_bad.bin", 26, 0}},
                              payload);
}

const TreeCase kTreeCases[] = {
    {"sample",
     Sample,
     "notes.md (53)\n목록.csv (52)\n봄날의 노래.txt (9440)\n빈 파일.txt (0)\n읽어보세요.txt (82)\n",
     {}},
    {"folders",
     [] {
         return BuildArchive({{u"docs\\guide.txt", Pattern(3000, 1)},
                              {u"docs/img/cover.png", Pattern(70000, 2)},
                              {u"top.txt", Pattern(1, 3)},
                              {u"docs\\img\\deep\\er/x", {}}});
     },
     "docs/\ndocs/guide.txt (3000)\ndocs/img/\ndocs/img/cover.png (70000)\ndocs/img/deep/\n"
     "docs/img/deep/er/\ndocs/img/deep/er/x (0)\ntop.txt (1)\n",
     {}},
    {"repeated_names",
     [] {
         return BuildArchive({{u"a.txt", Pattern(10, 1)},
                              {u"d/x", Pattern(20, 2)},
                              {u"a.txt", Pattern(30, 3)},
                              {u"d\\x", Pattern(40, 4)}});
     },
     "a.txt (30)\nd/\nd/x (40)\n",
     {}},
    {"file_and_folder_on_one_name",
     [] {
         return BuildArchive({{u"a", Pattern(10, 1)},    // a file first:
                              {u"a/b", Pattern(20, 2)},  // so no folder a, and no a/b
                              {u"c/d", Pattern(30, 3)},  // a folder first:
                              {u"c", Pattern(40, 4)}});  // so no file c
     },
     "a (10)\nc/\nc/d (30)\n",
     {}},
    {"unsafe_names",
     [] {
         return BuildArchive({{u"../evil", Pattern(1, 1)},
                              {u"/abs", Pattern(2, 2)},
                              {u"\\abs", Pattern(3, 3)},
                              {u"c:colon", Pattern(4, 4)},
                              {u"sub/../../evil", Pattern(5, 5)},
                              {u"", Pattern(6, 6)},
                              {std::u16string(u"\0hidden", 7), Pattern(7, 7)},
                              {std::u16string(u"kept\0hidden", 11), Pattern(8, 8)},
                              {u"ok.txt", Pattern(9, 9)}});
     },
     "kept (8)\nok.txt (9)\n",
     {}},
    {"cut_data", CutShort, "a.txt (5000)\nb.bin (200000)\n", {"b.bin"}, "1 of 2 entries lost"},
    {"bad_file_chunks",
     BadChunks,
     "empty_bad.bin (0)\npast_end.bin (0)\nsound.bin (10)\nwrong_size.bin (0)\nwrong_tag.bin (0)\n",
     {"empty_bad.bin", "past_end.bin", "wrong_size.bin", "wrong_tag.bin"}},
};

class MountedTreeTest : public MountTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(MountedTreeTest, IsWhatUnpackWrites) {
    const TreeCase& c = GetParam();
    const Bytes bytes = c.archive();
    const fs::path archive = WriteArchive(bytes);
    const fs::path folder = MountPoint();
    ForegroundMount mount(archive, folder,
                          c.cut ? "orvane: " + archive.string() + ": cut short at byte " + std::to_string(bytes.size()) +
                                      ": " + c.cut + "\n"
                                : std::string());
    ASSERT_TRUE(mount.Mounted()) << mount.Errors();

    const Tree mounted = ReadTree(folder);
    EXPECT_EQ(Shape(mounted), c.shape);
    for (const auto& [path, item] : mounted) {
        const bool damaged = std::find(c.damaged.begin(), c.damaged.end(), path) != c.damaged.end();
        const int error =
            item.content.openError != 0 ? item.content.openError : item.content.readError;
        EXPECT_EQ(error, damaged ? EIO : 0) << path;
    }

    // Unpack writes every sound entry the mount shows, the same bytes, and no file at all for a
    // damaged one, which the mount shows with its error.
    const Tree unpacked = UnpackedTree(archive, scratch);
    Tree sound = mounted;
    for (const std::string& path : c.damaged) {
        EXPECT_FALSE(unpacked.contains(path)) << path;
        sound.erase(path);
    }
    ASSERT_EQ(Shape(unpacked), Shape(sound));
    for (const auto& [path, item] : sound) {
        EXPECT_EQ(item.content.bytes, unpacked.at(path).content.bytes) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, MountedTreeTest, ::testing::ValuesIn(kTreeCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The hostile-name table: one entry each, 5 bytes of data; where it appears in the mount (the
// same place unpack writes it), or that it does not appear at all. Nothing appears elsewhere.
struct NameCase {
    const char* label;
    std::u16string name;
    std::string shape;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

const NameCase kNameCases[] = {
    {"dotdot", u"../evil", ""},
    {"dotdot_backslash", u"..\\evil", ""},
    {"dotdot_deep", u"a/b\\..\\../../evil", ""},
    {"dotdot_last", u"a/..", ""},
    {"absolute", u"/etc/evil", ""},
    {"absolute_backslash", u"\\evil", ""},
    {"drive", u"C:\\evil", ""},
    {"drive_relative", u"C:evil", ""},
    {"unc", u"\\\\server\\share\\evil", ""},
    {"stream", u"f.txt:hidden", ""},
    {"empty", u"", ""},
    {"nul_first", std::u16string(u"\0evil", 5), ""},
    {"nul_cuts", std::u16string(u"ok\0/../evil", 11), "ok (5)\n"},
    {"windows_device", u"CON", "CON (5)\n"},
    {"double_separator", u"a//b\\\\c", "a/\na/b/\na/b/c (5)\n"},
    {"dot_folder", u"./c", "c (5)\n"},
    {"dot", u".", ""},
    {"trailing_separator", u"d\\", "d/\n"},
    {"trailing_dot", u"d/.", ""},  // names the folder d, not a file: skipped, no folder made
    {"three_dots", u"...", "... (5)\n"},
    {"space", u" ", "  (5)\n"},
    {"control_characters", u"a\nb\x1b[31m", "a\nb\x1b[31m (5)\n"},
    {"korean", u"한글\\파일.txt", "한글/\n한글/파일.txt (5)\n"},
    {"astral", u"\U0001F600.txt", "\xF0\x9F\x98\x80.txt (5)\n"},
    {"unpaired_surrogate", u"\xD800.txt", "\xED\xA0\x80.txt (5)\n"},
    {"longest_component", std::u16string(255, u'x'), std::string(255, 'x') + " (5)\n"},
    {"component_too_long", std::u16string(256, u'x'), ""},
    {"folder_too_long", u"d/" + std::u16string(256, u'y') + u"/f", "d/\n"},
};

class HostileNameTest : public MountTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(HostileNameTest, AppearsWhereUnpackWritesIt) {
    const NameCase& c = GetParam();
    const fs::path archive = WriteArchive(BuildArchive({{c.name, Pattern(5, 1)}}));
    const fs::path folder = MountPoint();
    {
        ForegroundMount mount(archive, folder);
        ASSERT_TRUE(mount.Mounted()) << mount.Errors();
        const Tree mounted = ReadTree(folder);
        EXPECT_EQ(Shape(mounted), c.shape);
        EXPECT_EQ(Shape(mounted), Shape(UnpackedTree(archive, scratch)));
    }
    std::set<std::string> top;
    for (const auto& item : fs::directory_iterator(scratch.path())) {
        top.insert(item.path().filename().string());
    }
    EXPECT_EQ(top, (std::set<std::string>{"book.hv3", "mnt", "mnt.stderr", "unpacked"}));
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A damaged entry shows the size it declares; every byte the archive holds can be read, up to
// the cut, at any offset and in any block size; the first byte past the cut fails with EIO.
TEST_F(MountTest, CutEntryGivesItsBytesThenEio) {
    const Bytes whole = Pattern(300000, 2);
    const Bytes cut = CutShort();
    const fs::path archive = WriteArchive(cut);
    const fs::path folder = MountPoint();
    ForegroundMount mount(archive, folder,
                          "orvane: " + archive.string() + ": cut short at byte " + std::to_string(cut.size()) +
                              ": 1 of 2 entries lost\n");
    ASSERT_TRUE(mount.Mounted()) << mount.Errors();

    struct stat status {};
    ASSERT_EQ(stat((folder / "b.bin").c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 300000);
    EXPECT_EQ(status.st_blocks, 586);  // 300000 / 512, rounded up

    const Bytes present(whole.begin(), whole.begin() + 200000);
    for (const std::size_t block :
         {std::size_t{1000}, std::size_t{4096}, std::size_t{131072}, std::size_t{1 << 20}}) {
        const ReadOutcome outcome = ReadThrough(folder / "b.bin", block);
        EXPECT_EQ(outcome.bytes, present) << block;
        EXPECT_EQ(outcome.readError, EIO) << block;
    }
    const int fd = open((folder / "b.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    unsigned char bytes[10] = {};
    EXPECT_EQ(pread(fd, bytes, sizeof bytes, 199995), 5);
    EXPECT_TRUE(std::equal(bytes, bytes + 5, whole.begin() + 199995));
    EXPECT_EQ(pread(fd, bytes, sizeof bytes, 200000), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(pread(fd, bytes, sizeof bytes, 300000), 0);  // past the declared end: the end
    close(fd);

    // cp reports the damage instead of copying a short file in silence.
    const ProgramResult copy =
        RunProgram("/usr/bin/cp", {(folder / "b.bin").string(), (scratch / "copy").string()}, "/");
    EXPECT_NE(copy.exitStatus, 0);
    EXPECT_NE(copy.err.find("Input/output error"), std::string::npos) << copy.err;
}

}  // namespace
}  // namespace orvane::testing
