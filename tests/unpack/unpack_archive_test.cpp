// The driver end to end on real folders: checks, warnings, the output folder and the entries.
#include "entry_name.h"
#include "unpack_fixture.h"

namespace orvane::testing {
namespace {

const std::vector<EntrySpec> kTwoEntries = {{u"a.txt", AsciiBytes("alpha")}, {u"b.bin", Pattern(5000)}};

TEST_F(UnpackTest, UnpacksBesideTheArchiveSilently) {
    const NativeString archive = WriteArchive(u8"music.hv3", BuildArchive(kTwoEntries));
    UnpackHv3(archive, platform);
    EXPECT_TRUE(platform.warnings.empty());
    ASSERT_EQ(platform.folders.size(), 1u);
    EXPECT_EQ(platform.folders[0].native(), PathIn(dir.path(), u8"music"));
    EXPECT_EQ(ReadFile(dir / "music" / "a.txt"), AsciiBytes("alpha"));
    EXPECT_EQ(ReadFile(dir / "music" / "b.bin"), Pattern(5000));
    EXPECT_EQ(platform.declaredBytes, 5005u);
    EXPECT_EQ(platform.writtenBytes, 5005u);
}

TEST_F(UnpackTest, ExtensionInAnyCaseNamesTheFolderWithoutIt) {
    UnpackHv3(WriteArchive(u8"Music.HV3", BuildArchive(kTwoEntries)), platform);
    UnpackHv3(WriteArchive(u8"노래.hV3", BuildArchive(kTwoEntries)), platform);
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(ReadFile(dir / "Music" / "a.txt"), AsciiBytes("alpha"));
    EXPECT_EQ(ReadFile(dir / std::filesystem::path(u8"노래") / "a.txt"), AsciiBytes("alpha"));
}

TEST_F(UnpackTest, PathWithoutAUsableSeparatorIsIgnored) {
    for (const NativeString& path : {Native(u8"music.hv3"), NativeString(1, kPathSeparator) + Native(u8"music.hv3"),
                                     NativeString()}) {
        UnpackHv3(path, platform);
    }
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_TRUE(platform.folders.empty());
}

struct RejectCase {
    const char* label;
    const char8_t* name;
    Bytes content;
    UnpackWarning warning;
};

void PrintTo(const RejectCase& c, std::ostream* os) {
    *os << c.label;
}

class RejectTest : public UnpackTest, public ::testing::WithParamInterface<RejectCase> {};

// Each bad path gets its one warning, creates nothing, and leaves the folder as it was.
TEST_P(RejectTest, WarnsOnceAndCreatesNothing) {
    const RejectCase& c = GetParam();
    const NativeString path = WriteArchive(c.name, c.content);
    const auto before = Snapshot(dir.path());
    UnpackHv3(path, platform);
    ASSERT_EQ(platform.warnings.size(), 1u);
    EXPECT_EQ(platform.warnings[0].first, c.warning);
    EXPECT_EQ(platform.warnings[0].second.native(), path);
    EXPECT_TRUE(platform.folders.empty());
    EXPECT_EQ(Snapshot(dir.path()), before);
}

Bytes Truncated(Bytes bytes, std::size_t cut) {
    bytes.resize(bytes.size() - cut);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RejectTest,
    ::testing::Values(
        RejectCase{"no_full_stop", u8"music", BuildArchive(kTwoEntries), UnpackWarning::NotAnArchive},
        RejectCase{"other_extension", u8"notes.txt", BuildArchive(kTwoEntries), UnpackWarning::NotAnArchive},
        RejectCase{"extension_with_more_after_it", u8"music.hv3.bak", BuildArchive(kTwoEntries),
                   UnpackWarning::NotAnArchive},
        RejectCase{"empty_file", u8"empty.hv3", {}, UnpackWarning::NotAnArchive},
        RejectCase{"three_bytes", u8"short.hv3", AsciiBytes("HV3"), UnpackWarning::NotAnArchive},
        RejectCase{"other_magic", u8"zip.hv3", AsciiBytes("PK\x03\x04 and more"), UnpackWarning::NotAnArchive},
        RejectCase{"magic_in_lower_case", u8"lower.hv3", AsciiBytes("hv30............"),
                   UnpackWarning::NotAnArchive},
        RejectCase{"magic_but_cut_short", u8"cut.hv3", Truncated(BuildArchive(kTwoEntries), 5020),
                   UnpackWarning::DamagedOrTruncated},
        RejectCase{"magic_only", u8"magic.hv3", AsciiBytes("HV30"), UnpackWarning::DamagedOrTruncated}),
    [](const ::testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.label); });

TEST_F(UnpackTest, FullStopOnlyInAFolderNameFailsTheExtensionCheck) {
    std::filesystem::create_directory(dir / "my.data");
    const NativeString path = PathIn(dir / "my.data", u8"music");
    WriteFile(path, BuildArchive(kTwoEntries));
    UnpackHv3(path, platform);
    ASSERT_EQ(platform.warnings.size(), 1u);
    EXPECT_EQ(platform.warnings[0].first, UnpackWarning::NotAnArchive);
}

TEST_F(UnpackTest, FolderNamedLikeAnArchiveIsNotAnArchive) {
    std::filesystem::create_directory(dir / "folder.hv3");
    UnpackHv3(PathIn(dir.path(), u8"folder.hv3"), platform);
    ASSERT_EQ(platform.warnings.size(), 1u);
    EXPECT_EQ(platform.warnings[0].first, UnpackWarning::NotAnArchive);
    EXPECT_TRUE(platform.folders.empty());
}

TEST_F(UnpackTest, MissingFileIsNotAnArchive) {
    UnpackHv3(PathIn(dir.path(), u8"absent.hv3"), platform);
    ASSERT_EQ(platform.warnings.size(), 1u);
    EXPECT_EQ(platform.warnings[0].first, UnpackWarning::NotAnArchive);
}

TEST_F(UnpackTest, SecondRunReusesTheFolderAndOverwrites) {
    const NativeString archive = WriteArchive(u8"music.hv3", BuildArchive(kTwoEntries));
    UnpackHv3(archive, platform);
    WriteFile(dir / "music" / "a.txt", Pattern(9000));
    WriteFile(dir / "music" / "mine.txt", AsciiBytes("kept"));
    UnpackHv3(archive, platform);
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(ReadFile(dir / "music" / "a.txt"), AsciiBytes("alpha"));
    EXPECT_EQ(ReadFile(dir / "music" / "mine.txt"), AsciiBytes("kept"));
}

// Unsafe names are skipped without a word; nothing lands outside the output folder, and the safe
// entries around them are still written.
TEST_F(UnpackTest, UnsafeNamesAreSkippedAndTheRestExtracted) {
    std::filesystem::create_directories(dir / "music" / "sub");
    const std::vector<EntrySpec> entries = {
        {u"first.txt", AsciiBytes("1")},  {u"..\\evil.txt", AsciiBytes("x")},
        {u"../evil.txt", AsciiBytes("x")}, {u"sub\\..\\..\\evil.txt", AsciiBytes("x")},
        {u"\\evil.txt", AsciiBytes("x")},  {u"/evil.txt", AsciiBytes("x")},
        {u"c:evil.txt", AsciiBytes("x")},  {u"evil.txt:stream", AsciiBytes("x")},
        {u"..", AsciiBytes("x")},          {u"", AsciiBytes("x")},
        {std::u16string(u"\0evil.txt", 9), AsciiBytes("x")},
        {u"last.txt", AsciiBytes("2")},
    };
    const NativeString archive = WriteArchive(u8"music.hv3", BuildArchive(entries));
    const Bytes archiveBytes = ReadFile(archive);
    UnpackHv3(archive, platform);

    EXPECT_TRUE(platform.warnings.empty());
    // The progress total counts only the two entries that are written, not the skipped ones.
    EXPECT_EQ(platform.declaredBytes, 2u);
    auto after = Snapshot(dir.path());
    const std::map<std::filesystem::path, Bytes> expected = {
        {"music.hv3", archiveBytes},
        {"music", {}},
        {std::filesystem::path("music") / "sub", {}},
        {std::filesystem::path("music") / "first.txt", AsciiBytes("1")},
        {std::filesystem::path("music") / "last.txt", AsciiBytes("2")},
    };
    EXPECT_EQ(after, expected);
}

TEST_F(UnpackTest, NamesWithSeparatorsLandOnlyInExistingSubFolders) {
    const std::vector<EntrySpec> entries = {{u"docs\\readme.txt", AsciiBytes("r")},
                                            {u"docs/guide.txt", AsciiBytes("g")},
                                            {u"missing\\x.txt", AsciiBytes("m")},
                                            {u"top.txt", AsciiBytes("t")}};
    const NativeString archive = WriteArchive(u8"music.hv3", BuildArchive(entries));
    std::filesystem::create_directories(dir / "music" / "docs");
    UnpackHv3(archive, platform);
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(ReadFile(dir / "music" / "docs" / "readme.txt"), AsciiBytes("r"));
    EXPECT_EQ(ReadFile(dir / "music" / "docs" / "guide.txt"), AsciiBytes("g"));
    EXPECT_FALSE(std::filesystem::exists(dir / "music" / "missing"));
    EXPECT_EQ(ReadFile(dir / "music" / "top.txt"), AsciiBytes("t"));
}

TEST_F(UnpackTest, NameIsCutAtItsFirstNulAndSharedNamesOverwriteInTurn) {
    const std::vector<EntrySpec> entries = {{std::u16string(u"a.txt\0..\\x", 10), AsciiBytes("first")},
                                            {u"a.txt", AsciiBytes("second")},
                                            {u"한글 이름.txt", AsciiBytes("k")}};
    UnpackHv3(WriteArchive(u8"music.hv3", BuildArchive(entries)), platform);
    EXPECT_EQ(ReadFile(dir / "music" / "a.txt"), AsciiBytes("second"));
    EXPECT_EQ(ReadFile(dir / "music" / std::filesystem::path(u8"한글 이름.txt")), AsciiBytes("k"));
}

// The third entry's data runs past the end of the archive: the first two are whole, the third is
// partial and every later entry is an empty file, and nothing is shown.
TEST_F(UnpackTest, DataCutShortGivesPartialThenEmptyFiles) {
    Bytes payload = FileChunk(Pattern(100, 1));
    Append(payload, FileChunk(Pattern(200, 2)));
    Append(payload, FileChunk(Pattern(50, 4)));
    const auto cutOffset = static_cast<std::int32_t>(payload.size());
    Append(payload, FileChunk(Pattern(6000, 3)));
    payload.resize(payload.size() - 1000);
    const Bytes archive = ArchiveWithPayload(
        {{u"1", 0, 100}, {u"2", 116, 200}, {u"3", cutOffset, 6000}, {u"4", 332, 50}}, payload);
    UnpackHv3(WriteArchive(u8"cut.hv3", archive), platform);
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(ReadFile(dir / "cut" / "1"), Pattern(100, 1));
    EXPECT_EQ(ReadFile(dir / "cut" / "2"), Pattern(200, 2));
    const Bytes third = Pattern(6000, 3);
    EXPECT_EQ(ReadFile(dir / "cut" / "3"), Bytes(third.begin(), third.begin() + 5000));
    EXPECT_TRUE(std::filesystem::exists(dir / "cut" / "4"));
    EXPECT_TRUE(ReadFile(dir / "cut" / "4").empty());
}

TEST_F(UnpackTest, OutputParentOptionPutsTheFolderThere) {
    std::filesystem::create_directory(dir / "elsewhere");
    const NativeString archive = WriteArchive(u8"music.hv3", BuildArchive(kTwoEntries));
    UnpackHv3(archive, platform, UnpackOptions{dir / "elsewhere"});
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(ReadFile(dir / "elsewhere" / "music" / "a.txt"), AsciiBytes("alpha"));
    EXPECT_FALSE(std::filesystem::exists(dir / "music"));
}

TEST_F(UnpackTest, FolderThatCannotBeCreatedFailsEveryEntryQuietly) {
    const NativeString archive = WriteArchive(u8"music.hv3", BuildArchive(kTwoEntries));
    WriteFile(dir / "music", AsciiBytes("a file where the folder would go"));
    UnpackHv3(archive, platform);
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(ReadFile(dir / "music"), AsciiBytes("a file where the folder would go"));
}

}  // namespace
}  // namespace orvane::testing
