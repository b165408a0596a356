// What the unpack driver gets from the command line: warnings on stderr, folders, a progress bar.
#include "cli_platform.h"

#include <system_error>
#include <utility>

#include "archive_path.h"
#include "console_output.h"
#include "diagnostics.h"
#include "entry_selection.h"
#include "messages.h"
#include "system_copy.h"
#include "system_reason.h"
#include "native_path.h"
#include "terminal_text.h"

namespace orvane::cli {

CliPlatform::CliPlatform(std::FILE* messages, bool showProgress)
    : m_messages(messages), m_progress(messages, showProgress) {}

void CliPlatform::BeginArchive(std::string shownPath) {
    m_shownPath = std::move(shownPath);
    m_shownFolder = EscapeBytesForTerminal(ShownOutputFolder(m_shownPath, m_outputParent));
}

void CliPlatform::ListFiles(std::FILE* out, std::optional<std::string> outputParent) {
    m_listing = out;
    m_outputParent = std::move(outputParent);
}

void CliPlatform::EndArchive() {
    m_progress.Finish();
}

void CliPlatform::ShowWarning(UnpackWarning warning, const std::filesystem::path& /*archive*/,
                              const std::error_code& reason) {
    m_progress.Finish();
    PrintWarning(m_messages, warning, m_shownPath, reason);
    ++m_problems;
}

void CliPlatform::SetOutputParent(std::filesystem::path parent) {
    m_outputParentPath = std::move(parent);
    m_outputParentMade = false;
}

void CliPlatform::CreateFolder(const std::filesystem::path& folder) {
    if (m_outputParentPath && !m_outputParentMade) {
        if (!MakeFolders(*m_outputParentPath)) {
            return;
        }
        m_outputParentMade = true;
    }
    MakeFolder(folder);
}

bool CliPlatform::MakeFolders(const std::filesystem::path& path) {
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : path) {
        prefix /= part;
        // A drive, a root or a server share is there or not; it cannot be made.
        if (!prefix.has_relative_path() || part == "." || part == "..") {
            continue;
        }
        if (!MakeFolder(prefix)) {
            return false;
        }
    }
    return true;
}

bool CliPlatform::MakeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (std::filesystem::is_directory(folder)) {
        return true;
    }
    const std::string reason = error ? SystemReason(error) : _("a file of that name is in the way");
    PrintProblem(m_messages,
                 Fill(_("cannot create the output folder {folder} ({reason})"),
                      {{"folder", EscapeBytesForTerminal(Utf8FromPath(folder))}, {"reason", reason}}),
                 m_shownPath);
    ++m_problems;
    return false;
}

void CliPlatform::OnArchiveOpened(std::uint64_t totalBytes) {
    const std::size_t slash = m_shownPath.find_last_of(kTypedSeparators);
    const std::string name = slash == std::string::npos ? m_shownPath : m_shownPath.substr(slash + 1);
    m_progress.Start(EscapeBytesForTerminal(name), totalBytes);
}

void CliPlatform::OnBytesWritten(std::size_t bytes) {
    m_progress.Advance(bytes);
}

void CliPlatform::OnEntryDone(const EntryOutcome& outcome) {
    if (outcome.fate == EntryFate::NotChosen) {
        return;
    }
    if (outcome.fate == EntryFate::Written || outcome.fate == EntryFate::Kept) {
        if (m_listing != nullptr) {
            m_progress.Erase();
            std::string line = m_shownFolder + kShownSeparator + EscapeForTerminal(ShownEntryName(outcome.name));
            if (outcome.fate == EntryFate::Kept) {
                line += " (" + std::string(_("kept: already there")) + ")";
            }
            line += '\n';
            WriteText(m_listing, line);
            std::fflush(m_listing);
        }
        return;
    }
    m_progress.Erase();
    PrintEntryProblem(m_messages, m_shownPath, outcome);
    ++m_problems;
}

void CliPlatform::OnIncludeUnmatched(std::u16string_view pattern) {
    m_progress.Erase();
    PrintArchiveItemLine(m_messages, m_shownPath, pattern, _("no entry matches"));
    ++m_problems;
}

const RangeCopier* CliPlatform::SystemCopier() const {
    return SystemRangeCopier();
}

}  // namespace orvane::cli
