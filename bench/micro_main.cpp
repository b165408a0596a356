// Google Benchmark micro-benchmarks: the chunk walk (entries per second) and one entry's copy
// (bytes per second), each on an archive written once into a scratch folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "file_set_writers.h"
#include "hv3_reader.h"

namespace {

using namespace orvane;
using namespace orvane::bench;

// One scratch folder for the whole run; the archives in it are made on first use and reused.
class Scratch {
public:
    static Scratch& Get() {
        static Scratch scratch;
        return scratch;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    const std::filesystem::path& Folder() const { return m_folder; }

    // An archive of `count` entries of `size` bytes; empty path when it cannot be written.
    std::filesystem::path Archive(std::size_t count, std::uint64_t size) {
        const std::string key = std::to_string(count) + "x" + std::to_string(size);
        auto found = m_archives.find(key);
        if (found == m_archives.end()) {
            const std::filesystem::path path = m_folder / (key + ".hv3");
            found = m_archives.emplace(key, WriteHv3Archive(path, UniformFileSet(count, size))
                                                ? path
                                                : std::filesystem::path{}).first;
        }
        return found->second;
    }

private:
    Scratch() {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_folder = std::filesystem::temp_directory_path() / ("orvane-micro-" + std::to_string(stamp));
        std::filesystem::create_directories(m_folder);
    }
    std::filesystem::path m_folder;
    std::map<std::string, std::filesystem::path> m_archives;
};

// Arguments: number of entries, bytes per entry. The walk reads every FINF chunk's attributes
// and passes over every FILE chunk's data.
void BM_ChunkWalk(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path archive =
        Scratch::Get().Archive(count, static_cast<std::uint64_t>(state.range(1)));
    if (archive.empty()) {
        state.SkipWithError("cannot write the archive");
        return;
    }
    for (auto _ : state) {
        CHv3Reader reader;
        if (reader.Open(archive) != 0 || reader.GetEntryCount() != static_cast<int>(count)) {
            state.SkipWithError("Open failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_ChunkWalk)
    ->ArgNames({"entries", "bytes"})
    ->Args({10000, 0})
    ->Args({10000, 4096})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Argument: the entry's size. Each iteration extracts the same entry to a new file, as an unpack
// does; the previous file is removed outside the timing (truncating it instead would time the
// file system's flush of the replaced data, not the copy).
void BM_EntryCopy(benchmark::State& state) {
    const auto size = static_cast<std::uint64_t>(state.range(0));
    const std::filesystem::path archive = Scratch::Get().Archive(1, size);
    CHv3Reader reader;
    if (archive.empty() || reader.Open(archive) != 0) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    const std::filesystem::path out = Scratch::Get().Folder() / "copy.out";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        std::filesystem::remove(out, ignored);
        state.ResumeTiming();
        if (reader.ExtractEntry(out, 0) != 0) {
            state.SkipWithError("ExtractEntry failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_EntryCopy)
    ->ArgName("bytes")
    ->Arg(4096)
    ->Arg(1 << 20)
    ->Arg(64 << 20)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
