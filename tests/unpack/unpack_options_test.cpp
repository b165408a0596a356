// The driver's per-entry choices: which entries by pattern, files already there, entry times.
#include <chrono>

#include "file_time.h"
#include "unpack_fixture.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Supplies a three-entry archive of 5, 4 and 5 bytes and tests how UnpackOptions changes what
// happens to each entry. The pattern and keep-old tests unpack it several times, each time in a
// new TempDir with a new RecordingPlatform, because the fixture's own would carry files and
// records from one round to the next. Fates then reduces the outcomes to a list in archive order
// that can be compared in one step. The test of entry times builds its own archive chunk by chunk,
// since it needs a date record in each entry.
Bytes ThreeEntries() {
    return BuildArchive({{u"a.txt", AsciiBytes("alpha")},
                         {u"docs\\b.txt", AsciiBytes("beta")},
                         {u"c.bin", AsciiBytes("gamma")}});
}

// Keeps the order of the outcomes, so position i in the result is entry i of the archive.
std::vector<EntryFate> Fates(const RecordingPlatform& platform) {
    std::vector<EntryFate> fates;
    for (const EntryOutcome& outcome : platform.outcomes) {
        fates.push_back(outcome.fate);
    }
    return fates;
}

TEST_F(UnpackTest, PatternsChooseTheEntriesAndUnmatchedIncludesAreTold) {
    using enum EntryFate;
    struct Case {
        // Empty means that every entry is included.
        std::vector<std::u16string> includes;
        // Applied on top of the includes: an entry that matches both is not chosen.
        std::vector<std::u16string> excludes;
        std::vector<EntryFate> fates;  // a.txt, docs\b.txt, c.bin
        // The includes that matched no entry, in the order they were given.
        std::vector<std::u16string> unmatched;
        std::uint64_t declared;
    };
    const std::vector<Case> cases = {
        {{}, {}, {Written, Written, Written}, {}, 14},
        {{u"*.txt"}, {}, {Written, Written, NotChosen}, {}, 9},
        {{u"docs/*"}, {}, {NotChosen, Written, NotChosen}, {}, 4},
        {{u"*"}, {u"*.bin", u"a*"}, {NotChosen, Written, NotChosen}, {}, 4},
        {{u"c.bin", u"*.zip", u"nothing"}, {}, {NotChosen, NotChosen, Written},
         {u"*.zip", u"nothing"}, 5},
    };
    for (const Case& c : cases) {
        TempDir scratch;
        const NativeString archive = PathIn(scratch.path(), u8"three.hv3");
        WriteFile(archive, ThreeEntries());
        RecordingPlatform recording;
        UnpackOptions options;
        options.includes = c.includes;
        options.excludes = c.excludes;
        UnpackHv3(archive, recording, options);
        EXPECT_EQ(Fates(recording), c.fates);
        EXPECT_EQ(recording.unmatched, c.unmatched);
        EXPECT_EQ(recording.declaredBytes, c.declared) << "progress counts the chosen entries only";
        const fs::path out = scratch / "three";
        EXPECT_EQ(fs::exists(out / "a.txt"), c.fates[0] == Written);
        EXPECT_EQ(fs::exists(out / "docs" / "b.txt"), c.fates[1] == Written);
        EXPECT_EQ(fs::exists(out / "c.bin"), c.fates[2] == Written);
    }
}

TEST_F(UnpackTest, KeepOldFilesLeavesWhatIsThereAndWritesTheRest) {
    for (const bool keep : {false, true}) {
        TempDir scratch;
        const NativeString archive = PathIn(scratch.path(), u8"three.hv3");
        WriteFile(archive, ThreeEntries());
        fs::create_directories(scratch / "three" / "docs");
        WriteFile(scratch / "three" / "a.txt", AsciiBytes("mine"));
        // An empty file still counts as one that is there: with keepOldFiles it must stay empty
        // and not be filled with beta.
        WriteFile(scratch / "three" / "docs" / "b.txt", {});
        RecordingPlatform recording;
        UnpackOptions options;
        options.keepOldFiles = keep;
        UnpackHv3(archive, recording, options);

        using enum EntryFate;
        const std::vector<EntryFate> expected =
            keep ? std::vector<EntryFate>{Kept, Kept, Written} : std::vector<EntryFate>{Written, Written, Written};
        EXPECT_EQ(Fates(recording), expected);
        EXPECT_EQ(ReadFile(scratch / "three" / "a.txt"), AsciiBytes(keep ? "mine" : "alpha"));
        EXPECT_EQ(ReadFile(scratch / "three" / "docs" / "b.txt"), keep ? Bytes{} : AsciiBytes("beta"));
        EXPECT_EQ(ReadFile(scratch / "three" / "c.bin"), AsciiBytes("gamma"));
        for (const EntryOutcome& outcome : recording.outcomes) {
            EXPECT_EQ(EntryOutcomeReason(outcome), "") << "kept is not a problem";
        }
    }
}

// The file table holds the position of each FILE chunk, counted from the start of the archive, but
// those positions depend on the table's own size. So the attributes are built twice: once to
// measure them, once with the real positions.
TEST_F(UnpackTest, KeepTimesSetsTheEntrysDateWhereItMakesOne) {
    const std::int64_t march = 1710493200;  // 2024-03-15T09:00:00Z
    const FileTimeBytes date = UnixToFileTime({march, 0});
    std::vector<Bytes> finfs;
    std::vector<Bytes> files;
    // Two entries, one with a date and one with all-zero MTIM; FILE chunks after the root.
    const std::vector<std::pair<std::u16string, FileTimeBytes>> entries = {{u"dated", date},
                                                                          {u"undated", {}}};
    // Starts with the root chunk's 16-byte header; each FINF chunk adds its own 16 and its
    // attributes.
    std::size_t rootSize = 16;
    for (const auto& [name, mtime] : entries) {
        // Position 0 is a placeholder. The second pass must give attributes of the same length, or
        // the positions worked out from this size would be wrong.
        Bytes attributes = FinfAttributes(name, 0, 1);
        Append(attributes, Record("MTIM", Bytes(mtime.begin(), mtime.end())));
        rootSize += 16 + attributes.size();
    }
    // The first FILE chunk comes directly after the root.
    std::size_t position = rootSize;
    for (const auto& [name, mtime] : entries) {
        Bytes attributes = FinfAttributes(name, static_cast<std::int32_t>(position), 1);
        Append(attributes, Record("MTIM", Bytes(mtime.begin(), mtime.end())));
        finfs.push_back(Chunk("FINF", attributes));
        // One FILE chunk here is a 16-byte header and 1 byte of data.
        position += 17;
    }
    Bytes bytes = Chunk("HV30", {}, finfs);
    // Appended in table order, because the positions above were handed out in that order.
    Append(bytes, FileChunk({1}));
    Append(bytes, FileChunk({2}));
    const NativeString archive = WriteArchive(u8"times.hv3", bytes);

    UnpackOptions options;
    options.keepTimes = true;
    UnpackHv3(archive, platform, options);
    // The epoch of file_clock differs between standard libraries, so the time is converted to the
    // system clock before it is compared with Unix seconds.
    const auto seconds = [](const fs::path& path) {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::file_clock::to_sys(fs::last_write_time(path)).time_since_epoch())
            .count();
    };
    // Also shows that the computed position was right: a wrong one would not yield this byte.
    EXPECT_EQ(ReadFile(dir / "times" / "dated"), Bytes{1});
    EXPECT_EQ(seconds(dir / "times" / "dated"), march);
    // All-zero MTIM must count as no date. Taken as a time it would be far earlier than march, and
    // this check would fail.
    EXPECT_GT(seconds(dir / "times" / "undated"), march) << "no date: the time of writing";
}

}  // namespace
}  // namespace orvane::testing
