// Shared helpers for the hostile-input tests: a driver run in a sealed folder, and a snapshot of
// everything around the output folder that never follows a link or opens a pipe.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "test_archives.h"
#include "temp_dir.h"
#include "unpack_archive.h"

namespace orvane::testing {

namespace fs = std::filesystem;

class QuietPlatform : public UnpackPlatform {
public:
    void ShowWarning(UnpackWarning warning, const fs::path&, const std::error_code&) override {
        warnings.push_back(warning);
    }
    std::error_code CreateFolder(const fs::path& folder) override {
        std::error_code error;
        fs::create_directory(folder, error);
        return error;
    }
    std::vector<UnpackWarning> warnings;
};

// What stands at one path: its kind, a link's target, a regular file's bytes.
struct NodeState {
    fs::file_type type = fs::file_type::none;
    fs::path linkTarget;
    Bytes bytes;
    bool operator==(const NodeState&) const = default;
};

// Every node below `root` except the subtree `skip`, read without following links, so a link
// that points outside is recorded as a link and a pipe is never opened.
inline std::map<fs::path, NodeState> SnapshotExcept(const fs::path& root, const fs::path& skip) {
    std::map<fs::path, NodeState> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        NodeState state;
        state.type = it->symlink_status().type();
        if (state.type == fs::file_type::symlink) {
            state.linkTarget = fs::read_symlink(it->path());
        } else if (state.type == fs::file_type::regular) {
            state.bytes = ReadFile(it->path());
        }
        tree[it->path().lexically_relative(root)] = state;
    }
    return tree;
}

// Regular files below `folder`, by relative path, with their bytes; anything else is listed with
// a marker so a test sees it.
inline std::map<fs::path, Bytes> FilesBelow(const fs::path& folder) {
    std::map<fs::path, Bytes> files;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::file_type type = it->symlink_status().type();
        if (type == fs::file_type::regular) {
            files[it->path().lexically_relative(folder)] = ReadFile(it->path());
        } else if (type != fs::file_type::directory) {
            files[it->path().lexically_relative(folder)] = AsciiBytes("<not a regular file>");
        }
    }
    return files;
}

// A test folder laid out as: <dir>/in/a.hv3 (the archive), <dir>/in/canary, <dir>/outside/
// target, and the output folder <dir>/in/a. Everything but the output folder must come out of a
// run unchanged.
class SealedUnpackTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "outside");
        WriteFile(dir / "in" / "canary", AsciiBytes("canary"));
        WriteFile(dir / "outside" / "target", AsciiBytes("outside target"));
    }

    fs::path ArchivePath() const { return dir / "in" / "a.hv3"; }
    fs::path OutputFolder() const { return dir / "in" / "a"; }

    // Writes the archive, unpacks it, and checks that nothing outside the output folder (the
    // archive included) changed.
    void UnpackSealed(const Bytes& archive) {
        WriteFile(ArchivePath(), archive);
        const auto before = SnapshotExcept(dir.path(), OutputFolder());
        UnpackHv3(ArchivePath().native(), platform);
        EXPECT_EQ(SnapshotExcept(dir.path(), OutputFolder()), before)
            << "something outside the output folder changed";
    }

    TempDir dir;
    QuietPlatform platform;
};

}  // namespace orvane::testing
