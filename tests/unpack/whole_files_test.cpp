// Whole or absent: a file appears under an entry's name only when every byte of it is there, an
// old file at the name stays whole until the new one takes its place, and a failure that dooms
// every later entry (a full disk) stops the archive with one report. Each case runs with unnamed
// files (Linux's O_TMPFILE) and with the hidden temporary names used where a file system has none
// (forced by OutputFile::UseUnnamedFiles), the only way on Windows.
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <optional>

#include "output_file.h"
#include "unpack_fixture.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

struct Way {
    const char* label;
    bool unnamedFiles;
};

#ifdef _WIN32
const std::vector<Way> kWays = {{"temporary names", false}};
#else
const std::vector<Way> kWays = {{"unnamed files", true}, {"temporary names", false}};
#endif

// Sets the way for one scope and puts the default back.
class WayInUse {
public:
    explicit WayInUse(const Way& way) {
#ifndef _WIN32
        OutputFile::UseUnnamedFiles(way.unnamedFiles);
#else
        (void)way;
#endif
    }
    ~WayInUse() {
#ifndef _WIN32
        OutputFile::UseUnnamedFiles(true);
#endif
    }
};

// Every entry's outcome in one archive, over an output folder that already holds files: what
// each name holds afterwards. Nothing else may be there, no temporary file in particular.
struct WholeFileCase {
    const char* label;
    FinfSpec entry;                    // positions into the payload of WholeFilesTest
    std::optional<Bytes> before;       // an old file at the name
    std::optional<Bytes> after;        // what the name holds afterwards; none: no file
    EntryFate fate;
};

const Bytes kData = Pattern(300000);   // larger than one copy buffer: several writes
const Bytes kOldFile = AsciiBytes("old");

// The payload: kData's FILE chunk at 0, an empty one, then a FILE chunk that declares 400 bytes
// and holds 10.
Bytes Payload() {
    Bytes payload = FileChunk(kData);
    Append(payload, FileChunk({}));
    Append(payload, ChunkHeaderBytes(tags::kFile, 0, 0, 400));
    Append(payload, Pattern(10));
    return payload;
}

const std::int32_t kSize = static_cast<std::int32_t>(kData.size());
const std::int32_t kEmptyAt = 16 + kSize;
const std::int32_t kCutAt = kEmptyAt + 16;

// Made when first used, one case at a time: a static table of these, initialised in one piece,
// makes GCC 12 at -O3 warn of strings "maybe uninitialized" on its clean-up path.
const std::vector<WholeFileCase>& NameCases() {
    static const std::vector<WholeFileCase> cases = [] {
        std::vector<WholeFileCase> made;
        auto add = [&made](const char* label, std::u16string name, std::int32_t position, std::int32_t size,
                           std::optional<Bytes> before, std::optional<Bytes> after, EntryFate fate) {
            made.push_back({label, {std::move(name), position, size}, std::move(before), std::move(after), fate});
        };
        add("new_name", u"new.bin", 0, kSize, std::nullopt, kData, EntryFate::Written);
        add("replaces_an_old_file", u"old.bin", 0, kSize, kOldFile, kData, EntryFate::Written);
        add("cut_short_leaves_no_file", u"cut.bin", kCutAt, 400, std::nullopt, std::nullopt, EntryFate::Failed);
        add("cut_short_keeps_the_old_file", u"cut-over-old.bin", kCutAt, 400, kOldFile, kOldFile, EntryFate::Failed);
        add("bad_chunk_keeps_the_old_file", u"bad.bin", 0, kSize + 1, kOldFile, kOldFile, EntryFate::Failed);
        add("empty_entry_replaces_an_old_file", u"empty", kEmptyAt, 0, kOldFile, Bytes{}, EntryFate::Written);
        add("in_a_new_folder", u"sub/in.bin", 0, kSize, std::nullopt, kData, EntryFate::Written);
        // The longest name a folder takes: its temporary name must fit in 255 bytes as well.
        add("longest_name", std::u16string(255, u'n'), 0, kSize, std::nullopt, kData, EntryFate::Written);
        return made;
    }();
    return cases;
}

TEST(WholeFilesTest, EachNameHoldsItsWholeEntryOrWhatStoodThere) {
    std::vector<FinfSpec> table;
    const std::vector<WholeFileCase>& nameCases = NameCases();
    for (const WholeFileCase& c : nameCases) {
        table.push_back(c.entry);
    }
    const Bytes archive = ArchiveWithPayload(table, Payload());
    for (const Way& way : kWays) {
        for (const unsigned workers : {1U, 4U}) {
            SCOPED_TRACE(std::string(way.label) + ", " + std::to_string(workers) + " workers");
            const WayInUse using_(way);
            TempDir dir;
            WriteFile(dir / "a.hv3", archive);
            fs::create_directory(dir / "a");
            std::map<fs::path, Bytes> expected;
            for (const WholeFileCase& c : nameCases) {
                const fs::path name = fs::path(c.entry.name).make_preferred();
                if (c.before) {
                    WriteFile(dir / "a" / name, *c.before);
                }
                if (c.after) {
                    expected[name] = *c.after;
                }
            }
            expected["sub"] = {};
            RecordingPlatform platform;
            UnpackOptions options;
            options.workers = workers;
            UnpackHv3((dir / "a.hv3").native(), platform, options);
            EXPECT_EQ(Snapshot(dir / "a"), expected) << "whole entries and old files only, nothing else";
            ASSERT_EQ(platform.outcomes.size(), nameCases.size());
            for (std::size_t i = 0; i < nameCases.size(); ++i) {
                EXPECT_EQ(platform.outcomes[i].fate, nameCases[i].fate) << nameCases[i].label;
            }
            EXPECT_TRUE(platform.failures.empty());
        }
    }
}

// -k writes only where nothing stands: an old file stays, a free name gets its entry whole.
TEST(WholeFilesTest, KeepingOldFilesGoesThroughTheSamePath) {
    const Bytes archive = ArchiveWithPayload({{u"old.bin", 0, kSize}, {u"new.bin", 0, kSize}}, Payload());
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.label);
        const WayInUse using_(way);
        TempDir dir;
        WriteFile(dir / "a.hv3", archive);
        fs::create_directory(dir / "a");
        WriteFile(dir / "a" / "old.bin", kOldFile);
        RecordingPlatform platform;
        UnpackOptions options;
        options.keepOldFiles = true;
        UnpackHv3((dir / "a.hv3").native(), platform, options);
        EXPECT_EQ(Snapshot(dir / "a"), (std::map<fs::path, Bytes>{{"old.bin", kOldFile}, {"new.bin", kData}}));
        ASSERT_EQ(platform.outcomes.size(), 2u);
        EXPECT_EQ(platform.outcomes[0].fate, EntryFate::Kept);
        EXPECT_EQ(platform.outcomes[1].fate, EntryFate::Written);
    }
}

// A stop in the middle of an entry: its file never gets the name, and no temporary file stays.
TEST(WholeFilesTest, AStopLeavesNoTemporaryFile) {
    class StopAfterFirstBlock : public RecordingPlatform {
    public:
        explicit StopAfterFirstBlock(StopFlag& stop) : m_stop(stop) {}
        void OnBytesWritten(std::size_t bytes) override {
            RecordingPlatform::OnBytesWritten(bytes);
            m_stop = true;
        }

    private:
        StopFlag& m_stop;
    };
    const Bytes archive = ArchiveWithPayload({{u"old.bin", 0, kSize}}, Payload());
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.label);
        const WayInUse using_(way);
        TempDir dir;
        WriteFile(dir / "a.hv3", archive);
        fs::create_directory(dir / "a");
        WriteFile(dir / "a" / "old.bin", kOldFile);
        StopFlag stop{false};
        StopAfterFirstBlock platform(stop);
        UnpackOptions options;
        options.stopRequested = &stop;
        UnpackHv3((dir / "a.hv3").native(), platform, options);
        EXPECT_TRUE(stop.load());
        EXPECT_EQ(Snapshot(dir / "a"), (std::map<fs::path, Bytes>{{"old.bin", kOldFile}}));
    }
}

TEST(TemporaryNameTest, IsHiddenRecognisableAndFitsInAName) {
    EXPECT_EQ(OutputFile::TemporaryNameFor(std::string("notes.txt"), 0), ".notes.txt.orvane-AAAAAA");
    EXPECT_EQ(OutputFile::TemporaryNameFor(std::wstring(L"notes.txt"), 0), L".notes.txt.orvane-AAAAAA");
    const std::string random = OutputFile::TemporaryNameFor(std::string("a"), 0x123456789);
    EXPECT_EQ(random.substr(0, 10), ".a.orvane-");
    EXPECT_EQ(random.size(), 16u);
    EXPECT_TRUE(std::all_of(random.begin() + 10, random.end(), [](char c) { return std::isalnum(c) != 0; }));
    // With its leading dot and its mark, never longer than a name may be.
    for (std::size_t length = 230; length <= 255; ++length) {
        EXPECT_EQ(OutputFile::TemporaryNameFor(std::string(length, 'n'), 7).size(), std::min<std::size_t>(length + 15, 255))
            << length;
    }
    // 100 Hangul syllables are 300 bytes in UTF-8: cut between two of them, within 255 bytes.
    std::string hangul;
    for (int i = 0; i < 100; ++i) {
        hangul += "\xEA\xB0\x80";
    }
    const std::string cut = OutputFile::TemporaryNameFor(hangul, 7);
    EXPECT_LE(cut.size(), 255u);
    EXPECT_EQ((cut.size() - 1 - 14) % 3, 0u);
    EXPECT_EQ(cut.substr(1, 3), "\xEA\xB0\x80");
    // A surrogate pair is never split either.
    std::wstring pairs;
    for (int i = 0; i < 200; ++i) {
        pairs += L"\xD83D\xDE00";
    }
    const std::wstring wide = OutputFile::TemporaryNameFor(pairs, 7);
    EXPECT_LE(wide.size(), 255u);
    EXPECT_EQ((wide.size() - 1 - 14) % 2, 0u);
}

#ifndef _WIN32

// A real full disk (a 2 MiB tmpfs, as root): the archive stops at the first entry that does not
// fit, with one report that counts the entries not written; every file there is whole, and
// nothing else is, whatever the number of threads.
TEST(WholeFilesTest, AFullDiskStopsTheArchiveWithOneReport) {
    std::vector<EntrySpec> entries;
    for (unsigned i = 0; i < 601; ++i) {
        const std::string digits = std::to_string(i);
        entries.push_back({u"f" + std::u16string(digits.begin(), digits.end()), Pattern(4096, i)});
    }
    const Bytes archive = BuildArchive(entries);
    for (const Way& way : kWays) {
        for (const unsigned workers : {1U, 4U}) {
            SCOPED_TRACE(std::string(way.label) + ", " + std::to_string(workers) + " workers");
            const WayInUse using_(way);
            TempDir dir;
            WriteFile(dir / "a.hv3", archive);
            fs::create_directory(dir / "disk");
            if (geteuid() != 0 || mount("orvane-test", (dir / "disk").c_str(), "tmpfs", 0, "size=2m") != 0) {
                GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
            }
            RecordingPlatform platform;
            UnpackOptions options;
            options.outputParent = dir / "disk";
            options.workers = workers;
            UnpackHv3((dir / "a.hv3").native(), platform, options);
            const std::map<fs::path, Bytes> left = Snapshot(dir / "disk" / "a");
            umount((dir / "disk").c_str());

            ASSERT_EQ(platform.failures.size(), 1u);
            const ArchiveFailure& failure = platform.failures[0];
            EXPECT_EQ(failure.problem, ArchiveProblem::DiskFull);
            EXPECT_EQ(failure.osError, std::errc::no_space_on_device);
            EXPECT_EQ(failure.entries, 601u);
            EXPECT_EQ(failure.notWritten, 601u - left.size());
            EXPECT_GT(failure.notWritten, 0u);
            for (const auto& [name, bytes] : left) {
                const std::size_t index = std::stoul(name.string().substr(1));
                ASSERT_LT(index, entries.size()) << name;
                EXPECT_EQ(bytes, entries[index].data) << name;
            }
            EXPECT_TRUE(std::none_of(platform.outcomes.begin(), platform.outcomes.end(),
                                     [](const EntryOutcome& o) { return o.fate != EntryFate::Written; }))
                << "the entry that met the full disk is not reported on its own";
            EXPECT_LT(platform.outcomes.size(), 601u);
        }
    }
}

#endif

}  // namespace
}  // namespace orvane::testing
