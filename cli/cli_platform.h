// What the unpack driver gets from the command line: warnings on stderr, folders, a progress bar.
#pragma once

#include <cstdio>
#include <string>

#include "progress_bar.h"
#include "unpack_platform.h"

namespace orvane::cli {

class CliPlatform final : public UnpackPlatform {
public:
    CliPlatform(std::FILE* messages, bool showProgress);

    // The path as the user typed it: warnings name it rather than the absolute form the driver
    // was handed.
    void BeginArchive(std::string shownPath);
    void EndArchive();
    void CountProblem() { ++m_problems; }
    int Problems() const { return m_problems; }

    void ShowWarning(UnpackWarning warning, const std::filesystem::path& archive,
                     const std::error_code& reason) override;
    // A folder that cannot be made is reported here: the driver goes on without a word, and every
    // entry then fails, which would otherwise leave an empty result looking like success.
    void CreateFolder(const std::filesystem::path& folder) override;
    void OnArchiveOpened(std::uint64_t totalBytes) override;
    void OnBytesWritten(std::size_t bytes) override;
    // One line for every entry not written whole, skipped ones included: each counts as a problem.
    void OnEntryDone(const EntryOutcome& outcome) override;

private:
    std::FILE* m_messages;
    ProgressBar m_progress;
    std::string m_shownPath;
    int m_problems = 0;
};

}  // namespace orvane::cli
