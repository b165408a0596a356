// The FILE chunks after the table: passed over unread where the table accounts for each of them,
// and checked when their entry is copied.
#include "reader_fixture.h"

namespace orvane::testing {
namespace {

const std::vector<EntrySpec> kEntries = {{u"a", Pattern(40, 1)}, {u"b", Pattern(50, 2)}, {u"c", Pattern(60, 3)}};

// Where entry `index`'s FILE chunk begins: the chunks close the archive in table order.
std::size_t FileChunkAt(const Bytes& archive, std::size_t index) {
    std::size_t at = archive.size();
    for (std::size_t i = kEntries.size(); i-- > index;) {
        at -= kChunkHeaderSize + kEntries[i].data.size();
    }
    return at;
}

void PutI32(Bytes& bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
}

struct FileChunksCase {
    const char* label;
    void (*change)(Bytes&);
    int expectedOpen;
    bool cut;
    std::vector<std::int32_t> expectedCopies;  // ExtractEntry's result for each entry
};

void PrintTo(const FileChunksCase& c, std::ostream* os) {
    *os << c.label;
}

class FileChunksTest : public ReaderTest, public ::testing::WithParamInterface<FileChunksCase> {};

TEST_P(FileChunksTest, OpenAndCopies) {
    const FileChunksCase& c = GetParam();
    Bytes archive = BuildArchive(kEntries);
    c.change(archive);
    ASSERT_EQ(OpenBytes(archive), c.expectedOpen);
    ExpectTheSameWithoutEntries(c.expectedOpen);
    if (c.expectedOpen != 0) {
        return;
    }
    EXPECT_EQ(reader.Cut().has_value(), c.cut);
    ASSERT_EQ(reader.GetEntryCount(), static_cast<int>(c.expectedCopies.size()));
    for (std::size_t i = 0; i < c.expectedCopies.size(); ++i) {
        EXPECT_EQ(reader.ExtractEntry(dir / ("out" + std::to_string(i)), static_cast<std::uint32_t>(i)),
                  c.expectedCopies[i])
            << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FileChunksTest,
    ::testing::Values(
        FileChunksCase{"writer_layout", [](Bytes&) {}, 0, false, {0, 0, 0}},
        // Unread at Open, so only the entry whose header it is fails, when it is copied.
        FileChunksCase{"second_header_declares_other_data",
                       [](Bytes& a) { PutI32(a, FileChunkAt(a, 1) + kChunkDataLengthOffset, 51); }, 0, false,
                       {0, kExtractBadFileChunk, 0}},
        // A FILE chunk of the entry's size is copied whatever its other lengths say.
        FileChunksCase{"third_header_declares_a_sub_chunk_area",
                       [](Bytes& a) { PutI32(a, FileChunkAt(a, 2) + kChunkSubChunkLengthOffset, 1000); }, 0,
                       false, {0, 0, 0}},
        // The first header is read: one of another kind is walked as it always was.
        FileChunksCase{"first_header_of_another_kind",
                       [](Bytes& a) { a[FileChunkAt(a, 0) + kChunkTagOffset] = 'H'; }, 0, false,
                       {kExtractBadFileChunk, 0, 0}},
        FileChunksCase{"first_header_declares_a_sub_chunk_area",
                       [](Bytes& a) { PutI32(a, FileChunkAt(a, 0) + kChunkSubChunkLengthOffset, 1000); }, -1,
                       false, {}},
        // A cut inside the chunks is told as it always was: the walk reads on to it.
        FileChunksCase{"cut_inside_the_second_data_area",
                       [](Bytes& a) { a.resize(FileChunkAt(a, 1) + kChunkHeaderSize + 10); }, -1, false, {}},
        FileChunksCase{"cut_inside_the_last_data_area",
                       [](Bytes& a) { a.resize(a.size() - 10); }, 0, true, {0, 0, kExtractTruncated}}),
    [](const ::testing::TestParamInfo<FileChunksCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane::testing
