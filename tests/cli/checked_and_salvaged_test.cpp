// orvane end to end on damaged data and cut archives: checksums compared as entries are copied,
// and what an archive cut short still gives up.
#include <nlohmann/json.hpp>

#include <functional>

#include "orvane_fixture.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// ---- Checksums ----

// A small entry, one large enough to be read ahead on a thread of its own where no other thread
// copies beside it (one thread; with several it is read and written in one pass), another small
// one, and an empty one (its CRC-32 is 0).
std::vector<EntrySpec> BookEntries() {
    return {{u"small.txt", Pattern(3000, 1)},
            {u"large.bin", Pattern(1200000, 2)},
            {u"last.txt", Pattern(900, 3)},
            {u"empty.txt", {}}};
}

enum class Stored { Right, Wrong };

struct ChecksumCase {
    const char* label;
    std::vector<Stored> stored;  // for each entry: its CRC-32, or a value that is not
    std::vector<int> damaged;    // entries with one byte flipped after their CRC-32 was taken
    std::vector<int> reported;   // the entries named as mismatches, in this order
};

void PrintTo(const ChecksumCase& c, std::ostream* os) {
    *os << c.label;
}

const std::vector<ChecksumCase> kChecksumCases = {
    {"sound", {Stored::Right, Stored::Right, Stored::Right, Stored::Right}, {}, {}},
    {"small_entry_damaged", {Stored::Right, Stored::Right, Stored::Right, Stored::Right}, {0}, {0}},
    {"large_entry_damaged", {Stored::Right, Stored::Right, Stored::Right, Stored::Right}, {1}, {1}},
    // No entry matches: the checksums may be of another kind, so nothing is compared.
    {"no_crc32_evidence", {Stored::Wrong, Stored::Wrong, Stored::Wrong, Stored::Wrong}, {1}, {}},
    // Only the last non-empty entry shows CRC-32: the two before it are judged all the same, in order.
    {"evidence_only_from_a_later_entry", {Stored::Right, Stored::Right, Stored::Right, Stored::Right}, {0, 1}, {0, 1}},
    // No data, yet a stored value other than the CRC-32 of nothing.
    {"empty_entry_stored_not_zero", {Stored::Right, Stored::Right, Stored::Right, Stored::Wrong}, {}, {3}},
};

struct ChecksumArchive {
    Bytes bytes;
    std::vector<EntrySpec> entries;  // as written, damage included
    std::vector<std::uint32_t> stored;
};

ChecksumArchive MakeChecksumArchive(const ChecksumCase& c) {
    ChecksumArchive archive;
    archive.entries = BookEntries();
    std::vector<std::optional<std::uint32_t>> crcs;
    for (std::size_t index = 0; index < archive.entries.size(); ++index) {
        const std::uint32_t crc = ReferenceCrc32(archive.entries[index].data);
        archive.stored.push_back(c.stored[index] == Stored::Right ? crc : crc ^ 0x5A5A5A5A);
        crcs.push_back(archive.stored.back());
    }
    for (int index : c.damaged) {
        Bytes& data = archive.entries[static_cast<std::size_t>(index)].data;
        data[data.size() / 2] ^= 0x01;
    }
    archive.bytes = BuildArchiveWithCrcs(archive.entries, crcs);
    return archive;
}

std::string Hex(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

std::string MismatchLines(const std::string& archive, const ChecksumArchive& made, const std::vector<int>& reported) {
    std::string lines;
    for (int index : reported) {
        const EntrySpec& entry = made.entries[static_cast<std::size_t>(index)];
        lines += "orvane: " + archive + ": " + std::string(entry.name.begin(), entry.name.end()) +
                 ": checksum mismatch (stored " + Hex(made.stored[static_cast<std::size_t>(index)]) +
                 ", computed " + Hex(ReferenceCrc32(entry.data)) + ")\n";
    }
    return lines;
}

class ChecksumTest : public OrvaneTest, public ::testing::WithParamInterface<ChecksumCase> {};

// Through unpack, with one thread and with several: the files are written as they are, damage
// included, and each mismatch is one line.
TEST_P(ChecksumTest, UnpackComparesEveryEntryAsItIsWritten) {
    const ChecksumCase& c = GetParam();
    const ChecksumArchive made = MakeChecksumArchive(c);
    const std::string archive = Write("book.hv3", made.bytes);
    for (const char* jobs : {"1", "3"}) {
        fs::remove_all(Dir() / "book");
        const ProgramResult result = Run({"unpack", "-q", "-j", jobs, "book.hv3"});
        EXPECT_EQ(result.err, MismatchLines("book.hv3", made, c.reported)) << jobs;
        EXPECT_EQ(result.exitStatus, c.reported.empty() ? 0 : 1) << jobs;
        for (const EntrySpec& entry : made.entries) {
            EXPECT_EQ(ReadFile(Dir() / "book" / PathOf(std::string(entry.name.begin(), entry.name.end()))), entry.data)
                << jobs;
        }
    }
    const ProgramResult unchecked = Run({"unpack", "-q", "--no-verify", "book.hv3"});
    EXPECT_EQ(unchecked.err, "");
    EXPECT_EQ(unchecked.exitStatus, 0);
}

// Through cat, one entry at a time: the proof that the checksums are CRC-32 may have to come from
// an entry that was not asked for.
TEST_P(ChecksumTest, CatComparesEachEntryItWrites) {
    const ChecksumCase& c = GetParam();
    const ChecksumArchive made = MakeChecksumArchive(c);
    Write("book.hv3", made.bytes);
    for (int index = 0; index < static_cast<int>(made.entries.size()); ++index) {
        const EntrySpec& entry = made.entries[static_cast<std::size_t>(index)];
        const std::string name(entry.name.begin(), entry.name.end());
        const ProgramResult result = Run({"cat", "book.hv3", name});
        const bool reported = std::find(c.reported.begin(), c.reported.end(), index) != c.reported.end();
        EXPECT_EQ(result.out, std::string(entry.data.begin(), entry.data.end())) << name;
        EXPECT_EQ(result.err, reported ? MismatchLines("book.hv3", made, {index}) : "") << name;
        EXPECT_EQ(result.exitStatus, reported ? 1 : 0) << name;
        EXPECT_EQ(Run({"cat", "--no-verify", "book.hv3", name}).exitStatus, 0) << name;
    }
}

// Through unpack -i, one entry at a time: nothing else is written to prove that the checksums
// are CRC-32, so the proof is read from other entries, as for cat.
TEST_P(ChecksumTest, UnpackOfOneChosenEntryComparesIt) {
    const ChecksumCase& c = GetParam();
    const ChecksumArchive made = MakeChecksumArchive(c);
    Write("book.hv3", made.bytes);
    for (int index = 0; index < static_cast<int>(made.entries.size()); ++index) {
        const EntrySpec& entry = made.entries[static_cast<std::size_t>(index)];
        const std::string name(entry.name.begin(), entry.name.end());
        fs::remove_all(Dir() / "book");
        const ProgramResult result = Run({"unpack", "-q", "-i", name, "book.hv3"});
        const bool reported = std::find(c.reported.begin(), c.reported.end(), index) != c.reported.end();
        EXPECT_EQ(result.err, reported ? MismatchLines("book.hv3", made, {index}) : "") << name;
        EXPECT_EQ(result.exitStatus, reported ? 1 : 0) << name;
        EXPECT_EQ(ReadFile(Dir() / "book" / PathOf(name)), entry.data) << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(Dir() / "book"), fs::directory_iterator()), 1) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, ChecksumTest, ::testing::ValuesIn(kChecksumCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Which checksum an archive stores ----

enum class Crc3 { Right, Wrong, None };

struct ChecksumEntrySpec {
    Crc3 crc3;
    bool damaged;  // one byte flipped after the checksum was taken
};

struct CrcMarkCase {
    const char* label;
    std::vector<ChecksumEntrySpec> entries;  // each of 5000 bytes
    bool marked;                       // the HEAD record orvane pack writes
    bool crc32Option;                  // --crc32
    std::string testSays;              // test's line after "book.hv3: ", when sound
    std::vector<int> reported;         // the entries named as mismatches
};

void PrintTo(const CrcMarkCase& c, std::ostream* os) {
    *os << c.label;
}

const std::string kNotCompared =
    "read whole; checksums not compared: this archive does not show which checksum it uses (1 file, 5000 bytes)";

const std::vector<CrcMarkCase> kCrcMarkCases = {
    {"one_entry_marked_sound", {{Crc3::Right, false}}, true, false, "OK (1 file, 5000 bytes)", {}},
    {"one_entry_marked_damaged", {{Crc3::Right, true}}, true, false, "", {0}},
    {"one_entry_unmarked_sound", {{Crc3::Right, false}}, false, false, "OK (1 file, 5000 bytes)", {}},
    {"one_entry_unmarked_damaged", {{Crc3::Right, true}}, false, false, kNotCompared, {}},
    {"one_entry_unmarked_damaged_crc32", {{Crc3::Right, true}}, false, true, "", {0}},
    {"one_entry_unmarked_other_checksum_crc32", {{Crc3::Wrong, false}}, false, true, "", {0}},
    {"one_entry_without_crc3", {{Crc3::None, true}}, true, true,
     "read whole; 1 entry stores no checksum, not compared (1 file, 5000 bytes)", {}},
    {"two_entries_one_without_crc3", {{Crc3::Right, false}, {Crc3::None, false}}, false, false,
     "read whole; 1 entry stores no checksum, not compared (2 files, 10000 bytes)", {}},
    {"two_entries_one_without_crc3_other_damaged", {{Crc3::None, false}, {Crc3::Right, true}}, true, false, "", {1}},
};

struct CrcMarkArchive {
    std::vector<EntrySpec> entries;  // as written, damage included
    std::vector<std::uint32_t> stored;
};

CrcMarkArchive WriteCrcMarkArchive(const CrcMarkCase& c, const fs::path& path) {
    CrcMarkArchive made;
    std::vector<std::optional<std::uint32_t>> crcs;
    for (std::size_t index = 0; index < c.entries.size(); ++index) {
        EntrySpec entry{u"e" + std::u16string(1, static_cast<char16_t>(u'0' + index)) + u".txt",
                        Pattern(5000, static_cast<unsigned>(index + 1))};
        const std::uint32_t crc = ReferenceCrc32(entry.data);
        const ChecksumEntrySpec& stored = c.entries[index];
        crcs.push_back(stored.crc3 == Crc3::None    ? std::nullopt
                       : stored.crc3 == Crc3::Right ? std::optional<std::uint32_t>(crc)
                                                    : std::optional<std::uint32_t>(crc ^ 0x5A5A5A5A));
        made.stored.push_back(crcs.back().value_or(0));
        if (stored.damaged) {
            entry.data[2500] ^= 0x01;
        }
        made.entries.push_back(std::move(entry));
    }
    WriteFile(path, BuildArchiveWithCrcs(made.entries, crcs, c.marked));
    return made;
}

class CrcMarkTest : public OrvaneTest, public ::testing::WithParamInterface<CrcMarkCase> {};

// test, unpack and cat agree: every entry of a marked archive is compared, one entry or many; an
// unmarked one once some entry proves CRC-32, or with --crc32; an entry without CRC3 never.
TEST_P(CrcMarkTest, EveryCommandComparesExactlyWhatTheArchiveVouchesFor) {
    const CrcMarkCase& c = GetParam();
    ChecksumArchive shown;
    const CrcMarkArchive made = WriteCrcMarkArchive(c, Dir() / "book.hv3");
    shown.entries = made.entries;
    shown.stored = made.stored;
    const std::string lines = MismatchLines("book.hv3", shown, c.reported);
    const int status = c.reported.empty() ? 0 : 1;
    const auto with = [&](std::vector<std::string> arguments) {
        if (c.crc32Option) {
            arguments.insert(arguments.begin() + 1, "--crc32");
        }
        return Run(arguments);
    };

    const ProgramResult test = with({"test", "book.hv3"});
    EXPECT_EQ(test.err, lines);
    EXPECT_EQ(test.out, c.reported.empty() ? "book.hv3: " + c.testSays + "\n" : "");
    EXPECT_EQ(test.exitStatus, status);

    const ProgramResult unpack = with({"unpack", "-q", "book.hv3"});
    EXPECT_EQ(unpack.err, lines);
    EXPECT_EQ(unpack.exitStatus, status);
    for (const EntrySpec& entry : made.entries) {
        EXPECT_EQ(ReadFile(Dir() / "book" / std::string(entry.name.begin(), entry.name.end())), entry.data);
    }

    for (std::size_t index = 0; index < made.entries.size(); ++index) {
        const std::string name(made.entries[index].name.begin(), made.entries[index].name.end());
        const bool reported = std::find(c.reported.begin(), c.reported.end(), static_cast<int>(index)) != c.reported.end();
        const ProgramResult cat = with({"cat", "book.hv3", name});
        EXPECT_EQ(cat.err, reported ? MismatchLines("book.hv3", shown, {static_cast<int>(index)}) : "") << name;
        EXPECT_EQ(cat.exitStatus, reported ? 1 : 0) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, CrcMarkTest, ::testing::ValuesIn(kCrcMarkCases),
                         [](const auto& info) { return std::string(info.param.label); });

#ifndef _WIN32
// An archive orvane pack made carries the mark: one flipped byte in its one file is found.
TEST_F(OrvaneTest, AOneFileArchiveFromPackIsCheckedWhole) {
    fs::create_directories(Dir() / "book");
    WriteFile(Dir() / "book" / "page.txt", Pattern(5000, 7));
    ASSERT_EQ(Run({"pack", "-q", "book"}).exitStatus, 0);
    EXPECT_EQ(Run({"test", "book.hv3"}).out, "book.hv3: OK (1 file, 5000 bytes)\n");

    Bytes archive = ReadFile(Dir() / "book.hv3");
    archive[archive.size() - 100] ^= 0x01;
    WriteFile(Dir() / "book.hv3", archive);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"test", "book.hv3"}, {"unpack", "-q", "book.hv3"}, {"cat", "book.hv3", "page.txt"}}) {
        const ProgramResult result = Run(command);
        EXPECT_EQ(result.exitStatus, 1) << command[0];
        EXPECT_NE(result.err.find("book.hv3: page.txt: checksum mismatch"), std::string::npos) << command[0] << result.err;
    }
}
#endif

// ---- Archives cut short ----

enum class Layout { TableFirst, Beside };

std::vector<EntrySpec> CutEntries() {
    return {{u"a.txt", Pattern(300, 1)}, {u"b.bin", Pattern(90000, 2)}, {u"c.txt", Pattern(50, 3)}};
}

Bytes WholeArchive(Layout layout) {
    std::vector<std::optional<std::uint32_t>> crcs;
    for (const EntrySpec& entry : CutEntries()) {
        crcs.push_back(ReferenceCrc32(entry.data));
    }
    return layout == Layout::TableFirst ? BuildArchiveWithCrcs(CutEntries(), crcs)
                                        : BuildArchiveBeside(CutEntries(), crcs);
}

struct CutCase {
    const char* label;
    Layout layout;
    std::function<std::size_t(const Bytes&)> cutAt;
    std::string reason;                 // after "cut short at byte N: "
    std::vector<std::string> kept;      // the entries listed
    std::vector<std::string> cutLines;  // "name: reason" for each entry the cut reached (-v only)
    std::vector<bool> whole;            // list --json, for each kept entry
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.label;
}

const std::vector<CutCase> kCutCases = {
    {"table_first_cut_in_a_data_area", Layout::TableFirst,
     [](const Bytes& a) { return RootChunkStart(a, "FILE", 1) + 16 + 1000; }, "2 of 3 entries lost",
     {"a.txt", "b.bin", "c.txt"},
     {"b.bin: data cut short: 1000 of 90000 bytes", "c.txt: data cut short: 0 of 50 bytes"},
     {true, false, false}},
    {"table_first_cut_in_the_last_data_area", Layout::TableFirst,
     [](const Bytes& a) { return RootChunkStart(a, "FILE", 2) + 16 + 20; }, "1 of 3 entries lost",
     {"a.txt", "b.bin", "c.txt"}, {"c.txt: data cut short: 20 of 50 bytes"}, {true, true, false}},
    {"table_first_cut_one_byte_short", Layout::TableFirst,
     [](const Bytes& a) { return a.size() - 1; }, "1 of 3 entries lost",
     {"a.txt", "b.bin", "c.txt"}, {"c.txt: data cut short: 49 of 50 bytes"}, {true, true, false}},
    {"table_first_cut_in_a_file_chunk_header", Layout::TableFirst,
     [](const Bytes& a) { return RootChunkStart(a, "FILE", 2) + 9; }, "1 of 3 entries lost",
     {"a.txt", "b.bin", "c.txt"}, {"c.txt: data cut short: 0 of 50 bytes"}, {true, true, false}},
    {"table_first_cut_in_the_table", Layout::TableFirst,
     [](const Bytes& a) { return RootChunkStart(a, "FINF", 2) + 20; }, "0 entries whole, those after the cut lost",
     {"a.txt", "b.bin"}, {"a.txt: data cut short: 0 of 300 bytes", "b.bin: data cut short: 0 of 90000 bytes"},
     {false, false}},
    {"beside_cut_in_an_attribute_record", Layout::Beside,
     [](const Bytes& a) { return RootChunkStart(a, "FINF", 2) + 16 + 11; }, "2 entries whole, those after the cut lost",
     {"a.txt", "b.bin"}, {}, {true, true}},
    {"beside_cut_in_a_data_area", Layout::Beside,
     [](const Bytes& a) { return RootChunkStart(a, "FILE", 1) + 16 + 777; }, "1 entry whole, those after the cut lost",
     {"a.txt", "b.bin"}, {"b.bin: data cut short: 777 of 90000 bytes"}, {true, false}},
    {"beside_cut_in_the_last_data_area", Layout::Beside,
     [](const Bytes& a) { return RootChunkStart(a, "FILE", 2) + 16 + 10; }, "1 of 3 entries lost",
     {"a.txt", "b.bin", "c.txt"}, {"c.txt: data cut short: 10 of 50 bytes"}, {true, true, false}},
};

class CutArchiveTest : public OrvaneTest, public ::testing::WithParamInterface<CutCase> {
protected:
    void SetUp() override {
        const Bytes whole = WholeArchive(GetParam().layout);
        const std::size_t length = GetParam().cutAt(whole);
        archive = Write("cut.hv3", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        // One line for the cut whatever it cost, never the words for a file that is no archive.
        warning = "orvane: cut.hv3: cut short at byte " + std::to_string(length) + ": " + GetParam().reason + "\n";
        for (const std::string& line : GetParam().cutLines) {
            cutLines += "orvane: cut.hv3: " + line + "\n";
        }
    }

    std::string archive;
    std::string warning;
    std::string cutLines;
};

TEST_P(CutArchiveTest, ListAndInfoShowWhatIsLeftAndFail) {
    const CutCase& c = GetParam();
    const ProgramResult list = Run({"list", "cut.hv3"});
    EXPECT_EQ(list.exitStatus, 1);
    EXPECT_EQ(list.err, warning);
    for (const std::string& name : c.kept) {
        EXPECT_NE(list.out.find(name), std::string::npos) << name;
    }

    const ProgramResult json = Run({"list", "--json", "cut.hv3"});
    EXPECT_EQ(json.exitStatus, 1);
    const nlohmann::json document = nlohmann::json::parse(json.out).at(0);
    ASSERT_EQ(document["entries"].size(), c.kept.size());
    for (std::size_t index = 0; index < c.kept.size(); ++index) {
        EXPECT_EQ(document["entries"][index]["name"], c.kept[index]);
        EXPECT_EQ(document["entries"][index]["whole"], c.whole[index]) << index;
    }
    const bool counted = c.reason.find(" of ") != std::string::npos;
    EXPECT_EQ(document["cut"]["entries_lost"].is_null(), !counted);

    const ProgramResult info = Run({"info", "cut.hv3"});
    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_EQ(info.err, warning);
}

TEST_P(CutArchiveTest, TestCatAndUnpackGiveUpEveryWholeEntry) {
    const CutCase& c = GetParam();
    const ProgramResult test = Run({"test", "cut.hv3"});
    EXPECT_EQ(test.exitStatus, 1);
    EXPECT_EQ(test.err, warning);
    EXPECT_EQ(test.out, "");

    const ProgramResult cat = Run({"cat", "cut.hv3", "a.txt"});
    EXPECT_EQ(cat.exitStatus, 1);
    const bool aWhole = c.whole[0];
    EXPECT_EQ(cat.err, warning + (aWhole ? "" : "orvane: cut.hv3: a.txt: data cut short: 0 of 300 bytes\n"));
    const Bytes aData = CutEntries()[0].data;
    EXPECT_EQ(cat.out, aWhole ? std::string(aData.begin(), aData.end()) : "");

    const ProgramResult unpack = Run({"unpack", "-q", "cut.hv3"});
    EXPECT_EQ(unpack.exitStatus, 1);
    EXPECT_EQ(unpack.err, warning);
    for (std::size_t index = 0; index < c.kept.size(); ++index) {
        EXPECT_EQ(fs::exists(Dir() / "cut" / c.kept[index]), c.whole[index]) << c.kept[index];
        if (c.whole[index]) {
            EXPECT_EQ(ReadFile(Dir() / "cut" / c.kept[index]), CutEntries()[index].data) << c.kept[index];
        }
    }

    // -v names each entry the cut took, after the cut's own line.
    fs::remove_all(Dir() / "cut");
    const ProgramResult verbose = Run({"unpack", "-q", "-v", "cut.hv3"});
    EXPECT_EQ(verbose.exitStatus, 1);
    EXPECT_EQ(verbose.err, warning + cutLines);
}

// A cut archive of many entries gives one line whatever it held, never the words for a file that
// is no archive; -v still names every entry lost.
TEST_F(OrvaneTest, ACutArchiveOfManyEntriesGivesOneLine) {
    std::vector<EntrySpec> entries;
    for (int index = 0; index < 3000; ++index) {
        entries.push_back({u"f" + std::u16string(1, static_cast<char16_t>(u'a' + index % 26)) + u"/" +
                               std::u16string(1, static_cast<char16_t>(u'0' + index % 10)) + u"_" +
                               std::u16string(1, static_cast<char16_t>(0xAC00 + index)),
                           Pattern(200, static_cast<unsigned>(index))});
    }
    const Bytes whole = BuildArchive(entries);
    const std::size_t length = RootChunkStart(whole, "FILE", 1800) + 100;
    Write("many.hv3", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    const std::string line = "orvane: many.hv3: cut short at byte " + std::to_string(length) + ": 1200 of 3000 entries lost\n";
    for (const std::vector<std::string>& command : {std::vector<std::string>{"unpack", "-q", "many.hv3"},
                                                    {"test", "many.hv3"}, {"list", "many.hv3"}, {"info", "many.hv3"}}) {
        const ProgramResult result = Run(command);
        EXPECT_EQ(result.exitStatus, 1) << command[0];
        EXPECT_EQ(result.err, line) << command[0];
    }
    EXPECT_TRUE(fs::exists(Dir() / "many" / "fb" / fs::path(u8"1_\uAC01")));  // entry 1, written whole
    fs::remove_all(Dir() / "many");
    const ProgramResult verbose = Run({"unpack", "-q", "-v", "many.hv3"});
    EXPECT_EQ(std::count(verbose.err.begin(), verbose.err.end(), '\n'), 1 + 1200);
    EXPECT_EQ(verbose.err.rfind(line, 0), 0u);
}

// Bytes after the end the root chunk declares are no part of the archive: no cut, no line.
TEST_F(OrvaneTest, BytesAfterTheArchiveAreIgnored) {
    Bytes longer = WholeArchive(Layout::TableFirst);
    longer.resize(longer.size() + 100, 0xAB);
    Write("long.hv3", longer);
    for (const char* command : {"list", "info", "test"}) {
        const ProgramResult result = Run({command, "long.hv3"});
        EXPECT_EQ(result.exitStatus, 0) << command;
        EXPECT_EQ(result.err, "") << command;
    }
}

INSTANTIATE_TEST_SUITE_P(CutPoints, CutArchiveTest, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.label); });

// What the cut explains and what it does not: an entry damaged before the cut is damaged, not
// cut short, and an empty entry whose chunk header the cut took lost no data.
struct CutAndDamageCase {
    const char* label;
    std::function<Bytes()> archive;
    std::string lines;       // after the cut's line: every entry line, as unpack -v names them
    std::string damageLines;  // the lines of those the cut does not explain, as test says them
};

void PrintTo(const CutAndDamageCase& c, std::ostream* os) {
    *os << c.label;
}

const std::vector<CutAndDamageCase> kCutAndDamageCases = {
    {"damaged_before_the_cut",
     [] {
         Bytes whole = WholeArchive(Layout::TableFirst);
         whole.resize(RootChunkStart(whole, "FILE", 1) + 16 + 1000);
         whole[RootChunkStart(whole, "FILE", 0) + 3] = 'X';  // "FILX": a.txt's data is not where it says
         return whole;
     },
     "orvane: cut.hv3: a.txt: damaged entry (no data of its size where the file table says)\n"
     "orvane: cut.hv3: b.bin: data cut short: 1000 of 90000 bytes\n"
     "orvane: cut.hv3: c.txt: data cut short: 0 of 50 bytes\n",
     "orvane: cut.hv3: a.txt: damaged entry (no data of its size where the file table says)\n"},
    {"empty_last_entry_lost_its_header",
     [] {
         Bytes whole = BuildArchiveWithCrcs({{u"a.txt", Pattern(300, 1)}, {u"empty", {}}},
                                            {ReferenceCrc32(Pattern(300, 1)), 0});
         whole.resize(RootChunkStart(whole, "FILE", 1) + 9);
         return whole;
     },
     "orvane: cut.hv3: empty: its chunk header is cut short\n", ""},
};

class CutAndDamageTest : public OrvaneTest, public ::testing::WithParamInterface<CutAndDamageCase> {};

TEST_P(CutAndDamageTest, EachEntryIsNamedForWhatItLost) {
    const CutAndDamageCase& c = GetParam();
    const Bytes bytes = c.archive();
    Write("cut.hv3", bytes);
    const std::string head = "orvane: cut.hv3: cut short at byte " + std::to_string(bytes.size()) + ": ";
    for (const auto& [command, lines] :
         {std::pair{std::vector<std::string>{"unpack", "-q", "-v", "cut.hv3"}, c.lines},
          std::pair{std::vector<std::string>{"test", "cut.hv3"}, c.damageLines}}) {
        fs::remove_all(Dir() / "cut");
        const ProgramResult result = Run(command);
        EXPECT_EQ(result.exitStatus, 1) << command[0];
        EXPECT_EQ(result.err.substr(0, head.size()), head) << command[0];
        EXPECT_EQ(result.err.substr(result.err.find('\n') + 1), lines) << command[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, CutAndDamageTest, ::testing::ValuesIn(kCutAndDamageCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Cut before the first whole FINF chunk: nothing to give up, refused as before.
TEST_F(OrvaneTest, ACutBeforeTheFirstEntryIsRefused) {
    const Bytes whole = WholeArchive(Layout::TableFirst);
    Write("cut.hv3", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(RootChunkStart(whole, "FINF", 0) + 9)));
    for (const char* command : {"list", "unpack"}) {
        const ProgramResult result = Run({command, "cut.hv3"});
        EXPECT_EQ(result.exitStatus, 1) << command;
        EXPECT_EQ(result.err, "orvane: " + std::string(kDamaged) + ": cut.hv3\n") << command;
    }
    EXPECT_FALSE(fs::exists(Dir() / "cut"));
}

// ---- Refusals ----

TEST_F(OrvaneTest, ARefusalSaysWhatThePathIs) {
    Write("book", WholeArchive(Layout::TableFirst));
    Write(".hv3", WholeArchive(Layout::TableFirst));
    fs::create_directory(Dir() / "folder.hv3");
    struct Case {
        std::string path;
        std::string reason;
        std::vector<const char*> refusedBy;  // the commands that read by content read the others
    };
    const std::vector<Case> cases = {
        {"book", "the name does not end in .hv3", {"unpack"}},
        {".hv3", "the name has no stem", {"unpack"}},
        {"folder.hv3", "a folder", {"unpack", "list", "test", "info"}},
    };
    for (const Case& c : cases) {
        for (const char* command : {"unpack", "list", "test", "info"}) {
            const ProgramResult result = Run({command, c.path});
            const bool refused = std::find(c.refusedBy.begin(), c.refusedBy.end(), std::string_view(command)) != c.refusedBy.end();
            EXPECT_EQ(result.exitStatus, refused ? 1 : 0) << command << " " << c.path;
            EXPECT_EQ(result.err, refused ? "orvane: not an HV3 file: " + c.path + " (" + c.reason + ")\n" : "")
                << command << " " << c.path;
        }
    }
}

}  // namespace
}  // namespace orvane::testing
