// Archives built to exhaust the reader: deep nesting, huge declared lengths in a tiny file, many
// entries. Each ends cleanly, and what it allocates or writes is bounded by the file's own size.
// (The depth bound itself, blocks longer than the file and totals that do not move the walk
// forward are cases of the walk's table, walk_test.cpp.)
#include <limits>

#include "hostile_fixture.h"
#include "hv3_reader.h"

namespace orvane::testing {
namespace {

constexpr std::int32_t kTwoGiB = std::numeric_limits<std::int32_t>::max();

class ResourceBoundsTest : public ::testing::Test {
protected:
    int Open(const Bytes& bytes) {
        WriteFile(dir / "a.hv3", bytes);
        return reader.Open(dir / "a.hv3");
    }
    TempDir dir;
    CHv3Reader reader;
};

// `levels` chunks, each the only sub-chunk of the one before it.
Bytes NestedChunks(std::int32_t levels) {
    Bytes out;
    out.reserve(static_cast<std::size_t>(levels) * 16);
    for (std::int32_t level = 0; level < levels; ++level) {
        const TagCode tag = level == 0 ? tags::kHv30 : MakeTag("NEST");
        Append(out, ChunkHeaderBytes(tag, 0, (levels - 1 - level) * 16, 0));
    }
    return out;
}

TEST_F(ResourceBoundsTest, HundredThousandLevelsOfNestingFailTheWalk) {
    EXPECT_EQ(Open(NestedChunks(100000)), -1);
}

TEST_F(ResourceBoundsTest, TwoGiBSubChunkAreaInATinyFileFailsAtItsEnd) {
    Bytes archive = ChunkHeaderBytes(tags::kHv30, 0, kTwoGiB - 16, 0);
    Append(archive, Chunk("FINF", FinfAttributes(u"x", 0, 0)));
    EXPECT_EQ(Open(archive), -1);
}

TEST_F(ResourceBoundsTest, TwoGiBValueLengthInsideABlockIsDropped) {
    Bytes attributes = Record("NAME", TextValue(u"kept"));
    Append(attributes, Record("SIZE", Int32Value(1), kTwoGiB));
    ASSERT_EQ(Open(Chunk("HV30", {}, {Chunk("FINF", attributes)})), 0);
    ASSERT_EQ(reader.GetEntryCount(), 1);
    EXPECT_EQ(reader.GetEntry(0).name, u"kept");
    EXPECT_EQ(reader.GetEntry(0).size, 0);
}

TEST_F(ResourceBoundsTest, TwoGiBEntryInATinyFileCopiesOnlyWhatIsThere) {
    // The FILE chunk declares 2 GiB of data and the entry agrees; 300 bytes are really there.
    Bytes archive = ArchiveWithPayload({{u"x", 0, kTwoGiB - 16}}, {});
    Append(archive, ChunkHeaderBytes(tags::kFile, 0, 0, kTwoGiB - 16));
    Append(archive, Pattern(300));
    ASSERT_EQ(Open(archive), 0);
    EXPECT_EQ(reader.ExtractEntry(dir / "out", 0), kExtractTruncated);
    EXPECT_EQ(reader.LastExtraction().bytesWritten, 300);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(ResourceBoundsTest, TwoGiBDataAreaOfTheRootIsSkippedNotRead) {
    Bytes archive = ChunkHeaderBytes(tags::kHv30, 0, 0, kTwoGiB - 16);
    Append(archive, Pattern(100));
    EXPECT_EQ(Open(archive), 0);  // nothing is read after the skip, so nothing fails
}

TEST_F(ResourceBoundsTest, HundredThousandEntries) {
    std::vector<Bytes> finfs;
    finfs.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        finfs.push_back(Chunk("FINF", FinfAttributes(i % 1000 ? u"../skipped" : u"same", 0, 0)));
    }
    const Bytes archive = Chunk("HV30", {}, finfs);
    ASSERT_EQ(Open(archive), 0);
    EXPECT_EQ(reader.GetEntryCount(), 100000);

    // The driver skips 99,900 unsafe names and tries the one safe name 100 times; its FILE chunk
    // is not where the table says (position 0 holds the root), so no file is ever written.
    fs::create_directory(dir / "in");
    WriteFile(dir / "in" / "big.hv3", archive);
    QuietPlatform platform;
    UnpackHv3((dir / "in" / "big.hv3").native(), platform);
    EXPECT_TRUE(platform.warnings.empty());
    EXPECT_EQ(FilesBelow(dir / "in" / "big"), (std::map<fs::path, Bytes>{}));
}

}  // namespace
}  // namespace orvane::testing
