// The archive file written whole or not at all: what stands at the name after a commit, after a
// discard, after a failed open; the same with unnamed files and with hidden temporary names.
// And the mark that says the checksums are CRC-32: written only when asked for, read back.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "hv3_reader.h"
#include "output_archive.h"
#include "output_file.h"
#include "temp_dir.h"
#include "test_archives.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

struct OutputCase {
    const char* label;
    bool unnamedFiles;
    bool commit;                 // else the archive is dropped (Discard, or the destructor)
    std::optional<Bytes> after;  // what the name holds afterwards; none: nothing
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.label;
}

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kWritten = {'A', 'B', 'C', 'D', 'E', 'F'};
// "ABCDEF", then "xy" written over bytes 1 and 2 once the rest is there.
const Bytes kCommitted = {'A', 'x', 'y', 'D', 'E', 'F'};

class OutputArchiveTest : public ::testing::TestWithParam<OutputCase> {
protected:
    void SetUp() override {
#ifndef _WIN32
        OutputFile::UseUnnamedFiles(GetParam().unnamedFiles);
#else
        if (GetParam().unnamedFiles) {
            GTEST_SKIP() << "no unnamed files on Windows";
        }
#endif
    }
    void TearDown() override {
#ifndef _WIN32
        OutputFile::UseUnnamedFiles(true);
#endif
    }
    TempDir dir;
};

TEST_P(OutputArchiveTest, TheNameHoldsTheWholeArchiveOrWhatStoodThere) {
    const OutputCase& c = GetParam();
    WriteFile(dir / "book.hv3", kOld);
    {
        writer::OutputArchive output;
        ASSERT_FALSE(output.Open(dir / "book.hv3"));
        ASSERT_TRUE(output.Write(kWritten.data(), kWritten.size()));
        const unsigned char patch[] = {'x', 'y'};
        ASSERT_TRUE(output.Overwrite(1, patch, sizeof patch));
        EXPECT_EQ(ReadFile(dir / "book.hv3"), kOld);  // nothing shows before the commit
        if (c.commit) {
            ASSERT_FALSE(output.Commit());
        }
    }
    std::vector<fs::path> present;
    for (const auto& item : fs::directory_iterator(dir.path())) {
        present.push_back(item.path().filename());
    }
    ASSERT_EQ(present, std::vector<fs::path>{"book.hv3"});
    EXPECT_EQ(ReadFile(dir / "book.hv3"), c.after.value_or(kOld));
}

INSTANTIATE_TEST_SUITE_P(Ways, OutputArchiveTest,
                         ::testing::Values(OutputCase{"unnamed_committed", true, true, kCommitted},
                                           OutputCase{"unnamed_dropped", true, false, std::nullopt},
                                           OutputCase{"named_committed", false, true, kCommitted},
                                           OutputCase{"named_dropped", false, false, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(OutputArchive, AFolderThatCannotHoldTheFileIsAnErrorAndNothingIsWritten) {
    TempDir dir;
    writer::OutputArchive output;
    EXPECT_TRUE(output.Open(dir / "missing" / "book.hv3"));
    EXPECT_FALSE(output.Write(kWritten.data(), kWritten.size()));
    EXPECT_TRUE(output.Error());
    EXPECT_TRUE(output.Commit());
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

class BytesSink final : public EntrySink {
public:
    std::error_code Write(const char* data, std::size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
        return {};
    }
    Bytes bytes;
};

// The mark is one HEAD record: written when asked for, with or without a HEAD of the caller's,
// and read back by the reader; without it the archive is laid out as before.
struct MarkLayoutCase {
    const char* label;
    bool withHead;
    bool marked;
};

class Crc32MarkTest : public ::testing::TestWithParam<MarkLayoutCase> {};

TEST_P(Crc32MarkTest, TheReaderSeesTheMarkExactlyWhenItWasWritten) {
    const MarkLayoutCase& c = GetParam();
    ArchiveContents contents;
    if (c.withHead) {
        contents.headAttributes = Record("TITL", TextValue(u"t"));
    }
    contents.crc32Mark = c.marked;
    const Bytes data = {'h', 'i'};
    contents.entries = {{u"a.txt", 0, ReferenceCrc32(data), std::nullopt}};
    const Bytes archive = ArchiveInMemory(contents, {data});
    ASSERT_FALSE(archive.empty());

    TempDir dir;
    WriteFile(dir / "a.hv3", archive);
    CHv3Reader reader;
    ASSERT_EQ(reader.Open(dir / "a.hv3"), 0);
    EXPECT_EQ(reader.Crc32Marked(), c.marked);
    EXPECT_EQ(reader.Titl(), c.withHead ? u"t" : u"");
    ASSERT_EQ(reader.GetEntryCount(), 1);
    EXPECT_TRUE(reader.GetEntry(0).hasCrc);
    EXPECT_EQ(reader.GetEntry(0).crc, ReferenceCrc32(data));
    BytesSink sink;
    ASSERT_EQ(reader.ReadEntry(0, sink), 0);
    EXPECT_EQ(sink.bytes, data);
}

INSTANTIATE_TEST_SUITE_P(Marks, Crc32MarkTest,
                         ::testing::Values(MarkLayoutCase{"no_head_unmarked", false, false},
                                           MarkLayoutCase{"no_head_marked", false, true},
                                           MarkLayoutCase{"head_unmarked", true, false},
                                           MarkLayoutCase{"head_marked", true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane::testing
