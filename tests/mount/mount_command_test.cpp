// orvane mount and unmount as users run them: the background mount, the errors before
// mounting, the header record as extended attributes, a read-only mount that survives a rename,
// an archive cut while mounted, concurrent readers, the end of a foreground mount by a signal,
// and the archive named in the mount table.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <fstream>
#include <thread>

#include "file_time.h"
#include "mount_fixture.h"

namespace orvane::testing {
namespace {

// Collects every result while the archive is mounted, unmounts, and only then checks, so a failed
// expectation cannot leave the mount standing on the scratch folder.
TEST_F(MountTest, BackgroundMountIsReadyWhenTheCommandReturns) {
    const fs::path archive = WriteArchive(BuildArchive({{u"a/b.txt", Pattern(5000, 1)}}));
    const fs::path folder = MountPoint();

    const ProgramResult mounted =
        RunProgram(kOrvane, {"mount", archive.string(), folder.string()}, scratch.path());
    EXPECT_EQ(mounted.exitStatus, 0);
    EXPECT_EQ(mounted.out + mounted.err, "");
    const ReadOutcome read = ReadThrough(folder / "a" / "b.txt");  // no waiting: it is there
    // A second mount on the same point is told what stands there, not that the folder is full.
    const ProgramResult again =
        RunProgram(kOrvane, {"mount", archive.string(), folder.string()}, scratch.path());
    const ProgramResult unmounted =
        RunProgram(kOrvane, {"unmount", folder.string()}, scratch.path());
    // Fallback when the command under test did not unmount: -z detaches the folder at once, even
    // if something still holds it open, so the scratch folder can be removed.
    if (unmounted.exitStatus != 0) {
        RunProgram("/usr/bin/fusermount3", {"-u", "-z", folder.string()}, "/");
    }
    EXPECT_EQ(read, (ReadOutcome{Pattern(5000, 1), 0, 0}));
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_EQ(again.err, "orvane: an archive is mounted there already: " + folder.string() + "\n");
    EXPECT_EQ(unmounted.exitStatus, 0);
    EXPECT_EQ(unmounted.out + unmounted.err, "");
    // An exit status of 0 alone would not prove it; the mount table has to agree that the folder
    // is free again.
    EXPECT_FALSE(mount::IsOrvaneMount(folder.string()));
}

// The mount table's type and source for the mount at `folder` ("" when none).
std::string MountSource(const fs::path& folder) {
    // Points are compared as text, so `folder` must be spelled as the table spells it, absolute
    // and with links resolved. The first matching line wins.
    for (const mount::MountLine& line : mount::MountTable()) {
        if (line.point == folder.string()) {
            return line.type + " " + line.source;
        }
    }
    return "";
}

// `mount` and `df` name the archive: its absolute path is the mount's source, commas, spaces
// and backslashes included, whatever path was typed.
TEST_F(MountTest, TheMountTableNamesTheArchive) {
    // Each odd character tests a different step: a comma separates mount options, and the kernel
    // writes a space or a backslash in its mount table as an octal escape. The literal holds one
    // backslash.
    const std::string name = "my book, part\\1.hv3";
    WriteArchive(BuildArchive({{u"a.txt", Pattern(10, 1)}}), name);
    const fs::path folder = MountPoint();
    // Both paths are relative and resolve against the scratch folder, which is the working folder
    // of the run; the source must still come out absolute.
    const ProgramResult mounted = RunProgram(kOrvane, {"mount", name, "mnt"}, scratch.path());
    ASSERT_EQ(mounted.exitStatus, 0) << mounted.err;
    // Read before the unmount, since the line leaves the table with the mount.
    const std::string source = MountSource(folder);
    const ProgramResult unmounted = RunProgram(kOrvane, {"umount", folder.string()}, scratch.path());
    if (unmounted.exitStatus != 0) {
        RunProgram("/usr/bin/fusermount3", {"-u", "-z", folder.string()}, "/");
    }
    // The table shows a FUSE mount's subtype after a dot, so "fuse.orvane" is type fuse with
    // subtype orvane.
    EXPECT_EQ(source, "fuse.orvane " + (fs::path(scratch.path()) / name).string());
    EXPECT_EQ(unmounted.exitStatus, 0) << "umount is unmount's other name: " << unmounted.err;
    EXPECT_FALSE(mount::IsOrvaneMount(folder.string()));
}

// One refused command line: setUp builds the scene in the scratch folder, the command runs there,
// and it must exit with 1, print nothing on stdout and give exactly `message` on stderr.
struct RefusalCase {
    const char* label;
    std::function<void(const TempDir&)> setUp;  // makes what the arguments name
    std::vector<std::string> arguments;         // "@" stands for the scratch folder
    const char* message;                        // the whole of stderr, "@" as above
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase; without it a failing case would be printed as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

// Shared by the refusal cases and the signal tests, which expect a.txt to hold Pattern(10, 1); a
// change here must be carried over to them.
const Bytes kGoodArchive = BuildArchive({{u"a.txt", Pattern(10, 1)}});

// A scene with nothing wrong in it, for cases whose fault lies in the command itself or is added
// afterwards.
void GoodArchiveAndEmptyFolder(const TempDir& dir) {
    WriteFile(dir / "book.hv3", kGoodArchive);
    fs::create_directory(dir / "mnt");
}

// A label becomes part of the test's name, so labels must be unique and use letters, digits and
// underscores. Each row has one fault and is otherwise in order, so its message can be traced to
// that fault.
const RefusalCase kRefusalCases[] = {
    {"missing_archive",
     [](const TempDir& dir) { fs::create_directory(dir / "mnt"); },
     {"mount", "@/missing.hv3", "@/mnt"},
     "orvane: cannot open the file: @/missing.hv3 (No such file or directory)\n"},
    {"wrong_extension",
     [](const TempDir& dir) {
         // The content is a valid archive, so the extension alone must cause the refusal.
         WriteFile(dir / "book.zip", kGoodArchive);
         fs::create_directory(dir / "mnt");
     },
     {"mount", "@/book.zip", "@/mnt"},
     "orvane: not an HV3 file: @/book.zip\n"},
    {"wrong_magic",
     [](const TempDir& dir) {
         // The reverse of the case before: the extension is right, and the first four bytes differ
         // from the magic HV30 in the last one.
         WriteFile(dir / "book.hv3", AsciiBytes("HV31 not an archive"));
         fs::create_directory(dir / "mnt");
     },
     {"mount", "@/book.hv3", "@/mnt"},
     "orvane: not an HV3 file: @/book.hv3\n"},
    {"folder_as_archive",
     [](const TempDir& dir) {
         // The name passes as an archive's, so the refusal has to come from what stands at the
         // path, and the system's reason is added in brackets.
         fs::create_directory(dir / "book.hv3");
         fs::create_directory(dir / "mnt");
     },
     {"mount", "@/book.hv3", "@/mnt"},
     "orvane: not an HV3 file: @/book.hv3 (Is a directory)\n"},
    {"walk_fails",
     [](const TempDir& dir) {
         // Works on a copy, because the good archive is shared by other cases. Of the 20 bytes
         // kept, 16 are the root header, which leaves 4, too few for the 16-byte header of a next
         // chunk. The walk cannot finish, so this is a refusal and not a mount with lost entries.
         Bytes cut = kGoodArchive;
         cut.resize(20);  // inside the root's sub-chunk area
         WriteFile(dir / "book.hv3", cut);
         fs::create_directory(dir / "mnt");
     },
     {"mount", "@/book.hv3", "@/mnt"},
     "orvane: not an HV3 file, or the file is cut short: @/book.hv3\n"},
    {"missing_mount_point",
     [](const TempDir& dir) { WriteFile(dir / "book.hv3", kGoodArchive); },
     {"mount", "@/book.hv3", "@/mnt"},
     "orvane: cannot use the mount point: @/mnt (No such file or directory)\n"},
    {"mount_point_is_a_file",
     [](const TempDir& dir) {
         // The archive is good, so the command gets as far as the mount point and fails there.
         WriteFile(dir / "book.hv3", kGoodArchive);
         WriteFile(dir / "mnt", {});
     },
     {"mount", "@/book.hv3", "@/mnt"},
     "orvane: cannot use the mount point: @/mnt (Not a directory)\n"},
    {"mount_point_not_empty",
     [](const TempDir& dir) {
         GoodArchiveAndEmptyFolder(dir);
         // A dot file, which a plain listing hides, still makes the folder count as not empty.
         WriteFile(dir / "mnt" / ".hidden", {});
     },
     {"mount", "@/book.hv3", "@/mnt"},
     "orvane: the mount point is not an empty folder: @/mnt\n"},
    {"unmount_a_plain_folder",
     GoodArchiveAndEmptyFolder,
     {"unmount", "@/mnt"},
     "orvane: no archive is mounted there: @/mnt\n"},
    {"unmount_nothing",
     [](const TempDir&) {},
     {"unmount", "@/mnt"},
     "orvane: no archive is mounted there: @/mnt\n"},
};

// Replaces each "@" with the scratch path, in both the arguments and the expected message, so the
// two name the same path.
std::string WithScratch(std::string text, const fs::path& scratch) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        text.replace(at, 1, scratch.string());
        // Moves to the last inserted character, so the search goes on just behind the insertion
        // and an "@" within the scratch path is not expanded again. With "@/mnt" and "/tmp/x",
        // `at` goes from 0 to 5 and the next search starts at 6.
        at += scratch.string().size() - 1;
    }
    return text;
}

class MountRefusalTest : public MountTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MountRefusalTest, ExplainsAndMountsNothing) {
    const RefusalCase& c = GetParam();
    // The mount table holds resolved paths, so a scratch folder reached through a link would not
    // be found in it under its unresolved name.
    const fs::path root = fs::canonical(scratch.path());
    c.setUp(scratch);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
        arguments.push_back(WithScratch(argument, root));
    }
    const ProgramResult result = RunProgram(kOrvane, arguments, root);
    // Looked up and undone before the checks, so a command that wrongly mounts fails the test
    // without leaving a mount behind.
    const bool mounted = mount::IsOrvaneMount((root / "mnt").string());
    if (mounted) {
        RunProgram("/usr/bin/fusermount3", {"-u", "-z", (root / "mnt").string()}, "/");
    }
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, WithScratch(c.message, root));
    EXPECT_FALSE(mounted);
}

INSTANTIATE_TEST_SUITE_P(Refusals, MountRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Turns a failure into text such as "<errno N>", so one table of strings can expect values and
// errors alike. A value above 4096 bytes would show as ERANGE.
std::string GetAttribute(const fs::path& path, const std::string& name) {
    char value[4096];
    const ssize_t size = getxattr(path.c_str(), name.c_str(), value, sizeof value);
    return size < 0 ? "<errno " + std::to_string(errno) + ">"
                    : std::string(value, static_cast<std::size_t>(size));
}

// The kernel returns the names packed one after another, each ended by a zero byte.
std::vector<std::string> ListAttributes(const fs::path& path) {
    char names[4096];
    const ssize_t size = listxattr(path.c_str(), names, sizeof names);
    std::vector<std::string> list;
    // Steps over the name just added and its zero byte: "user.hv3.title" has 14 characters, so the
    // next name starts at 15. On failure `size` is -1 and the list stays empty.
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(list.back().size()) + 1) {
        list.emplace_back(names + at);
    }
    return list;
}

TEST_F(MountTest, HeaderRecordIsTheRootsExtendedAttributes) {
    Bytes head = Record("TITL", TextValue(u"봄날의 기록"));
    Append(head, Record("ISBN", TextValue(u"979-11-000000-0-0")));
    Append(head, Record("COMT", TextValue(u"half \xD800 pair")));  // an unpaired surrogate
    Append(head, Record("GUID", {0x4f, 0x52, 0x56, 0x41, 0x4e, 0x45, 0, 0, 0, 1}));
    Append(head, Record("FTIM", {0x00, 0xe8, 0x02, 0x29, 0xb7, 0x76, 0xda, 0x01}));
    Append(head, Record("DIRE", Int32Value(-7)));
    const fs::path archive = WriteArchive(
        BuildArchive({{u"a.txt", Pattern(3, 1)}}, head, Record("VERS", Int32Value(3))));
    const fs::path folder = MountPoint();
    ForegroundMount mount(archive, folder);
    ASSERT_TRUE(mount.Mounted()) << mount.Errors();

    // Compared as a whole, so both the set of names and their order are fixed. Names without a
    // record in this test, such as writer and link, are listed too.
    const std::vector<std::string> expectedNames = {
        "user.hv3.title", "user.hv3.isbn",    "user.hv3.writer",    "user.hv3.publisher",
        "user.hv3.date",  "user.hv3.genre",   "user.hv3.copyright", "user.hv3.link",
        "user.hv3.maker", "user.hv3.comment", "user.hv3.version",   "user.hv3.size",
        "user.hv3.guid",  "user.hv3.uuid",    "user.hv3.time",      "user.hv3.time_utc",
        "user.hv3.dire"};
    EXPECT_EQ(ListAttributes(folder), expectedNames);
    // Text comes out as UTF-8, with the unpaired surrogate replaced by U+FFFD (EF BF BD). Numbers
    // are signed decimals. The guid and time values are the stored bytes in hex, in file order, so
    // time and time_utc show the same eight bytes in two ways. Fields given no record read as
    // empty, 0 or zeros, whereas an unknown name is an error.
    const std::pair<const char*, std::string> expectedValues[] = {
        {"user.hv3.title", "봄날의 기록"},
        {"user.hv3.isbn", "979-11-000000-0-0"},
        {"user.hv3.writer", ""},
        {"user.hv3.comment", "half \xEF\xBF\xBD pair"},
        {"user.hv3.version", "3"},
        {"user.hv3.size", "0"},
        {"user.hv3.guid", "4f5256414e4500000001"},
        {"user.hv3.uuid", "00000000000000000000"},
        {"user.hv3.time", "00e80229b776da01"},
        {"user.hv3.time_utc", "2024-03-15T09:00:00Z"},
        {"user.hv3.dire", "-7"},
        {"user.hv3.nothing", "<errno " + std::to_string(ENODATA) + ">"},
    };
    for (const auto& [name, value] : expectedValues) {
        EXPECT_EQ(GetAttribute(folder, name), value) << name;
    }
    // The ISBN has 17 characters: a 3-byte buffer must give ERANGE rather than a shortened value,
    // and a size of 0 asks for the length, which counts no ending zero byte.
    char tooSmall[3];
    EXPECT_EQ(getxattr(folder.c_str(), "user.hv3.isbn", tooSmall, sizeof tooSmall), -1);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(getxattr(folder.c_str(), "user.hv3.isbn", nullptr, 0), 17);
    // getfattr asks for the size, then reads into a buffer of exactly that size.
    char exact[17];
    ASSERT_EQ(getxattr(folder.c_str(), "user.hv3.isbn", exact, sizeof exact), 17) << errno;
    EXPECT_EQ(std::string(exact, sizeof exact), "979-11-000000-0-0");
    // The same two steps for the list of names: ask for the size, then read into a buffer with no
    // byte to spare.
    const ssize_t listSize = listxattr(folder.c_str(), nullptr, 0);
    ASSERT_GT(listSize, 0);
    std::vector<char> names(static_cast<std::size_t>(listSize));
    EXPECT_EQ(listxattr(folder.c_str(), names.data(), names.size()), listSize) << errno;
    // The record belongs to the archive, so the files in it carry no attributes.
    EXPECT_TRUE(ListAttributes(folder / "a.txt").empty());
    EXPECT_EQ(GetAttribute(folder / "a.txt", "user.hv3.title"),
              "<errno " + std::to_string(ENODATA) + ">");

    // As people read them.
    const ProgramResult shown =
        RunProgram("/usr/bin/getfattr", {"-d", "-e", "text", folder.string()}, "/");
    EXPECT_EQ(shown.exitStatus, 0);
    EXPECT_NE(shown.out.find("user.hv3.title=\"봄날의 기록\"\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("user.hv3.time_utc=\"2024-03-15T09:00:00Z\"\n"), std::string::npos);
}

// MTIM where it is a date; otherwise, and for folders, the archive's own time.
TEST_F(MountTest, TimesComeFromMtimOrTheArchive) {
    const Bytes time = {0x00, 0xe8, 0x02, 0x29, 0xb7, 0x76, 0xda, 0x01};  // 2024-03-15T09:00:00Z
    // Three FINF chunks cover the three cases: a real date, no MTIM at all, and an MTIM of eight
    // zero bytes, which must count as no date.
    Bytes finfDated = Record("NAME", TextValue(u"dated.txt"));
    Bytes finfUndated = Record("NAME", TextValue(u"undated.txt"));
    Bytes finfZero = Record("NAME", TextValue(u"zero.txt"));
    Append(finfDated, Record("MTIM", time));
    Append(finfZero, Record("MTIM", Bytes(8, 0)));
    // Pointers, because a braced list of the vectors themselves would hold copies and the appended
    // records would be lost.
    for (Bytes* finf : {&finfDated, &finfUndated, &finfZero}) {
        Append(*finf, Record("POS4", Int32Value(0)));  // the root: no FILE chunk, so damaged
        Append(*finf, Record("SIZE", Int32Value(5)));
    }
    const fs::path archive = WriteArchive(
        Chunk("HV30", {},
              {Chunk("FINF", finfDated), Chunk("FINF", finfUndated), Chunk("FINF", finfZero)}));
    // Taken before mounting, as the time expected wherever MTIM gives none.
    struct stat archiveStatus {};
    ASSERT_EQ(stat(archive.c_str(), &archiveStatus), 0);

    const fs::path folder = MountPoint();
    ForegroundMount mount(archive, folder);
    ASSERT_TRUE(mount.Mounted()) << mount.Errors();
    const std::pair<const char*, std::int64_t> expected[] = {
        {"dated.txt", FileTimeToUnix({0x00, 0xe8, 0x02, 0x29, 0xb7, 0x76, 0xda, 0x01})->seconds},
        {"undated.txt", archiveStatus.st_mtim.tv_sec},
        {"zero.txt", archiveStatus.st_mtim.tv_sec},
        {".", archiveStatus.st_mtim.tv_sec},
    };
    for (const auto& [name, seconds] : expected) {
        struct stat status {};
        ASSERT_EQ(stat((folder / name).c_str(), &status), 0) << name;
        EXPECT_EQ(status.st_mtim.tv_sec, seconds) << name;
        EXPECT_EQ(status.st_uid, getuid());
        // The whole mode is compared, type and permissions: no write bit for anyone, and folders
        // can be entered.
        EXPECT_EQ(status.st_mode,
                  std::string_view(name) == "." ? (S_IFDIR | 0555u) : (S_IFREG | 0444u))
            << name;
        if (std::string_view(name) != ".") {
            EXPECT_EQ(status.st_blocks, 1) << name << ": 5 bytes take a 512-byte block, which du counts";
        }
    }
}

// The archive is read through the descriptor opened at mount time; nothing is ever written.
TEST_F(MountTest, ReadOnlyAndSurvivesARename) {
    const fs::path archive = WriteArchive(BuildArchive({{u"d/a.txt", Pattern(9000, 1)}}));
    const Bytes before = ReadFile(archive);
    struct stat statusBefore {};
    ASSERT_EQ(stat(archive.c_str(), &statusBefore), 0);
    const fs::path folder = MountPoint();
    ForegroundMount mount(archive, folder);
    ASSERT_TRUE(mount.Mounted()) << mount.Errors();

    // A rename changes the name but not the file behind an open descriptor, so the read that
    // follows must still succeed.
    fs::rename(archive, scratch / "renamed.hv3");
    EXPECT_EQ(ReadThrough(folder / "d" / "a.txt"), (ReadOutcome{Pattern(9000, 1), 0, 0}));

    EXPECT_EQ(open((folder / "d" / "a.txt").c_str(), O_WRONLY), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(open((folder / "new.txt").c_str(), O_WRONLY | O_CREAT, 0644), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(mkdir((folder / "e").c_str(), 0755), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(unlink((folder / "d" / "a.txt").c_str()), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(setxattr(folder.c_str(), "user.hv3.title", "x", 1, 0), -1);
    EXPECT_EQ(errno, EROFS);

    struct stat statusAfter {};
    ASSERT_EQ(stat((scratch / "renamed.hv3").c_str(), &statusAfter), 0);
    // Equal bytes alone would miss a rewrite with the same content; the modification time, down to
    // nanoseconds, would show it. The rename itself leaves that time alone.
    EXPECT_EQ(ReadFile(scratch / "renamed.hv3"), before);
    EXPECT_EQ(statusAfter.st_mtim.tv_sec, statusBefore.st_mtim.tv_sec);
    EXPECT_EQ(statusAfter.st_mtim.tv_nsec, statusBefore.st_mtim.tv_nsec);
}

// The archive is cut after mounting: a read the archive can no longer serve fails with EIO
// rather than ending the file early in silence.
TEST_F(MountTest, AnArchiveCutWhileMountedFailsTheRead) {
    const Bytes data = Pattern(600000, 3);
    const fs::path archive = WriteArchive(BuildArchive({{u"big.bin", data}}));
    const fs::path folder = MountPoint();
    ForegroundMount mount(archive, folder);
    ASSERT_TRUE(mount.Mounted()) << mount.Errors();

    // The FILE chunk comes last in the archive, so the 300000 bytes cut off are the second half of
    // big.bin.
    fs::resize_file(archive, fs::file_size(archive) - 300000);
    const ReadOutcome outcome = ReadThrough(folder / "big.bin", 1 << 20);
    // How much arrives before the error depends on how the read is split up, so only two things
    // are fixed: it is less than the whole, and it is the true start of the data.
    EXPECT_LT(outcome.bytes.size(), data.size());
    EXPECT_TRUE(std::equal(outcome.bytes.begin(), outcome.bytes.end(), data.begin()));
    EXPECT_EQ(outcome.readError, EIO);
}

// An archive cut before it is mounted, inside its last entry or inside a middle one: the cut's
// line at mount time, the entries before it whole, the lost bytes EIO.
TEST_F(MountTest, AnArchiveCutBeforeMountingIsToldAndServesWhatItHolds) {
    struct Case {
        const char* label;
        std::size_t cutInto;  // bytes of the data area of the FILE chunk `cutFile` that remain
        int cutFile;
        std::string reason;
    };
    const Bytes first = Pattern(3000, 1);
    const Bytes middle = Pattern(200000, 2);
    const Bytes last = Pattern(5000, 3);
    const Bytes whole = BuildArchive({{u"first.txt", first}, {u"middle.bin", middle}, {u"last.txt", last}});
    for (const Case& c : {Case{"inside the last entry", 1000, 2, "1 of 3 entries lost"},
                          Case{"inside a middle entry", 70000, 1, "2 of 3 entries lost"}}) {
        // Start of the chosen FILE chunk (counted from 0), plus its 16-byte header, plus the data
        // bytes kept. Keeping 1000 of last.txt's 5000 bytes loses one entry; keeping 70000 of
        // middle.bin's 200000 also drops the whole chunk of last.txt behind it, so two are lost.
        const std::size_t length = RootChunkStart(whole, "FILE", c.cutFile) + 16 + c.cutInto;
        const fs::path archive = WriteArchive(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        const fs::path folder = MountPoint();
        const ProgramResult mounted = RunProgram(kOrvane, {"mount", archive.string(), folder.string()}, scratch.path());
        const ReadOutcome firstRead = ReadThrough(folder / "first.txt");
        const ReadOutcome lastRead = ReadThrough(folder / "last.txt");
        if (RunProgram(kOrvane, {"unmount", folder.string()}, scratch.path()).exitStatus != 0) {
            RunProgram("/usr/bin/fusermount3", {"-u", "-z", folder.string()}, "/");
        }
        // A cut behind the last point the walk needs is a warning, not a refusal: the mount
        // succeeds and stderr names the archive's present length as the place of the cut.
        EXPECT_EQ(mounted.exitStatus, 0) << c.label;
        EXPECT_EQ(mounted.err, "orvane: " + archive.string() + ": cut short at byte " + std::to_string(length) + ": " +
                                   c.reason + "\n")
            << c.label;
        EXPECT_EQ(firstRead, (ReadOutcome{first, 0, 0})) << c.label;
        EXPECT_EQ(lastRead.readError, EIO) << c.label;
        // Works only once the folder is unmounted: a mount point cannot be removed, and this form
        // of fs::remove throws on failure.
        fs::remove(folder);
    }
}

// Many threads read the same and different files at once, in different block sizes; every one
// gets exactly the entry's bytes.
TEST_F(MountTest, ConcurrentReadersGetExactBytes) {
    std::vector<EntrySpec> entries;
    // Files f0 to f5 of 700000 to 1200000 bytes, each with its own pattern number, so bytes served
    // from the wrong file show up as a mismatch.
    for (unsigned i = 0; i < 6; ++i) {
        entries.push_back({u"f" + std::u16string(1, static_cast<char16_t>(u'0' + i)),
                           Pattern(700000 + 100000 * i, i + 1)});
    }
    const fs::path archive = WriteArchive(BuildArchive(entries));
    const fs::path folder = MountPoint();
    ForegroundMount mount(archive, folder);
    ASSERT_TRUE(mount.Mounted()) << mount.Errors();

    constexpr int kThreads = 12;
    // One counter per thread, written by that thread alone and read after the joins, so no lock is
    // needed.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t) {
        readers.emplace_back([&, t] {
            for (std::size_t k = 0; k < entries.size(); ++k) {
                const EntrySpec& entry =
                    entries[(k + static_cast<std::size_t>(t)) % entries.size()];
                // Narrows UTF-16 to char unit by unit, which is right only because these names are
                // plain ASCII.
                const std::string name(entry.name.begin(), entry.name.end());
                const ReadOutcome outcome = ReadThrough(folder / name, 4096u << (t % 6));
                mismatches[static_cast<std::size_t>(t)] +=
                    outcome == ReadOutcome{entry.data, 0, 0} ? 0 : 1;
            }
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

// Each signal gets a mount of its own, and a read first shows that it was serving when the signal
// came.
TEST_F(MountTest, ForegroundMountEndsCleanlyOnASignal) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const fs::path archive = WriteArchive(kGoodArchive);
        const fs::path folder = MountPoint();
        ForegroundMount mount(archive, folder);
        ASSERT_TRUE(mount.Mounted()) << mount.Errors();
        EXPECT_EQ(ReadThrough(folder / "a.txt").bytes, Pattern(10, 1));
        mount.Stop(signal);
    }
}

// The server serves from behind its walls (its seccomp filter and no_new_privs show in
// /proc/PID/status once it answers), and a signal still unmounts: a helper forked before the
// walls runs the set-user-ID fusermount3 that the server itself no longer may.
TEST_F(MountTest, TheServerIsConfinedAndStillUnmountsOnASignal) {
    const fs::path archive = WriteArchive(kGoodArchive);
    const fs::path folder = MountPoint();
    ForegroundMount mount(archive, folder);
    ASSERT_TRUE(mount.Mounted()) << mount.Errors();
    EXPECT_EQ(ReadThrough(folder / "a.txt").bytes, Pattern(10, 1));
    std::ifstream status("/proc/" + std::to_string(mount.Child()) + "/status");
    std::string line;
    std::string walls;
    while (std::getline(status, line)) {
        // The colon is part of the match, so the kernel's separate Seccomp_filters line is not
        // picked up.
        if (line.rfind("Seccomp:", 0) == 0 || line.rfind("NoNewPrivs:", 0) == 0) {
            walls += line + "\n";
        }
    }
    // Seccomp 2 means filter mode, and NoNewPrivs 1 means that running a set-user-ID program gains
    // no rights. The order is that of the status file.
    EXPECT_EQ(walls, "NoNewPrivs:\t1\nSeccomp:\t2\n");
    mount.Stop(SIGINT);
}

}  // namespace
}  // namespace orvane::testing
