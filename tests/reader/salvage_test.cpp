// The salvaging open: which cut archives give up which entries, and which faults are still refused.
#include <optional>

#include "reader_fixture.h"

namespace orvane::testing {
namespace {

enum class Layout { TableFirst, Beside };

// Three entries, the middle one larger than the reader's window, in either layout.
Bytes ThreeEntries(Layout layout) {
    const std::vector<EntrySpec> entries = {{u"a", Pattern(100, 1)}, {u"b", Pattern(70000, 2)},
                                            {u"c", Pattern(300, 3)}};
    return layout == Layout::TableFirst ? BuildArchive(entries) : BuildArchiveBeside(entries);
}

// Where the root's `occurrence`-th sub-chunk of kind `tag` begins; a test that names a chunk the
// archive lacks fails here.
std::size_t ChunkStart(const Bytes& archive, const char (&tag)[5], int occurrence) {
    const std::size_t start = RootChunkStart(archive, tag, occurrence);
    if (start == archive.size()) {
        ADD_FAILURE() << "no such chunk";
        return 0;
    }
    return start;
}

// The archive ends `offset` bytes into that chunk (16: right after its header).
struct CutPoint {
    char tag[5];
    int occurrence;
    std::size_t offset;
};

struct SalvageCase {
    const char* label;
    Layout layout;
    CutPoint cut;
    std::vector<std::u16string> names;  // the entries kept
    std::vector<bool> dataInFile;       // for each kept entry
    bool tableWhole;                    // the cut cost no entry of the table
    bool walkWhole = false;             // Open's walk passes every header: it finds the cut itself
};

void PrintTo(const SalvageCase& c, std::ostream* os) {
    *os << c.label;
}

class SalvageTest : public ReaderTest, public ::testing::WithParamInterface<SalvageCase> {};

TEST_P(SalvageTest, KeepsWhatLiesBeforeTheCut) {
    const SalvageCase& c = GetParam();
    Bytes archive = ThreeEntries(c.layout);
    archive.resize(ChunkStart(archive, c.cut.tag, c.cut.occurrence) + c.cut.offset);
    archivePath = dir / "archive.hv3";
    WriteFile(archivePath, archive);

    // Open takes what its walk takes, and tells a cut after every header from what they declare.
    EXPECT_EQ(reader.Open(archivePath), c.walkWhole ? 0 : -1);
    EXPECT_EQ(reader.Cut().has_value(), c.walkWhole);
    ASSERT_EQ(reader.OpenSalvaging(archivePath), 0);
    ExpectTheSameWithoutEntries(0, true);
    EXPECT_EQ(EntryNames(), c.names);
    ASSERT_TRUE(reader.Cut().has_value());
    EXPECT_EQ(reader.Cut()->fileSize, static_cast<std::int64_t>(archive.size()));
    EXPECT_EQ(reader.Cut()->tableWhole, c.tableWhole);
    std::vector<bool> dataInFile;
    for (const FileEntry& entry : reader.Entries()) {
        dataInFile.push_back(reader.DataInFile(entry));
    }
    EXPECT_EQ(dataInFile, c.dataInFile);

    // A kept entry whose data is whole comes out whole; one whose data is cut, cut.
    for (std::uint32_t index = 0; index < dataInFile.size(); ++index) {
        const std::int32_t code = reader.ExtractEntry(dir / "out", index);
        if (dataInFile[index]) {
            EXPECT_EQ(code, 0) << index;
            EXPECT_EQ(ReadFile(dir / "out"), Pattern(static_cast<std::size_t>(reader.GetEntry(static_cast<int>(index)).size), index + 1))
                << index;
        } else {
            EXPECT_NE(code, 0) << index;
        }
    }
}

const std::vector<std::u16string> kAll = {u"a", u"b", u"c"};

INSTANTIATE_TEST_SUITE_P(
    CutPoints, SalvageTest,
    ::testing::Values(
        // All FINF chunks first: a cut in the data keeps the whole table.
        SalvageCase{"table_first_cut_in_a_middle_data_area", Layout::TableFirst, {"FILE", 1, 16 + 5000}, kAll,
                    {true, false, false}, true},
        SalvageCase{"table_first_cut_in_the_first_data_area", Layout::TableFirst, {"FILE", 0, 20}, kAll,
                    {false, false, false}, true},
        SalvageCase{"table_first_cut_in_a_file_chunk_header", Layout::TableFirst, {"FILE", 2, 7}, kAll,
                    {true, true, false}, true},
        SalvageCase{"table_first_cut_right_after_the_table", Layout::TableFirst, {"FILE", 0, 0}, kAll,
                    {false, false, false}, true},
        SalvageCase{"table_first_cut_in_a_finf_header", Layout::TableFirst, {"FINF", 1, 5}, {u"a"}, {false},
                    false},
        SalvageCase{"table_first_cut_in_a_finf_attribute_record", Layout::TableFirst, {"FINF", 2, 16 + 9},
                    {u"a", u"b"}, {false, false}, false},
        // Each FINF beside its data: what follows the cut cannot be counted.
        SalvageCase{"beside_cut_in_a_data_area", Layout::Beside, {"FILE", 0, 16 + 50}, {u"a"}, {false}, false},
        SalvageCase{"beside_cut_in_a_finf_attribute_block", Layout::Beside, {"FINF", 1, 16 + 3}, {u"a"},
                    {true}, false},
        SalvageCase{"beside_cut_in_a_file_chunk_header", Layout::Beside, {"FILE", 1, 4}, {u"a", u"b"},
                    {true, false}, false},
        SalvageCase{"beside_cut_between_two_chunks", Layout::Beside, {"FINF", 2, 0}, {u"a", u"b"},
                    {true, true}, false},
        // A cut in the last data area is no failure of the walk: Open itself finds it, from the
        // root's declared end and the last entry's FILE chunk, with the whole table.
        SalvageCase{"table_first_cut_in_the_last_data_area", Layout::TableFirst, {"FILE", 2, 16 + 10}, kAll,
                    {true, true, false}, true, true},
        SalvageCase{"beside_cut_in_the_last_data_area", Layout::Beside, {"FILE", 2, 16 + 10}, kAll,
                    {true, true, false}, true, true},
        SalvageCase{"table_first_cut_one_byte_short", Layout::TableFirst, {"FILE", 2, 16 + 299}, kAll,
                    {true, true, false}, true, true}),
    [](const ::testing::TestParamInfo<SalvageCase>& info) { return std::string(info.param.label); });

// Patches the 32-bit little-endian value at `offset`.
Bytes Patched(Bytes bytes, std::size_t offset, std::int32_t value) {
    const Bytes encoded = Int32Value(value);
    std::copy(encoded.begin(), encoded.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

Bytes CutInMiddleData() {
    Bytes archive = ThreeEntries(Layout::TableFirst);
    archive.resize(ChunkStart(archive, "FILE", 1) + 16 + 5000);
    return archive;
}

struct RefusedCase {
    const char* label;
    Bytes archive;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.label;
}

class SalvageRefusalTest : public ReaderTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SalvageRefusalTest, IsRefusedAsByOpen) {
    archivePath = dir / "archive.hv3";
    WriteFile(archivePath, GetParam().archive);
    EXPECT_EQ(reader.OpenSalvaging(archivePath), -1);
    EXPECT_EQ(reader.GetEntryCount(), 0);
    EXPECT_FALSE(reader.Cut().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    OtherFaults, SalvageRefusalTest,
    ::testing::Values(
        RefusedCase{"cut_before_the_first_entry",
                    [] {
                        Bytes archive = ThreeEntries(Layout::TableFirst);
                        archive.resize(ChunkStart(archive, "FINF", 0) + 20);
                        return archive;
                    }()},
        RefusedCase{"root_header_cut",
                    [] {
                        Bytes archive = ChunkHeaderBytes(tags::kHv30, 0, 100, 0);
                        archive.resize(10);
                        return archive;
                    }()},
        // A garbage length looks like a cut by itself; it cannot fit the parent's area.
        RefusedCase{"attribute_length_past_the_parent_area",
                    [] {
                        const Bytes whole = ThreeEntries(Layout::TableFirst);
                        return Patched(whole, ChunkStart(whole, "FINF", 1) + 4, 0x7FFFFF00);
                    }()},
        // Open passes over a chunk that overruns its parent's area and then meets the end of
        // the file; taken for a cut, it would make the rest of the walk read garbage.
        RefusedCase{"chunk_past_its_parent_area",
                    [] {
                        const Bytes archive = Chunk(
                            "HV30", {}, {Chunk("XXXX", {}, {FileChunk(Pattern(100))}), Finf(u"z")});
                        return Patched(archive, 16 + 16 + 12, 5000);
                    }()},
        // Bytes left in the root's area too few for a chunk header: no chunk was ever cut there.
        RefusedCase{"end_in_a_fragment_too_short_for_a_chunk_header",
                    [] {
                        Bytes archive = Chunk("HV30", {}, {Finf(u"z")});
                        const auto area = static_cast<std::int32_t>(archive.size() - 16);
                        archive = Patched(archive, 8, area + 8);
                        Append(archive, Bytes(4, 0));
                        return archive;
                    }()},
        RefusedCase{"negative_data_length_before_the_cut",
                    [] {
                        Bytes archive = Chunk("HV30", {}, {ChunkHeaderBytes(MakeTag("ZZZZ"), 8, 0, -4),
                                                           Chunk("FILE", {}, {}, Pattern(100))});
                        archive.resize(archive.size() - 50);
                        return archive;
                    }()}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

// Every prefix of both layouts: kept are exactly the entries whose FINF chunk ends before the
// cut (refused when there is none), and each of them whose data is in the file comes out whole.
TEST_F(ReaderTest, EveryPrefixKeepsTheFinfChunksBeforeTheCut) {
    archivePath = dir / "archive.hv3";
    for (const Layout layout : {Layout::TableFirst, Layout::Beside}) {
        const Bytes whole = ThreeEntries(layout);
        std::vector<std::pair<std::size_t, std::u16string>> finfEnds;
        for (int occurrence = 0; occurrence < 3; ++occurrence) {
            const std::size_t start = ChunkStart(whole, "FINF", occurrence);
            finfEnds.emplace_back(start + 16 + LoadU32(&whole[start + 4]), std::u16string(1, u"abc"[occurrence]));
        }
        // Byte by byte around the table and each FINF chunk, in larger steps through the data.
        const auto step = [&](std::size_t length) -> std::size_t {
            for (const auto& [end, name] : finfEnds) {
                if (length + 120 >= end && length <= end + 40) {
                    return 1;
                }
            }
            return 331;
        };
        for (std::size_t length = 0; length < whole.size(); length += step(length)) {
            WriteFile(archivePath, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            const bool opens = reader.Open(archivePath) == 0;
            const int salvaged = reader.OpenSalvaging(archivePath);
            std::vector<std::u16string> expected;
            for (const auto& [end, name] : finfEnds) {
                if (end <= length) {
                    expected.push_back(name);
                }
            }
            // Nothing to give up before the first whole FINF chunk.
            ASSERT_EQ(salvaged, expected.empty() ? -1 : 0) << length;
            if (salvaged != 0) {
                continue;
            }
            // Every prefix is shorter than the archive declares: always a cut, whichever walk saw it.
            EXPECT_TRUE(reader.Cut().has_value()) << length << (opens ? " (Open walked it)" : "");
            ASSERT_EQ(EntryNames(), expected) << length;
            for (std::uint32_t index = 0; index < expected.size(); ++index) {
                if (reader.DataInFile(reader.GetEntry(static_cast<int>(index)))) {
                    ASSERT_EQ(reader.ExtractEntry(dir / "out", index), 0) << length;
                    EXPECT_EQ(ReadFile(dir / "out"), Pattern(static_cast<std::size_t>(reader.GetEntry(static_cast<int>(index)).size), index + 1)) << length;
                }
            }
        }
    }
}

// Open tells a cut from what the tree declares once its walk has passed every header: the root's
// end and each entry's FILE chunk (POS4 + 16 + SIZE). Bytes after the root's end are no part of
// the archive, and a position that cannot be one is damage, not a cut.
struct DeclaredEndCase {
    const char* label;
    Bytes archive;
    bool cut;
};

Bytes RootWithDataArea(std::size_t dataLength) {
    const Bytes finfOnly = Chunk("HV30", {}, {Chunk("FINF", FinfAttributes(u"a", 0, 0))});
    // The FINF's FILE chunk follows it inside the root; its position is known once the FINF is.
    const auto filePosition = static_cast<std::int32_t>(finfOnly.size());
    return Chunk("HV30", {},
                 {Chunk("FINF", FinfAttributes(u"a", filePosition, 10)), FileChunk(Pattern(10, 1))},
                 Bytes(dataLength, 0x5A));
}

Bytes Shortened(Bytes bytes, std::size_t by) {
    bytes.resize(bytes.size() - by);
    return bytes;
}

Bytes Longer(Bytes bytes, std::size_t by) {
    bytes.resize(bytes.size() + by, 0xEE);
    return bytes;
}

TEST_F(ReaderTest, OpenTellsACutFromWhatTheTreeDeclares) {
    const Bytes fileChunk = FileChunk(Pattern(100, 1));
    const std::vector<DeclaredEndCase> cases = {
        {"the_root_data_area_cut", Shortened(RootWithDataArea(100), 50), true},
        {"the_root_whole", RootWithDataArea(100), false},
        {"a_file_chunk_after_the_root_cut", ArchiveWithPayload({{u"a", 0, 100}}, Shortened(fileChunk, 40)), true},
        {"a_file_chunk_after_the_root_whole", ArchiveWithPayload({{u"a", 0, 100}}, fileChunk), false},
        {"bytes_after_the_root_ignored", Longer(BuildArchive({{u"a", Pattern(10, 1)}}), 1000), false},
        {"a_negative_position_is_damage", Chunk("HV30", {}, {Chunk("FINF", FinfAttributes(u"a", -5, 10))}), false},
        {"a_file_chunk_over_the_root_end_is_damage", Chunk("HV30", {}, {Chunk("FINF", FinfAttributes(u"a", 0, 5000))}),
         false},
        {"a_file_chunk_past_the_end_is_damage", ArchiveWithPayload({{u"a", 500, 100}}, fileChunk), false},
        {"a_file_chunk_of_another_size_is_damage", ArchiveWithPayload({{u"a", 0, 100}}, FileChunk(Pattern(90, 1))),
         false},
        {"a_file_chunk_cut_in_its_header", ArchiveWithPayload({{u"a", 0, 100}}, Shortened(fileChunk, 110)), true},
    };
    for (const DeclaredEndCase& c : cases) {
        archivePath = dir / "archive.hv3";
        WriteFile(archivePath, c.archive);
        CHv3Reader opened;
        ASSERT_EQ(opened.Open(archivePath), 0) << c.label;
        ASSERT_EQ(opened.Cut().has_value(), c.cut) << c.label;
        if (c.cut) {
            EXPECT_EQ(opened.Cut()->fileSize, static_cast<std::int64_t>(c.archive.size())) << c.label;
            EXPECT_TRUE(opened.Cut()->tableWhole) << c.label;
        }
    }
}

TEST_F(ReaderTest, OpenForgetsAnEarlierCut) {
    archivePath = dir / "archive.hv3";
    WriteFile(archivePath, CutInMiddleData());
    ASSERT_EQ(reader.OpenSalvaging(archivePath), 0);
    ASSERT_TRUE(reader.Cut().has_value());
    WriteFile(archivePath, ThreeEntries(Layout::TableFirst));
    ASSERT_EQ(reader.Open(archivePath), 0);
    EXPECT_FALSE(reader.Cut().has_value());
}

}  // namespace
}  // namespace orvane::testing
