// Copying entries out: the result codes, the bytes left on disk, the OS reason kept for the
// caller, and entries that stay independent of the ones extracted before them.
#include <limits>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "output_file.h"
#include "reader_fixture.h"

namespace orvane::testing {
namespace {

class ExtractTest : public ReaderTest {
protected:
    // Opens an archive whose entries point into `payload` (see ArchiveWithPayload).
    void OpenWithPayload(const std::vector<FinfSpec>& entries, const Bytes& payload) {
        ASSERT_EQ(OpenBytes(ArchiveWithPayload(entries, payload)), 0);
    }
    std::int32_t Extract(std::uint32_t index, const char* name) {
        return reader.ExtractEntry(dir / name, index);
    }
    Bytes Output(const char* name) { return ReadFile(dir / name); }
};

struct CopyCase {
    const char* label;
    std::size_t size;
    std::vector<std::size_t> blocks;
};

void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.label;
}

// The observer's contract for an entry read in full: whole 4096-byte blocks, then the rest.
std::vector<std::size_t> BlocksOf(std::size_t size) {
    std::vector<std::size_t> blocks(size / 4096, 4096);
    if (size % 4096 != 0) {
        blocks.push_back(size % 4096);
    }
    return blocks;
}


class CopyBlocksTest : public ExtractTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyBlocksTest, CopiesTheWholeEntryInBlocksOfAtMost4096) {
    const CopyCase& c = GetParam();
    const Bytes data = Pattern(c.size);
    OpenWithPayload({{u"x", 0, static_cast<std::int32_t>(c.size)}}, FileChunk(data));
    std::vector<std::size_t> blocks;
    reader.SetCopyObserver([&blocks](std::size_t n) { blocks.push_back(n); });
    ASSERT_EQ(Extract(0, "out"), 0);
    EXPECT_EQ(Output("out"), data);
    EXPECT_EQ(blocks, c.blocks);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopyBlocksTest,
                         ::testing::Values(CopyCase{"empty", 0, {}}, CopyCase{"one_byte", 1, {1}},
                                           CopyCase{"one_block", 4096, {4096}},
                                           CopyCase{"block_and_one", 4097, {4096, 1}},
                                           CopyCase{"three_blocks", 10000, {4096, 4096, 1808}},
                                           // Past the sizes of one write and of one read.
                                           CopyCase{"one_write_and_one", 65537, BlocksOf(65537)},
                                           CopyCase{"past_one_read", 300000, BlocksOf(300000)},
                                           CopyCase{"a_million", 1000000, BlocksOf(1000000)},
                                           // Read ahead on a second thread, ending with a whole
                                           // read and with a part of one.
                                           CopyCase{"two_mib", 2 << 20, BlocksOf(2 << 20)},
                                           CopyCase{"three_mib_and_five", (3 << 20) + 5,
                                                    BlocksOf((3 << 20) + 5)}),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(ExtractTest, IndexOutsideTheTableCreatesNothing) {
    OpenWithPayload({{u"x", 0, 3}}, FileChunk({1, 2, 3}));
    EXPECT_EQ(Extract(1, "past"), -1);
    EXPECT_EQ(Extract(std::numeric_limits<std::uint32_t>::max(), "huge"), -1);
    EXPECT_FALSE(std::filesystem::exists(dir / "past"));
    EXPECT_FALSE(std::filesystem::exists(dir / "huge"));

    CHv3Reader empty;
    WriteFile(dir / "empty.hv3", ChunkHeaderBytes(tags::kHv30, 0, 0, 0));
    ASSERT_EQ(empty.Open(dir / "empty.hv3"), 0);
    EXPECT_EQ(empty.ExtractEntry(dir / "none", 0), -1);
    EXPECT_FALSE(std::filesystem::exists(dir / "none"));
}

TEST_F(ExtractTest, OutputThatCannotBeCreatedLeavesTheStreamGood) {
    OpenWithPayload({{u"x", 0, 3}}, FileChunk({1, 2, 3}));
    EXPECT_EQ(reader.ExtractEntry(dir / "no-such-folder" / "x", 0), -1);
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
    EXPECT_EQ(Extract(0, "x"), 0);
    EXPECT_EQ(Output("x"), (Bytes{1, 2, 3}));
}

// The flag is read before every write: a copy asked to stop writes nothing more and says so, and
// its incomplete file never gets the name; an entry with nothing to write is complete all the
// same.
TEST_F(ExtractTest, StopFlagEndsTheCopyBeforeItsNextWrite) {
    for (const std::size_t size : {std::size_t{300} * 1024, std::size_t{3} << 20}) {
        const Bytes data = Pattern(size);
        Bytes payload = FileChunk(data);
        Append(payload, FileChunk({}));
        OpenWithPayload({{u"big", 0, static_cast<std::int32_t>(data.size())},
                         {u"empty", static_cast<std::int32_t>(16 + data.size()), 0}},
                        payload);
        StopFlag stop{false};
        reader.SetStopFlag(&stop);
        std::size_t copied = 0;
        reader.SetCopyObserver([&](std::size_t bytes) {
            copied += bytes;
            stop = true;
        });
        EXPECT_EQ(Extract(0, "big"), kExtractStopped);
        EXPECT_FALSE(std::filesystem::exists(dir / "big"));
        EXPECT_EQ(reader.LastExtraction().bytesWritten, static_cast<std::int64_t>(copied));
        EXPECT_LT(copied, data.size());
        EXPECT_EQ(Extract(1, "empty"), 0);
        EXPECT_TRUE(std::filesystem::exists(dir / "empty"));
    }
}

// The OS reason of the last extraction: set when the output cannot be opened, cleared by the
// next call that succeeds, and empty for a bad index.
TEST_F(ExtractTest, KeepsTheReasonTheOutputCouldNotBeOpened) {
    OpenWithPayload({{u"x", 0, 3}}, FileChunk({1, 2, 3}));
    EXPECT_EQ(reader.ExtractEntry(dir / "no-such-folder" / "x", 0), -1);
    EXPECT_TRUE(reader.LastExtraction().error);
#ifdef _WIN32
    EXPECT_EQ(reader.LastExtraction().error.value(), ERROR_PATH_NOT_FOUND);
    // Windows cannot hold a '*' in a file name: CreateFileW itself refuses it.
    EXPECT_EQ(Extract(0, "a*b.txt"), -1);
    EXPECT_EQ(reader.LastExtraction().error.value(), ERROR_INVALID_NAME);
#else
    EXPECT_EQ(reader.LastExtraction().error, std::errc::no_such_file_or_directory);
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(Extract(0, "folder"), -1);
    EXPECT_EQ(reader.LastExtraction().error, std::errc::is_a_directory);
#endif
    EXPECT_EQ(Extract(0, "x"), 0);
    EXPECT_FALSE(reader.LastExtraction().error);
    EXPECT_EQ(reader.LastExtraction().bytesWritten, 3);
    EXPECT_EQ(reader.ExtractEntry(dir / "no-such-folder" / "x", 7), -1);
    EXPECT_FALSE(reader.LastExtraction().error);
}

#ifndef _WIN32

// What a child process's extraction gave: the code, the OS error and the bytes written.
struct ChildExtraction {
    std::int32_t code = 0;
    int error = 0;
    std::int64_t bytesWritten = 0;
    std::int32_t nextCode = 0;  // the small entry after it
};

// Extracts entry 0 then entry 1 in a child process whose files may not grow past `limit` bytes
// (SIGXFSZ ignored, so a write past the limit fails with EFBIG): a write failure without root.
ChildExtraction ExtractUnderFileSizeLimit(const std::filesystem::path& archive,
                                          const std::filesystem::path& folder, rlim_t limit) {
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const rlimit small{limit, limit};
        std::signal(SIGXFSZ, SIG_IGN);
        ChildExtraction result;
        CHv3Reader reader;
        if (::setrlimit(RLIMIT_FSIZE, &small) == 0 && reader.Open(archive) == 0) {
            result.code = reader.ExtractEntry(folder / "big", 0);
            result.error = reader.LastExtraction().error.value();
            result.bytesWritten = reader.LastExtraction().bytesWritten;
            result.nextCode = reader.ExtractEntry(folder / "small", 1);
        }
        const bool sent = ::write(channel[1], &result, sizeof result) == sizeof result;
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    ChildExtraction result;
    const bool received = ::read(channel[0], &result, sizeof result) == sizeof result;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(received && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return result;
}

TEST_F(ExtractTest, WriteThatFailsGivesItsOwnCodeAndReason) {
    OpenWithPayload({{u"big", 0, 300000}, {u"small", 300016, 3}},
                    [] {
                        Bytes payload = FileChunk(Pattern(300000));
                        Append(payload, FileChunk({1, 2, 3}));
                        return payload;
                    }());
    const ChildExtraction result = ExtractUnderFileSizeLimit(archivePath, dir.path(), 100000);
    EXPECT_EQ(result.code, kExtractWriteFailed);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_EQ(result.bytesWritten, 100000);
    EXPECT_FALSE(std::filesystem::exists(dir / "big")) << "the 100000 bytes written never get the name";
    EXPECT_EQ(result.nextCode, 0);
    EXPECT_EQ(Output("small"), (Bytes{1, 2, 3}));
}

#endif

struct BadChunkCase {
    const char* label;
    Bytes payload;
    std::int32_t offset;
    std::int32_t size;
};

void PrintTo(const BadChunkCase& c, std::ostream* os) {
    *os << c.label;
}


class BadFileChunkTest : public ExtractTest, public ::testing::WithParamInterface<BadChunkCase> {};

// The header is read whole but does not match: no file, an old one stays as it was, and the next
// entry still extracts.
TEST_P(BadFileChunkTest, KeepsTheOldFileAndLeavesLaterEntriesWorking) {
    const BadChunkCase& c = GetParam();
    Bytes payload = FileChunk({7, 7});
    const auto goodSize = static_cast<std::int32_t>(payload.size());
    Append(payload, c.payload);
    OpenWithPayload({{u"bad", goodSize + c.offset, c.size}, {u"good", 0, 2}}, payload);
    WriteFile(dir / "bad", Pattern(50));
    EXPECT_EQ(Extract(0, "bad"), kExtractBadFileChunk);
    EXPECT_EQ(Output("bad"), Pattern(50));
    EXPECT_EQ(Extract(0, "new"), kExtractBadFileChunk);
    EXPECT_FALSE(std::filesystem::exists(dir / "new"));
    EXPECT_EQ(Extract(1, "good"), 0);
    EXPECT_EQ(Output("good"), (Bytes{7, 7}));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BadFileChunkTest,
    ::testing::Values(BadChunkCase{"size_one_more_than_data_length", FileChunk(Pattern(10)), 0, 11},
                      BadChunkCase{"size_one_less_than_data_length", FileChunk(Pattern(10)), 0, 9},
                      BadChunkCase{"another_tag", Chunk("FINF", {}, {}, Pattern(10)), 0, 10},
                      BadChunkCase{"lower_case_tag", Chunk("file", {}, {}, Pattern(10)), 0, 10},
                      BadChunkCase{"position_off_by_one", FileChunk(Pattern(10)), 1, 10}),
    [](const ::testing::TestParamInfo<BadChunkCase>& info) { return std::string(info.param.label); });

// A read that meets the end of the archive fails only its own entry: every later call starts from
// a clear stream, so good entries after it are still extracted whole.
TEST_F(ExtractTest, DataCutShortLeavesNoFileAndLaterEntriesIntact) {
    Bytes payload = FileChunk({5, 5, 5});
    Bytes cut = ChunkHeaderBytes(tags::kFile, 0, 0, 5000);
    Append(cut, Pattern(4900));
    const auto cutOffset = static_cast<std::int32_t>(payload.size());
    Append(payload, cut);
    OpenWithPayload({{u"good", 0, 3}, {u"cut", cutOffset, 5000}, {u"after", 0, 3}}, payload);

    EXPECT_EQ(Extract(0, "good"), 0);
    EXPECT_EQ(Extract(1, "cut"), kExtractTruncated);
    EXPECT_FALSE(std::filesystem::exists(dir / "cut"));
    EXPECT_EQ(reader.LastExtraction().bytesWritten, 4900);
    EXPECT_FALSE(reader.LastExtraction().error);
    EXPECT_EQ(Extract(2, "after"), 0);
    EXPECT_EQ(Output("after"), (Bytes{5, 5, 5}));
    WriteFile(dir / "cut-again", AsciiBytes("old"));
    EXPECT_EQ(Extract(1, "cut-again"), kExtractTruncated);
    EXPECT_EQ(Output("cut-again"), AsciiBytes("old")) << "a failed entry leaves the old file whole";
    EXPECT_EQ(Extract(0, "again"), 0);
    EXPECT_EQ(Output("again"), (Bytes{5, 5, 5}));
    EXPECT_EQ(Extract(5, "still-checked-first"), -1);
}

// Large entries are read ahead on a second thread; one cut short still copies exactly the bytes
// the archive holds, whether the cut falls on a read's boundary or inside a read (and leaves no
// file), and the entry after it extracts whole.
TEST_F(ExtractTest, LargeEntryCutShortCopiesItsBytesAndLeavesLaterEntriesIntact) {
    for (const std::size_t held : {std::size_t{1} << 20, (std::size_t{3} << 19) + 3}) {
        const Bytes data = Pattern(held);
        Bytes payload = FileChunk({4, 4});
        Bytes cut = ChunkHeaderBytes(tags::kFile, 0, 0, 3 << 20);
        Append(cut, data);
        Append(payload, cut);
        OpenWithPayload({{u"cut", 18, 3 << 20}, {u"small", 0, 2}}, payload);
        std::size_t reported = 0;
        reader.SetCopyObserver([&reported](std::size_t n) { reported += n; });
        EXPECT_EQ(Extract(0, "cut"), kExtractTruncated) << held;
        EXPECT_FALSE(std::filesystem::exists(dir / "cut")) << held;
        EXPECT_EQ(reader.LastExtraction().bytesWritten, static_cast<std::int64_t>(held));
        EXPECT_EQ(reported, held);
        EXPECT_EQ(Extract(1, "small"), 0);
        EXPECT_EQ(Output("small"), (Bytes{4, 4}));
    }
}

// A read that comes up short reports what a 4096-byte loop would: the full blocks, then the short
// last block, even when it delivered nothing.
TEST_F(ExtractTest, ShortReadReportsItsLastBlockEvenWhenEmpty) {
    Bytes cut = ChunkHeaderBytes(tags::kFile, 0, 0, 10000);
    Append(cut, Pattern(4096));
    OpenWithPayload({{u"cut", 0, 10000}}, cut);
    std::vector<std::size_t> blocks;
    reader.SetCopyObserver([&blocks](std::size_t n) { blocks.push_back(n); });
    EXPECT_EQ(Extract(0, "cut"), kExtractTruncated);
    EXPECT_EQ(reader.LastExtraction().bytesWritten, 4096);
    EXPECT_EQ(blocks, (std::vector<std::size_t>{4096, 0}));
}

TEST_F(ExtractTest, PositionOutsideTheFileFailsOnlyThatEntry) {
    for (const std::int32_t offset : {1000, -1000000, std::numeric_limits<std::int32_t>::min()}) {
        CHv3Reader fresh;
        const Bytes archive = ArchiveWithPayload({{u"far", offset, 3}, {u"good", 0, 3}}, FileChunk({1, 2, 3}));
        WriteFile(dir / "far.hv3", archive);
        ASSERT_EQ(fresh.Open(dir / "far.hv3"), 0);
        EXPECT_EQ(fresh.ExtractEntry(dir / "far", 0), kExtractBadFileChunk) << offset;
        EXPECT_FALSE(std::filesystem::exists(dir / "far"));
        EXPECT_EQ(fresh.ExtractEntry(dir / "good", 1), 0) << offset;
        EXPECT_EQ(ReadFile(dir / "good"), (Bytes{1, 2, 3}));
    }
}

TEST_F(ExtractTest, DataEndingAtTheArchiveEndLeavesTheStreamGood) {
    Bytes payload = FileChunk({1});
    Append(payload, FileChunk(Pattern(300)));
    OpenWithPayload({{u"last", 17, 300}, {u"first", 0, 1}}, payload);
    EXPECT_EQ(Extract(0, "last"), 0);
    EXPECT_EQ(Output("last"), Pattern(300));
    EXPECT_EQ(Extract(1, "first"), 0);
    EXPECT_EQ(Output("first"), Bytes{1});
}

TEST_F(ExtractTest, DataStartsRightAfterTheHeaderWhateverItsOtherLengthsSay) {
    Bytes payload = ChunkHeaderBytes(tags::kFile, 4, 8, 6);
    Append(payload, Pattern(20));
    OpenWithPayload({{u"x", 0, 6}}, payload);
    EXPECT_EQ(Extract(0, "x"), 0);
    EXPECT_EQ(Output("x"), Pattern(6));
}

TEST_F(ExtractTest, EntriesSharingAChunkGetTheSameData) {
    OpenWithPayload({{u"a", 0, 4}, {u"b", 0, 4}}, FileChunk({1, 2, 3, 4}));
    EXPECT_EQ(Extract(0, "a"), 0);
    EXPECT_EQ(Extract(1, "b"), 0);
    EXPECT_EQ(Output("a"), Output("b"));
    EXPECT_EQ(Output("b"), (Bytes{1, 2, 3, 4}));
}

TEST_F(ExtractTest, NegativeSizeMatchingTheChunkGivesAnEmptyFile) {
    OpenWithPayload({{u"neg", 0, -5}}, ChunkHeaderBytes(tags::kFile, 0, 0, -5));
    EXPECT_EQ(Extract(0, "neg"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "neg"));
    EXPECT_TRUE(Output("neg").empty());
}

TEST_F(ExtractTest, ExistingFileIsTruncatedNotAppended) {
    OpenWithPayload({{u"x", 0, 2}}, FileChunk({9, 9}));
    WriteFile(dir / "x", Pattern(100));
    EXPECT_EQ(Extract(0, "x"), 0);
    EXPECT_EQ(Output("x"), (Bytes{9, 9}));
}

TEST_F(ExtractTest, TheArchiveItselfIsNeverTheOutput) {
    const Bytes archive = BuildArchive({{u"x", Pattern(100)}});
    ASSERT_EQ(OpenBytes(archive), 0);
    EXPECT_EQ(reader.ExtractEntry(archivePath, 0), -1);
    EXPECT_TRUE(OutputFile::ArchiveThere(reader.LastExtraction().error));
    EXPECT_EQ(ReadFile(archivePath), archive);
}

TEST_F(ExtractTest, WellFormedArchiveExtractsEveryEntry) {
    const std::vector<EntrySpec> entries = {{u"a", Pattern(10)}, {u"b", {}}, {u"c", Pattern(5000, 2)}};
    ASSERT_EQ(OpenBytes(BuildArchive(entries, Record("TITL", TextValue(u"t")))), 0);
    ASSERT_EQ(reader.GetEntryCount(), 3);
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const std::string name = "out" + std::to_string(i);
        EXPECT_EQ(Extract(i, name.c_str()), 0);
        EXPECT_EQ(Output(name.c_str()), entries[i].data);
    }
}

}  // namespace
}  // namespace orvane::testing
