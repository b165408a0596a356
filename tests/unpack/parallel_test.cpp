// Extracting with several threads: the same files on disk and the same outcomes, in the same
// order, as one thread going through the table; a stop leaves only whole files.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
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
#include "hv3_reader.h"
#include "unpack_fixture.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Enough threads to interleave entries even on a machine with one or two CPUs.
constexpr unsigned kManyWorkers = 4;

// Every field of an outcome, one line per entry, so two runs compare as text.
std::string Describe(const RecordingPlatform& platform) {
    std::ostringstream out;
    for (const EntryOutcome& o : platform.outcomes) {
        out << o.index << ' ' << NameToUtf8(o.name) << " fate=" << static_cast<int>(o.fate)
            << " name=" << static_cast<int>(o.nameProblem) << " folder=" << static_cast<int>(o.folderProblem)
            << ' ' << NameToUtf8(o.folder) << " code=" << o.code << " os=" << o.osError.value() << " bytes="
            << o.bytesWritten << '/' << o.bytesDeclared << '\n';
    }
    out << "declared=" << platform.declaredBytes << " written=" << platform.writtenBytes << '\n';
    return out.str();
}

struct RunResult {
    std::map<fs::path, Bytes> tree;  // the output folder afterwards
    std::string outcomes;            // Describe() of the run
};

// Prepares the output folder before the run (files in the way, links).
using Setup = std::function<void(const fs::path& outputFolder, const fs::path& scratch)>;

struct EquivalenceCase {
    const char* label;
    Bytes archive;
    Setup setup;
};

void PrintTo(const EquivalenceCase& c, std::ostream* os) {
    *os << c.label;
}

// One run in a fresh folder of its own: the archive, the output folder prepared, then the unpack.
RunResult UnpackWith(const EquivalenceCase& c, unsigned workers) {
    TempDir dir;
    const fs::path archive = dir / "a.hv3";
    WriteFile(archive, c.archive);
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "outside");
    if (c.setup) {
        c.setup(dir / "a", dir / "outside");
    }
    RecordingPlatform platform;
    UnpackOptions options;
    options.workers = workers;
    UnpackHv3(archive.native(), platform, options);
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    EXPECT_EQ(ReadFile(archive), c.archive);
    return {Snapshot(dir / "a"), Describe(platform)};
}

class EquivalenceTest : public ::testing::TestWithParam<EquivalenceCase> {};

TEST_P(EquivalenceTest, ThreadsLeaveWhatOneThreadLeaves) {
    const RunResult one = UnpackWith(GetParam(), 1);
    for (const unsigned workers : {2U, kManyWorkers}) {
        const RunResult many = UnpackWith(GetParam(), workers);
        EXPECT_EQ(many.tree, one.tree) << workers << " workers";
        EXPECT_EQ(many.outcomes, one.outcomes) << workers << " workers";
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

INSTANTIATE_TEST_SUITE_P(
    Archives, EquivalenceTest,
    ::testing::Values(EquivalenceCase{"many_entries", ManyEntries(), {}},
                      EquivalenceCase{"ordered_names", OrderedNames(), {}},
                      EquivalenceCase{"ordered_names_over_traps", OrderedNames(), TrapsInTheOutput},
                      EquivalenceCase{"unsafe_names", UnsafeNames(), TrapsInTheOutput},
                      EquivalenceCase{"damaged_data", DamagedData(), {}}),
    [](const ::testing::TestParamInfo<EquivalenceCase>& info) { return std::string(info.param.label); });

#ifndef _WIN32

// A full disk without root: a child whose files may not grow past 100000 bytes (SIGXFSZ ignored,
// so a write past it fails with EFBIG) unpacks, and sends its outcomes back in a file.
RunResult RunUnderFileSizeLimit(const Bytes& archiveBytes, unsigned workers) {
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
        RecordingPlatform platform;
        UnpackOptions options;
        options.workers = workers;
        UnpackHv3(archive.native(), platform, options);
        std::ofstream(dir / "outcomes.txt") << Describe(platform);
        _exit(0);
    }
    int status = -1;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const Bytes outcomes = ReadFile(dir / "outcomes.txt");
    fs::remove(dir / "outcomes.txt");
    return {Snapshot(dir / "a"), std::string(outcomes.begin(), outcomes.end())};
}

TEST(FullDiskTest, ThreadsReportTheSameFailedWrites) {
    const Bytes archive = BuildArchive({Entry(u"small", 5000, 1), Entry(u"large", 300000, 2), Entry(u"after", 7, 3),
                                        Entry(u"sub/large", 150000, 4), Entry(u"exact", 100000, 5)});
    const RunResult one = RunUnderFileSizeLimit(archive, 1);
    EXPECT_NE(one.outcomes.find("large fate=2 name=0 folder=0  code=2003 os=27 bytes=100000/300000"),
              std::string::npos)
        << one.outcomes;
    const RunResult many = RunUnderFileSizeLimit(archive, kManyWorkers);
    EXPECT_EQ(many.tree, one.tree);
    EXPECT_EQ(many.outcomes, one.outcomes);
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
