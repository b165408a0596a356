// The chunk walk: which archives open, and which entries the file table gets, in which order.
#include <limits>

#include "reader_fixture.h"

namespace orvane::testing {
namespace {

// Builds small archives byte by byte, opens each one and checks the result code and the entry
// names in file order. Most cases are rows of one table: a row's bytes go through OpenBytes to
// disk, the reader walks them, and the same file is then walked again by a second reader that
// keeps no entries. The rows rely on the 16-byte chunk header, whose attribute, sub-chunk and data
// lengths add up with it to the chunk's total. That total decides where the parent's loop looks
// next, so many rows differ only in one length. The single tests at the end cover paths that do
// not open and how attribute records become entry fields.
Bytes Cut(Bytes bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

// A root chunk nested `depth` levels below itself, with one FINF at the bottom.
Bytes Nested(int depth) {
    Bytes inner = Finf(u"deep");
    for (int level = 0; level < depth; ++level) {
        // The chunks are built from the inside out, so only the last pass makes the root:
        // Nested(2) is HV30 around XXXX around FINF. At depth 0 the loop does not run and the bare
        // FINF is returned.
        inner = Chunk(level + 1 == depth ? "HV30" : "XXXX", {}, {inner});
    }
    return inner;
}

struct WalkCase {
    const char* label;
    Bytes archive;
    int expectedOpen;
    // Compared only when expectedOpen is 0; rows that are refused leave it empty.
    std::vector<std::u16string> expectedNames;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WalkCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.label;
}


class WalkTest : public ReaderTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, OpensAndListsEntries) {
    const WalkCase& c = GetParam();
    ASSERT_EQ(OpenBytes(c.archive), c.expectedOpen);
    if (c.expectedOpen == 0) {
        EXPECT_EQ(EntryNames(), c.expectedNames);
    }
    // Runs for refused archives too: the walk without entries must refuse them with the same code.
    // It reopens archivePath, so it has to follow OpenBytes.
    ExpectTheSameWithoutEntries(c.expectedOpen);
}

// Two rows cut this archive by counting back from its end, 18 bytes to land in the last header and
// 3 to land in the last attribute block. They depend on a short FINF staying last. HEAD adds no
// entry.
const Bytes kThreeEntries =
    Chunk("HV30", {}, {Chunk("HEAD", Record("TITL", TextValue(u"t"))), Finf(u"a"), Finf(u"b"), Finf(u"c")});

// Labels become test names, so they must be unique and hold only letters, digits and underscores.
// For the 32-bit limit, 0x7FFFFFF0 + 16 gives 0x80000000, one more than a signed 32-bit value can
// hold.
INSTANTIATE_TEST_SUITE_P(
    Archives, WalkTest,
    ::testing::Values(
        WalkCase{"header_only", ChunkHeaderBytes(tags::kHv30, 0, 0, 0), 0, {}},
        WalkCase{"empty_file", {}, -1, {}},
        WalkCase{"shorter_than_a_header", Cut(ChunkHeaderBytes(tags::kHv30, 0, 0, 0), 15), -1, {}},
        WalkCase{"head_and_three_finf_in_file_order", kThreeEntries, 0, {u"a", u"b", u"c"}},
        WalkCase{"nested_finf_comes_after_its_parent",
                 Chunk("HV30", {}, {Chunk("FINF", Record("NAME", TextValue(u"outer")), {Finf(u"inner")})}),
                 0, {u"outer", u"inner"}},
        WalkCase{"finf_without_attributes_is_an_unnamed_entry", Chunk("HV30", {}, {Chunk("FINF")}), 0,
                 {u""}},
        WalkCase{"second_name_wins",
                 Chunk("HV30", {},
                       {Chunk("FINF", [] {
                           Bytes a = Record("NAME", TextValue(u"first"));
                           Append(a, Record("NAME", TextValue(u"second")));
                           return a;
                       }())}),
                 0, {u"second"}},
        WalkCase{"finf_below_unknown_kind_is_taken",
                 Chunk("HV30", {}, {Chunk("ZZZZ", Record("NAME", TextValue(u"x")), {Finf(u"y")})}), 0,
                 {u"y"}},
        WalkCase{"finf_tag_is_case_sensitive", Chunk("HV30", {}, {Chunk("finf", Record("NAME", TextValue(u"x")))}),
                 0, {}},
        WalkCase{"root_of_another_kind_is_walked_all_the_same", Chunk("ROOT", {}, {Finf(u"r")}), 0, {u"r"}},
        WalkCase{"bytes_after_the_root_are_never_read",
                 [] {
                     Bytes a = Chunk("HV30", {}, {Finf(u"in")});
                     // This header promises 1000 attribute bytes that are not there, so a walk
                     // that went on past the root would fail instead of returning 0.
                     Append(a, ChunkHeaderBytes(tags::kFinf, 1000, 0, 0));
                     return a;
                 }(),
                 0, {u"in"}},
        WalkCase{"cut_inside_last_sub_chunk_header", Cut(kThreeEntries, kThreeEntries.size() - 18), -1, {}},
        WalkCase{"cut_inside_an_attribute_block", Cut(kThreeEntries, kThreeEntries.size() - 3), -1, {}},
        WalkCase{"cut_inside_the_last_data_area",
                 Cut(Chunk("HV30", {}, {Finf(u"a"), Chunk("FILE", {}, {}, Pattern(100))}),
                     16 + Finf(u"a").size() + 16 + 40),
                 0, {u"a"}},
        WalkCase{"sub_chunk_area_longer_than_the_file",
                 [] {
                     // The loop follows the declared 1000 bytes, not the file's size: after the
                     // one FINF it still expects a header and meets the end of the file.
                     Bytes a = ChunkHeaderBytes(tags::kHv30, 0, 1000, 0);
                     Append(a, Finf(u"a"));
                     return a;
                 }(),
                 -1, {}},
        WalkCase{"sub_chunks_overrunning_their_area_stop_the_loop",
                 [] {
                     // The first FINF is longer than the 20 bytes declared, since its header and
                     // the head of its name record already take 24. The loop is then past its area
                     // and does not reach the second.
                     Bytes a = ChunkHeaderBytes(tags::kHv30, 0, 20, 0);
                     Append(a, Finf(u"a"));
                     Append(a, Finf(u"never"));
                     return a;
                 }(),
                 0, {u"a"}},
        WalkCase{"negative_sub_chunk_length_means_none",
                 [] {
                     // The total is 16 - 40 + 100 = 76, still positive, so the negative length
                     // alone does not refuse the chunk.
                     Bytes a = ChunkHeaderBytes(tags::kHv30, 0, -40, 100);
                     Append(a, Pattern(100));
                     return a;
                 }(),
                 0, {}},
        WalkCase{"negative_attribute_length_means_none",
                 [] {
                     Bytes a = ChunkHeaderBytes(tags::kHv30, 0, 16, 0);
                     // The data length of 4 offsets the -4: the total is 16, which exactly fills
                     // the root's area and ends the loop.
                     Append(a, ChunkHeaderBytes(tags::kFinf, -4, 0, 4));
                     Append(a, Pattern(4));
                     return a;
                 }(),
                 0, {u""}},
        // Refused so that every walk ends: a backward skip, a total that cannot move the parent's
        // loop forward, and one that does not fit in 32 signed bits.
        WalkCase{"negative_data_length",  // its total, 16 + 8 - 4, is positive
                 [] {
                     Bytes a = ChunkHeaderBytes(tags::kHv30, 8, 0, -4);
                     // The 8 attribute bytes are really present, so the refusal cannot come from a
                     // block that runs past the file.
                     Append(a, Record("ZZZZ", {}));
                     return a;
                 }(),
                 -1, {}},
        WalkCase{"root_total_of_zero", ChunkHeaderBytes(tags::kHv30, -16, 0, 0), -1, {}},
        WalkCase{"total_of_zero",
                 [] {
                     Bytes a = ChunkHeaderBytes(tags::kHv30, 0, 26, 0);
                     // 16 - 16 leaves the parent's loop where it was, and it would read this same
                     // header again without end.
                     Append(a, ChunkHeaderBytes(tags::kFinf, -16, 0, 0));
                     Append(a, Finf(u"a"));
                     return a;
                 }(),
                 -1, {}},
        WalkCase{"negative_total",
                 [] {
                     Bytes a = ChunkHeaderBytes(tags::kHv30, 0, 100, 0);
                     // The total is 16 - 2147483648 = -2147483632, a step backwards.
                     Append(a, ChunkHeaderBytes(tags::kFinf, std::numeric_limits<std::int32_t>::min(), 0, 0));
                     return a;
                 }(),
                 -1, {}},
        WalkCase{"negative_total_from_the_sub_chunk_length",
                 [] {
                     Bytes a = ChunkHeaderBytes(tags::kHv30, 0, 64, 0);
                     // The total is 16 - 100 = -84. The 48 bytes below fill the root's area of 64,
                     // so a file that is too short cannot be the cause of the refusal.
                     Append(a, ChunkHeaderBytes(MakeTag("LOOP"), 0, -100, 0));
                     Append(a, Pattern(48));
                     return a;
                 }(),
                 -1, {}},
        WalkCase{"total_beyond_32_bits", ChunkHeaderBytes(tags::kHv30, 0, 0, 0x7FFFFFF0), -1, {}},
        WalkCase{"total_beyond_32_bits_from_two_lengths",
                 ChunkHeaderBytes(tags::kHv30, 0x7FFFFFFF, 0x7FFFFFFF, 0), -1, {}},
        WalkCase{"attribute_block_longer_than_the_file", ChunkHeaderBytes(tags::kHv30, 0x7FFFFF00, 0, 0), -1,
                 {}},
        WalkCase{"nesting_at_the_depth_limit", Nested(kMaxChunkDepth), 0, {u"deep"}},
        WalkCase{"nesting_beyond_the_depth_limit", Nested(kMaxChunkDepth + 1), -1, {}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.label); });

TEST_F(ReaderTest, MissingFileDoesNotOpen) {
    EXPECT_EQ(reader.Open(dir / "absent.hv3"), -1);
    EXPECT_EQ(reader.GetEntryCount(), 0);
}

// On POSIX systems a folder can be opened for reading and fails only at the first read, so this
// takes another path than a missing file.
TEST_F(ReaderTest, FolderDoesNotOpen) {
    EXPECT_EQ(reader.Open(dir.path()), -1);
}

TEST_F(ReaderTest, EntryFieldsComeFromTheirTagsAndDefaultToZero) {
    Bytes full = Record("NAME", TextValue(u"n"));
    // A negative position is stored as it stands and does not make Open fail.
    Append(full, Record("POS4", Int32Value(-7)));
    Append(full, Record("SIZE", Int32Value(1234)));
    Append(full, Record("CRC3", Int32Value(-1)));
    // One byte more than the field holds: the first eight are kept and the ninth is dropped.
    Append(full, Record("MTIM", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    Append(full, Record("TITL", TextValue(u"not an entry tag")));
    ASSERT_EQ(OpenBytes(Chunk("HV30", {}, {Chunk("FINF", full), Chunk("FINF")})), 0);

    const FileEntry set = reader.GetEntry(0);
    EXPECT_EQ(set.name, u"n");
    EXPECT_EQ(set.position, -7);
    EXPECT_EQ(set.size, 1234);
    EXPECT_EQ(set.crc, 0xFFFFFFFFu);
    EXPECT_EQ(set.mtime, (std::array<unsigned char, 8>{1, 2, 3, 4, 5, 6, 7, 8}));

    // A blank entry does not tell a bad index from a real FINF without attributes; GetEntryCount
    // has to be asked for that.
    for (int index : {1, 2, -1}) {  // an unnamed FINF, one past the end, and a negative index
        const FileEntry blank = reader.GetEntry(index);
        EXPECT_TRUE(blank.name.empty()) << index;
        EXPECT_EQ(blank.position, 0) << index;
        EXPECT_EQ(blank.size, 0) << index;
        EXPECT_EQ(blank.crc, 0u) << index;
        EXPECT_EQ(blank.mtime, (std::array<unsigned char, 8>{})) << index;
    }
}

TEST_F(ReaderTest, NamesKeepEveryUnitAndDropAnOddByte) {
    Bytes odd = TextValue(u"ab");
    // Five bytes make two 16-bit units and one left over, which must not become a third unit.
    odd.push_back(0x41);
    Bytes entries = Record("NAME", odd);
    ASSERT_EQ(OpenBytes(Chunk("HV30", {}, {Chunk("FINF", entries),
                                           Chunk("FINF", Record("NAME", TextValue(std::u16string(u"x\0y\0", 4)))),
                                           Chunk("FINF", Record("NAME", TextValue(u"한글\xD800")))})),
              0);
    // The explicit length 4 is needed on both sides, because a string built from the bare literal
    // would stop at the first zero. The lone surrogate 0xD800 must also come through unchanged, so
    // names are not checked for valid UTF-16.
    EXPECT_EQ(EntryNames(),
              (std::vector<std::u16string>{u"ab", std::u16string(u"x\0y\0", 4), u"한글\xD800"}));
}

}  // namespace
}  // namespace orvane::testing
