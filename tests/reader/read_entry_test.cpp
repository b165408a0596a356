// Reading an entry into a caller's sink, and the two ways ExtractEntry can treat the output file:
// keeping what is there, and taking the entry's time.
#include <filesystem>

#include "file_time.h"
#include "reader_fixture.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Collects what it is given; refuses everything after `limit` bytes, as a full disk would.
class CollectingSink final : public EntrySink {
public:
    explicit CollectingSink(std::size_t limit = SIZE_MAX) : m_limit(limit) {}
    // A write that would cross the limit is refused whole, so bytes holds only complete accepted
    // writes and can end below the limit. With the default limit no write is refused.
    std::error_code Write(const char* data, std::size_t size) override {
        if (bytes.size() + size > m_limit) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        bytes.insert(bytes.end(), data, data + size);
        // Counts accepted calls only; a refused one returns before reaching this.
        ++writes;
        return {};
    }
    Bytes bytes;
    int writes = 0;

private:
    std::size_t m_limit;
};

// One payload and what copying its first entry must give. The delivered bytes are those that reach
// the sink even when the code is a failure, so they need not be empty for a failing case.
struct SinkCase {
    const char* caseName;
    std::vector<FinfSpec> entries;
    Bytes payload;
    std::int32_t code;
    Bytes delivered;
};

void PrintTo(const SinkCase& c, std::ostream* os) {
    *os << c.caseName;
}

// Takes the first part by value, so it can be extended and returned without touching the caller's
// bytes.
Bytes Concat(Bytes a, const Bytes& b) {
    Append(a, b);
    return a;
}

class ReadEntryTest : public ReaderTest, public ::testing::WithParamInterface<SinkCase> {};

// ReadEntry and ExtractEntry are one copy: the same code and the same bytes, sink or file; a
// file only where the entry is whole, since nothing partial ever gets the name.
TEST_P(ReadEntryTest, GivesWhatExtractEntryWouldWrite) {
    const SinkCase& c = GetParam();
    ASSERT_EQ(OpenBytes(ArchiveWithPayload(c.entries, c.payload)), 0);
    CollectingSink sink;
    EXPECT_EQ(reader.ReadEntry(0, sink), c.code);
    EXPECT_EQ(sink.bytes, c.delivered);
    // Checked before ExtractEntry runs, so the count is the one left by ReadEntry.
    EXPECT_EQ(reader.LastExtraction().bytesWritten, static_cast<std::int64_t>(c.delivered.size()));
    EXPECT_EQ(reader.ExtractEntry(dir / "out", 0), c.code);
    if (c.code == 0) {
        EXPECT_EQ(ReadFile(dir / "out"), c.delivered);
    } else {
        // In the CutShort case the sink has already received 4900 bytes by the time the copy
        // fails, yet the output name must still not exist.
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
    EXPECT_FALSE(fs::exists(dir / "sink")) << "ReadEntry creates no file";
}

// SizeDisagrees sets 4 in the table against 3 in the chunk and is refused before a byte is
// delivered. In CutShort the table and the chunk header agree on 5000, so the copy starts and
// fails only when the data runs out after 4900.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadEntryTest,
    ::testing::Values(
        SinkCase{"Whole", {{u"x", 0, 300000}}, FileChunk(Pattern(300000)), 0, Pattern(300000)},
        SinkCase{"Empty", {{u"x", 0, 0}}, FileChunk({}), 0, {}},
        SinkCase{"SizeDisagrees", {{u"x", 0, 4}}, FileChunk({1, 2, 3}), kExtractBadFileChunk, {}},
        SinkCase{"NotAFileChunk", {{u"x", 0, 3}}, Chunk("FINF", {}, {}, {1, 2, 3}),
                 kExtractBadFileChunk, {}},
        SinkCase{"PastTheEnd", {{u"x", 1000, 3}}, FileChunk({1, 2, 3}), kExtractBadFileChunk, {}},
        SinkCase{"CutShort", {{u"x", 0, 5000}},
                 Concat(ChunkHeaderBytes(tags::kFile, 0, 0, 5000), Pattern(4900)),
                 kExtractTruncated, Pattern(4900)}),
    [](const auto& info) { return std::string(info.param.caseName); });

TEST_F(ReaderTest, ReadEntryReportsASinkThatRefusesAndAnIndexOutsideTheTable) {
    ASSERT_EQ(OpenBytes(ArchiveWithPayload({{u"x", 0, 200000}}, FileChunk(Pattern(200000)))), 0);
    // The sink refuses whole writes, so stopping at exactly 65536 requires the reader's pieces to
    // add up to that number at some point. Pieces of 50000, for instance, would stop at 50000 and
    // fail the checks below. Changing the copy's piece size can therefore require changing this
    // limit.
    CollectingSink full(65536);
    EXPECT_EQ(reader.ReadEntry(0, full), kExtractWriteFailed);
    EXPECT_EQ(reader.LastExtraction().error, std::errc::no_space_on_device);
    EXPECT_EQ(reader.LastExtraction().bytesWritten, 65536);
    // Held in a variable because both iterators below must come from the same vector; two calls to
    // Pattern would give iterators into different ones.
    const Bytes data = Pattern(200000);
    EXPECT_EQ(full.bytes, Bytes(data.begin(), data.begin() + 65536));

    CollectingSink unused;
    // The table has a single entry, so index 1 is the first one outside it. The sink must not be
    // called at all.
    EXPECT_EQ(reader.ReadEntry(1, unused), -1);
    EXPECT_EQ(unused.writes, 0);
    EXPECT_EQ(reader.ReadEntry(0, unused), 0) << "a refusing sink leaves the next read whole";
    EXPECT_EQ(unused.bytes, Pattern(200000));
}

TEST_F(ReaderTest, KeepExistingWritesOnlyWhereNothingStands) {
    ASSERT_EQ(OpenBytes(ArchiveWithPayload({{u"x", 0, 3}}, FileChunk({7, 8, 9}))), 0);
    const ExtractMode keep{.keepExisting = true};
    struct Case {
        const char* caseName;
        void (*prepare)(const fs::path&);
        std::int32_t code;
    };
    // Whatever occupies the name counts as existing, even an empty file or a link whose target is
    // missing. A check that follows links would take the dangling one for a free name.
    const std::vector<Case> cases = {
        {"Nothing", [](const fs::path&) {}, 0},
        {"AFile", [](const fs::path& p) { WriteFile(p, AsciiBytes("mine")); }, kExtractKeptExisting},
        {"AnEmptyFile", [](const fs::path& p) { WriteFile(p, {}); }, kExtractKeptExisting},
#ifndef _WIN32
        {"ADanglingLink", [](const fs::path& p) { fs::create_symlink("nowhere", p); },
         kExtractKeptExisting},
#endif
    };
    for (const Case& c : cases) {
        // The case name doubles as the file name, so no case finds what an earlier one left
        // behind.
        const fs::path out = dir / c.caseName;
        c.prepare(out);
        // is_regular_file follows links and is false for a dangling one, so ReadFile is called
        // only where there is a file to read.
        const Bytes before = fs::is_regular_file(out) ? ReadFile(out) : Bytes{};
        EXPECT_EQ(reader.ExtractEntry(out, 0, keep), c.code) << c.caseName;
        if (c.code == 0) {
            EXPECT_EQ(ReadFile(out), (Bytes{7, 8, 9})) << c.caseName;
        } else if (fs::is_regular_file(out)) {
            EXPECT_EQ(ReadFile(out), before) << c.caseName << ": left as it was";
        }
    }
#ifndef _WIN32
    // is_symlink looks at the link itself, while exists would follow it and report false even with
    // the link still in place.
    EXPECT_TRUE(fs::is_symlink(dir / "ADanglingLink"));
    EXPECT_FALSE(fs::exists(dir / "nowhere")) << "never written through the link";
#endif
}

TEST_F(ReaderTest, EntryTimeIsTakenOnlyWhereMtimMakesADate) {
    const std::int64_t march = 1710493200;  // 2024-03-15T09:00:00Z
    struct Case {
        const char* caseName;
        FileTimeBytes mtime;
        bool entryTime;
        bool takesIt;
    };
    // The time is taken only when it is asked for and the bytes are a date. Extraction succeeds in
    // all four cases, so an unusable MTIM is not an error.
    const std::vector<Case> cases = {
        {"ADate", UnixToFileTime({march, 0}), true, true},
        {"ADateNotAskedFor", UnixToFileTime({march, 0}), false, false},
        {"AllZero", {}, true, false},
        {"AllFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, false},
    };
    for (const Case& c : cases) {
        CHv3Reader fresh;
        // One FINF with MTIM, its FILE chunk right after the root; the FINF's size does not
        // depend on the position it holds.
        Bytes attributes = FinfAttributes(u"x", 0, 2);
        Append(attributes, Record("MTIM", Bytes(c.mtime.begin(), c.mtime.end())));
        // The FILE chunk starts after the root's 16-byte header, the FINF's 16-byte header and the
        // FINF's attributes. The attributes built above with position 0 serve only to measure that
        // length.
        const auto position = static_cast<std::int32_t>(16 + 16 + attributes.size());
        // Built again with the real position. It must append the same records as the first pass,
        // or the measured position no longer points at the FILE chunk.
        attributes = FinfAttributes(u"x", position, 2);
        Append(attributes, Record("MTIM", Bytes(c.mtime.begin(), c.mtime.end())));
        Bytes archiveBytes = Chunk("HV30", {}, {Chunk("FINF", attributes)});
        Append(archiveBytes, FileChunk({1, 2}));
        const fs::path archive = dir / (std::string(c.caseName) + ".hv3");
        WriteFile(archive, archiveBytes);
        ASSERT_EQ(fresh.Open(archive), 0);
        const fs::path out = dir / c.caseName;
        ASSERT_EQ(fresh.ExtractEntry(out, 0, ExtractMode{.entryTime = c.entryTime}), 0);
        EXPECT_EQ(ReadFile(out), (Bytes{1, 2}));
        // The epoch of file_clock is left to the implementation, so the time is converted to the
        // system clock before its seconds are compared with a POSIX value.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::file_clock::to_sys(fs::last_write_time(out)).time_since_epoch()).count();
        if (c.takesIt) {
            EXPECT_EQ(seconds, march) << c.caseName;
        } else {
            // Holds because the file was written just now; it relies on the machine's clock being
            // past March 2024.
            EXPECT_GT(seconds, march) << c.caseName << ": the time of writing";
        }
    }
}

}  // namespace
}  // namespace orvane::testing
