// orvane's everyday options end to end: cat, test, and unpack's -i/-x, -k, -v and --keep-times.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

#include "file_time.h"
#include "orvane_fixture.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Runs orvane as a program against small archives built in memory and checks exit status, stdout,
// stderr and the files left on disk. The builders below produce archive bytes, Write puts them in
// the test's folder, Run starts the command, and the expectations compare what it printed with
// text worked out beforehand. Parameterised cases write ARCHIVE and BYTES where the path and size
// belong, since both are known only once the archive exists. The later tests unpack into folders
// that their loops clear between cases, so that no result rests on files from an earlier run.
struct StoredEntry {
    std::u16string name;
    Bytes data;
    std::uint32_t crc = 0;
};

// FINF chunks with NAME, POS4, SIZE and CRC3, each pointing at its FILE chunk after the root.
// `cut` bytes are taken off the end of the archive.
Bytes ArchiveWithCrcs(const std::vector<StoredEntry>& entries, std::size_t cut = 0) {
    // Builds the attribute records of one entry. It is called twice per entry, first to measure
    // the records and then to write them with the real position, so both passes must go through
    // this one lambda to agree on the size.
    const auto attributes = [](const StoredEntry& entry, std::size_t position) {
        Bytes out = FinfAttributes(entry.name, static_cast<std::int32_t>(position),
                                   static_cast<std::int32_t>(entry.data.size()));
        Append(out, Record("CRC3", Int32Value(static_cast<std::int32_t>(entry.crc))));
        return out;
    };
    // Counts 16 bytes for the root chunk's header, then in the loop 16 for each FINF header plus
    // its attributes, which gives the offset where the first FILE chunk will start.
    std::size_t position = 16;
    for (const StoredEntry& entry : entries) {
        // Position 0 will do for measuring, because the position is a 32-bit value whose size does
        // not depend on the number in it.
        position += 16 + attributes(entry, 0).size();
    }
    std::vector<Bytes> finfs;
    Bytes files;
    for (const StoredEntry& entry : entries) {
        finfs.push_back(Chunk("FINF", attributes(entry, position)));
        Append(files, FileChunk(entry.data));
        // Moves on to the next FILE chunk: 16 header bytes plus the data, with no padding. After
        // an entry of 5 bytes the next chunk starts 21 bytes later.
        position += 16 + entry.data.size();
    }
    Bytes archive = Chunk("HV30", {}, finfs);
    Append(archive, files);
    // Cutting happens last, so the file table still describes the full data. `cut` must not exceed
    // the archive's size, or the unsigned subtraction wraps round.
    archive.resize(archive.size() - cut);
    return archive;
}

StoredEntry WithCrc(std::u16string name, Bytes data) {
    // The checksum has to be taken before the return statement moves `data` away.
    const std::uint32_t crc = ReferenceCrc32(data);
    return {std::move(name), std::move(data), crc};
}

Bytes AllByteValues() {
    Bytes out;
    // 512 rounds give each byte value twice, as the cast wraps 256 back to 0. The data thus holds
    // NUL, line breaks and bytes above 127, which text handling would alter.
    for (int i = 0; i < 512; ++i) {
        out.push_back(static_cast<unsigned char>(i));
    }
    return out;
}

std::string AsText(const Bytes& bytes) {
    // Built from the iterator range, so NUL bytes are kept and do not end the string.
    return std::string(bytes.begin(), bytes.end());
}

// One run of cat. `caseName` also becomes part of the test's name, so it may hold only letters,
// digits and underscores and must differ from the others in its suite.
struct CatCase {
    const char* caseName;
    std::vector<std::string> names;
    std::string out;
    std::string err;  // with ARCHIVE for the archive's path
    int status;
};

// GoogleTest finds this overload by argument type and uses it to show the parameter, so a failure
// prints the case name and not a dump of the struct.
void PrintTo(const CatCase& c, std::ostream* os) {
    *os << c.caseName;
}

// The parameter interface is mixed in beside the fixture because TestWithParam would bring in a
// second ::testing::Test base.
class CatTest : public OrvaneTest, public ::testing::WithParamInterface<CatCase> {};

TEST_P(CatTest, WritesTheNamedEntriesInTheOrderGiven) {
    const CatCase& c = GetParam();
    // The archive is cut inside its last entry only for the case that asks for that entry.
    const bool namesTheCut = std::find(c.names.begin(), c.names.end(), "cut") != c.names.end();
    // The order matters: `cut` stays last so that shortening the archive harms it alone, and the
    // two `twice` entries differ in data so the output shows which was chosen. One name is stored
    // with a backslash, to be asked for with either separator.
    const Bytes bytes = ArchiveWithCrcs({WithCrc(u"a.txt", AsciiBytes("alpha\n")),
                                         WithCrc(u"docs\\b.bin", AllByteValues()),
                                         WithCrc(u"twice", AsciiBytes("first")),
                                         WithCrc(u"봄.txt", AsciiBytes("spring")),
                                         WithCrc(u"twice", AsciiBytes("second")),
                                         WithCrc(u"cut", Pattern(5000))},
                                        namesTheCut ? 1000 : 0);
    const std::string archive = Write("cat.hv3", bytes);
    std::vector<std::string> arguments = {"cat", archive};
    arguments.insert(arguments.end(), c.names.begin(), c.names.end());
    const ProgramResult result = Run(arguments);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out, c.out);
    std::string err = c.err;
    // Each search starts again from the front, so the loop ends only if the archive's path does
    // not itself contain ARCHIVE.
    for (std::size_t at; (at = err.find("ARCHIVE")) != std::string::npos;) {
        err.replace(at, 7, archive);
    }
    // BYTES stands for the archive's size after cutting. Only the first one is replaced, so an
    // expected text may hold it once.
    if (const std::size_t at = err.find("BYTES"); at != std::string::npos) {
        err.replace(at, 5, std::to_string(bytes.size()));
    }
    EXPECT_EQ(result.err, err);
}

// Missing and cut entries give status 1 but do not stop the run: the names after them are still
// written. The cut case expects 5000 - 1000 = 4000 bytes of its entry, then the whole of a.txt,
// which was asked for after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatTest,
    ::testing::Values(
        CatCase{"OneEntry", {"a.txt"}, "alpha\n", "", 0},
        CatCase{"SeveralInTheOrderGiven", {"봄.txt", "a.txt", "봄.txt"}, "springalpha\nspring", "", 0},
        CatCase{"BinarySafeWithEitherSeparator", {"docs/b.bin", "docs\\b.bin"},
                AsText(AllByteValues()) + AsText(AllByteValues()), "", 0},
        CatCase{"ASharedNameGivesTheLast", {"twice"}, "second", "", 0},
        CatCase{"AMissingNameIsReportedAndTheRestWritten", {"a.txt", "nope", "봄.txt"},
                "alpha\nspring", "orvane: ARCHIVE: nope: not in the archive\n", 1},
        CatCase{"ACutEntryGivesWhatCouldBeRead", {"cut", "a.txt"},
                AsText(Pattern(5000)).substr(0, 4000) + "alpha\n",
                "orvane: ARCHIVE: cut short at byte BYTES: 1 of 6 entries lost\n"
                "orvane: ARCHIVE: cut: data cut short: 4000 of 5000 bytes\n", 1},
        CatCase{"NameIsWholeNotAPattern", {"*.txt"}, "",
                "orvane: ARCHIVE: *.txt: not in the archive\n", 1}),
    [](const auto& info) { return std::string(info.param.caseName); });

TEST_F(OrvaneTest, CatReportsAnEntryWhoseFileChunkDoesNotMatch) {
    // The table claims 4 bytes for `bad`, but the chunk at offset 0 holds 3. `good` begins at 16 +
    // 3 = 19, just past that chunk's header and data, and its size is right.
    const std::string archive = Write(
        "bad.hv3", ArchiveWithPayload({{u"bad", 0, 4}, {u"good", 16 + 3, 2}},
                                      [] {
                                          Bytes payload = FileChunk({1, 2, 3});
                                          Append(payload, FileChunk({7, 8}));
                                          return payload;
                                      }()));
    const ProgramResult result = Run({"cat", archive, "bad", "good"});
    EXPECT_EQ(result.exitStatus, 1);
    // Only the two bytes of `good` arrive: nothing of `bad` is written, not even the 3 bytes that
    // are there.
    EXPECT_EQ(result.out, "\x07\x08");
    EXPECT_EQ(result.err, "orvane: " + archive + ": bad: damaged entry (no data of its size where the file table says)\n");
}

TEST_F(OrvaneTest, CatOfANonArchiveWarnsAndWritesNothing) {
    const std::string path = Write("text.hv3", AsciiBytes("plain text"));
    const ProgramResult result = Run({"cat", path, "a"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "orvane: not an HV3 file: " + path + "\n");
}

// One archive with what `test` should say about it. `archive` is kept as bytes so the test can
// also check that the file on disk is unchanged afterwards.
struct TestCase {
    const char* caseName;
    Bytes archive;
    std::string out;  // with ARCHIVE for the path
    std::string err;
    int status;
};

void PrintTo(const TestCase& c, std::ostream* os) {
    *os << c.caseName;
}

class TestCommandTest : public OrvaneTest, public ::testing::WithParamInterface<TestCase> {};

// Works on its own copy of the text, so the shared case parameter stays as it was. As in the cat
// test, `path` must not contain ARCHIVE.
std::string WithPath(std::string text, const std::string& path) {
    for (std::size_t at; (at = text.find("ARCHIVE")) != std::string::npos;) {
        text.replace(at, 7, path);
    }
    return text;
}

TEST_P(TestCommandTest, ReportsEachEntryThatIsNotWhole) {
    const TestCase& c = GetParam();
    const std::string archive = Write("t.hv3", c.archive);
    const ProgramResult result = Run({"test", archive});
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out, WithPath(c.out, archive));
    std::string err = WithPath(c.err, archive);
    if (const std::size_t at = err.find("BYTES"); at != std::string::npos) {
        err.replace(at, 5, std::to_string(c.archive.size()));
    }
    EXPECT_EQ(result.err, err);

    // The second run repeats the check with -q: stdout must be empty, while the problems and the
    // status stay the same as before.
    const ProgramResult quiet = Run({"test", "-q", archive});
    EXPECT_EQ(quiet.exitStatus, c.status);
    EXPECT_EQ(quiet.out, "") << "-q prints only problems";
    EXPECT_EQ(quiet.err, err);
    EXPECT_TRUE(fs::exists(archive)) << "and the archive is left alone";
    EXPECT_EQ(ReadFile(archive), c.archive);
}

// Takes the archive by value and changes the copy. `fromEnd` counts from 1 for the last byte; 0
// would point past the end.
Bytes FlipOneBit(Bytes archive, std::size_t fromEnd) {
    archive[archive.size() - fromEnd] ^= 0x10;
    return archive;
}

// Neither stored value is the CRC-32 of its data, so no entry shows that the archive uses that
// checksum. The NotCrc32 case expects a note and status 0 for this, not two mismatches.
Bytes MisnamedChecksums() {
    StoredEntry a{u"a", AsciiBytes("alpha"), 0x12345678};
    StoredEntry b{u"b", AsciiBytes("beta"), 0x9ABCDEF0};
    return ArchiveWithCrcs({a, b});
}

// The totals are sums of entry sizes: 5 + 0 + 300000 = 300005 for Sound, 5 + 4 = 9 for NotCrc32.
// In BitFlipped the first entry still matches its CRC-32, and the second is then reported as a
// mismatch. FileChunkMissing points at offset 100, far beyond the only chunk.
INSTANTIATE_TEST_SUITE_P(
    Cases, TestCommandTest,
    ::testing::Values(
        TestCase{"Sound",
                 ArchiveWithCrcs({WithCrc(u"a", AsciiBytes("alpha")), WithCrc(u"empty", {}),
                                  WithCrc(u"big", Pattern(300000))}),
                 "ARCHIVE: OK (3 files, 300005 bytes)\n", "", 0},
        TestCase{"Empty", Chunk("HV30"), "ARCHIVE: OK (0 files, 0 bytes)\n", "", 0},
        TestCase{"CutShort",
                 ArchiveWithCrcs({WithCrc(u"a", AsciiBytes("alpha")), WithCrc(u"big", Pattern(5000))},
                                 1),
                 "", "orvane: ARCHIVE: cut short at byte BYTES: 1 of 2 entries lost\n", 1},
        TestCase{"BitFlipped",
                 FlipOneBit(ArchiveWithCrcs({WithCrc(u"a", AsciiBytes("alpha")),
                                             WithCrc(u"b", AsciiBytes("beta"))}),
                            1),
                 "",
                 "orvane: ARCHIVE: b: checksum mismatch (stored " + [] {
                     // Eight hex digits and the closing NUL need nine characters.
                     char hex[9];
                     std::snprintf(hex, sizeof hex, "%08x", ReferenceCrc32(AsciiBytes("beta")));
                     return std::string(hex);
                 }() + ", computed " + [] {
                     char hex[9];
                     // Flipping 0x10 in the archive's last byte turns the final `a` (0x61) into
                     // `q` (0x71), so the computed checksum is that of `betq`.
                     std::snprintf(hex, sizeof hex, "%08x", ReferenceCrc32(AsciiBytes("betq")));
                     return std::string(hex);
                 }() + ")\n",
                 1},
        TestCase{"NotCrc32", MisnamedChecksums(),
                 "ARCHIVE: read whole; checksums not compared: this archive does not show which checksum it uses "
                 "(2 files, 9 bytes)\n",
                 "", 0},
        TestCase{"FileChunkMissing", ArchiveWithPayload({{u"far", 100, 3}}, FileChunk({1, 2, 3})), "",
                 "orvane: ARCHIVE: far: damaged entry (no data of its size where the file table says)\n",
                 1}),
    [](const auto& info) { return std::string(info.param.caseName); });

TEST_F(OrvaneTest, TestGoesOnAfterABadArchiveAndFailsAtTheEnd) {
    const std::string good = Write("good.hv3", ArchiveWithCrcs({WithCrc(u"a", AsciiBytes("alpha"))}));
    const std::string bad = Write("bad.txt", AsciiBytes("text"));
    // The bad file is named first, so the OK line for the good one proves that the run went on.
    const ProgramResult result = Run({"test", bad, good});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, good + ": OK (1 file, 5 bytes)\n");
    EXPECT_EQ(result.err, "orvane: not an HV3 file: " + bad + "\n");
}

TEST_F(OrvaneTest, TheBundledSampleTestsSound) {
    const ProgramResult result = Run({"test", ORVANE_SAMPLE});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, std::string(ORVANE_SAMPLE) + ": OK (5 files, 9627 bytes)\n");
}

// The two entries under docs are stored with different separators, so the pattern cases show that
// both are matched and unpacked alike.
Bytes FourEntries() {
    return BuildArchive({{u"a.txt", AsciiBytes("alpha")},
                         {u"b.bin", AsciiBytes("beta")},
                         {u"docs\\c.txt", AsciiBytes("gamma")},
                         {u"docs/d.md", AsciiBytes("delta")}});
}

// `written` must follow the archive's entry order, because it is also compared with the lines that
// -v prints.
struct ChoiceCase {
    const char* caseName;
    std::vector<std::string> options;
    std::vector<std::string> written;  // below music/
    std::string err;
    int status;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.caseName;
}

class ChoiceTest : public OrvaneTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceTest, UnpacksTheChosenEntriesOnly) {
    const ChoiceCase& c = GetParam();
    Write("music.hv3", FourEntries());
    std::vector<std::string> arguments = {"unpack", "-v"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("music.hv3");
    const ProgramResult result = Run(arguments);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.err, c.err);
    std::string listed;
    for (const std::string& path : c.written) {
        listed += ShownPath("music/" + path) + "\n";
    }
    EXPECT_EQ(result.out, listed);
    std::vector<std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(Dir() / "music")) {
        if (item.is_regular_file()) {
            found.push_back(item.path().lexically_relative(Dir() / "music").generic_string());
        }
    }
    // Directory iteration has no set order, so both lists are sorted before comparing. The order
    // of output was already checked through stdout.
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = c.written;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

// The expected lists fix the matching rules: `*` also crosses a slash, as `*.txt` takes
// docs/c.txt, and an exclude beats an include, as `-i *` with `-x *.txt` drops a.txt. An include
// that matches nothing gives a message and status 1, while the other patterns still take effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"Everything", {}, {"a.txt", "b.bin", "docs/c.txt", "docs/d.md"}, "", 0},
        ChoiceCase{"OneInclude", {"-i", "*.txt"}, {"a.txt", "docs/c.txt"}, "", 0},
        ChoiceCase{"LongOptionsRepeated", {"--include", "a.txt", "--include=*.md"},
                   {"a.txt", "docs/d.md"}, "", 0},
        ChoiceCase{"BackslashPattern", {"-i", "docs\\*"}, {"docs/c.txt", "docs/d.md"}, "", 0},
        ChoiceCase{"Exclude", {"-x", "docs/*", "--exclude", "?.bin"}, {"a.txt"}, "", 0},
        ChoiceCase{"IncludeThenExclude", {"-i", "*", "-x", "*.txt"}, {"b.bin", "docs/d.md"}, "", 0},
        ChoiceCase{"AnIncludeThatMatchesNothing", {"-i", "*.zip", "-i", "b.*"}, {"b.bin"},
                   "orvane: music.hv3: *.zip: no entry matches\n", 1}),
    [](const auto& info) { return std::string(info.param.caseName); });

TEST_F(OrvaneTest, KeepOldFilesLeavesExistingFilesAndListsThemWithVerbose) {
    struct Case {
        bool existing;
        std::vector<std::string> options;
        std::string out;
        std::string a;  // what music/a.txt holds afterwards
    };
    // The rows cover -k without an existing file, -k with one, -k without -v, which prints
    // nothing, and no -k, where the existing file is overwritten. A kept file is no failure:
    // status 0 is expected in each row.
    const std::vector<Case> cases = {
        {false, {"-k", "-v"}, "music/a.txt\nmusic/b.bin\n", "alpha"},
        {true, {"-k", "-v"}, "music/a.txt (kept: already there)\nmusic/b.bin\n", "mine"},
        {true, {"--keep-old-files"}, "", "mine"},
        {true, {"-v"}, "music/a.txt\nmusic/b.bin\n", "alpha"},
    };
    for (const Case& c : cases) {
        // Clears what the previous row unpacked; otherwise a row that wants no existing file would
        // find one.
        fs::remove_all(Dir() / "music");
        Write("music.hv3", BuildArchive({{u"a.txt", AsciiBytes("alpha")}, {u"b.bin", AsciiBytes("beta")}}));
        if (c.existing) {
            fs::create_directory(Dir() / "music");
            Write("music/a.txt", AsciiBytes("mine"));
        }
        std::vector<std::string> arguments = {"unpack"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("music.hv3");
        const ProgramResult result = Run(arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, ShownPath(c.out));
        EXPECT_EQ(Text(Dir() / "music" / "a.txt"), c.a);
        EXPECT_EQ(Text(Dir() / "music" / "b.bin"), "beta");
    }
}

TEST_F(OrvaneTest, VerboseNamesFilesUnderTheFolderAsTyped) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows file name cannot hold a line break";
#endif
    // The entry's name holds a real line break, and the listing must show it as the four
    // characters \x0a.
    Write("music.hv3", BuildArchive({{u"x\ny.txt", AsciiBytes("z")}}));
    fs::create_directory(Dir() / "out");
    const ProgramResult here = Run({"unpack", "-v", "music.hv3"});
    EXPECT_EQ(here.out, "music/x\\x0ay.txt\n") << "one path a line, whatever the name holds";
    // The folder is given with a trailing slash, and the listed path must join it without doubling
    // that slash.
    const ProgramResult elsewhere = Run({"unpack", "-v", "-o", "out/", (Dir() / "music.hv3").string()});
    EXPECT_EQ(elsewhere.out, "out/music/x\\x0ay.txt\n");
}

// As tar, unzip and 7z do, files get the time the archive records unless --touch (tar's -m) asks
// for the time of writing; --keep-times still runs.
TEST_F(OrvaneTest, FilesGetTheirRecordedTimeUnlessTouched) {
    const std::int64_t march = 1710493200;  // 2024-03-15T09:00:00Z
    const FileTimeBytes date = UnixToFileTime({march, 0});
    // This first build, with position 0, only measures the attributes. They are built again below
    // once the position is known.
    Bytes attributes = FinfAttributes(u"dated.txt", 0, 1);
    Append(attributes, Record("MTIM", Bytes(date.begin(), date.end())));
    // 16 bytes for the root header, 16 for the FINF header, then the attributes: that is where the
    // FILE chunk starts.
    const auto position = static_cast<std::int32_t>(16 + 16 + attributes.size());
    attributes = FinfAttributes(u"dated.txt", position, 1);
    Append(attributes, Record("MTIM", Bytes(date.begin(), date.end())));
    Bytes archive = Chunk("HV30", {}, {Chunk("FINF", attributes)});
    Append(archive, FileChunk({'d'}));
    Write("times.hv3", archive);
    struct Case {
        std::vector<std::string> options;
        std::string file;  // under Dir()
        bool recorded;     // the archive's time, else the time of writing
    };
    // Without -C the file lands in a folder named after the archive; with -C it goes straight into
    // the named folder. Each way is tried with and without the recorded time.
    const std::vector<Case> cases = {
        {{}, "times/dated.txt", true},
        {{"--keep-times"}, "times/dated.txt", true},
        {{"--touch"}, "times/dated.txt", false},
        {{"-m"}, "times/dated.txt", false},
        {{"-C", "into"}, "into/dated.txt", true},
        {{"-m", "-C", "touched"}, "touched/dated.txt", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"unpack"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("times.hv3");
        // An assertion that ends the test, because reading the time of a file that was not
        // unpacked would throw.
        ASSERT_EQ(Run(arguments).exitStatus, 0) << c.file;
        // The file clock's epoch depends on the platform, so the time is converted to system time
        // before it is compared with Unix seconds.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::file_clock::to_sys(fs::last_write_time(Dir() / c.file)).time_since_epoch())
                                 .count();
        if (c.recorded) {
            EXPECT_EQ(seconds, march) << c.file;
        } else {
            // The time of writing is not known exactly, but it is later than the recorded date on
            // a machine whose clock is right.
            EXPECT_GT(seconds, march) << c.file;
        }
        // Several rows unpack to the same path, so the folder is removed to keep a later row from
        // reading an earlier row's file.
        fs::remove_all(Dir() / fs::path(c.file).parent_path());
    }
}

}  // namespace
}  // namespace orvane::testing

namespace orvane::testing {
namespace {

// Every file below `root` with its bytes, to compare two runs' end states.
std::map<fs::path, Bytes> FilesBelow(const fs::path& root) {
    std::map<fs::path, Bytes> files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // Folders are entered with empty bytes, so an extra or missing empty folder also makes two
        // maps differ.
        files[item.path().lexically_relative(root)] = item.is_regular_file() ? ReadFile(item.path()) : Bytes{};
    }
    return files;
}

// -j changes nothing a user sees: the same lines on stdout and stderr, in the same order, the
// same status and the same files, with patterns, -k, -v, an unsafe name and one name twice.
TEST_F(OrvaneTest, JobsLeaveTheSameFilesAndLines) {
    std::vector<EntrySpec> entries;
    for (unsigned i = 0; i < 200; ++i) {
        // Even numbers go to docs and odd ones to img, and multiples of 7 end in .skip, so the
        // patterns below choose a scattered part of the entries.
        const std::string name = (i % 2 == 0 ? "docs/" : "img/") + std::to_string(i) + (i % 7 == 0 ? ".skip" : ".txt");
        // Names are plain ASCII, so widening them char by char is correct. Sizes vary widely:
        // entries 3, 43, 83, 123 and 163 hold 300 KiB, the others i * 53 bytes, and of the large
        // ones the patterns choose 123 and 163.
        entries.push_back({std::u16string(name.begin(), name.end()), Pattern(i % 40 == 3 ? 300 * 1024 : i * 53, i)});
    }
    entries.push_back({u"../outside.txt", AsciiBytes("no")});
    // Shares its name with entry 4 of the loop, so with several jobs the earlier entry must still
    // be the one that is kept.
    entries.push_back({u"docs/4.txt", AsciiBytes("a second time")});
    Write("many.hv3", BuildArchive(entries));
    const std::vector<std::string> options = {"-v", "-k", "-i", "docs/*", "-i", "img/1*", "-i", "none*", "-i", "../*",
                                              "-x", "*.skip"};
    std::optional<ProgramResult> first;
    std::map<fs::path, Bytes> firstFiles;
    // One job runs first and sets the standard that the run with four jobs is compared with.
    for (const char* jobs : {"1", "4"}) {
        // Both runs need the same start: with -k, files left by the first run would be kept and
        // listed as such in the second.
        fs::remove_all(Dir() / "many");
        fs::create_directories(Dir() / "many" / "img");
        // Entry 11 is chosen by `img/1*`, so this file makes -k meet one that was there before the
        // run.
        Write("many/img/11.txt", AsciiBytes("mine"));
        std::vector<std::string> arguments = {"unpack", "-j", jobs};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("many.hv3");
        const ProgramResult result = Run(arguments);
        // Status 1 is expected in both runs, as `none*` matches no entry.
        EXPECT_EQ(result.exitStatus, 1) << result.err;
        EXPECT_NE(result.err.find("none*: no entry matches"), std::string::npos) << result.err;
        // Entry 4 holds 4 * 53 = 212 bytes, which tells it apart from the later `a second time`.
        EXPECT_EQ(ReadFile(Dir() / "many" / "docs" / "4.txt"), Pattern(4 * 53, 4)) << "-k keeps the first";
        EXPECT_NE(result.out.find(ShownPath("many/docs/4.txt") + " (kept: already there)"), std::string::npos);
        if (!first) {
            first = result;
            firstFiles = FilesBelow(Dir() / "many");
            continue;
        }
        EXPECT_EQ(result.out, first->out);
        EXPECT_EQ(result.err, first->err);
        EXPECT_EQ(FilesBelow(Dir() / "many"), firstFiles);
    }
}

}  // namespace
}  // namespace orvane::testing
