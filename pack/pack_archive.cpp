// The steps of `orvane pack` after its arguments: the archive's time, its contents, and the write
// whole or not at all (OutputArchive), for every front end that packs.
#include "pack_archive.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "messages.h"
#include "output_archive.h"
#include "entry_name.h"
#include "pack_archive_source.h"
#include "pack_source.h"
#include "system_reason.h"

namespace orvane::pack {

namespace fs = std::filesystem;
using namespace orvane::writer;

// Tries a plain number of seconds first, then a date. "2024-05-01" falls through to the date
// because from_chars stops at the first '-', before the end of the text.
std::optional<UnixTime> ParseTime(const std::string& text) {
    const std::string_view number = text.starts_with('@') ? std::string_view(text).substr(1) : text;
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
    // The number must take up the whole text, so "12x" is not read as 12. A minus sign is
    // accepted: "@-5" is five seconds before 1970.
    if (error == std::errc() && end == number.data() + number.size() && !number.empty()) {
        return UnixTime{seconds, 0};
    }
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int used = 0;
    // %n stores how many characters were read and does not count as a field, so 3 means that year,
    // month and day were all found. For "2024-05-01T12:30:00Z" `used` is 10 and the rest starts at
    // the 'T'.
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
        // The 1 is the 'T': after "T12:30:00Z" timeUsed is 8, nine characters are dropped and "Z"
        // is left.
        rest = rest.substr(1 + static_cast<std::size_t>(timeUsed));
    }
    if (rest == "Z") {
        rest = {};
    }
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    // Text left over after the optional Z refuses the whole time. date.ok() refuses days the
    // calendar lacks, such as 30 February, and a leap second written as 60 is refused too.
    if (!rest.empty() || !date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    // "1970-01-02T00:00:01" is day 1, so it gives 1 * 86400 + 1 = 86401.
    return UnixTime{days * 86400 + hour * 3600 + minute * 60 + second, 0};
}

UnixTime PackingTime(const std::optional<UnixTime>& fixed) {
    if (fixed) {
        return *fixed;
    }
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        // A value that ParseTime cannot read is passed over, and the current time is used. Dates
        // are accepted here as well as seconds.
        if (const auto time = ParseTime(epoch)) {
            return *time;
        }
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    return UnixTime{seconds.count(),
                    static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count())};
}

bool EndsInArchiveExtension(const fs::path& path) {
    const std::string name = path.filename().string();
    if (name.size() <= 4) {
        return false;  // ".hv3" alone has no stem, and unpack refuses it
    }
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) {
        // Lowercased by hand for ASCII letters alone, so the result does not depend on the locale.
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension == ".hv3";
}

std::optional<PackProblem> ArchiveContentsFor(const PackHeader& header, const PackSelection& selection,
                                              const std::optional<UnixTime>& fixed, const fs::path& archive,
                                              ArchiveContents& contents) {
    contents.headAttributes = HeadAttributes(header, UnixToFileTime(PackingTime(fixed)));
    contents.crc32Mark = true;  // each entry's CRC3 is the CRC-32 its data sums to as it is read
    // Entries are appended in the order of selection.files; WriteArchive relies on this when it
    // uses one index for both. A file that is not held gets checksum 0 here, and WriteArchive sets
    // the real one after the copy.
    for (const PackFile& file : selection.files) {
        const UnixTime modified = fixed.value_or(UnixTime{file.mtimeSeconds, file.mtimeNanoseconds});
        // A held member's checksum is known now, so the table is written once, whole.
        contents.entries.push_back({file.name, file.size, file.held ? file.held->crc : 0u, UnixToFileTime(modified)});
    }
    // The root record contains the archive's length, which is known only after the layout. It is
    // made with 0 first, laid out, then made again with the length, so both versions must take the
    // same number of bytes.
    contents.rootAttributes = RootAttributes(header, 0);
    const std::int64_t length = LayOut(contents).archiveLength;
    // Tested while the length is still 64 bits wide, before the cast below narrows it to 32.
    if (length > kMaxArchiveLength) {
        return PackProblem{archive.native(),
                           Fill(_("the archive would be {length} bytes, more than the 2147483647 an archive can hold"),
                                {{"length", std::to_string(length)}})};
    }
    contents.rootAttributes = RootAttributes(header, static_cast<std::int32_t>(length));
    return std::nullopt;
}

namespace {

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

}  // namespace

// Opens the output, copies the files one by one through the writer, then calls Finish and Commit.
// `contents` must come from ArchiveContentsFor with the same selection, since entry i describes
// file i. Each early return after a successful Open discards the output first.
PackEnd WriteArchive(const fs::path& archive, const PackSelection& selection, ArchiveContents contents,
                     const PackHooks& hooks, PackProblem& problem) {
    OutputArchive output;
    if (const std::error_code error = output.Open(archive)) {
        problem = {archive.native(), Fill(_("cannot create the archive ({reason})"), {{"reason", platform::SystemReason(error)}})};
        return PackEnd::Failed;
    }
    std::uint64_t total = 0;
    for (const PackFile& file : selection.files) {
        total += file.size;
    }
    if (hooks.start) {
        hooks.start(total);
    }
    CHv3Writer writer(output, std::move(contents));
    // A stop wins over the failure it caused; either way the unfinished file goes.
    auto outputFailed = [&](const std::error_code& error) {
        output.Discard();
        if (StopRequested(hooks.stop)) {
            return PackEnd::Stopped;
        }
        problem = {archive.native(), Fill(_("cannot write the archive ({reason})"), {{"reason", platform::SystemReason(error)}})};
        return PackEnd::Failed;
    };
    if (writer.Begin() != WriteStatus::kOk) {
        return outputFailed(output.Error());
    }
    // An empty std::function throws when called, so a missing hook becomes one that does nothing.
    // It is a named variable because HeldMemberSource keeps a reference to it.
    const std::function<void(std::size_t)> advance = hooks.advance ? hooks.advance : [](std::size_t) {};
    // One reader per `@ARCHIVE` whose members were not all held, kept open while its members
    // follow one another; a held member is copied from memory.
    ArchiveMemberReader members(advance, hooks.stop);
    for (std::size_t i = 0; i < selection.files.size(); ++i) {
        const PackFile& file = selection.files[i];
        // This starting value stands when members.Start fails and no copy is made, so the entry
        // still ends as a failure, with the reason taken from the reader.
        WriteStatus status = WriteStatus::kSourceShorter;
        std::uint32_t crc = 0;
        std::string reason;
        if (file.held) {
            HeldMemberSource source(*file.held, advance, hooks.stop);
            status = writer.CopyEntry(i, source);
            crc = file.held->crc;
        } else if (file.fromArchive) {
            // Members of one archive that follow one another share a single opening. Start moves
            // forward through the headers, so their ordinals must increase within the selection.
            if (members.OpenPath() != file.source) {
                members.Open(file.source);  // a failure is the Reason Start gives
            }
            if (members.Start(file.member)) {
                status = writer.CopyEntry(i, members);
            }
            crc = members.Crc();
            reason = members.Reason();
        } else {
            PackFileSource source(file.source, advance, hooks.stop);
            status = source.Ok() ? writer.CopyEntry(i, source) : WriteStatus::kSourceShorter;
            crc = source.Crc();
            reason = source.Reason();
        }
        // Tested before the status: a stopped source returns 0 bytes, which would otherwise look
        // like a file that shrank.
        if (StopRequested(hooks.stop)) {
            output.Discard();
            return PackEnd::Stopped;
        }
        // Handled apart from the other failures because the cause lies with the output: the
        // message names the archive and not the file being copied.
        if (status == WriteStatus::kOutputFailed) {
            return outputFailed(output.Error());
        }
        if (status != WriteStatus::kOk) {
            output.Discard();
            const std::string shown = file.fromArchive ? file.source.native() + "/" + NameToUtf8(file.name) : file.source.native();
            // The source's own words come first; CopyFailure fills in when the source read without
            // error but its length did not match the entry.
            problem = {shown, reason.empty() ? CopyFailure(status) : reason};
            return PackEnd::Failed;
        }
        // The checksum of a file read from disk or from an archive is complete only after its last
        // byte, so it is set after the copy. A held member gets the value its entry already has.
        writer.SetEntryCrc(i, crc);
    }
    // The check in the loop does not run for an empty selection, and a stop may also arrive after
    // the last file. This is the last point where one is looked for before the archive is
    // completed.
    if (StopRequested(hooks.stop)) {
        output.Discard();
        return PackEnd::Stopped;
    }
    if (writer.Finish() != WriteStatus::kOk) {
        return outputFailed(output.Error());
    }
    // Commit comes after Finish has succeeded, so an archive the writer could not complete does
    // not take the final name.
    if (const std::error_code error = output.Commit()) {
        return outputFailed(error);
    }
    return PackEnd::Written;
}

}  // namespace orvane::pack
