// orvane convert end to end: each format read back by bsdtar and by Python's zipfile and tarfile,
// names as unpack writes them, bad input, and the output whole or absent under a signal and a
// full disk.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "background_program.h"
#include "convert_fixture.h"
#include "large_archive.h"

namespace orvane::testing {
namespace {

// Each test builds an HV3 archive in the fixture's scratch folder, runs the program there and
// judges exit status, messages and the files left behind. Successful output is extracted by an
// independent reader and compared as a map from path to bytes. The failure tests first put known
// bytes at OUT, then check that they are unchanged and that the folder holds no extra file. To
// provoke failures they use a file size limit, a tiny tmpfs and signals sent in the middle of a
// write.
struct FormatCase {
    const char* out;     // OUT's name, which chooses the format
    const char* python;  // the format read_back.py reads it as; nullptr where Python has no reader
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.out;
}

// Korean and nested names, an empty entry, one of several MiB and 10,000 small ones.
const std::vector<NamedData>& WideEntries() {
    // Built on the first call and kept until the process ends, so the format cases run in one
    // process share the data and the returned reference stays valid.
    static const std::vector<NamedData> entries = [] {
        std::vector<NamedData> made = {
            {u"폴더\\하위 폴더\\봄날의 노래.txt", AsciiBytes("한국어가 아닌 내용")},
            {u"빈 파일.txt", {}},
            {u"big/large.bin", Pattern(5 * 1024 * 1024 + 7)},
        };
        for (int i = 0; i < 10000; ++i) {
            const std::string name = "many/" + std::to_string(i) + ".txt";
            // The name is plain ASCII, so widening it char by char gives correct UTF-16; a Korean
            // name would be garbled this way.
            made.push_back({std::u16string(name.begin(), name.end()), AsciiBytes("entry " + std::to_string(i))});
        }
        return made;
    }();
    return entries;
}

// Only separators are converted, so this suits names that need no other cleaning: no "." or ".."
// parts, doubled separators or refused names. If two entries had the same name, the later one's
// data would win.
Tree ExpectedTree(const std::vector<NamedData>& entries) {
    Tree tree;
    for (const NamedData& entry : entries) {
        std::u16string name = entry.name;
        // Stored names may use either separator: the backslashes of the Korean path become '/',
        // and "big/large.bin" passes through unchanged.
        std::replace(name.begin(), name.end(), u'\\', u'/');
        tree[Utf8Path(fs::path(name))] = entry.data;
    }
    return tree;
}

// ConvertTest brings the scratch folder and the program runners, WithParamInterface brings
// GetParam(). A new object is made for each case, so no files carry over from one format to the
// next.
class ConvertFormatTest : public ConvertTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ConvertFormatTest, BsdtarAndPythonReadBackEveryEntryWithItsNameBytesAndTime) {
    const std::vector<NamedData>& entries = WideEntries();
    WriteFile(Dir() / "book.hv3", ArchiveOf(entries));
    const std::string out = GetParam().out;
    const ProgramResult result = Run({"convert", "book.hv3", out});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // This has to come before the Python step, whose folder stays in the scratch folder and would
    // count as an unexpected item. BsdtarTree removes its own folder.
    ExpectOnly(Dir(), {"book.hv3", out});
    const Tree expected = ExpectedTree(entries);
    // Compared inside EXPECT_TRUE, so a mismatch does not print the contents of two trees of
    // 10,003 entries.
    EXPECT_TRUE(BsdtarTree(out) == expected);

    // For these formats the bsdtar comparison above is the whole check. The return also keeps the
    // null pointer away from the string_view below.
    if (GetParam().python == nullptr) {
        return;
    }
    const fs::path folder = Dir() / "python";
    // The output name is relative and resolves because the script runs in Dir(). The expected
    // entry time goes along as decimal seconds.
    const ProgramResult read = RunProgram(ORVANE_PYTHON, {ORVANE_READ_BACK, GetParam().python, out, folder.string(),
                                                           std::to_string(kEntrySeconds)}, Dir());
    ASSERT_EQ(read.exitStatus, 0) << read.err;
    if (std::string_view(GetParam().python) == "zip") {
        // The whole output is compared, so the key order and spacing matter, and a field added to
        // the script's report needs a change here too.
        EXPECT_EQ(read.out, "{\"damaged\": null, \"times_right\": true, \"unix\": true, \"utf8_flag\": true}\n");
    } else {
        EXPECT_EQ(read.out, "{\"times_right\": true}\n");
    }
    EXPECT_TRUE(TreeOf(folder) == expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertFormatTest,
                         ::testing::Values(FormatCase{"out.zip", "zip"}, FormatCase{"out.tar", "tar"},
                                           FormatCase{"out.tar.gz", "tar"}, FormatCase{"out.tgz", "tar"},
                                           FormatCase{"out.tar.bz2", "tar"}, FormatCase{"out.tar.xz", "tar"},
                                           FormatCase{"out.tar.zst", nullptr}, FormatCase{"out.7z", nullptr},
                                           FormatCase{"out.cpio", nullptr}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter's name, so "out.tar.gz" becomes "out_tar_gz".
                             std::string label = info.param.out;
                             std::replace(label.begin(), label.end(), '.', '_');
                             return label;
                         });

TEST_F(ConvertTest, StandardOutputTakesTheFormatNamedAndTheTimesOfTheEntries) {
    WriteFile(Dir() / "book.hv3", ArchiveOf({{u"a\\b.txt", AsciiBytes("bee")}, {u"c.txt", AsciiBytes("sea")}}));
    // "-" has no ending to choose a format from, so --format is required here.
    const ProgramResult result = Run({"convert", "--format", "tar.xz", "book.hv3", "-"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // Copying by iterators keeps zero bytes in the compressed data, which a C string would end at.
    WriteFile(Dir() / "piped.tar.xz", Bytes(result.out.begin(), result.out.end()));
    EXPECT_EQ(BsdtarTree("piped.tar.xz"), (Tree{{"a/b.txt", AsciiBytes("bee")}, {"c.txt", AsciiBytes("sea")}}));
    const ProgramResult listed = Bsdtar({"-tvf", "piped.tar.xz"});
    // bsdtar shows the year instead of the time of day for dates more than about half a year away.
    // 09:00 UTC is still 15 March in zones from UTC-9 to UTC+14, so the local zone there does not
    // change the date.
    EXPECT_NE(listed.out.find("Mar 15  2024 a/b.txt"), std::string::npos) << listed.out;
}

// Written in blocks of about 1 MiB, a plain tar still ends at the first whole 10240-byte record
// after its end (the header, the data in 512-byte blocks and two empty blocks), and a ZIP ends at
// its last byte: the end of its central directory.
TEST_F(ConvertTest, ATarEndsAtItsFirstWholeRecordAndAZipAtItsLastByte) {
    constexpr std::size_t kData = 1500000;
    WriteFile(Dir() / "book.hv3", ArchiveOf({{u"a.bin", Noise(kData)}}));
    ASSERT_EQ(Run({"convert", "-q", "book.hv3", "out.tar"}).exitStatus, 0);
    ASSERT_EQ(Run({"convert", "-q", "book.hv3", "out.zip"}).exitStatus, 0);
    // The data takes 2930 blocks, 1,500,160 bytes; with the header and the two empty blocks the
    // end is at 1,501,696. Rounded up to whole records that is 147 * 10240 = 1,505,280 bytes.
    const std::size_t tarEnd = 512 + (kData + 511) / 512 * 512 + 1024;
    EXPECT_EQ(fs::file_size(Dir() / "out.tar"), (tarEnd + 10239) / 10240 * 10240);
    const Bytes zip = ReadFile(Dir() / "out.zip");
    // Noise does not compress, so the ZIP must be larger than its data. The assertion also
    // guarantees the 22 bytes that the next line steps back over.
    ASSERT_GT(zip.size(), kData);
    const Bytes endRecord(zip.end() - 22, zip.end());  // with no comment, 22 bytes from "PK\5\6"
    EXPECT_EQ(Bytes(endRecord.begin(), endRecord.begin() + 4), (Bytes{'P', 'K', 5, 6}));
    EXPECT_TRUE(BsdtarTree("out.tar") == (Tree{{"a.bin", Noise(kData)}}));
    EXPECT_TRUE(BsdtarTree("out.zip") == (Tree{{"a.bin", Noise(kData)}}));
}

TEST_F(ConvertTest, OnlyTheEntriesTheIncludesAndExcludesChooseAndAnIncludeThatMatchesNothingIsNamed) {
    WriteFile(Dir() / "book.hv3", ArchiveOf({{u"docs\\a.txt", AsciiBytes("a")}, {u"docs\\b.md", AsciiBytes("b")},
                                             {u"c.txt", AsciiBytes("c")}}));
    // "docs" takes in the folder's contents, "*.md" then drops b.md, and c.txt matches no include.
    // The unmatched "nothing*" makes the status 1, yet the archive is still written.
    const ProgramResult result = Run({"convert", "-q", "-i", "docs", "-x", "*.md", "-i", "nothing*", "book.hv3", "o.zip"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "orvane: book.hv3: nothing*: no entry matches\n");
    EXPECT_EQ(BsdtarTree("o.zip"), (Tree{{"docs/a.txt", AsciiBytes("a")}}));
}

// The names unpack would not write are left out and named; the others take unpack's form.
TEST_F(ConvertTest, NamesUnpackSkipsAreLeftOutAndNamedTheRestAsUnpackWritesThem) {
    WriteFile(Dir() / "book.hv3", ArchiveOf({{u"ok.txt", AsciiBytes("ok")},
                                             {u"..\\evil.txt", AsciiBytes("evil")},
                                             {u"\\abs.txt", AsciiBytes("abs")},
                                             {u"C:x.txt", AsciiBytes("colon")},
                                             {u".\\sub\\\\x.txt", AsciiBytes("x")},
                                             {u"folder\\", AsciiBytes("folder")},
                                             {std::u16string(u"bad\xD800.txt"), AsciiBytes("surrogate")}}));
    const ProgramResult result = Run({"convert", "-q", "book.hv3", "o.tar"});
    EXPECT_EQ(result.exitStatus, 1);
    for (const char* named : {"../evil.txt: unsafe name", "/abs.txt: unsafe name", "C:x.txt: unsafe name",
                              "folder: the name ends in a separator", "bad\\ud800.txt: the name is not valid Unicode"}) {
        EXPECT_NE(result.err.find(named), std::string::npos) << named << "\n" << result.err;
    }
    // One line for each of the five refused names, so neither of the two kept entries may draw a
    // message.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 5) << result.err;
    const ProgramResult listed = Bsdtar({"-tf", "o.tar"});
    // The "." part and the doubled separator disappear from the second name. The exact comparison
    // also fixes the order of the entries as that of the source archive.
    EXPECT_EQ(listed.out, "ok.txt\nsub/x.txt\n");
}

// In the cases below, status 2 goes with arguments that give no usable format, and status 1 with
// an archive or an output place that cannot be used.
struct BadInputCase {
    const char* label;
    std::vector<std::string> arguments;
    int status;
    const char* says;
};

void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.label;
}

class ConvertBadInputTest : public ConvertTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(ConvertBadInputTest, AClearLineAndStatusAndNothingWritten) {
    WriteFile(Dir() / "book.hv3", ArchiveOf({{u"a.txt", AsciiBytes("a")}}));
    WriteFile(Dir() / "text.hv3", AsciiBytes("not an archive at all"));
    // OUT exists before the run, so a program that truncated or removed it before finding the
    // error would be caught.
    WriteFile(Dir() / "out.zip", AsciiBytes("what stood there"));
    const ProgramResult result = Run(GetParam().arguments);
    EXPECT_EQ(result.exitStatus, GetParam().status);
    EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(Dir() / "out.zip"), AsciiBytes("what stood there"));
    ExpectOnly(Dir(), {"book.hv3", "text.hv3", "out.zip"});
}

// The case that names the archive as its own output passes --format zip because "book.hv3" has no
// ending that chooses a format; without it the run would fail for that reason instead.
INSTANTIATE_TEST_SUITE_P(
    Words, ConvertBadInputTest,
    ::testing::Values(
        BadInputCase{"not_an_archive", {"convert", "text.hv3", "out.zip"}, 1, "not an HV3 file: text.hv3"},
        BadInputCase{"missing_archive", {"convert", "none.hv3", "out.zip"}, 1, "none.hv3"},
        BadInputCase{"unknown_extension", {"convert", "book.hv3", "out.rar"}, 2,
                     "out.rar: the name does not end in the extension of a format convert writes"},
        BadInputCase{"unknown_format", {"convert", "--format", "arj", "book.hv3", "out.zip"}, 2,
                     "'arj' is not a format convert writes"},
        BadInputCase{"standard_output_without_format", {"convert", "book.hv3", "-"}, 2, "give --format FORMAT"},
        BadInputCase{"out_is_the_archive", {"convert", "--format", "zip", "book.hv3", "book.hv3"}, 1,
                     "the archive being read stands there"},
        BadInputCase{"out_in_no_folder", {"convert", "book.hv3", "none/out.zip"}, 1, "cannot create the archive"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ConvertTest, AFailedWriteLeavesWhatStoodThereAndNoTemporaryFile) {
    WriteFile(Dir() / "book.hv3", ArchiveOf({{u"big", Pattern(300 * 1024)}}));
    WriteFile(Dir() / "out.tar", AsciiBytes("what stood there"));
    // Exceeding the file size limit normally kills a process with SIGXFSZ. The empty trap ignores
    // the signal, and an ignored signal stays ignored across exec, so the write fails with "File
    // too large" and the program can report it. The limit of 64 blocks is far below the 300 KiB of
    // data, and it binds only the shell and what it executes, not this test.
    const ProgramResult result = RunProgram(
        "/bin/sh", {"-c", std::string("trap '' XFSZ; ulimit -f 64; exec ") + ORVANE_PROGRAM + " convert book.hv3 out.tar"},
        Dir());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("cannot write the archive (File too large): out.tar"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(Dir() / "out.tar"), AsciiBytes("what stood there"));
    ExpectOnly(Dir(), {"book.hv3", "out.tar"});
}

// A small tmpfs of its own: where this process may mount (root, a kernel that lets it), else the
// test is skipped.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& at) : m_at(at) {
        fs::create_directories(at);
        // The mount is the constructor's last call, so after a failure errno still holds the
        // reason when the test prints it.
        m_mounted = ::mount("orvane-test", at.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    // The disk is a local of the test body, so it is unmounted before the fixture deletes the
    // scratch folder around it. MNT_DETACH takes the mount out of the tree even if something still
    // has a file open on it.
    ~SmallDisk() {
        if (m_mounted) {
            ::umount2(m_at.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return m_mounted; }

private:
    fs::path m_at;
    bool m_mounted = false;
};

TEST_F(ConvertTest, AFullDiskLeavesWhatStoodThereAndNoTemporaryFile) {
    SmallDisk disk(Dir() / "small");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // The archive stays outside the small disk. Its 3 MiB do not compress, so the ZIP and 7z
    // outputs overflow the 1 MiB disk just as the tar does.
    WriteFile(Dir() / "book.hv3", ArchiveOf({{u"big", Noise(3 * 1024 * 1024)}}));
    for (const char* out : {"out.zip", "out.tar", "out.7z"}) {
        WriteFile(Dir() / "small" / out, AsciiBytes("what stood there"));
        const ProgramResult result = Run({"convert", "book.hv3", std::string("small/") + out});
        EXPECT_EQ(result.exitStatus, 1) << out;
        EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(Dir() / "small" / out), AsciiBytes("what stood there"));
    }
    ExpectOnly(Dir() / "small", {"out.zip", "out.tar", "out.7z"});
}

struct SignalCase {
    int signal;
    const char* label;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.label;
}

class ConvertInterruptTest : public ConvertTest, public ::testing::WithParamInterface<SignalCase> {};

// Stopped part way through a large entry: what stood at OUT stands, byte for byte, nothing else
// is left, and the process ends by the signal it was sent.
TEST_P(ConvertInterruptTest, LeavesWhatStoodThereAndDiesByTheSignal) {
    WriteLargeArchive(Dir() / "large.hv3");
    WriteFile(Dir() / "out.tar", AsciiBytes("what stood there"));
    const int output = open((Dir() / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    BackgroundProgram orvane(ORVANE_PROGRAM, {"convert", "large.hv3", "out.tar"}, Dir(), output);
    close(output);
    // Waiting for 1,048,576 written bytes puts the signal in the middle of the output. Until the
    // file is found the optional is empty, which counts as not yet.
    ASSERT_TRUE(orvane.WaitUntil([&] {
        const std::optional<std::uintmax_t> written = UnnamedFileBeingWritten(orvane.Pid(), Dir());
        return written && *written >= (1u << 20);
    }));
    orvane.Send(GetParam().signal);
    const int status = orvane.Wait();
    // WTERMSIG means something only if a signal ended the process. A program that caught the
    // signal and exited with a status such as 130 fails here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam().signal) << strsignal(WTERMSIG(status));
    EXPECT_EQ(ReadFile(Dir() / "out.tar"), AsciiBytes("what stood there"));
    // "output" is the file opened above for the background program, so it belongs in the list.
    ExpectOnly(Dir(), {"large.hv3", "out.tar", "output"});
}

// SIGKILL cannot be caught, so its case passes only if an unfinished output disappears without any
// cleanup by the program.
INSTANTIATE_TEST_SUITE_P(Signals, ConvertInterruptTest,
                         ::testing::Values(SignalCase{SIGINT, "INT"}, SignalCase{SIGTERM, "TERM"},
                                           SignalCase{SIGKILL, "KILL"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane::testing
