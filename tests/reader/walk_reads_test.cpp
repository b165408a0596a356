// What the walk reads: a table in a few large reads, and the data areas of huge entries never.
#include <fstream>

#include "reader_fixture.h"

namespace orvane::testing {
namespace {

#ifdef __linux__

// The process's read counters: bytes asked of read(2) and its kin, and the calls made.
struct ReadCounters {
    long long bytes = -1;
    long long calls = -1;
};

ReadCounters CountReads() {
    ReadCounters counters;
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            counters.bytes = value;
        } else if (key == "syscr:") {
            counters.calls = value;
        }
    }
    return counters;
}

constexpr std::int32_t kHugeEntrySize = 357913941;  // three of them make about 1 GiB

// Three entries of about a third of a GiB each in the writer's layout, their data areas left as
// holes, so the file takes next to no space.
void WriteHugeArchive(const std::filesystem::path& path) {
    std::vector<Bytes> finfs;
    std::int64_t finfLength = 0;
    for (int pass = 0; pass < 2; ++pass) {  // the positions depend on the table's own length
        finfs.clear();
        std::int64_t position = kChunkHeaderSize + finfLength;
        for (const char16_t* name : {u"one", u"two", u"six"}) {
            finfs.push_back(Chunk("FINF", FinfAttributes(name, static_cast<std::int32_t>(position), kHugeEntrySize)));
            position += kChunkHeaderSize + kHugeEntrySize;
        }
        finfLength = 0;
        for (const Bytes& finf : finfs) {
            finfLength += static_cast<std::int64_t>(finf.size());
        }
    }
    const std::int64_t rootArea = finfLength + 3 * (kChunkHeaderSize + std::int64_t{kHugeEntrySize});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto put = [&out](std::int64_t at, const Bytes& bytes) {
        out.seekp(at);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    put(0, ChunkHeaderBytes(tags::kHv30, 0, static_cast<std::int32_t>(rootArea), 0));
    std::int64_t at = kChunkHeaderSize;
    for (const Bytes& finf : finfs) {
        put(at, finf);
        at += static_cast<std::int64_t>(finf.size());
    }
    for (int entry = 0; entry < 3; ++entry) {
        put(at, ChunkHeaderBytes(tags::kFile, 0, 0, kHugeEntrySize));
        at += kChunkHeaderSize + kHugeEntrySize;
    }
    out.close();
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(at));
}

// 20,000 entries in the writer's layout: a table of about 1.3 MB, then 20 MB of FILE chunks.
void WriteLongTable(const std::filesystem::path& path) {
    std::vector<EntrySpec> entries;
    for (int i = 0; i < 20000; ++i) {
        std::string name = "folder/entry-" + std::to_string(i);
        entries.push_back({std::u16string(name.begin(), name.end()), Pattern(1024, static_cast<unsigned>(i))});
    }
    WriteFile(path, BuildArchive(entries));
}

struct ReadsCase {
    const char* label;
    void (*write)(const std::filesystem::path&);
    int entries;
    long long mostBytes;
    long long mostCalls;
};

void PrintTo(const ReadsCase& c, std::ostream* os) {
    *os << c.label;
}

class WalkReadsTest : public ReaderTest, public ::testing::WithParamInterface<ReadsCase> {};

TEST_P(WalkReadsTest, OpenReadsNoMoreThanTheTable) {
    const ReadsCase& c = GetParam();
    archivePath = dir / "archive.hv3";
    c.write(archivePath);
    const ReadCounters before = CountReads();
    ASSERT_EQ(reader.Open(archivePath), 0);
    const ReadCounters after = CountReads();
    ASSERT_GE(before.bytes, 0) << "/proc/self/io is not readable";
    EXPECT_EQ(reader.GetEntryCount(), c.entries);
    EXPECT_LE(after.bytes - before.bytes, c.mostBytes);
    EXPECT_LE(after.calls - before.calls, c.mostCalls);
    EXPECT_FALSE(reader.Cut().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WalkReadsTest,
    ::testing::Values(
        // Each of the three headers after a data area costs one small read; the data none.
        ReadsCase{"three_entries_of_a_gibibyte", WriteHugeArchive, 3, 64 * 1024, 8},
        // Reads that double while the chunks keep coming: a few dozen calls for the whole table,
        // where blocks of a fixed few KiB would take hundreds; the FILE chunks after it unread.
        ReadsCase{"table_of_twenty_thousand_entries", WriteLongTable, 20000, 4 * 1024 * 1024, 24}),
    [](const ::testing::TestParamInfo<ReadsCase>& info) { return std::string(info.param.label); });

TEST_F(ReaderTest, LongTableKeepsEveryEntryInOrder) {
    archivePath = dir / "archive.hv3";
    WriteLongTable(archivePath);
    ASSERT_EQ(reader.Open(archivePath), 0);
    ASSERT_EQ(reader.GetEntryCount(), 20000);
    for (int i : {0, 1, 4095, 12345, 19999}) {
        const std::string name = "folder/entry-" + std::to_string(i);
        EXPECT_EQ(reader.GetEntry(i).name, std::u16string(name.begin(), name.end())) << i;
        EXPECT_EQ(reader.GetEntry(i).size, 1024) << i;
        EXPECT_TRUE(reader.DataInFile(reader.GetEntry(i))) << i;
    }
}

#endif

}  // namespace
}  // namespace orvane::testing
