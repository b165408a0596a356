// Shared helpers for the driver tests: a recording platform and snapshots of a folder tree.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "test_archives.h"
#include "temp_dir.h"
#include "unpack_archive.h"

namespace orvane::testing {

// A native path piece from UTF-8 text, so one test source serves both platforms.
inline NativeString Native(std::u8string_view text) {
    return std::filesystem::path(text).native();
}

class RecordingPlatform : public UnpackPlatform {
public:
    void ShowWarning(UnpackWarning warning, const std::filesystem::path& archive,
                     const std::error_code& reason) override {
        warnings.emplace_back(warning, archive);
        reasons.push_back(reason);
    }
    std::error_code CreateFolder(const std::filesystem::path& folder) override {
        folders.push_back(folder);
        std::error_code error;
        std::filesystem::create_directory(folder, error);
        return error;
    }
    void OnArchiveOpened(std::uint64_t totalBytes) override { declaredBytes = totalBytes; }
    void OnBytesWritten(std::size_t bytes) override { writtenBytes += bytes; }
    void OnEntryDone(const EntryOutcome& outcome) override { outcomes.push_back(outcome); }
    void OnIncludeUnmatched(std::u16string_view pattern) override {
        unmatched.emplace_back(pattern);
    }
    void OnArchiveCut(const CutSummary& cut) override { cuts.push_back(cut); }
    void OnArchiveFailed(const ArchiveFailure& failure) override { failures.push_back(failure); }

    std::vector<std::pair<UnpackWarning, std::filesystem::path>> warnings;
    std::vector<std::error_code> reasons;
    std::vector<EntryOutcome> outcomes;
    std::vector<std::u16string> unmatched;
    std::vector<ArchiveFailure> failures;
    std::vector<std::filesystem::path> folders;
    std::vector<CutSummary> cuts;
    std::uint64_t declaredBytes = 0;
    std::uint64_t writtenBytes = 0;
};

// Every file and folder below `root`, with each file's bytes: compared before and after a run
// to prove that nothing else changed.
inline std::map<std::filesystem::path, Bytes> Snapshot(const std::filesystem::path& root) {
    std::map<std::filesystem::path, Bytes> tree;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        const auto relative = item.path().lexically_relative(root);
        tree[relative] = item.is_regular_file() ? ReadFile(item.path()) : Bytes{};
    }
    return tree;
}

class UnpackTest : public ::testing::Test {
protected:
    // dir/<name> as the driver receives it: the native form with the native separator.
    NativeString PathIn(const std::filesystem::path& folder, std::u8string_view name) const {
        return folder.native() + kPathSeparator + Native(name);
    }
    NativeString WriteArchive(std::u8string_view name, const Bytes& bytes) {
        const NativeString path = PathIn(dir.path(), name);
        WriteFile(path, bytes);
        return path;
    }

    TempDir dir;
    RecordingPlatform platform;
};

}  // namespace orvane::testing
