// Archives cut short and paths refused: what the driver keeps, and what it says about them.
#include <algorithm>

#include "archive_checks.h"
#include "checksum_judge.h"
#include "unpack_fixture.h"

namespace orvane::testing {
namespace {

// Follows damaged or unsuitable archives through three stages. Cut archives go through the whole
// unpacking, and the fixture's platform object shows the warnings, outcomes and cut summary that
// came out. Paths that cannot be unpacked stop at OpenArchive, which gives a cause. Checksums are
// fed to a ChecksumJudge entry by entry, where order matters because a mismatch can be held back
// until a later entry. The first two stages share these three entries, whose sizes the cut below
// counts on.
const std::vector<EntrySpec> kThree = {{u"a.txt", Pattern(300, 1)}, {u"b.bin", Pattern(90000, 2)},
                                       {u"c.txt", Pattern(50, 3)}};

// Cut in the middle of b.bin's data, with all FINF chunks first.
Bytes CutArchive() {
    Bytes archive = BuildArchive(kThree);
    // Takes off c.txt's FILE chunk, 16 header bytes and 50 of data, and then 40000 bytes of b.bin,
    // leaving it 50000 of its 90000. The headers are untouched and still declare the uncut
    // lengths. Changing the size of c.txt or the order of kThree means changing these numbers.
    archive.resize(archive.size() - (16 + 50) - 40000);
    return archive;
}

struct SalvageOption {
    const char* label;
    bool salvage;
};

// WithParamInterface rather than TestWithParam, because UnpackTest already brings the
// ::testing::Test base and a second one would be ambiguous.
class CutUnpackTest : public UnpackTest, public ::testing::WithParamInterface<SalvageOption> {};

TEST_P(CutUnpackTest, KeepsWhatTheCutLeftOnlyWhenAsked) {
    const Bytes archive = CutArchive();
    UnpackOptions options;
    options.salvageCut = GetParam().salvage;
    UnpackHv3(WriteArchive(u8"cut.hv3", archive), platform, options);
    if (!GetParam().salvage) {
        // Without salvage the cut refuses the archive as a whole: one warning, and not even the
        // intact a.txt gets an outcome.
        ASSERT_EQ(platform.warnings.size(), 1u);
        EXPECT_EQ(platform.warnings[0].first, UnpackWarning::DamagedOrTruncated);
        EXPECT_TRUE(platform.outcomes.empty());
        EXPECT_TRUE(platform.cuts.empty());
        return;
    }
    EXPECT_TRUE(platform.warnings.empty());
    ASSERT_EQ(platform.cuts.size(), 1u);
    const CutSummary& cut = platform.cuts[0];
    EXPECT_EQ(cut.fileSize, static_cast<std::int64_t>(archive.size()));
    EXPECT_EQ(cut.entries, 3u);
    EXPECT_EQ(cut.dataCut, 2u);
    // The FINF chunks lie before the cut, so the table is known in full though two entries lost
    // data.
    EXPECT_TRUE(cut.tableWhole);
    EXPECT_EQ(cut.entryCut, (std::vector<bool>{false, true, true}));

    ASSERT_EQ(platform.outcomes.size(), 3u);
    EXPECT_EQ(platform.outcomes[0].fate, EntryFate::Written);
    EXPECT_EQ(ReadFile(dir / "cut" / "a.txt"), kThree[0].data);
    // The entry cut in its data, and the one wholly past the end, are both told as cut short.
    for (std::size_t index : {1u, 2u}) {
        const EntryOutcome told = ExplainedByCut(platform.outcomes[index], cut);
        EXPECT_EQ(told.fate, EntryFate::Failed) << index;
        EXPECT_EQ(told.code, kExtractTruncated) << index;
    }
    // c.txt lay wholly past the cut, so there was nothing of it to write.
    EXPECT_EQ(ExplainedByCut(platform.outcomes[2], cut).bytesWritten, 0);
}

INSTANTIATE_TEST_SUITE_P(Options, CutUnpackTest,
                         ::testing::Values(SalvageOption{"refused", false}, SalvageOption{"salvaged", true}),
                         [](const auto& info) { return std::string(info.param.label); });

struct RefusalCase {
    const char* label;
    std::u8string name;
    enum { File, Folder, Absent } kind;
    // Written only for File; the Folder and Absent cases leave it empty.
    Bytes bytes;
    RefusalCause cause;
};

// GoogleTest finds this through the argument's type, so it must stay in the same namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.label;
}

class RefusalCauseTest : public UnpackTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalCauseTest, SaysWhatThePathIs) {
    const RefusalCase& c = GetParam();
    const NativeString path = PathIn(dir.path(), c.name);
    if (c.kind == RefusalCase::File) {
        WriteFile(path, c.bytes);
    } else if (c.kind == RefusalCase::Folder) {
        std::filesystem::create_directory(path);
    }
    CHv3Reader reader;
    // The split is dereferenced unchecked, so each name in the table must be one SplitArchivePath
    // can split, even those without an extension or a stem.
    const std::optional<ArchiveRefusal> refusal = OpenArchive(path, *SplitArchivePath(path), reader);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->cause, c.cause);
    EXPECT_EQ(refusal->warning,
              c.cause == RefusalCause::Damaged ? UnpackWarning::DamagedOrTruncated : UnpackWarning::NotAnArchive);
    // The reason must be set for these two causes and test false for the others.
    EXPECT_EQ(static_cast<bool>(refusal->reason),
              c.cause == RefusalCause::Unreadable || c.cause == RefusalCause::Folder);
}

// The cases about a file's name hold an intact archive, so the name alone causes the refusal. A
// folder is reported as one even when its name lacks the extension, so that cause outranks
// NoExtension.
INSTANTIATE_TEST_SUITE_P(
    Paths, RefusalCauseTest,
    ::testing::Values(RefusalCase{"no_extension", u8"book", RefusalCase::File, BuildArchive(kThree),
                                  RefusalCause::NoExtension},
                      RefusalCase{"other_extension", u8"book.zip", RefusalCase::File, BuildArchive(kThree),
                                  RefusalCause::NoExtension},
                      RefusalCase{"no_stem", u8".hv3", RefusalCase::File, BuildArchive(kThree), RefusalCause::NoStem},
                      RefusalCase{"no_stem_upper_case", u8".HV3", RefusalCase::File, BuildArchive(kThree),
                                  RefusalCause::NoStem},
                      RefusalCase{"folder", u8"folder.hv3", RefusalCase::Folder, {}, RefusalCause::Folder},
                      RefusalCase{"folder_without_extension", u8"folder", RefusalCase::Folder, {},
                                  RefusalCause::Folder},
                      RefusalCase{"absent", u8"absent.hv3", RefusalCase::Absent, {}, RefusalCause::Unreadable},
                      RefusalCase{"wrong_magic", u8"x.hv3", RefusalCase::File, AsciiBytes("HV31...."),
                                  RefusalCause::NoMagic},
                      RefusalCase{"cut_without_salvage", u8"x.hv3", RefusalCase::File, CutArchive(),
                                  RefusalCause::Damaged}),
    [](const auto& info) { return std::string(info.param.label); });

// Entries judged in table order: {size, stored, computed} each, and the indexes reported after
// each entry.
struct JudgeCase {
    const char* label;
    std::vector<std::array<std::uint32_t, 3>> entries;
    // One list per entry, empty where nothing is reported, because the loop indexes it by entry.
    std::vector<std::vector<std::uint32_t>> reported;
    bool crc32;
    bool knownFromTheStart = false;             // the archive's mark, or --crc32
    std::vector<std::uint32_t> withoutCrc3 = {};  // entries whose FINF holds no CRC3
};

void PrintTo(const JudgeCase& c, std::ostream* os) {
    *os << c.label;
}

class ChecksumJudgeTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(ChecksumJudgeTest, ReportsMismatchesOnceTheChecksumsAreKnownToBeCrc32) {
    const JudgeCase& c = GetParam();
    ChecksumJudge judge(c.knownFromTheStart);
    for (std::uint32_t index = 0; index < c.entries.size(); ++index) {
        FileEntry entry;
        // Adds a single digit, so the names are meant for indexes up to 9.
        entry.name = u"e" + std::u16string(1, static_cast<char16_t>(u'0' + index));
        entry.size = static_cast<std::int32_t>(c.entries[index][0]);
        entry.crc = c.entries[index][1];
        entry.hasCrc = std::find(c.withoutCrc3.begin(), c.withoutCrc3.end(), index) == c.withoutCrc3.end();
        std::vector<std::uint32_t> reported;
        for (const ChecksumMismatch& mismatch : judge.Judge(index, entry, c.entries[index][2])) {
            reported.push_back(mismatch.index);
            // Looked up by mismatch.index, not index: a call can return earlier entries that were
            // held back.
            EXPECT_EQ(mismatch.stored, c.entries[mismatch.index][1]);
            EXPECT_EQ(mismatch.computed, c.entries[mismatch.index][2]);
        }
        EXPECT_EQ(reported, c.reported[index]) << "after entry " << index;
    }
    EXPECT_EQ(judge.Crc32Shown(), c.crc32);
}

// In proof_only_from_a_later_entry, 1 against 7 and 2 against 8 are held back; entry 2 matches
// with 3 and 3, which proves CRC-32 and releases 0 and 1, and entry 3 is then reported at once.
// Without such a match, as in no_proof, the mismatches stay unreported and Crc32Shown is false.
INSTANTIATE_TEST_SUITE_P(
    Tables, ChecksumJudgeTest,
    ::testing::Values(
        JudgeCase{"sound", {{5, 1, 1}, {5, 2, 2}}, {{}, {}}, true},
        JudgeCase{"damaged_after_the_proof", {{5, 1, 1}, {5, 2, 9}}, {{}, {1}}, true},
        JudgeCase{"proof_only_from_a_later_entry", {{5, 1, 7}, {5, 2, 8}, {5, 3, 3}, {5, 4, 6}},
                  {{}, {}, {0, 1}, {3}}, true},
        JudgeCase{"no_proof", {{5, 1, 7}, {5, 2, 8}}, {{}, {}}, false},
        // An empty entry sums to 0 whatever was stored: it proves nothing.
        JudgeCase{"empty_entries_prove_nothing", {{0, 0, 0}, {5, 2, 8}}, {{}, {}}, false},
        JudgeCase{"empty_entry_with_a_stored_value", {{5, 1, 1}, {0, 4, 0}}, {{}, {1}}, true},
        // Known from the start, one entry is enough.
        JudgeCase{"known_one_entry_damaged", {{5, 1, 9}}, {{0}}, true, true},
        JudgeCase{"known_one_entry_sound", {{5, 1, 1}}, {{}}, true, true},
        // An entry without CRC3 stores no checksum: never compared, and no proof either.
        JudgeCase{"without_crc3_never_compared", {{5, 0, 9}, {5, 2, 2}}, {{}, {}}, true, false, {0}},
        JudgeCase{"without_crc3_known", {{5, 0, 9}}, {{}}, true, true, {0}},
        JudgeCase{"without_crc3_proves_nothing", {{5, 0, 0}, {5, 2, 8}}, {{}, {}}, false, false, {0}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane::testing
