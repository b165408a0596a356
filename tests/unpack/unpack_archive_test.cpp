// The driver end to end on real folders: checks, warnings, the output folder, the entries and
// the outcome it reports for each.
#ifdef _WIN32
#include <windows.h>
#endif

#include "entry_name.h"
#include "hv3_reader.h"
#include "unpack_fixture.h"

namespace orvane::testing {
namespace {

// Builds archives in memory, writes them to a temporary folder, runs UnpackHv3 on them, then
// compares the disk with what RecordingPlatform collected. Results come through three channels: a
// refused path gives a warning, an output folder that cannot be made gives one archive failure,
// and an entry gives an outcome. Many tests also check that the other channels stay empty.
// Anything that must already stand in the output folder has to be put there before the run. The
// platform appends to its lists, so a test that unpacks several times sees the records of all its
// runs together.
const std::vector<EntrySpec> kTwoEntries = {{u"a.txt", AsciiBytes("alpha")}, {u"b.bin", Pattern(5000)}};

TEST_F(UnpackTest, UnpacksBesideTheArchiveSilently) {
    const NativeString archive = WriteArchive(u8"music.hv3", BuildArchive(kTwoEntries));
    UnpackHv3(archive, platform);
    EXPECT_TRUE(platform.warnings.empty());
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(platform.folders.size(), 1u);
    // Compares the native strings, which also fixes the separators; comparing paths would go
    // element by element and let a doubled separator pass.
    EXPECT_EQ(platform.folders[0].native(), PathIn(dir.path(), u8"music"));
    EXPECT_EQ(ReadFile(dir / "music" / "a.txt"), AsciiBytes("alpha"));
    EXPECT_EQ(ReadFile(dir / "music" / "b.bin"), Pattern(5000));
    // Declared before the copying and summed up during it, the two totals must agree: 5 bytes of
    // a.txt plus 5000 of b.bin, without any headers.
    EXPECT_EQ(platform.declaredBytes, 5005u);
    EXPECT_EQ(platform.writtenBytes, 5005u);
}

// The extension is matched without regard to case, but the folder keeps the spelling of the rest
// of the name: Music.HV3 gives Music, not music.
TEST_F(UnpackTest, ExtensionInAnyCaseNamesTheFolderWithoutIt) {
    UnpackHv3(WriteArchive(u8"Music.HV3", BuildArchive(kTwoEntries)), platform);
    UnpackHv3(WriteArchive(u8"노래.hV3", BuildArchive(kTwoEntries)), platform);
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(ReadFile(dir / "Music" / "a.txt"), AsciiBytes("alpha"));
    EXPECT_EQ(ReadFile(dir / std::filesystem::path(u8"노래") / "a.txt"), AsciiBytes("alpha"));
}

// A path with no separator, one whose sole separator is its first character, and an empty one all
// return before any check that could warn.
TEST_F(UnpackTest, PathWithoutAUsableSeparatorIsIgnored) {
    for (const NativeString& path : {Native(u8"music.hv3"), NativeString(1, kPathSeparator) + Native(u8"music.hv3"),
                                     NativeString()}) {
        UnpackHv3(path, platform);
    }
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_TRUE(platform.folders.empty());
}

// One path that must be refused: the file is written under name with content, and warning is the
// answer expected for it.
struct RejectCase {
    const char* label;
    const char8_t* name;
    Bytes content;
    UnpackWarning warning;
};

// GoogleTest finds this by argument-dependent lookup and prints the label when a case fails,
// instead of a dump of the object's bytes.
void PrintTo(const RejectCase& c, std::ostream* os) {
    *os << c.label;
}

// Each case gets a new fixture, so it starts with its own empty folder and empty records.
class RejectTest : public UnpackTest, public ::testing::WithParamInterface<RejectCase> {};

// Each bad path gets its one warning, creates nothing, and leaves the folder as it was.
TEST_P(RejectTest, WarnsOnceAndCreatesNothing) {
    const RejectCase& c = GetParam();
    const NativeString path = WriteArchive(c.name, c.content);
    // Taken after the archive is written, so the archive itself is in both snapshots and any other
    // difference comes from the run.
    const auto before = Snapshot(dir.path());
    UnpackHv3(path, platform);
    ASSERT_EQ(platform.warnings.size(), 1u);
    EXPECT_EQ(platform.warnings[0].first, c.warning);
    // The warning names the path exactly as the driver received it, not a normalised form.
    EXPECT_EQ(platform.warnings[0].second.native(), path);
    EXPECT_TRUE(platform.folders.empty());
    EXPECT_EQ(Snapshot(dir.path()), before);
}

// Drops the last cut bytes. cut must not exceed the size: the subtraction is unsigned and would
// wrap to a huge length.
Bytes Truncated(Bytes bytes, std::size_t cut) {
    bytes.resize(bytes.size() - cut);
    return bytes;
}

// A wrong name is refused even when the content is a good archive, and a good name is refused when
// the file does not start with HV30; both are NotAnArchive. Once those four bytes are there, what
// is missing after them makes it DamagedOrTruncated, so magic_only and three_bytes differ by one
// byte and get different warnings. The labels become test names, so they must be unique and keep
// to letters, digits and underscores.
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
        RejectCase{"magic_only", u8"magic.hv3", AsciiBytes("HV30"), UnpackWarning::DamagedOrTruncated},
        // Only the extension: the output folder would be the archive's own folder.
        RejectCase{"only_the_extension", u8".hv3", BuildArchive(kTwoEntries), UnpackWarning::NotAnArchive},
        RejectCase{"only_the_extension_in_capitals", u8".HV3", BuildArchive(kTwoEntries),
                   UnpackWarning::NotAnArchive}),
    [](const ::testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.label); });

TEST_F(UnpackTest, FullStopOnlyInAFolderNameFailsTheExtensionCheck) {
    std::filesystem::create_directory(dir / "my.data");
    // Built with PathIn, since WriteArchive puts files directly in the temporary folder and not in
    // a folder below it.
    const NativeString path = PathIn(dir / "my.data", u8"music");
    // The content is a good archive, so the name alone can be the cause of the warning.
    WriteFile(path, BuildArchive(kTwoEntries));
    UnpackHv3(path, platform);
    ASSERT_EQ(platform.warnings.size(), 1u);
    EXPECT_EQ(platform.warnings[0].first, UnpackWarning::NotAnArchive);
}

TEST_F(UnpackTest, FolderNamedLikeAnArchiveIsNotAnArchive) {
    std::filesystem::create_directory(dir / "folder.hv3");
    // The name passes the extension check, so the refusal has to come from opening or reading the
    // folder.
    UnpackHv3(PathIn(dir.path(), u8"folder.hv3"), platform);
    ASSERT_EQ(platform.warnings.size(), 1u);
    EXPECT_EQ(platform.warnings[0].first, UnpackWarning::NotAnArchive);
    EXPECT_TRUE(platform.folders.empty());
}

TEST_F(UnpackTest, MissingFileIsNotAnArchive) {
    UnpackHv3(PathIn(dir.path(), u8"absent.hv3"), platform);
    ASSERT_EQ(platform.warnings.size(), 1u);
    EXPECT_EQ(platform.warnings[0].first, UnpackWarning::NotAnArchive);
    // ShowWarning pushes to warnings and reasons together, so the same index belongs to the same
    // warning. Comparing with std::errc lets each system's own error number match the portable
    // condition.
    EXPECT_EQ(platform.reasons[0], std::errc::no_such_file_or_directory);
}

// A file that is too short, has another extension or ends after the magic was read without any OS
// error, so its reason must be the empty error code. Opening or reading a folder does give one.
TEST_F(UnpackTest, WarningsCarryTheOsReasonOnlyWhereThereIsOne) {
    UnpackHv3(WriteArchive(u8"short.hv3", AsciiBytes("HV3")), platform);
    UnpackHv3(WriteArchive(u8"other.txt", BuildArchive(kTwoEntries)), platform);
    UnpackHv3(WriteArchive(u8"cut.hv3", AsciiBytes("HV30")), platform);
    ASSERT_EQ(platform.reasons.size(), 3u);
    for (const std::error_code& reason : platform.reasons) {
        EXPECT_FALSE(reason) << reason.message();
    }
#ifndef _WIN32
    std::filesystem::create_directory(dir / "folder.hv3");
    UnpackHv3(PathIn(dir.path(), u8"folder.hv3"), platform);
    // The records carry on from the three runs above, so the folder's reason is the fourth, at
    // index 3.
    ASSERT_EQ(platform.reasons.size(), 4u);
    EXPECT_EQ(platform.reasons[3], std::errc::is_a_directory);
#endif
}

TEST_F(UnpackTest, SecondRunReusesTheFolderAndOverwrites) {
    const NativeString archive = WriteArchive(u8"music.hv3", BuildArchive(kTwoEntries));
    UnpackHv3(archive, platform);
    // Longer than the 5 bytes that replace it, so a run that wrote over the start without dropping
    // the rest would be caught.
    WriteFile(dir / "music" / "a.txt", Pattern(9000));
    WriteFile(dir / "music" / "mine.txt", AsciiBytes("kept"));
    // The folder exists by now. create_directory reports no error for that, so the platform's
    // CreateFolder succeeds and the run goes on.
    UnpackHv3(archive, platform);
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(ReadFile(dir / "music" / "a.txt"), AsciiBytes("alpha"));
    EXPECT_EQ(ReadFile(dir / "music" / "mine.txt"), AsciiBytes("kept"));
}

// Unsafe names are skipped without a word; nothing lands outside the output folder, and the safe
// entries around them are still written.
TEST_F(UnpackTest, UnsafeNamesAreSkippedAndTheRestExtracted) {
    // With sub in place, sub\..\..\evil.txt would really lead out of music and to a file beside
    // the archive if the name were not refused.
    std::filesystem::create_directories(dir / "music" / "sub");
    // The names cover parent folders, absolute paths, colons and empty names. The one that starts
    // with a NUL needs its length of 9 spelled out, because a string made from the bare pointer
    // would end at that NUL.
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
    // Snapshots the parent of the output folder, so a file that got out of music would show up as
    // an extra key.
    auto after = Snapshot(dir.path());
    // Snapshot lists folders too, with empty bytes, so music and sub need entries of their own.
    const std::map<std::filesystem::path, Bytes> expected = {
        {"music.hv3", archiveBytes},
        {"music", {}},
        {std::filesystem::path("music") / "sub", {}},
        {std::filesystem::path("music") / "first.txt", AsciiBytes("1")},
        {std::filesystem::path("music") / "last.txt", AsciiBytes("2")},
    };
    EXPECT_EQ(after, expected);
}

// Folders in names are made inside the output folder with either separator; a file where a
// folder must be fails that entry only, and stays as it was.
TEST_F(UnpackTest, NamesWithSeparatorsGetTheirFoldersMade) {
    const std::vector<EntrySpec> entries = {{u"docs\\readme.txt", AsciiBytes("r")},
                                            {u"docs/guide.txt", AsciiBytes("g")},
                                            {u"new\\deeper/x.txt", AsciiBytes("m")},
                                            {u"taken/x.txt", AsciiBytes("x")},
                                            {u"top.txt", AsciiBytes("t")}};
    const NativeString archive = WriteArchive(u8"music.hv3", BuildArchive(entries));
    std::filesystem::create_directories(dir / "music");
    // A plain file where taken/x.txt needs a folder. The output folder is made by hand above so
    // that this file can stand there before the run.
    WriteFile(dir / "music" / "taken", AsciiBytes("mine"));
    UnpackHv3(archive, platform);
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(ReadFile(dir / "music" / "docs" / "readme.txt"), AsciiBytes("r"));
    EXPECT_EQ(ReadFile(dir / "music" / "docs" / "guide.txt"), AsciiBytes("g"));
    EXPECT_EQ(ReadFile(dir / "music" / "new" / "deeper" / "x.txt"), AsciiBytes("m"));
    EXPECT_EQ(ReadFile(dir / "music" / "taken"), AsciiBytes("mine"));
    EXPECT_EQ(ReadFile(dir / "music" / "top.txt"), AsciiBytes("t"));
    ASSERT_EQ(platform.outcomes.size(), 5u);
    // Outcomes come in table order, so index 3 is taken/x.txt; top.txt after it is still written.
    EXPECT_EQ(platform.outcomes[3].fate, EntryFate::Failed);
    EXPECT_EQ(EntryOutcomeReason(platform.outcomes[3]), "a file stands where the folder taken must be");
}

TEST_F(UnpackTest, NameIsCutAtItsFirstNulAndSharedNamesOverwriteInTurn) {
    // The length of 10 keeps the NUL and the text after it: 5 for a.txt, 1 for the NUL, 4 for the
    // rest. The dots after the NUL do not get the entry skipped, since the name ends before them.
    // Both entries are then a.txt and the later one wins.
    const std::vector<EntrySpec> entries = {{std::u16string(u"a.txt\0..\\x", 10), AsciiBytes("first")},
                                            {u"a.txt", AsciiBytes("second")},
                                            {u"한글 이름.txt", AsciiBytes("k")}};
    UnpackHv3(WriteArchive(u8"music.hv3", BuildArchive(entries)), platform);
    EXPECT_EQ(ReadFile(dir / "music" / "a.txt"), AsciiBytes("second"));
    EXPECT_EQ(ReadFile(dir / "music" / std::filesystem::path(u8"한글 이름.txt")), AsciiBytes("k"));
}

// The third entry's data runs past the end of the archive: the first two are whole, the third is
// reported and leaves no file, and the entry after it is whole again.
TEST_F(UnpackTest, DataCutShortFailsOnlyThatEntry) {
    // A FILE chunk is a 16-byte header and its data, so the chunks start at 0, at 116 (16 + 100)
    // and at 332 (116 + 16 + 200).
    Bytes payload = FileChunk(Pattern(100, 1));
    Append(payload, FileChunk(Pattern(200, 2)));
    Append(payload, FileChunk(Pattern(50, 4)));
    // 398, which is 332 + 16 + 50. Read before the append, while the payload's end is still where
    // the next chunk will start.
    const auto cutOffset = static_cast<std::int32_t>(payload.size());
    Append(payload, FileChunk(Pattern(6000, 3)));
    // Takes 1000 bytes off the last chunk, leaving 5000 of its 6000. This chunk has to be last in
    // the payload, or the cut would hit another entry.
    payload.resize(payload.size() - 1000);
    // Table order differs from payload order: entry 4 points back to 332, before the damaged
    // chunk, so it can be whole although entry 3 failed.
    const Bytes archive = ArchiveWithPayload(
        {{u"1", 0, 100}, {u"2", 116, 200}, {u"3", cutOffset, 6000}, {u"4", 332, 50}}, payload);
    UnpackHv3(WriteArchive(u8"cut.hv3", archive), platform);
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(ReadFile(dir / "cut" / "1"), Pattern(100, 1));
    EXPECT_EQ(ReadFile(dir / "cut" / "2"), Pattern(200, 2));
    EXPECT_FALSE(std::filesystem::exists(dir / "cut" / "3"));
    EXPECT_EQ(ReadFile(dir / "cut" / "4"), Pattern(50, 4));
    ASSERT_EQ(platform.outcomes.size(), 4u);
    EXPECT_EQ(platform.outcomes[2].fate, EntryFate::Failed);
    EXPECT_EQ(EntryOutcomeReason(platform.outcomes[2]), "data cut short: 5000 of 6000 bytes");
    for (const int written : {0, 1, 3}) {
        EXPECT_EQ(platform.outcomes[written].fate, EntryFate::Written) << written;
    }
}

TEST_F(UnpackTest, OutputParentOptionPutsTheFolderThere) {
    // Made beforehand, because the platform's CreateFolder uses create_directory, which makes one
    // level and not the parents.
    std::filesystem::create_directory(dir / "elsewhere");
    const NativeString archive = WriteArchive(u8"music.hv3", BuildArchive(kTwoEntries));
    // The folder is given by position and not by field name, so this line relies on the first
    // field being the parent folder.
    UnpackHv3(archive, platform, UnpackOptions{dir / "elsewhere"});
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(ReadFile(dir / "elsewhere" / "music" / "a.txt"), AsciiBytes("alpha"));
    EXPECT_FALSE(std::filesystem::exists(dir / "music"));
}

// A named output folder is the folder itself, whatever the archive's name and outputParent.
TEST_F(UnpackTest, OutputFolderOptionIsTheFolderItself) {
    const NativeString archive = WriteArchive(u8"music.hv3", BuildArchive(kTwoEntries));
    UnpackOptions options;
    // Set together with outputFolder to show which one wins. This folder does not exist, and must
    // still not exist after the run.
    options.outputParent = dir / "parent";
    options.outputFolder = dir / "exact";
    UnpackHv3(archive, platform, options);
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(ReadFile(dir / "exact" / "a.txt"), AsciiBytes("alpha"));
    EXPECT_FALSE(std::filesystem::exists(dir / "exact" / "music"));
    EXPECT_FALSE(std::filesystem::exists(dir / "parent"));
    EXPECT_FALSE(std::filesystem::exists(dir / "music"));
}

// No entry can be written: one report for the archive, none for its entries.
TEST_F(UnpackTest, FolderThatCannotBeCreatedIsOneFailureOfTheArchive) {
    const NativeString archive = WriteArchive(u8"music.hv3", BuildArchive(kTwoEntries));
    // A file at the output folder's own path makes create_directory fail with an error.
    WriteFile(dir / "music", AsciiBytes("a file where the folder would go"));
    UnpackHv3(archive, platform);
    // Warnings are for paths that are not usable archives; this archive is good, so the problem
    // arrives as an ArchiveFailure.
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_TRUE(platform.outcomes.empty());
    ASSERT_EQ(platform.failures.size(), 1u);
    EXPECT_EQ(platform.failures[0].problem, ArchiveProblem::OutputFolderNotCreated);
    EXPECT_TRUE(platform.failures[0].osError);
    EXPECT_EQ(platform.failures[0].folder, dir / "music");
    // Both entries count as not written, though neither has an outcome of its own.
    EXPECT_EQ(platform.failures[0].notWritten, 2u);
    EXPECT_EQ(platform.failures[0].entries, 2u);
    EXPECT_EQ(ReadFile(dir / "music"), AsciiBytes("a file where the folder would go"));
}

// One entry per outcome the driver reports, in one archive: what it says of each, in order.
struct OutcomeCase {
    // Used in failure messages only: the cases share one archive and one test, so they are not
    // GoogleTest parameters.
    const char* label;
    // A string with its own length and not a pointer, because a name may hold a NUL.
    std::u16string name;
    EntryFate fate;
    // 0 for written and skipped entries and for a blocked folder, -1 when the file cannot be
    // opened, otherwise the kExtract value.
    std::int32_t code;
    std::string reason;  // empty: any non-empty text (it holds the OS's own words)
};

// Turns the case list into one file table, unpacks that archive once, then compares outcome i with
// case i. A new case therefore needs no more than a row here, unless something must stand on disk
// for it.
TEST_F(UnpackTest, ReportsEveryEntrysOutcomeInOrder) {
#ifdef _WIN32
    const std::u16string cannotOpen = u"a*b.txt";  // Windows refuses '*' in a file name
#else
    const std::u16string cannotOpen = u"folder";  // a folder stands at the name
#endif
    // Rows that depend on the system are compiled in or out, so the count and the indexes differ
    // between platforms; nothing below may rely on a fixed number.
    const std::vector<OutcomeCase> cases = {
        {"written", u"good.txt", EntryFate::Written, 0, ""},
        {"written_in_a_folder", u"sub\\in.txt", EntryFate::Written, 0, ""},
        {"empty_name", std::u16string(u"\0x", 2), EntryFate::Skipped, 0, "empty name"},
        {"absolute", u"/etc/x", EntryFate::Skipped, 0, "unsafe name (absolute path)"},
        {"colon", u"c:x", EntryFate::Skipped, 0, "unsafe name (:)"},
        {"parent_folder", u"a/../../x", EntryFate::Skipped, 0, "unsafe name (..)"},
        {"current_folder", u".", EntryFate::Skipped, 0, "unsafe name (.)"},
        {"current_folder_last", u"made\\.", EntryFate::Skipped, 0, "unsafe name (.)"},
        {"current_folder_last_slash", u"made/deeper/.", EntryFate::Skipped, 0, "unsafe name (.)"},
#ifdef _WIN32
        {"windows_device", u"sub/nul.txt", EntryFate::Skipped, 0, "Windows device name"},
        {"dots_and_spaces", u"... /x", EntryFate::Skipped, 0, "unsafe name (only dots and spaces)"},
#endif
        {"file_where_a_folder_must_be", u"blocker/x", EntryFate::Failed, 0,
         "a file stands where the folder blocker must be"},
        {"cannot_open", cannotOpen, EntryFate::Failed, -1, ""},
        {"bad_file_chunk", u"bad.bin", EntryFate::Failed, kExtractBadFileChunk,
         "damaged entry (no data of its size where the file table says)"},
        {"cut_short", u"cut.bin", EntryFate::Failed, kExtractTruncated, "data cut short: 10 of 400 bytes"},
#ifndef _WIN32
        {"linked_folder", u"up/x", EntryFate::Skipped, 0, "the folder up is a link"},
#endif
    };
    // Every entry points at one good 3-byte chunk, except the two damaged ones.
    Bytes payload = FileChunk({1, 2, 3});
    std::vector<FinfSpec> table;
    // The expected code also picks the kind of table row, so a case that expects one of the two
    // damage codes gets the damaged data that causes it.
    for (const OutcomeCase& c : cases) {
        if (c.code == kExtractBadFileChunk) {
            table.push_back({c.name, 0, 4});  // the chunk holds 3 bytes, not 4
        } else if (c.code == kExtractTruncated) {
            // 19 here, the 16-byte header and 3 bytes of the good chunk. The damaged chunk is
            // appended there after the loop, so the loop itself must not grow the payload.
            table.push_back({c.name, static_cast<std::int32_t>(payload.size()), 400});
        } else {
            table.push_back({c.name, 0, 3});
        }
    }
    // The header promises 400 bytes and 10 follow. They must end the payload, since anything
    // appended later would be read as more of this entry's data.
    Append(payload, ChunkHeaderBytes(tags::kFile, 0, 0, 400));
    Append(payload, Pattern(10));
    // The archive is a.hv3, so its output folder is a. The folder inside it blocks the entry of
    // that name where cannotOpen uses it.
    std::filesystem::create_directories(dir / "a" / "folder");
    WriteFile(dir / "a" / "blocker", AsciiBytes("mine"));
#ifndef _WIN32
    std::filesystem::create_directory(dir / "elsewhere");
    // up leads out of the output folder. An entry written through it would land in elsewhere,
    // which is checked to be empty at the end.
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "a" / "up");
#endif

    UnpackHv3(WriteArchive(u8"a.hv3", ArchiveWithPayload(table, payload)), platform);

    EXPECT_TRUE(platform.warnings.empty());
    // The loop indexes outcomes by case number, so a missing outcome has to end the test here.
    ASSERT_EQ(platform.outcomes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const OutcomeCase& c = cases[i];
        const EntryOutcome& outcome = platform.outcomes[i];
        EXPECT_EQ(outcome.index, i) << c.label;
        // The name is reported as the table holds it, not cut at its NUL: the empty_name case
        // expects both of its characters back.
        EXPECT_EQ(outcome.name, c.name) << c.label;
        EXPECT_EQ(outcome.fate, c.fate) << c.label;
        EXPECT_EQ(outcome.code, c.code) << c.label;
        const std::string reason = EntryOutcomeReason(outcome);
        if (c.fate == EntryFate::Written) {
            EXPECT_EQ(reason, "") << c.label;
        } else if (c.reason.empty()) {
            // The OS's words vary by system and language, so the expected text is put together
            // from the error code that the outcome carries.
            EXPECT_TRUE(outcome.osError) << c.label;
            EXPECT_EQ(reason, "cannot create the file (" + outcome.osError.message() + ")") << c.label;
        } else {
            EXPECT_EQ(reason, c.reason) << c.label;
        }
    }
    EXPECT_EQ(ReadFile(dir / "a" / "good.txt"), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadFile(dir / "a" / "sub" / "in.txt"), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadFile(dir / "a" / "blocker"), AsciiBytes("mine"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a" / "cut.bin")) << "the 10 bytes there never get the name";
    EXPECT_FALSE(std::filesystem::exists(dir / "a" / "made")) << "no folder is made for a skipped entry";
#ifndef _WIN32
    EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
#endif
}

// Fills in an EntryOutcome by hand and checks the text made from it; no archive is unpacked.
TEST_F(UnpackTest, ReasonOfAFailedWriteIsTheOsText) {
    EntryOutcome outcome;
    outcome.fate = EntryFate::Failed;
    outcome.code = kExtractWriteFailed;
    outcome.osError = std::make_error_code(std::errc::no_space_on_device);
    EXPECT_EQ(EntryOutcomeReason(outcome), outcome.osError.message());
    // With no extract code left, the folder problem decides the text. osError still holds the
    // full-disk error set above, and appears in brackets.
    outcome.code = 0;
    outcome.folderProblem = FolderProblem::NotCreated;
    outcome.folder = u"docs\\sub";
    EXPECT_EQ(EntryOutcomeReason(outcome),
              "cannot create the folder docs\\sub (" + outcome.osError.message() + ")");
    // A linked folder is not an OS failure, so the text leaves out osError even though it is still
    // set.
    outcome.folderProblem = FolderProblem::Linked;
    EXPECT_EQ(EntryOutcomeReason(outcome), "the folder docs\\sub is a link");
}

}  // namespace
}  // namespace orvane::testing
