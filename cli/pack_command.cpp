// orvane pack: files and folders into one archive.
#include "pack_command.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>


#include "console_output.h"
#include "diagnostics.h"
#include "exit_codes.h"
#include "file_time.h"
#include "hv3_writer.h"
#include "interrupt.h"
#include "messages.h"
#include "pack_archive.h"
#include "pack_files.h"
#include "progress_bar.h"
#include "typed_patterns.h"
#include "usage_check.h"
#include "utf16_text.h"
#include "walls.h"

namespace orvane::cli {

namespace {

namespace fs = std::filesystem;
using namespace orvane::writer;

// "orvane pack: TEXT" on stderr: the end of a pack that wrote nothing.
void PrintPackLine(const std::string& text) {
    std::fprintf(stderr, "orvane pack: %s\n", text.c_str());
}

// -o as given, or for a single folder its name with ".hv3", beside it.
std::optional<fs::path> ArchivePath(const PackArguments& arguments) {
    // An -o path is taken as typed; its ending is checked later, in RunPack.
    if (arguments.output) {
        return fs::path(*arguments.output);
    }
    std::error_code error;
    if (arguments.paths.size() != 1 || !fs::is_directory(arguments.paths.front(), error)) {
        return std::nullopt;
    }
    // Made canonical so that "." and a path ending in a slash still have a last name: "." in
    // /data/book gives /data/book.hv3. A folder reached through a symbolic link gives the name and
    // place of the real folder. The root folder has no name to use, so it needs -o.
    const fs::path folder = fs::weakly_canonical(fs::absolute(arguments.paths.front(), error), error);
    if (error || folder.filename().empty()) {
        return std::nullopt;
    }
    return folder.parent_path() / (folder.filename().string() + ".hv3");
}

// The header record from --info and the per-field options; false after a message.
bool BuildHeader(const PackArguments& arguments, pack::PackHeader& header, int& status) {
    // The document goes in first, so that the loop below can overwrite single fields of it.
    // `status` is changed only together with a false return.
    if (arguments.infoFile) {
        std::ifstream in(*arguments.infoFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // A file that could not be opened is caught here too. An empty file is not: its empty text
        // goes on to ApplyInfoJson.
        if (!in) {
            report::PrintProblem(stderr, _("cannot read the header record"), *arguments.infoFile);
            status = report::kExitWarning;
            return false;
        }
        if (const auto problem = pack::ApplyInfoJson(text.str(), header)) {
            report::PrintProblem(stderr, *problem, *arguments.infoFile);
            status = report::kExitWarning;
            return false;
        }
    }
    // One index serves arguments.texts, header.texts and kHeaderTextFields, so all three must keep
    // the same order. A field whose option was not given keeps what the document set.
    for (std::size_t i = 0; i < pack::kTextFieldCount; ++i) {
        if (!arguments.texts[i]) {
            continue;
        }
        const auto text = platform::Utf8ToUtf16(*arguments.texts[i]);
        if (!text) {
            platform::WriteText(stderr, UsageProblemLines({"pack", Fill(_("{option} is not valid UTF-8"),
                                                                        {{"option", listing::kHeaderTextFields[i].option}})}));
            status = report::kExitUsage;
            return false;
        }
        header.texts[i] = *text;
    }
    return true;
}

// Writes the archive through a temporary file; the message and false when anything failed. An
// interrupt removes the temporary file and ends the process by its signal.
bool WriteArchive(const fs::path& archive, const pack::PackSelection& selection, ArchiveContents contents,
                  bool showProgress, const platform::InterruptCatcher& interrupt) {
    progress::ProgressBar progress(stderr, showProgress);
    pack::PackHooks hooks;
    // The hooks capture by reference, so they must not be used after this function returns.
    hooks.start = [&](std::uint64_t total) { progress.Start(archive.filename().string(), total); };
    hooks.advance = [&](std::size_t bytes) { progress.Advance(bytes); };
    hooks.stop = &interrupt.StopRequest();
    pack::PackProblem problem;
    const pack::PackEnd end = pack::WriteArchive(archive, selection, std::move(contents), hooks, problem);
    // Erases the bar before a message is printed or the signal ends the process, so neither leaves
    // a half-drawn line on the terminal.
    progress.Finish();
    if (end == pack::PackEnd::Stopped) {
        interrupt.EndBySignal();
    }
    if (end == pack::PackEnd::Failed) {
        report::PrintProblem(stderr, problem.reason, problem.path);
        return false;
    }
    return true;
}

// The selected files that are symbolic links: what they lead to may lie outside the folders
// named, and must stay readable once pack is confined.
std::vector<fs::path> LinkedFiles(const pack::PackSelection& selection) {
    std::vector<fs::path> linked;
    for (std::size_t i = 0; i < selection.files.size(); ++i) {
        const pack::PackFile& file = selection.files[i];
        // An archive's members follow one another: its path is looked at once, not per member.
        if (i > 0 && file.fromArchive && selection.files[i - 1].fromArchive && selection.files[i - 1].source == file.source) {
            continue;
        }
        // lstat looks at the link itself; stat would follow it, and S_ISLNK would never hold. A
        // path that cannot be looked at is passed over without a message.
        struct stat link {};
        if (::lstat(file.source.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            linked.push_back(file.source);
        }
    }
    return linked;
}

}  // namespace

// Everything that can refuse the work comes before the writing: the archive's name, the header,
// the patterns, then the selection. `status` starts clean and is raised to a warning by what is
// merely left out, so an archive can be written and the command still end with a warning.
int RunPack(const PackArguments& arguments) {
    const platform::InterruptCatcher interrupt;
    std::error_code missing;
    // Without this, a mistyped folder name would get the usage message about -o below. exists()
    // sets no error for a path that is simply not there, hence the reason made by hand.
    if (!arguments.output && arguments.paths.size() == 1 && !fs::exists(arguments.paths.front(), missing)) {
        report::PrintProblem(stderr, missing ? missing.message() : std::make_error_code(std::errc::no_such_file_or_directory).message(), arguments.paths.front());
        return report::kExitWarning;
    }
    const std::optional<fs::path> archive = ArchivePath(arguments);
    if (!archive) {
        platform::WriteText(stderr, UsageProblemLines({"pack", _("name the archive with -o ARCHIVE.hv3 (without -o, give exactly one folder)")}));
        return report::kExitUsage;
    }
    if (!pack::EndsInArchiveExtension(*archive)) {
        platform::WriteText(stderr, UsageProblemLines({"pack", Fill(_("the archive's name must end in .hv3, the only archives unpack opens: {archive}"),
                                                                    {{"archive", archive->string()}})}));
        return report::kExitUsage;
    }
    // --mtime's check (PackingTimeWord) took only times that parse.
    const std::optional<UnixTime> fixedTime = arguments.mtime ? pack::ParseTime(*arguments.mtime) : std::nullopt;
    pack::PackHeader header;
    int status = report::kExitClean;
    if (!BuildHeader(arguments, header, status)) {
        return status;
    }

    const auto excludes = PatternsOf(arguments.excludes);
    if (!excludes) {
        return report::kExitUsage;
    }
    const pack::PackSelection selection = pack::SelectFiles(arguments.paths, *archive, *excludes);
    // Nothing has been written yet, so an interrupt during the selection can end the process with
    // no file to remove.
    if (interrupt.Caught()) {
        interrupt.EndBySignal();
    }
    for (const pack::PackProblem& leftOut : selection.leftOut) {
        report::PrintProblem(stderr, Fill(_("{reason}; left out"), {{"reason", leftOut.reason}}), leftOut.path);
        status = report::kExitWarning;
    }
    // Every problem is printed before giving up, so that one run shows all there is to mend. Two
    // problems end with "no archive written (2 problems above)".
    for (const pack::PackProblem& problem : selection.problems) {
        report::PrintProblem(stderr, problem.reason, problem.path);
    }
    if (!selection.problems.empty()) {
        const std::size_t count = selection.problems.size();
        const std::string line = Fill(P_("no archive written ({count} problem above)",
                                         "no archive written ({count} problems above)", count),
                                      {{"count", std::to_string(count)}});
        PrintPackLine(line);
        return report::kExitWarning;
    }
    for (const std::string& folder : selection.emptyFolders) {
        report::PrintProblem(stderr, _("empty folder, not stored (archives hold files only)"), folder);
        status = report::kExitWarning;
    }

    ArchiveContents contents;
    if (const auto problem = pack::ArchiveContentsFor(header, selection, fixedTime, *archive, contents)) {
        report::PrintProblem(stderr, problem->reason, problem->path);
        return report::kExitWarning;
    }
    // Must come after the --info document is read and the files are selected: only the named
    // paths, the link targets and the archive are handed over here, and the document's path is not
    // among them.
    ConfinePack(arguments.paths, LinkedFiles(selection), *archive);
    // The bar uses terminal control sequences, which would only clutter a log when stderr is
    // redirected.
    const bool showProgress = !arguments.quiet && platform::IsTerminal(stderr);
    if (!WriteArchive(*archive, selection, std::move(contents), showProgress, interrupt)) {
        return report::kExitWarning;
    }
    return status;
}

}  // namespace orvane::cli
