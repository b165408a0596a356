// orvane pack: files and folders into one archive.
#include "pack_command.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>


#include "console_output.h"
#include "diagnostics.h"
#include "exit_codes.h"
#include "file_time.h"
#include "hv3_writer.h"
#include "interrupt.h"
#include "messages.h"
#include "pack_files.h"
#include "output_archive.h"
#include "pack_source.h"
#include "progress_bar.h"
#include "system_reason.h"
#include "utf16_text.h"

namespace orvane::cli {

namespace {

namespace fs = std::filesystem;
using namespace orvane::writer;

// "orvane pack: TEXT" on stderr: usage errors, and the end of a pack that wrote nothing.
void PrintPackLine(const std::string& text) {
    std::fprintf(stderr, "orvane pack: %s\n", text.c_str());
}

bool EndsInArchiveExtension(const fs::path& path) {
    const std::string name = path.filename().string();
    if (name.size() <= 4) {
        return false;  // ".hv3" alone has no stem, and unpack refuses it
    }
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension == ".hv3";
}

// -o as given, or for a single folder its name with ".hv3", beside it.
std::optional<fs::path> ArchivePath(const PackArguments& arguments) {
    if (arguments.output) {
        return fs::path(*arguments.output);
    }
    std::error_code error;
    if (arguments.paths.size() != 1 || !fs::is_directory(arguments.paths.front(), error)) {
        return std::nullopt;
    }
    const fs::path folder = fs::weakly_canonical(fs::absolute(arguments.paths.front(), error), error);
    if (error || folder.filename().empty()) {
        return std::nullopt;
    }
    return folder.parent_path() / (folder.filename().string() + ".hv3");
}

// "@SECONDS" or "SECONDS" since 1970, or "YYYY-MM-DD[THH:MM:SS][Z]", always UTC.
std::optional<UnixTime> ParseTime(const std::string& text) {
    const std::string_view number = text.starts_with('@') ? std::string_view(text).substr(1) : text;
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
    if (error == std::errc() && end == number.data() + number.size() && !number.empty()) {
        return UnixTime{seconds, 0};
    }
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int used = 0;
    const int fields = std::sscanf(text.c_str(), "%4d-%2u-%2u%n", &year, &month, &day, &used);
    if (fields != 3) {
        return std::nullopt;
    }
    std::string_view rest = std::string_view(text).substr(static_cast<std::size_t>(used));
    if (!rest.empty() && rest.front() == 'T') {
        int timeUsed = 0;
        const std::string timeText(rest.substr(1));
        if (std::sscanf(timeText.c_str(), "%2u:%2u:%2u%n", &hour, &minute, &second, &timeUsed) != 3) {
            return std::nullopt;
        }
        rest = rest.substr(1 + static_cast<std::size_t>(timeUsed));
    }
    if (rest == "Z") {
        rest = {};
    }
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    if (!rest.empty() || !date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    return UnixTime{days * 86400 + hour * 3600 + minute * 60 + second, 0};
}

// The archive's own time (FTIM): --mtime, else SOURCE_DATE_EPOCH (reproducible builds), else now.
UnixTime PackingTime(const std::optional<UnixTime>& fixed) {
    if (fixed) {
        return *fixed;
    }
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        if (const auto time = ParseTime(epoch)) {
            return *time;
        }
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    return UnixTime{seconds.count(),
                    static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count())};
}

// The header record from --info and the per-field options; false after a message.
bool BuildHeader(const PackArguments& arguments, pack::PackHeader& header, int& status) {
    if (arguments.infoFile) {
        std::ifstream in(*arguments.infoFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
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
    for (std::size_t i = 0; i < pack::kTextFieldCount; ++i) {
        if (!arguments.texts[i]) {
            continue;
        }
        const auto text = platform::Utf8ToUtf16(*arguments.texts[i]);
        if (!text) {
            PrintPackLine(Fill(_("{option} is not valid UTF-8"), {{"option", listing::kHeaderTextFields[i].option}}));
            status = report::kExitUsage;
            return false;
        }
        header.texts[i] = *text;
    }
    return true;
}

const char* CopyFailure(WriteStatus status) {
    switch (status) {
    case WriteStatus::kSourceShorter:
        return _("the file shrank while it was being packed");
    case WriteStatus::kSourceLonger:
        return _("the file grew while it was being packed");
    default:
        return _("cannot be packed");
    }
}

// Writes the archive whole or not at all (OutputArchive); the message and false when anything
// failed. An interrupt drops the file and ends the process by its signal.
bool WriteArchive(const fs::path& archive, const pack::PackSelection& selection, ArchiveContents contents,
                  bool showProgress, const platform::InterruptCatcher& interrupt) {
    writer::OutputArchive output;
    if (const std::error_code error = output.Open(archive)) {
        report::PrintProblem(stderr, Fill(_("cannot create the archive ({reason})"), {{"reason", platform::SystemReason(error)}}),
                     archive.native());
        return false;
    }
    progress::ProgressBar progress(stderr, showProgress);
    std::uint64_t total = 0;
    for (const pack::PackFile& file : selection.files) {
        total += file.size;
    }
    progress.Start(archive.filename().string(), total);
    CHv3Writer writer(output, std::move(contents));
    auto endIfInterrupted = [&] {
        if (interrupt.Caught()) {
            progress.Finish();
            output.Discard();
            interrupt.EndBySignal();
        }
    };
    auto outputFailed = [&](const std::error_code& error) {
        endIfInterrupted();
        progress.Finish();
        report::PrintProblem(stderr, Fill(_("cannot write the archive ({reason})"), {{"reason", platform::SystemReason(error)}}),
                     archive.native());
        return false;
    };
    if (writer.Begin() != WriteStatus::kOk) {
        return outputFailed(output.Error());
    }
    for (std::size_t i = 0; i < selection.files.size(); ++i) {
        pack::PackFileSource source(selection.files[i].source, [&](std::size_t bytes) { progress.Advance(bytes); },
                              &interrupt.StopRequest());
        const WriteStatus status = source.Ok() ? writer.CopyEntry(i, source) : WriteStatus::kSourceShorter;
        endIfInterrupted();
        if (status == WriteStatus::kOutputFailed) {
            return outputFailed(output.Error());
        }
        if (status != WriteStatus::kOk) {
            progress.Finish();
            report::PrintProblem(stderr, source.Reason().empty() ? CopyFailure(status) : source.Reason(),
                         selection.files[i].source.native());
            return false;
        }
        writer.SetEntryCrc(i, source.Crc());
    }
    endIfInterrupted();
    if (writer.Finish() != WriteStatus::kOk) {
        return outputFailed(output.Error());
    }
    if (const std::error_code error = output.Commit()) {
        return outputFailed(error);
    }
    progress.Finish();
    return true;
}

}  // namespace

int RunPack(const PackArguments& arguments) {
    const platform::InterruptCatcher interrupt;
    std::error_code missing;
    if (!arguments.output && arguments.paths.size() == 1 && !fs::exists(arguments.paths.front(), missing)) {
        report::PrintProblem(stderr, missing ? missing.message() : std::make_error_code(std::errc::no_such_file_or_directory).message(), arguments.paths.front());
        return report::kExitWarning;
    }
    const std::optional<fs::path> archive = ArchivePath(arguments);
    if (!archive) {
        PrintPackLine(_("name the archive with -o ARCHIVE.hv3 (without -o, give exactly one folder)"));
        return report::kExitUsage;
    }
    if (!EndsInArchiveExtension(*archive)) {
        PrintPackLine(Fill(_("the archive's name must end in .hv3, the only archives unpack opens: {archive}"),
                        {{"archive", archive->string()}}));
        return report::kExitUsage;
    }
    std::optional<UnixTime> fixedTime;
    if (arguments.mtime) {
        fixedTime = ParseTime(*arguments.mtime);
        if (!fixedTime) {
            PrintPackLine(Fill(_("--mtime takes @SECONDS or YYYY-MM-DD[THH:MM:SS] (UTC): {time}"),
                            {{"time", *arguments.mtime}}));
            return report::kExitUsage;
        }
    }
    pack::PackHeader header;
    int status = report::kExitClean;
    if (!BuildHeader(arguments, header, status)) {
        return status;
    }

    const pack::PackSelection selection = pack::SelectFiles(arguments.paths, *archive);
    if (interrupt.Caught()) {
        interrupt.EndBySignal();
    }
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
    contents.headAttributes = pack::HeadAttributes(header, UnixToFileTime(PackingTime(fixedTime)));
    contents.crc32Mark = true;  // each entry's CRC3 is the CRC-32 its data sums to as it is read
    for (const pack::PackFile& file : selection.files) {
        const UnixTime modified = fixedTime.value_or(UnixTime{file.mtimeSeconds, file.mtimeNanoseconds});
        contents.entries.push_back({file.name, file.size, 0u, UnixToFileTime(modified)});
    }
    contents.rootAttributes = pack::RootAttributes(header, 0);
    const std::int64_t length = LayOut(contents).archiveLength;
    if (length > kMaxArchiveLength) {
        report::PrintProblem(stderr,
                     Fill(_("the archive would be {length} bytes, more than the 2147483647 an archive can hold"),
                          {{"length", std::to_string(length)}}),
                     archive->native());
        return report::kExitWarning;
    }
    contents.rootAttributes = pack::RootAttributes(header, static_cast<std::int32_t>(length));
    const bool showProgress = !arguments.quiet && platform::IsTerminal(stderr);
    if (!WriteArchive(*archive, selection, std::move(contents), showProgress, interrupt)) {
        return report::kExitWarning;
    }
    return status;
}

}  // namespace orvane::cli
