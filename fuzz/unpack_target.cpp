// Fuzz target: the whole driver on an archive written to a scratch path, with links, a pipe and
// a sub-folder already waiting in the output folder. Aborts when anything outside the output
// folder changed or the archive itself was touched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "fuzz_scratch.h"
#include "unpack_archive.h"

namespace {

namespace fs = std::filesystem;
namespace fuzzing = orvane::fuzzing;

class QuietPlatform final : public orvane::UnpackPlatform {
public:
    void ShowWarning(orvane::UnpackWarning, const fs::path&, const std::error_code&) override {}
    std::error_code CreateFolder(const fs::path& folder) override {
        std::error_code error;
        fs::create_directory(folder, error);
        return error;
    }
};

const std::vector<std::uint8_t> kOutsideContent = {'k', 'e', 'e', 'p'};

// The traps an entry's name can meet, named in the seed corpus: "sub" is a real folder, "up" a
// link to a folder outside, "f" a link to a file outside, "pipe" a named pipe nobody reads. They
// are made once and remade only when an entry replaced them, which keeps each input cheap.
void PrepareOutputFolder(const fs::path& scratch) {
    std::error_code ignored;
    const fs::path folder = scratch / "a";
    if (!fs::is_directory(scratch / "outside", ignored)) {
        fs::create_directory(scratch / "outside", ignored);
        fuzzing::WriteBytes(scratch / "outside" / "target", kOutsideContent.data(),
                            kOutsideContent.size());
    }
    fs::create_directory(folder, ignored);
    fs::create_directory(folder / "sub", ignored);
    // Windows lets only privileged users make links; where it refuses, the traps are just absent.
    if (!fs::is_symlink(fs::symlink_status(folder / "up", ignored))) {
        fs::create_directory_symlink(fs::path("..") / "outside", folder / "up", ignored);
    }
    if (!fs::is_symlink(fs::symlink_status(folder / "f", ignored))) {
        fs::remove(folder / "f", ignored);
        fs::create_symlink(fs::path("..") / "outside" / "target", folder / "f", ignored);
    }
#ifndef _WIN32
    if (fs::symlink_status(folder / "pipe", ignored).type() != fs::file_type::fifo) {
        fs::remove(folder / "pipe", ignored);
        ::mkfifo((folder / "pipe").c_str(), 0600);
    }
#endif
}

// Removes what the driver wrote, keeping the traps that are still what they were made as.
void ClearOutputFolder(const fs::path& scratch) {
    std::error_code ignored;
    const fs::path folder = scratch / "a";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "sub", ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
    static const std::set<fs::path> kTraps = {"sub", "up", "f", "pipe"};
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
        if (kTraps.count(entry.path().filename()) == 0) {
            fs::remove_all(entry.path(), ignored);
        }
    }
}

std::set<fs::path> Names(const fs::path& folder) {
    std::set<fs::path> names;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
        names.insert(entry.path().filename());
    }
    return names;
}

void CheckNothingEscaped(const fs::path& scratch, const fs::path& archive, const std::uint8_t* data,
                         std::size_t size) {
    const std::vector<std::uint8_t> archiveNow = fuzzing::ReadBytes(archive);
    const bool archiveKept = archiveNow.size() == size &&
                             std::equal(archiveNow.begin(), archiveNow.end(), data);
    const bool scratchKept = Names(scratch) == std::set<fs::path>{"a", "a.hv3", "outside"};
    const bool outsideKept = Names(scratch / "outside") == std::set<fs::path>{"target"} &&
                             fuzzing::ReadBytes(scratch / "outside" / "target") == kOutsideContent;
    if (!archiveKept || !scratchKept || !outsideKept) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzing::ScratchFolder scratch("unpack");
    const fs::path archive = scratch.path() / "a.hv3";
    fuzzing::WriteBytes(archive, data, size);
    PrepareOutputFolder(scratch.path());

    QuietPlatform platform;
    // Half the inputs go through the threads' path: the same checks must hold there.
    orvane::UnpackOptions options;
    options.workers = size % 2 == 0 ? 1 : 2;
    orvane::UnpackHv3(archive.native(), platform, options);

    CheckNothingEscaped(scratch.path(), archive, data, size);
    ClearOutputFolder(scratch.path());
    return 0;
}
