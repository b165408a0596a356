// Extracting with several threads: the same files on disk and the same outcomes, in the same
// order, as one thread going through the table; a stop leaves only whole files.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "entry_name.h"
#include "entry_workers.h"
#include "extraction_plan.h"
#include "file_time.h"
#include "hv3_reader.h"
#include "unpack_fixture.h"
#ifndef _WIN32
#include "system_copy.h"
#endif

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Enough threads to interleave entries even on a machine with one or two CPUs.
constexpr unsigned kManyWorkers = 4;

// How a run extracts: with how many threads, and whether large entries' data is copied by the
// kernel (as orvane does) or read and written.
struct RunWay {
    unsigned workers;
    bool systemCopy;
};

// The baseline every other way must match: one thread that reads and writes.
constexpr RunWay kOneThreadReadWrite{1, false};
constexpr RunWay kOtherWays[] = {{1, true}, {2, true}, {kManyWorkers, false}, {kManyWorkers, true}};

std::ostream& operator<<(std::ostream& out, const RunWay& way) {
    return out << way.workers << " workers" << (way.systemCopy ? ", kernel copy" : ", read and write");
}

#ifndef _WIN32
// The kernel's copier, whose first copy waits long enough to be overtaken by a progress poll
// of the reporting thread and by the entries of the other workers.
class SlowFirstCopier final : public RangeCopier {
public:
    RangeCopyResult Copy(const ArchiveFile& archive, std::int64_t offset, OutputFile& out,
                         std::size_t size) const override {
        if (!m_waited.exchange(true)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(350));
        }
        return platform::SystemRangeCopier()->Copy(archive, offset, out, size);
    }

private:
    mutable std::atomic<bool> m_waited{false};
};
#endif

class WayPlatform final : public RecordingPlatform {
public:
    WayPlatform(bool systemCopy, bool slowFirstCopy) : m_systemCopy(systemCopy), m_slowFirstCopy(slowFirstCopy) {}
    const RangeCopier* SystemCopier() const override {
#ifndef _WIN32
        if (m_slowFirstCopy && m_systemCopy) {
            return &m_slowCopier;
        }
        return m_systemCopy ? platform::SystemRangeCopier() : nullptr;
#else
        return nullptr;  // the dialog reads and writes
#endif
    }

private:
    bool m_systemCopy;
    bool m_slowFirstCopy;
#ifndef _WIN32
    SlowFirstCopier m_slowCopier;
#endif
};

// Every field of an outcome, one line per entry, then the includes that matched nothing, so two
// runs compare as text.
std::string Describe(const RecordingPlatform& platform) {
    std::ostringstream out;
    for (const EntryOutcome& o : platform.outcomes) {
        out << o.index << ' ' << NameToUtf8(o.name) << " fate=" << static_cast<int>(o.fate)
            << " name=" << static_cast<int>(o.nameProblem) << " folder=" << static_cast<int>(o.folderProblem)
            << ' ' << NameToUtf8(o.folder) << " code=" << o.code << " os=" << o.osError.value() << " bytes="
            << o.bytesWritten << '/' << o.bytesDeclared << '\n';
    }
    for (const std::u16string& pattern : platform.unmatched) {
        out << "unmatched " << NameToUtf8(pattern) << '\n';
    }
    out << "declared=" << platform.declaredBytes << " written=" << platform.writtenBytes << '\n';
    return out.str();
}

// Each file's modification time below `root`, one line each, in seconds.
std::string Times(const fs::path& root) {
    std::ostringstream out;
    for (const auto& [name, bytes] : Snapshot(root)) {
        if (fs::is_regular_file(root / name)) {
            out << name.string() << ' '
                << std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::file_clock::to_sys(fs::last_write_time(root / name)).time_since_epoch())
                       .count()
                << '\n';
        }
    }
    return out.str();
}

struct RunResult {
    std::map<fs::path, Bytes> tree;  // the output folder afterwards
    std::string outcomes;            // Describe() of the run
    std::string times;               // Times() of the output folder, where entry times were asked for
};

// Prepares the output folder before the run (files in the way, links).
using Setup = std::function<void(const fs::path& outputFolder, const fs::path& scratch)>;

struct EquivalenceCase {
    const char* label;
    Bytes archive;
    Setup setup;
    UnpackOptions options{};  // patterns, -k and entry times as the case asks; workers are set per run
    bool slowFirstCopy = false;  // the first kernel copy outlasts a progress poll
};

void PrintTo(const EquivalenceCase& c, std::ostream* os) {
    *os << c.label;
}

// One run in a fresh folder of its own: the archive, the output folder prepared, then the unpack.
RunResult UnpackWith(const EquivalenceCase& c, RunWay way) {
    TempDir dir;
    const fs::path archive = dir / "a.hv3";
    WriteFile(archive, c.archive);
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "outside");
    if (c.setup) {
        c.setup(dir / "a", dir / "outside");
    }
    WayPlatform platform(way.systemCopy, c.slowFirstCopy);
    UnpackOptions options = c.options;
    options.workers = way.workers;
    UnpackHv3(archive.native(), platform, options);
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    EXPECT_EQ(ReadFile(archive), c.archive);
    return {Snapshot(dir / "a"), Describe(platform), c.options.keepTimes ? Times(dir / "a") : std::string()};
}

class EquivalenceTest : public ::testing::TestWithParam<EquivalenceCase> {};

TEST_P(EquivalenceTest, ThreadsAndKernelCopiesLeaveWhatOneThreadLeaves) {
    const RunResult one = UnpackWith(GetParam(), kOneThreadReadWrite);
    for (const RunWay& way : kOtherWays) {
        const RunResult other = UnpackWith(GetParam(), way);
        EXPECT_EQ(other.tree, one.tree) << way;
        EXPECT_EQ(other.outcomes, one.outcomes) << way;
        EXPECT_EQ(other.times, one.times) << way;
    }
}

EntrySpec Entry(std::u16string name, std::size_t size, unsigned seed) {
    return {std::move(name), Pattern(size, seed)};
}

// Several hundred entries over a few folders, small ones many to a unit of work and large ones
// alone, empty ones between.
Bytes ManyEntries() {
    std::vector<EntrySpec> entries;
    for (unsigned i = 0; i < 300; ++i) {
        const std::u16string folder = i % 3 == 0 ? u"" : (i % 3 == 1 ? u"docs/" : u"img\\sub\\");
        std::u16string name = folder;
        for (const char c : "f" + std::to_string(i)) {
            name += static_cast<char16_t>(c);
        }
        entries.push_back(Entry(name, i % 50 == 7 ? 300 * 1024 : (i * 977) % 9000, i));
    }
    return BuildArchive(entries);
}

// Entries whose order decides the outcome: the same file under several spellings, and a file
// standing where a later (or earlier) entry needs a folder. A large entry between them ends each
// unit of work, so they fall to different threads unless kept together.
Bytes OrderedNames() {
    const std::vector<std::vector<EntrySpec>> runs = {
        {Entry(u"x", 10, 1)}, {Entry(u"d/y", 20, 2)}, {Entry(u"x", 30, 3)}, {Entry(u"d//y", 40, 4), Entry(u"d\\./y", 50, 5)},
        {Entry(u"X", 60, 6), Entry(u"file", 70, 7)}, {Entry(u"file/inside", 80, 8), Entry(u"deep/er/z", 90, 9)},
        {Entry(u"deep/er", 100, 10)}, {Entry(u"deep", 110, 11), Entry(u"x", 120, 12), Entry(u"big", 200 * 1024, 13)},
        {Entry(u"big", 70 * 1024, 14)}};
    std::vector<EntrySpec> entries;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        entries.insert(entries.end(), runs[i].begin(), runs[i].end());
        entries.push_back(Entry(u"pad" + std::u16string(1, static_cast<char16_t>(u'0' + i)), 260 * 1024, 30 + i));
    }
    return BuildArchive(entries);
}

Bytes UnsafeNames() {
    return BuildArchive({Entry(u"..", 1, 1), Entry(u"../escape", 2, 2), Entry(u"/abs", 3, 3), Entry(u"c:x", 4, 4),
                         Entry(u"", 5, 5), Entry(u"ok\\..\\..\\x", 6, 6), Entry(u"fine", 7, 7),
                         Entry(u"link/x", 8, 8), Entry(u"link", 9, 9), Entry(std::u16string(u"nul\0../y", 8), 10, 10)});
}

// Entries whose data is cut short, not where the table says, or beyond the archive's end.
Bytes DamagedData() {
    Bytes payload = FileChunk(Pattern(100, 1));
    Append(payload, FileChunk(Pattern(90 * 1024, 2)));
    const auto cut = static_cast<std::int32_t>(payload.size());
    Append(payload, FileChunk(Pattern(400 * 1024, 3)));
    payload.resize(payload.size() - 1000);
    return ArchiveWithPayload({{u"1", 0, 100},
                               {u"big", 116, 90 * 1024},
                               {u"wrong-size", 0, 99},
                               {u"cut", cut, 400 * 1024},
                               {u"beyond", cut + 500 * 1024, 10},
                               {u"negative", -5, 10},
                               {u"1-again", 0, 100}},
                              payload);
}

// A link to a folder outside and a file where a folder goes, left by someone else.
void TrapsInTheOutput(const fs::path& output, const fs::path& outside) {
    WriteFile(output / "file", AsciiBytes("in the way"));
    std::error_code ignored;
    fs::create_directory_symlink(outside, output / "link", ignored);
}

// Entries of every size, each with its own date: the times set must not depend on the threads.
Bytes DatedEntries() {
    ArchiveContents contents;
    std::vector<Bytes> data;
    for (unsigned i = 0; i < 40; ++i) {
        data.push_back(Pattern(i % 5 == 0 ? 200 * 1024 : i * 301, i));
        const std::string name = "dated/" + std::to_string(i);
        contents.entries.push_back({std::u16string(name.begin(), name.end()), data.back().size(), {},
                                    UnixToFileTime({1710493200 + std::int64_t{i} * 3600, 0})});
    }
    return ArchiveInMemory(std::move(contents), data);
}

// Files already there that -k must leave, among the names of OrderedNames.
void FilesAlreadyThere(const fs::path& output, const fs::path& /*outside*/) {
    WriteFile(output / "x", AsciiBytes("mine"));
    WriteFile(output / "big", AsciiBytes("mine too"));
    fs::create_directory(output / "d");
    WriteFile(output / "d" / "y", AsciiBytes("and this"));
}

UnpackOptions Patterns() {
    UnpackOptions options;
    options.includes = {u"docs/*", u"img\\sub\\f1*", u"no-such-*"};
    options.excludes = {u"*5"};
    return options;
}

UnpackOptions KeepOldFiles() {
    UnpackOptions options;
    options.keepOldFiles = true;
    return options;
}

UnpackOptions KeepTimes() {
    UnpackOptions options;
    options.keepTimes = true;
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Archives, EquivalenceTest,
    ::testing::Values(EquivalenceCase{"many_entries", ManyEntries(), {}},
                      EquivalenceCase{"ordered_names", OrderedNames(), {}},
                      EquivalenceCase{"ordered_names_over_traps", OrderedNames(), TrapsInTheOutput},
                      EquivalenceCase{"unsafe_names", UnsafeNames(), TrapsInTheOutput},
                      EquivalenceCase{"damaged_data", DamagedData(), {}},
                      EquivalenceCase{"damaged_data_after_a_slow_copy", DamagedData(), {}, {}, true},
                      EquivalenceCase{"chosen_by_patterns", ManyEntries(), {}, Patterns()},
                      EquivalenceCase{"keep_old_files", OrderedNames(), FilesAlreadyThere, KeepOldFiles()},
                      EquivalenceCase{"keep_times", DatedEntries(), {}, KeepTimes()}),
    [](const ::testing::TestParamInfo<EquivalenceCase>& info) { return std::string(info.param.label); });

#ifndef _WIN32

// A full disk without root: a child whose files may not grow past 100000 bytes (SIGXFSZ ignored,
// so a write past it fails with EFBIG) unpacks, and sends its outcomes back in a file.
RunResult RunUnderFileSizeLimit(const Bytes& archiveBytes, RunWay way) {
    TempDir dir;
    const fs::path archive = dir / "a.hv3";
    WriteFile(archive, archiveBytes);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{100000, 100000};
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(1);
        }
        WayPlatform platform(way.systemCopy, false);
        UnpackOptions options;
        options.workers = way.workers;
        UnpackHv3(archive.native(), platform, options);
        std::ofstream(dir / "outcomes.txt") << Describe(platform);
        _exit(0);
    }
    int status = -1;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const Bytes outcomes = ReadFile(dir / "outcomes.txt");
    fs::remove(dir / "outcomes.txt");
    return {Snapshot(dir / "a"), std::string(outcomes.begin(), outcomes.end()), {}};
}

TEST(FullDiskTest, ThreadsReportTheSameFailedWrites) {
    const Bytes archive = BuildArchive({Entry(u"small", 5000, 1), Entry(u"large", 300000, 2), Entry(u"after", 7, 3),
                                        Entry(u"sub/large", 150000, 4), Entry(u"exact", 100000, 5)});
    const RunResult one = RunUnderFileSizeLimit(archive, kOneThreadReadWrite);
    EXPECT_NE(one.outcomes.find("large fate=4 name=0 folder=0  code=2003 os=27 bytes=100000/300000"),
              std::string::npos)
        << one.outcomes;
    for (const RunWay& way : kOtherWays) {
        const RunResult other = RunUnderFileSizeLimit(archive, way);
        EXPECT_EQ(other.tree, one.tree) << way;
        EXPECT_EQ(other.outcomes, one.outcomes) << way;
    }
}

// The kernel cannot copy from a file on tmpfs into one on another file system: the copier says
// so without copying anything, and the unpack falls back to reading and writing, whole.
TEST(KernelCopyTest, FallsBackWhereTheKernelCannotCopy) {
    const fs::path shared = "/dev/shm";
    TempDir output;
    struct stat sharedInfo {};
    struct stat outputInfo {};
    if (stat(shared.c_str(), &sharedInfo) != 0 || stat(output.path().c_str(), &outputInfo) != 0 ||
        sharedInfo.st_dev == outputInfo.st_dev) {
        GTEST_SKIP() << "no tmpfs beside the temporary folder's file system";
    }
    const Bytes data = Pattern(3 * 1024 * 1024 + 5, 9);
    const fs::path archive = shared / ("orvane-kernel-copy-" + std::to_string(getpid()) + ".hv3");
    WriteFile(archive, BuildArchive({{u"data", data}}));

    ArchiveFile source;
    ASSERT_TRUE(source.Open(archive));
    OutputFile out;
    ASSERT_FALSE(out.Open(output / "direct"));
    const RangeCopyResult result = platform::SystemRangeCopier()->Copy(source, 0, out, 4096);
    EXPECT_TRUE(result.unsupported);
    EXPECT_EQ(result.copied, 0U);
    EXPECT_FALSE(result.error);

    WayPlatform platform(true, false);
    UnpackOptions options;
    options.outputParent = output.path();
    options.workers = kManyWorkers;
    UnpackHv3(archive.native(), platform, options);
    fs::remove(archive);
    const fs::path folder = output / fs::path(archive).stem();
    EXPECT_EQ(ReadFile(folder / "data"), data);
    EXPECT_EQ(Describe(platform).find("fate=4"), std::string::npos) << Describe(platform);
}

#endif

// Sets the stop flag from another thread as soon as the first large file appears, as a signal
// arriving mid-run would: whatever moment that is, every file left is whole.
TEST(ParallelStopTest, LeavesOnlyWholeFiles) {
    std::vector<EntrySpec> entries = {Entry(u"first", 10, 1)};
    for (unsigned i = 0; i < 8; ++i) {
        entries.push_back(Entry(u"big" + std::u16string(1, static_cast<char16_t>(u'0' + i)), 3 * 1024 * 1024, i + 2));
    }
    entries.push_back(Entry(u"last", 10, 20));
    const Bytes archiveBytes = BuildArchive(entries);
    for (const unsigned workers : {1U, kManyWorkers}) {
        TempDir dir;
        const fs::path archive = dir / "a.hv3";
        WriteFile(archive, archiveBytes);
        fs::create_directory(dir / "a");
        WriteFile(dir / "a" / "keep.txt", AsciiBytes("mine"));
        StopFlag stop{false};
        std::thread stopper([&] {
            while (!stop && !fs::exists(dir / "a" / "big0")) {
                std::this_thread::yield();
            }
            stop = true;
        });
        RecordingPlatform platform;
        UnpackOptions options;
        options.workers = workers;
        options.stopRequested = &stop;
        UnpackHv3(archive.native(), platform, options);
        stop = true;
        stopper.join();

        std::map<fs::path, Bytes> expected;
        for (const EntrySpec& entry : entries) {
            expected[fs::path(entry.name)] = entry.data;
        }
        for (const auto& [name, bytes] : Snapshot(dir / "a")) {
            if (name == "keep.txt") {
                EXPECT_EQ(bytes, AsciiBytes("mine"));
            } else {
                ASSERT_TRUE(expected.count(name)) << name;
                EXPECT_EQ(bytes, expected[name]) << name << " with " << workers << " workers";
            }
        }
        // What is reported is a prefix of the table: nothing after an entry left undone.
        for (std::size_t i = 0; i < platform.outcomes.size(); ++i) {
            EXPECT_EQ(platform.outcomes[i].index, i);
            EXPECT_EQ(platform.outcomes[i].fate, EntryFate::Written);
        }
    }
}

TEST(OutputPathKeyTest, SpellingsOfOneFileShareAKey) {
    const NativeString key = OutputPathKey(u"dir/name");
    for (const std::u16string_view same : {u"dir\\name", u"dir//name", u"./dir/./name", u"DIR/Name"}) {
        EXPECT_EQ(OutputPathKey(same), key) << NameToUtf8(same);
    }
    for (const std::u16string_view other : {u"dir/name2", u"dir", u"dir/name/x", u"di/rname"}) {
        EXPECT_NE(OutputPathKey(other), key) << NameToUtf8(other);
    }
#ifdef _WIN32
    EXPECT_EQ(OutputPathKey(u"dir. /name.. "), key);  // Windows drops trailing dots and spaces
#endif
}

TEST(ResolveWorkersTest, AutomaticIsOnlineCpusAtMostFour) {
    EXPECT_GE(ResolveWorkers(0), 1U);
    EXPECT_LE(ResolveWorkers(0), 4U);
    EXPECT_EQ(ResolveWorkers(3), 3U);
    EXPECT_EQ(ResolveWorkers(1000), kMaxWorkers);
}

}  // namespace
}  // namespace orvane::testing
