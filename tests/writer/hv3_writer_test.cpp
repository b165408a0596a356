// The streaming writer: archives the reader opens with every field as written, sources that do not
// match their sizes, layouts too large for the format, a sink that fails, checksums learnt late.
#include <gtest/gtest.h>

#include <limits>

#include "hv3_reader.h"
#include "temp_dir.h"
#include "test_archives.h"

namespace orvane::testing {
namespace {

// A fixed, nonzero time stamp, so that an entry carrying it can be told from one without a time,
// which reads back as all zeros.
constexpr FileTimeBytes kTime = {0x00, 0xE8, 0x02, 0x29, 0xB7, 0x76, 0xDA, 0x01};

// `entries` and `data` run in parallel: data[i] is the content of entries[i], so both need the
// same length.
struct RoundTripCase {
    const char* label;
    std::vector<WriterEntry> entries;  // sizes are taken from `data`
    std::vector<Bytes> data;
    bool withHead;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.label;
}

// GoogleTest builds a new fixture for each case, so each one gets its own TempDir and the fixed
// file names do not collide.
class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {
protected:
    TempDir dir;
};

// Builds the archive in memory, compares its length with the computed layout, then writes it to
// disk and checks what the reader returns against the case.
TEST_P(RoundTripTest, ReaderFindsEveryFieldAndByte) {
    const RoundTripCase& c = GetParam();
    ArchiveContents contents;
    contents.rootAttributes = Record("VERS", Int32Value(3));
    if (c.withHead) {
        contents.headAttributes = Record("TITL", TextValue(u"제목"));
    }
    contents.entries = c.entries;
    const Bytes archive = ArchiveInMemory(contents, c.data);
    ASSERT_FALSE(archive.empty());
    // The entries copied from the case still have size 0. LayOut needs the real sizes, or the
    // archive length and the positions compared below would be those of empty files.
    for (std::size_t i = 0; i < c.data.size(); ++i) {
        contents.entries[i].size = c.data[i].size();
    }
    EXPECT_EQ(static_cast<std::int64_t>(archive.size()), LayOut(contents).archiveLength);

    WriteFile(dir / "a.hv3", archive);
    CHv3Reader reader;
    ASSERT_EQ(reader.Open(dir / "a.hv3"), 0);
    EXPECT_EQ(reader.Vers(), 3);
    // An archive without a HEAD opens normally and gives an empty title.
    EXPECT_EQ(reader.Titl(), c.withHead ? u"제목" : u"");
    ASSERT_EQ(reader.GetEntryCount(), static_cast<int>(c.entries.size()));
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        const FileEntry entry = reader.GetEntry(static_cast<int>(i));
        EXPECT_EQ(entry.name, c.entries[i].name);
        EXPECT_EQ(entry.position, LayOut(contents).positions[i]);
        EXPECT_EQ(entry.size, static_cast<std::int32_t>(c.data[i].size()));
        // A missing optional field is no error for the reader: an absent checksum reads as 0 and
        // an absent time as eight zero bytes.
        EXPECT_EQ(entry.crc, c.entries[i].crc.value_or(0));
        EXPECT_EQ(entry.mtime, c.entries[i].mtime.value_or(FileTimeBytes{}));
        const auto out = dir / ("out" + std::to_string(i));
        ASSERT_EQ(reader.ExtractEntry(out, static_cast<std::uint32_t>(i)), 0);
        EXPECT_EQ(ReadFile(out), c.data[i]);
    }
}

// The checksums here are plain literals, not computed from the data; they only have to come back
// as given, and extraction must still return 0. The sizes 0, 4096 and 4097 cover an empty entry
// between others and both sides of a block boundary.
INSTANTIATE_TEST_SUITE_P(
    Archives, RoundTripTest,
    ::testing::Values(
        RoundTripCase{"no_entries", {}, {}, true},
        RoundTripCase{"no_head", {{u"a", 0, {}, {}}}, {AsciiBytes("abc")}, false},
        RoundTripCase{"empty_and_block_sizes",
                      {{u"empty", 0, 1u, kTime}, {u"4096", 0, 2u, kTime}, {u"4097", 0, 3u, kTime}},
                      {{}, Pattern(4096), Pattern(4097, 2)},
                      true},
        RoundTripCase{"korean_and_non_bmp_names_with_separators",
                      {{u"폴더\\한글.txt", 0, 0xFFFFFFFFu, {}}, {u"\U0001F600\\deep\\x", 0, {}, kTime}},
                      {AsciiBytes("x"), Pattern(300)},
                      true},
        RoundTripCase{"larger_than_a_copy_block", {{u"big", 0, {}, {}}}, {Pattern(600 * 1024)}, true}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.label); });

// A source that hands out `length` bytes, in pieces of at most 1000.
class CountingSource final : public EntrySource {
public:
    explicit CountingSource(std::uint64_t length) : m_left(length) {}
    std::size_t Read(unsigned char* buffer, std::size_t capacity) override {
        // The short pieces make the writer loop until it has everything. With a buffer of 1000 or
        // more, 5001 bytes arrive as five reads of 1000, one of 1, and then 0 for the end. The
        // explicit template argument is needed because the three values have different types.
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>({capacity, m_left, 1000}));
        std::fill_n(buffer, count, 0x5A);
        m_left -= count;
        return count;
    }

private:
    // Bytes still to be handed out; once it is 0, further reads return 0.
    std::uint64_t m_left;
};

// `planned` is the size the archive is laid out with, `actual` is how many bytes the source really
// delivers.
struct SourceCase {
    const char* label;
    std::uint64_t planned;
    std::uint64_t actual;
    WriteStatus expected;
};

void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.label;
}

class SourceSizeTest : public ::testing::TestWithParam<SourceCase> {};

// Begin sees only the planned size and must succeed in each case; a mismatch can first show in
// CopyEntry, when the source is read.
TEST_P(SourceSizeTest, DataMustMatchTheLaidOutSize) {
    const SourceCase& c = GetParam();
    MemorySink sink;
    CHv3Writer writer(sink, {{}, {}, {{u"x", c.planned, {}, {}}}});
    ASSERT_EQ(writer.Begin(), WriteStatus::kOk);
    CountingSource source(c.actual);
    EXPECT_EQ(writer.CopyEntry(0, source), c.expected);
}

// The mismatches are a single byte in either direction, both at 5000 and at 0, where a loop that
// stops at the planned size could miss the extra byte.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SourceSizeTest,
    ::testing::Values(SourceCase{"exact", 5000, 5000, WriteStatus::kOk},
                      SourceCase{"exact_empty", 0, 0, WriteStatus::kOk},
                      SourceCase{"one_byte_short", 5000, 4999, WriteStatus::kSourceShorter},
                      SourceCase{"empty_for_a_planned_byte", 1, 0, WriteStatus::kSourceShorter},
                      SourceCase{"one_byte_long", 5000, 5001, WriteStatus::kSourceLonger},
                      SourceCase{"data_for_a_planned_empty_file", 0, 1, WriteStatus::kSourceLonger}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.label); });

// The largest size leaves 82 bytes for everything but the data: three chunk headers of 16, a name
// record of 8 + 2 for the one-unit name, and 24 for the position and size records of 12 each. The
// two halves add up to kMax - 1, so their data alone would fit and only the headers push them
// over. The two largest 64-bit sizes wrap to 2^64 - 2 when added, so a plain sum cannot be relied
// on to detect them.
TEST(WriterLimits, LayoutsPastTheSigned32BitRangeWriteNothing) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* label;
        std::vector<std::uint64_t> sizes;
        bool fits;
    } cases[] = {
        {"largest_archive", {kMax - 16 - 16 - 16 - 8 - 2 - 24}, true},
        {"one_byte_more", {kMax - 16 - 16 - 16 - 8 - 2 - 24 + 1}, false},
        {"one_entry_over_2_gib", {kMax + 1}, false},
        {"two_entries_together_over", {kMax / 2, kMax / 2}, false},
        {"sizes_beyond_63_bits", {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max()},
         false},
    };
    for (const Case& c : cases) {
        ArchiveContents contents;
        for (std::uint64_t size : c.sizes) {
            contents.entries.push_back({u"x", size, {}, {}});
        }
        EXPECT_EQ(LayOut(contents).Fits(), c.fits) << c.label;
        // Only the layouts that do not fit go to a writer; the fitting one would need 2 GiB of
        // data. The empty sink shows that Begin refuses before its first write, leaving no partial
        // header behind.
        if (!c.fits) {
            MemorySink sink;
            CHv3Writer writer(sink, contents);
            EXPECT_EQ(writer.Begin(), WriteStatus::kTooLarge) << c.label;
            EXPECT_TRUE(sink.bytes().empty()) << c.label;
        }
    }
}

// Refuses bytes once `capacity` have been written.
class FullSink final : public ArchiveSink {
public:
    explicit FullSink(std::size_t capacity) : m_capacity(capacity) {}
    bool Write(const unsigned char*, std::size_t length) override {
        // Written as a subtraction so that a huge `length` cannot overflow a sum. It cannot wrap
        // either, since m_written never passes m_capacity. A write that exactly fills the room is
        // accepted; a refused one takes nothing and leaves the count as it was.
        if (length > m_capacity - m_written) {
            return false;
        }
        m_written += length;
        return true;
    }
    // Accepts everything, so that a failure in the test can only come from Write.
    bool Overwrite(std::uint64_t, const unsigned char*, std::size_t) override { return true; }

private:
    std::size_t m_capacity;
    std::size_t m_written = 0;
};

// The data alone is 1000 bytes and the headers come on top, so even the largest capacity is too
// small. Depending on the capacity the refusal comes in Begin or in CopyEntry, and both must
// report the same status.
TEST(WriterSink, ARefusedWriteIsReportedWhereverItHappens) {
    const Bytes data = Pattern(1000);
    for (std::size_t capacity : {0, 10, 100, 1000}) {
        FullSink sink(capacity);
        CHv3Writer writer(sink, {{}, Record("TITL", TextValue(u"t")), {{u"x", data.size(), {}, {}}}});
        WriteStatus status = writer.Begin();
        if (status == WriteStatus::kOk) {
            MemorySource source(data);
            status = writer.CopyEntry(0, source);
        }
        EXPECT_EQ(status, WriteStatus::kOutputFailed) << capacity;
    }
}

TEST(WriterChecksums, ChecksumsLearntWhileCopyingReachTheTable) {
    const std::vector<Bytes> data = {Pattern(10), Pattern(20, 2), Pattern(30, 3)};
    MemorySink sink;
    // The 0u given to a and b is a placeholder that reserves a checksum record in the layout. c
    // has no value, so no room is set aside and none can be added later, because that would move
    // everything behind it.
    CHv3Writer writer(sink, {{}, {}, {{u"a", 10, 0u, {}}, {u"b", 20, 0u, {}}, {u"c", 30, {}, {}}}});
    ASSERT_EQ(writer.Begin(), WriteStatus::kOk);
    for (std::size_t i = 0; i < data.size(); ++i) {
        MemorySource source(data[i]);
        ASSERT_EQ(writer.CopyEntry(i, source), WriteStatus::kOk);
    }
    EXPECT_TRUE(writer.SetEntryCrc(0, 0x11111111u));
    EXPECT_TRUE(writer.SetEntryCrc(1, 0xFFFFFFFFu));
    EXPECT_FALSE(writer.SetEntryCrc(2, 5u)) << "c was laid out without a CRC3 record";
    // Index 3 is one past the last of the three entries.
    EXPECT_FALSE(writer.SetEntryCrc(3, 5u));
    // Finish has to come after the last SetEntryCrc and before the bytes are used, so the archive
    // is read back only from here on.
    ASSERT_EQ(writer.Finish(), WriteStatus::kOk);

    TempDir dir;
    WriteFile(dir / "a.hv3", sink.bytes());
    CHv3Reader reader;
    ASSERT_EQ(reader.Open(dir / "a.hv3"), 0);
    EXPECT_EQ(reader.GetEntry(0).crc, 0x11111111u);
    EXPECT_EQ(reader.GetEntry(1).crc, 0xFFFFFFFFu);
    EXPECT_EQ(reader.GetEntry(2).crc, 0u);
    // Extracting the last entry shows that rewriting the table left the data intact.
    ASSERT_EQ(reader.ExtractEntry(dir / "c", 2), 0);
    EXPECT_EQ(ReadFile(dir / "c"), data[2]);
}

// An entry's bytes as ReadEntry delivers them: no file per entry, which costs seconds under Wine.
class CollectingSink final : public EntrySink {
public:
    // Appends, because one entry may arrive in several calls; the empty error code means success.
    std::error_code Write(const char* data, std::size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
        return {};
    }
    Bytes bytes;
};

// The table is rewritten in batches once the checksums are known: a table of several batches
// must come back entry by entry, each batch at its own place.
TEST(WriterChecksums, ATableOfManyBatchesIsRewrittenWhole) {
    constexpr std::size_t kEntries = 4000;
    std::vector<Bytes> data;
    ArchiveContents contents;
    std::size_t dataBytes = 0;
    for (std::size_t i = 0; i < kEntries; ++i) {
        // Sizes run from 7 to 19 and the seed changes with each entry, so data read from a
        // neighbour's position would not match.
        data.push_back(Pattern(7 + i % 13, static_cast<unsigned>(i)));
        dataBytes += data.back().size();
        // Starting at 10000 keeps the number at five digits, so each name has 22 characters and
        // each table entry the same length. The names are plain ASCII, which is why copying them
        // char by char into UTF-16 below is correct.
        const std::string name = "shelf/volume-" + std::to_string(10000 + i) + ".txt";
        contents.entries.push_back({std::u16string(name.begin(), name.end()), data.back().size(), 0u, {}});
    }
    MemorySink sink;
    CHv3Writer writer(sink, contents);
    ASSERT_EQ(writer.Begin(), WriteStatus::kOk);
    for (std::size_t i = 0; i < kEntries; ++i) {
        MemorySource source(data[i]);
        ASSERT_EQ(writer.CopyEntry(i, source), WriteStatus::kOk);
        // Each entry gets its own checksum, so a batch written at the wrong place shows up as a
        // wrong value.
        ASSERT_TRUE(writer.SetEntryCrc(i, 0xC0DE0000u + static_cast<std::uint32_t>(i)));
    }
    ASSERT_EQ(writer.Finish(), WriteStatus::kOk);
    // Guards the test itself. An entry takes 16 bytes of header, 52 of name record and 36 for
    // position, size and checksum, 104 in all; 4000 of them make 416000 bytes, above the 262144
    // required here. With fewer entries or shorter names the test could pass without reaching a
    // second batch.
    ASSERT_GT(sink.bytes().size() - dataBytes, 256 * 1024U) << "the table must span several batches";

    TempDir dir;
    WriteFile(dir / "many.hv3", sink.bytes());
    CHv3Reader reader;
    ASSERT_EQ(reader.Open(dir / "many.hv3"), 0);
    ASSERT_EQ(reader.GetEntryCount(), static_cast<std::int32_t>(kEntries));
    for (std::size_t i = 0; i < kEntries; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        ASSERT_EQ(reader.GetEntry(index).name, contents.entries[i].name) << i;
        ASSERT_EQ(reader.GetEntry(index).crc, 0xC0DE0000u + i) << i;
        // A new sink for each entry, since it only ever appends; it hides the archive's sink of
        // the same name.
        CollectingSink sink;
        ASSERT_EQ(reader.ReadEntry(static_cast<std::uint32_t>(i), sink), 0) << i;
        ASSERT_EQ(sink.bytes, data[i]) << i;
    }
}

TEST(WriterOrder, EntriesOutOfOrderOrMissingAreRefused) {
    const Bytes data = Pattern(3);
    MemorySink sink;
    CHv3Writer writer(sink, {{}, {}, {{u"a", 3, {}, {}}, {u"b", 3, {}, {}}}});
    ASSERT_EQ(writer.Begin(), WriteStatus::kOk);
    // The refused call gets its own source, so entry 0 starts from one that has not been read. The
    // refusal must not spoil the writer: entry 0 is still accepted afterwards.
    MemorySource skipped(data);
    EXPECT_EQ(writer.CopyEntry(1, skipped), WriteStatus::kOutputFailed);
    MemorySource first(data);
    ASSERT_EQ(writer.CopyEntry(0, first), WriteStatus::kOk);
    EXPECT_EQ(writer.Finish(), WriteStatus::kOutputFailed) << "entry 1 was never written";
}

}  // namespace
}  // namespace orvane::testing
