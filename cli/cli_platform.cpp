// What the unpack driver gets from the command line: warnings on stderr, folders, a progress bar.
#include "cli_platform.h"

#include <system_error>
#include <utility>

#include "archive_path.h"
#include "console_output.h"
#include "crc32.h"
#include "diagnostics.h"
#include "entry_name.h"
#include "entry_selection.h"
#include "messages.h"
#include "one_folder.h"
#include "system_copy.h"
#include "system_reason.h"
#include "native_path.h"
#include "terminal_text.h"

namespace orvane::cli {

// Turns the unpack driver's callbacks into messages, a progress bar on the same stream and, after
// ListFiles, a line for each entry written or kept. BeginArchive fixes the shown path and folder
// that later callbacks print, so ListFiles must come before it. Callbacks that print a line first
// finish or erase the bar, so that the two do not mix. m_problems runs on across archives, and
// RunUnpack derives its exit status from it.
CliPlatform::CliPlatform(std::FILE* messages, bool showProgress)
    : m_messages(messages), m_progress(messages, showProgress) {}

void CliPlatform::BeginArchive(std::string shownPath) {
    // Left set, the cut of one archive would be used to explain failed entries of the next.
    m_cut.reset();
    m_shownPath = std::move(shownPath);
    // -C names the folder itself, so it wins over the one worked out from the archive's path and
    // -o. It is escaped once here, and OnEntryDone must not escape it again.
    m_shownFolder = text::EscapeBytesForTerminal(m_into ? *m_into : open::ShownOutputFolder(m_shownPath, m_outputParent));
}

void CliPlatform::ListFiles(std::FILE* out, std::optional<std::string> outputParent, std::optional<std::string> into) {
    m_listing = out;
    m_outputParent = std::move(outputParent);
    m_into = std::move(into);
}

void CliPlatform::EndArchive() {
    m_progress.Finish();
}

void CliPlatform::ShowWarning(UnpackWarning warning, const std::filesystem::path& /*archive*/,
                              const std::error_code& reason) {
    m_progress.Finish();
    report::PrintWarning(m_messages, warning, m_shownPath, reason);
    ++m_problems;
}

void CliPlatform::ShowRefusal(UnpackWarning warning, const std::filesystem::path& /*archive*/,
                              const std::error_code& reason, RefusalCause cause) {
    m_progress.Finish();
    report::PrintRefusal(m_messages, warning, m_shownPath, reason, cause);
    ++m_problems;
}

void CliPlatform::OnArchiveCut(const CutSummary& cut) {
    m_progress.Finish();
    report::PrintCut(m_messages, m_shownPath, cut);
    m_cut = cut;
    ++m_problems;
}

void CliPlatform::SetOutputParent(std::filesystem::path parent) {
    m_outputParentPath = std::move(parent);
    m_outputParentMade = false;
}

std::error_code CliPlatform::CreateFolder(const std::filesystem::path& folder) {
    // Cleared first, so that OnArchiveFailed does not blame a folder left over from an earlier
    // archive.
    m_unmadeFolder.reset();
    if (m_outputParentPath && !m_outputParentMade) {
        if (const std::error_code error = MakeFolders(*m_outputParentPath)) {
            return error;
        }
        // Set only after success: a parent that could not be made is tried again for the next
        // archive, while one that was made is not walked twice.
        m_outputParentMade = true;
    }
    return MakeOneFolder(folder);
}

std::error_code CliPlatform::MakeFolders(const std::filesystem::path& path) {
    // Grows by one part at a time: out/a/b gives out, then out/a, then out/a/b, so a parent is
    // made before what goes inside it.
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : path) {
        prefix /= part;
        // A drive, a root or a server share is there or not; it cannot be made.
        if (!prefix.has_relative_path() || part == "." || part == "..") {
            // The part stays in the prefix although nothing is made for it: ../out skips .. and
            // then makes ../out.
            continue;
        }
        if (const std::error_code error = MakeOneFolder(prefix)) {
            // The walk stops at the first failure and keeps the prefix reached, which may be a
            // parent of the folder asked for. Folders made before it are left in place.
            m_unmadeFolder = prefix;
            return error;
        }
    }
    return {};
}

void CliPlatform::OnArchiveFailed(const ArchiveFailure& failure) {
    m_progress.Erase();
    // For -o DIR, the folder of its path that could not be made.
    report::PrintArchiveFailure(m_messages, m_shownPath, failure, m_unmadeFolder.value_or(failure.folder));
    ++m_problems;
}

void CliPlatform::OnArchiveOpened(std::uint64_t totalBytes) {
    const std::size_t slash = m_shownPath.find_last_of(platform::kTypedSeparators);
    // The bar shows just the last part of the path, so dir/pack becomes pack; a path without a
    // separator is shown whole.
    const std::string name = slash == std::string::npos ? m_shownPath : m_shownPath.substr(slash + 1);
    m_progress.Start(text::EscapeBytesForTerminal(name), totalBytes);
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
            std::string line = m_shownFolder + platform::kShownSeparator + text::EscapeForTerminal(platform::ShownEntryName(outcome.name));
            if (outcome.fate == EntryFate::Kept) {
                line += " (" + std::string(_("kept: already there")) + ")";
            }
            line += '\n';
            platform::WriteText(m_listing, line);
            // Flushed after each line, so that the listing keeps pace with the unpacking even when
            // it goes to a pipe or a file.
            std::fflush(m_listing);
        }
        return;
    }
    // This has to come before the test below, because LostToCut judges the outcome as explained
    // and not as the driver gave it.
    const EntryOutcome explained = m_cut ? ExplainedByCut(outcome, *m_cut) : outcome;
    // The cut's own line counts what it cost; each entry it took is named only with -v.
    if (m_cut && LostToCut(explained, *m_cut) && m_listing == nullptr) {
        // Not counted either: OnArchiveCut has already added a problem for this archive, so the
        // exit status still shows the loss.
        return;
    }
    m_progress.Erase();
    report::PrintEntryProblem(m_messages, m_shownPath, explained);
    ++m_problems;
}

void CliPlatform::OnIncludeUnmatched(std::u16string_view pattern) {
    m_progress.Erase();
    // The pattern came from UTF-8 as typed: the user reads back what they wrote.
    report::PrintTypedItemLine(m_messages, m_shownPath, NameToUtf8(pattern), _("no entry matches"));
    ++m_problems;
}

const RangeCopier* CliPlatform::SystemCopier() const {
    return platform::SystemRangeCopier();
}

ChecksumUpdate CliPlatform::Checksum() const {
    // Null means that no sums are taken, as in RunCat with noVerify.
    return m_compareChecksums ? &platform::Crc32Update : nullptr;
}

void CliPlatform::OnChecksumMismatch(const ChecksumMismatch& mismatch) {
    m_progress.Erase();
    report::PrintChecksumMismatch(m_messages, m_shownPath, mismatch);
    ++m_problems;
}

}  // namespace orvane::cli
