// orvane: unpacks HV3 archives, shows what they hold, and (on Linux) packs new ones. Parses the
// command line, nothing more.
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <CLI/CLI.hpp>

#include "archive_patterns.h"
#include "command_names.h"
#include "commands.h"
#include "console_output.h"
#ifdef ORVANE_WITH_CONVERT
#include "convert_command.h"
#include "convert_formats.h"
#endif
#include "exit_codes.h"
#include "messages.h"
#ifdef ORVANE_WITH_MOUNT
#include "mount_commands.h"
#endif
#include "native_path.h"
#include "terminal_text.h"
#ifdef ORVANE_WITH_PACK
#include "pack_archive.h"
#include "pack_command.h"
#include "repair_command.h"
#endif
#include "usage_check.h"
#include "usage_text.h"
#include "walls.h"
#ifdef _WIN32
#include "utf8_arguments.h"
#endif

namespace orvane::cli {
namespace {

// Each command's name, then its other names ("umount" for unmount).
std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // Given an empty filter, CLI11 lists the registered commands; called without an argument,
    // get_subcommands would list those already parsed, and before app.parse there are none.
    for (const CLI::App* command : app.get_subcommands({})) {
        names.push_back(command->get_name());
        for (const std::string& alias : command->get_aliases()) {
            names.push_back(alias);
        }
    }
    return names;
}

// The first word that is not an option names the command (orvane itself takes no option with a
// value). Nothing when it names a known command, or when there is none.
std::optional<std::string> UnknownCommand(const CLI::App& app, int argc, char** argv) {
    const std::vector<std::string> names = CommandNames(app);
    // Words that start with '-' are passed over, a lone "-" included, and the first other word
    // decides. In "--no-sandbox lst a.hv3" that word is "lst", which is returned; in "unpack lst"
    // it is "unpack", which is known, so "lst" is not looked at. An empty word is no option and
    // comes back as unknown.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (!word.empty() && word[0] == '-') {
            continue;
        }
        if (std::find(names.begin(), names.end(), word) != names.end()) {
            return std::nullopt;
        }
        return word;
    }
    return std::nullopt;
}

// Commands of orvane that this build leaves out: named, they get their own answer rather than
// a guess at a command of this build ("pack" is not a slip for "unpack").
const std::vector<std::string> kCommandsLeftOut = {
#ifndef ORVANE_WITH_PACK
    "pack", "repair",
#endif
#ifndef ORVANE_WITH_CONVERT
    "convert",
#endif
#if !defined(ORVANE_WITH_MOUNT) && defined(_WIN32)
    "mount", "unmount",
#endif
};

int ReportUnknownCommand(const CLI::App& app, const std::string& word) {
    // The list holds what the build's macros left out, so "pack" gets the left-out answer in a
    // build without ORVANE_WITH_PACK and a slip such as "lst" gets the other, made from the names
    // of this build. "mount" is listed for Windows alone; elsewhere a build without it treats the
    // word as unknown.
    const bool leftOut = std::find(kCommandsLeftOut.begin(), kCommandsLeftOut.end(), word) != kCommandsLeftOut.end();
    platform::WriteText(stderr, (leftOut ? LeftOutCommandMessage(word) : UnknownCommandMessage(word, CommandNames(app))) + '\n');
    return report::kExitUsage;
}

// cat reads one archive: a pattern that matches several is a usage error.
int ReportSeveralArchives(const std::string& pattern, std::size_t count) {
    // The pattern comes from the command line and may hold control bytes, so it is escaped before
    // it is shown. With "vol*.hv3" and a count of 3 the line says that vol*.hv3 matches 3
    // archives.
    platform::WriteText(stderr, "orvane: " + orvane::Fill(_("{pattern} matches {count} archives; this command reads one"),
                                        {{"pattern", text::EscapeBytesForTerminal(pattern)},
                                         {"count", std::to_string(count)}}) + '\n');
    return report::kExitUsage;
}

// orvane help [COMMAND]: the same text as --help.
int ShowHelp(const CLI::App& app, const std::string& topic) {
    // App::help would follow the command just parsed (help itself), so the text is made directly.
    if (topic.empty()) {
        platform::WriteText(stdout, app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
        return report::kExitClean;
    }
    for (const CLI::App* command : app.get_subcommands({})) {
        // check_name compares aliases as well as the name, so "help umount" finds unmount where
        // that command is built in.
        if (command->check_name(topic)) {
            // The name passed in is put before the command's own in the usage line, which then
            // reads "orvane unpack" rather than "unpack".
            platform::WriteText(stdout, command->help(app.get_name()));
            return report::kExitClean;
        }
    }
    return ReportUnknownCommand(app, topic);
}

// -o DIR, -C DIR: a folder, or nothing yet (it is made with its missing parents), never a file
// nor under one ("afile/x"); the UTF-8 word read as this platform's path (CLI11's own check
// would read it in the ANSI code page on Windows). The file is named as typed.
std::string FolderOrNothing(const std::string& word) {
    // Climbs from the word towards the root until something exists, and that decides. For
    // "afile/x" the lookup of the whole path finds nothing, the parent "afile" exists and is no
    // folder, so the message names "afile". CLI11 takes an empty return as accepted and other text
    // as the error, here and in the checks below.
    std::filesystem::path path = platform::PathFromUtf8(word);
    while (!path.empty()) {
        std::error_code error;
        // The overload with an error code reports a failed lookup in the status instead of
        // throwing out of the option check. It follows symbolic links, so a link to a folder
        // passes as a folder.
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (std::filesystem::is_directory(status)) {
            return {};
        }
        if (std::filesystem::exists(status)) {
            const std::string typed = platform::Utf8FromPath(path);
            return Fill(_("{folder} is a file, not a folder"), {{"folder", text::EscapeBytesForTerminal(typed)}});
        }
        // A root is its own parent: without this stop, a root that cannot be found, such as a
        // drive that is not there, would be looked up again without end.
        if (!path.has_relative_path() || path.parent_path() == path) {
            return {};
        }
        path = path.parent_path();
    }
    // Reached with an empty word, or with a relative path of which no part exists: for "new/sub"
    // the parents are "new" and then the empty path, which ends the loop. Such a folder would be
    // made under the current one.
    return {};
}

#ifdef ORVANE_WITH_PACK
// pack --mtime: a time pack::ParseTime reads.
std::string PackingTimeWord(const std::string& word) {
    // The parsed time is tested and dropped; what RunPack gets is the option's own value in
    // packArguments.
    if (pack::ParseTime(word)) {
        return {};
    }
    return Fill(_("'{time}' is not @SECONDS nor YYYY-MM-DD[THH:MM:SS] (UTC)"), {{"time", text::EscapeBytesForTerminal(word)}});
}
#endif

// -j N: a whole number from 1 to 64, in digits.
std::string JobCount(const std::string& word) {
    // The length and the digits are tested before std::stoi runs, since it throws on a word that
    // is no number or is too large. So "8" and "08" pass, "0", "65" and "99" fail the range, and
    // "+4" and "064" fail this test.
    const bool digits = !word.empty() && word.size() <= 2 &&
                        word.find_first_not_of("0123456789") == std::string::npos;
    if (digits && std::stoi(word) >= 1 && std::stoi(word) <= 64) {
        return {};
    }
    return Fill(_("{word} is not a number from 1 to 64"), {{"word", "'" + text::EscapeBytesForTerminal(word) + "'"}});
}

// --no-sandbox among orvane's own options, before the command: known before CLI11 parses, so
// that --version, wherever it stands, tells the walls as they will be.
bool WallsTurnedOff(int argc, char** argv) {
    // The loop ends at the first word without a leading '-', so "--no-sandbox unpack a.hv3" turns
    // the walls off and "unpack --no-sandbox a.hv3" does not. An empty word ends it too, as its
    // first character is the terminating zero.
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i) {
        if (std::string_view(argv[i]) == "--no-sandbox") {
            return true;
        }
    }
    return false;
}

#ifdef _WIN32
// Windows programs answer "/?" with their help: as the first word, orvane's; right after a
// command, that command's. Anywhere else it stays what it is (an archive path, an entry name).
void TakeSlashQuestionAsHelp(const CLI::App& app, int argc, char** argv) {
    // Static because argv keeps pointing at it after the return, and an array rather than a
    // literal because argv holds pointers to non-const characters.
    static char help[] = "--help";
    const std::vector<std::string> names = CommandNames(app);
    const bool commandFirst = argc > 1 && std::find(names.begin(), names.end(), argv[1]) != names.end();
    // "orvane /?" is looked at in place 1 and "orvane unpack /?" in place 2; in "orvane unpack
    // a.hv3 /?" place 2 holds the archive, so nothing is replaced.
    const int at = commandFirst ? 2 : 1;
    if (at < argc && std::string_view(argv[at]) == "/?") {
        argv[at] = help;
    }
}

// `-o "C:\new folder\" a.hv3`: a '\' before the closing quote keeps the quote, so Windows hands
// over one word, quote, space and archive name included, and the archive seems missing. No
// Windows name holds a '"', so a word with a quote and a space after it is that slip.
std::optional<UsageProblem> QuoteTakenIntoAWord(const CLI::App& app, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // The space after the quote is what shows that another word was swallowed. If the folder
        // is the last word, it arrives as C:\new" with nothing behind the quote, and this test
        // lets it through.
        if (word.find("\" ") != std::string_view::npos) {
            return UsageProblem{CommandWord(app, argc, argv),
                                Fill(_("{word}: the quote was taken as part of the folder name (a \\ right before "
                                       "a closing quote keeps it); leave out the last \\"),
                                     {{"word", "'" + text::EscapeBytesForTerminal(word) + "'"}})};
        }
    }
    return std::nullopt;
}
#endif

// Every message, from the first, goes to prepared streams in the user's language.
int Run(int argc, char** argv) {
    platform::PrepareStandardStreams();
    // Comes before the options are registered: their help texts go through _() at that moment, so
    // a later call could not change the language of those already made.
    report::InitMessages();
    // The choice has to be known before RaiseProcessWalls, which runs well ahead of app.parse.
    // That is why the raw words are searched here instead of reading a parsed flag.
    if (WallsTurnedOff(argc, argv)) {
        platform::LeaveWallsDown();
    }
    platform::RaiseProcessWalls();
#ifdef ORVANE_WITH_PACK
    CLI::App app{_("Unpacks HV3 archives, shows what they hold, and packs new ones."), "orvane"};
#else
    CLI::App app{_("Unpacks HV3 archives and shows what they hold."), "orvane"};
#endif
    // The function runs when the flag is met during parsing, after the choice about the walls has
    // been made. CLI11 then throws the text as a CLI::Success, which is printed further down.
    app.set_version_flag("-v,--version",
                         [] { return "orvane " ORVANE_VERSION "\n" + WallsLine(platform::AvailableWalls()); },
                         _("Display program version information and exit"));
    bool noSandbox = false;  // read from the words before parsing: WallsTurnedOff
    // Registered so that CLI11 accepts the word and the help shows it; setting the variable
    // changes nothing.
    app.add_flag("--no-sandbox", noSandbox, _("Put up no sandbox (for debugging orvane; give it before the command)"));
    // Exactly one command per run. The variables that list and info share, and the last line of
    // this function, depend on it.
    app.require_subcommand(1);

    // CLI11 keeps references to the variables given to add_option and add_flag and fills them in
    // app.parse, so each has to be declared in this function's own scope and outlive that call.
    UnpackArguments unpackArguments;
    CLI::App* unpack = app.add_subcommand(
        "unpack", _("Unpack each archive into a folder named after it, beside it or in DIR."));
    unpack->add_flag("-q,--quiet", unpackArguments.quiet, _("Show no progress bar"));
    // The pointers to -o and -C are kept because their counts are compared after parsing, where
    // giving both is refused.
    CLI::Option* output = unpack->add_option("-o,--output", unpackArguments.outputParent,
                       _("Put the output folders into DIR (made with its missing parents)"))
        ->option_text("DIR")
        ->check(FolderOrNothing, "DIR");
    CLI::Option* into = unpack->add_option("-C,--into", unpackArguments.into,
                       _("Put the entries straight into DIR, without a folder named after the archive "
                         "(made with its missing parents; any file that holds an archive is read)"))
        ->option_text("DIR")
        ->check(FolderOrNothing, "DIR");
    // A vector option would otherwise go on taking words: in "unpack -i *.txt a.hv3" the archive
    // would become a second pattern and PATH would be missing. With extra arguments off, each -i
    // takes one GLOB and is repeated for more. The other -i and -x options need the same.
    unpack->add_option("-i,--include", unpackArguments.includes,
                       _("Unpack only entries whose name matches GLOB (*, ?, [...]; * also matches /); repeatable"))
        ->option_text("GLOB")
        ->allow_extra_args(false);
    unpack->add_option("-x,--exclude", unpackArguments.excludes,
                       _("Leave out entries whose name matches GLOB; repeatable"))
        ->option_text("GLOB")
        ->allow_extra_args(false);
    unpack->add_flag("-k,--keep-old-files", unpackArguments.keepOldFiles,
                     _("Never replace a file that is already there (the entry is left out)"));
    unpack->add_flag("-v,--verbose", unpackArguments.verbose, _("Print each file written, one a line"));
    bool keepTimes = false;  // what unpack does anyway; kept so command lines that ask for it still run
    // The flag is not passed on, so with --keep-times and --touch both given, RunUnpack sees touch
    // alone.
    unpack->add_flag("--keep-times", keepTimes,
                     _("Give each file the modification time the archive records for it (the default)"));
    unpack->add_flag("-m,--touch", unpackArguments.touch,
                     _("Give each file the time it is written at, not the time the archive records"));
    unpack->add_option("-j,--jobs", unpackArguments.jobs,
                       _("Extract with N threads at once (default: the number of CPUs, at most 4; "
                         "1: one file after another); the result is the same"))
        ->option_text("N")
        ->check(JobCount, "N");
    unpack->add_flag("--no-verify", unpackArguments.noVerify,
                     _("Do not compare each file with the checksum the archive stores for it"));
    unpack->add_flag("--crc32", unpackArguments.assumeCrc32, _("Take the checksums the archive stores as CRC-32, even where it does not say which they are"));
    unpack->add_option("PATH", unpackArguments.paths, _("Archives to unpack, in order"))->required();

#ifdef ORVANE_WITH_PACK
    PackArguments packArguments;
    CLI::App* pack = app.add_subcommand(
        "pack", _("Pack files and folders into one archive: a folder's contents under names relative "
                  "to it, a file under its own name."));
    pack->add_option("-o,--output", packArguments.output,
                     _("The archive to write (default, for one folder: FOLDER.hv3 beside it)"))
        ->option_text("ARCHIVE.hv3");
    pack->add_option("--info", packArguments.infoFile,
                     _("Take the header record from FILE, the JSON that orvane info --json prints"))
        ->option_text("FILE.json");
    // Option i writes texts[i], so that array has to follow the order of kHeaderTextFields and
    // have a place for each of its ten fields: texts[0] takes --title and texts[9] takes
    // --comment. A field added to the table gets its option here without further code.
    for (std::size_t i = 0; i < listing::kHeaderTextFields.size(); ++i) {
        pack->add_option(listing::kHeaderTextFields[i].option, packArguments.texts[i], _(listing::kHeaderTextFields[i].optionHelp))
            ->option_text("TEXT");
    }
    pack->add_option("--mtime", packArguments.mtime,
                     _("Give every file and the archive this time, for reproducible archives "
                       "(@SECONDS or YYYY-MM-DD[THH:MM:SS], UTC)"))
        ->option_text("TIME")
        ->check(PackingTimeWord, "TIME");
    pack->add_option("-x,--exclude", packArguments.excludes,
                     _("Leave out files whose name in the archive matches GLOB, as unpack -x does; repeatable"))
        ->option_text("GLOB")
        ->allow_extra_args(false);
    pack->add_flag("-q,--quiet", packArguments.quiet, _("Show no progress bar"));
    pack->add_option("PATH", packArguments.paths,
                     _("Files and folders to pack; @ARCHIVE packs the files of a zip, tar, 7z, cpio, iso or rar archive"))
        ->required();

    RepairArguments repairArguments;
    CLI::App* repair = app.add_subcommand(
        "repair", _("Write a new, sound archive with every entry of a damaged or cut one that can still be read "
                    "whole, under its header record; the archive itself is left as it is."));
    repair->add_option("-o,--output", repairArguments.output,
                       _("The archive to write (default: ARCHIVE.repaired.hv3 beside it)"))
        ->option_text("FIXED.hv3");
    repair->add_flag("--keep-damaged", repairArguments.keepDamaged,
                     _("Keep entries whose data differs from their checksum, with the checksum of the data they hold"));
    repair->add_flag("-q,--quiet", repairArguments.quiet, _("Show no progress bar"));
    repair->add_option("ARCHIVE", repairArguments.archive, _("The archive"))->required();
#endif

#ifdef ORVANE_WITH_CONVERT
    ConvertArguments convertArguments;
    CLI::App* convert = app.add_subcommand(
        "convert", _("Write the archive's entries into another archive, OUT, of a format its name's extension "
                     "chooses: .zip, .tar, .tar.gz (.tgz), .tar.bz2, .tar.xz, .tar.zst, .7z or .cpio."));
    // RunConvert relies on this check: it looks the name up again and, if that fails, has no
    // problem text to show. Without the check an unknown format would end in a usage error that
    // says nothing.
    convert->add_option("--format", convertArguments.format,
                        _("Write this format whatever OUT's name: zip, tar, tar.gz, tar.bz2, tar.xz, tar.zst, 7z or cpio "
                          "(needed with OUT '-')"))
        ->option_text("FORMAT")
        ->check(ConvertFormatWord, "FORMAT");
    convert->add_option("-i,--include", convertArguments.includes,
                        _("Convert only entries whose name matches GLOB, as unpack -i chooses them; repeatable"))
        ->option_text("GLOB")
        ->allow_extra_args(false);
    convert->add_option("-x,--exclude", convertArguments.excludes,
                        _("Leave out of OUT the entries whose name matches GLOB; repeatable"))
        ->option_text("GLOB")
        ->allow_extra_args(false);
    convert->add_flag("-q,--quiet", convertArguments.quiet, _("Show no progress bar"));
    convert->add_flag("--crc32", convertArguments.assumeCrc32, _("Take the checksums the archive stores as CRC-32, even where it does not say which they are"));
    convert->add_option("ARCHIVE", convertArguments.archive, _("The archive"))->required();
    // CLI11 takes a lone "-" as an ordinary value, not as an option, so it reaches RunConvert as
    // the output name.
    convert->add_option("OUT", convertArguments.output,
                        _("The archive to write, replaced only once it is whole; '-' for standard output"))
        ->required();
#endif

    std::string archive;
    // Bound to both list and info, as json is. One command is parsed per run, so the two cannot
    // mix their values.
    std::vector<std::string> shownArchives;
    bool json = false;
    bool longForm = false;
    ListArguments listArguments;
    CLI::App* list = app.add_subcommand("list", _("Show the archive's file table."));
    list->add_option("ARCHIVE", shownArchives, _("The archives, each headed by its name when there are several"))->required();
    list->add_flag("-l,--long", longForm,
                   _("Show index, position, size, crc, mtime and name (default: size, date, name)"));
    list->add_flag("--json", json, _("Write JSON instead of a table: an array of one object per archive"));
    list->add_option("-i,--include", listArguments.includes,
                     _("Show only entries whose name matches GLOB, as unpack -i chooses them; repeatable"))
        ->option_text("GLOB")
        ->allow_extra_args(false);
    list->add_option("-x,--exclude", listArguments.excludes,
                     _("Do not show entries whose name matches GLOB; repeatable"))
        ->option_text("GLOB")
        ->allow_extra_args(false);

    bool allFields = false;
    CLI::App* info = app.add_subcommand("info", _("Show the archive's header record."));
    info->add_option("ARCHIVE", shownArchives, _("The archives, each headed by its name when there are several"))->required();
    info->add_flag("-a,--all", allFields, _("Show empty fields too"));
    info->add_flag("--json", json, _("Write JSON instead of text: an array of one object per archive"));

    std::vector<std::string> names;
    CLI::App* cat = app.add_subcommand("cat", _("Write the data of the named entries to standard output."));
    cat->add_option("ARCHIVE", archive, _("The archive"))->required();
    // ARCHIVE takes one word and this vector takes those after it: "cat a.hv3 x y" reads entries x
    // and y of a.hv3. A second archive cannot be given, since it would count as an entry name.
    cat->add_option("NAME", names, _("Entry names, as list shows them ('\\' and '/' alike)"))->required();
    CatOptions catOptions;
    cat->add_flag("--no-verify", catOptions.noVerify,
                  _("Do not compare each file with the checksum the archive stores for it"));
    cat->add_flag("--crc32", catOptions.assumeCrc32, _("Take the checksums the archive stores as CRC-32, even where it does not say which they are"));

    std::vector<std::string> testArchives;
    TestOptions testOptions;
    CLI::App* test = app.add_subcommand("test", _("Read every entry and report any that is not whole."));
    test->add_flag("-q,--quiet", testOptions.quiet, _("Print nothing for sound archives"));
    test->add_flag("--crc32", testOptions.assumeCrc32, _("Take the checksums the archive stores as CRC-32, even where it does not say which they are"));
    test->add_option("ARCHIVE", testArchives, _("The archives"))->required();

    std::string helpTopic;
    CLI::App* help = app.add_subcommand("help", _("Show the help of orvane or of one command."));
    // Not required: a plain "orvane help" leaves helpTopic empty, and ShowHelp then prints the
    // help of orvane as a whole.
    help->add_option("COMMAND", helpTopic, _("The command to explain"));

#ifdef ORVANE_WITH_MOUNT
    orvane::mount::MountArguments mountArguments;
    CLI::App* mount = app.add_subcommand(
        "mount", _("Show the archive as a read-only folder at MOUNTPOINT (an empty folder), until unmounted."));
    mount->add_flag("-f,--foreground", mountArguments.foreground,
                    _("Stay in the foreground and serve the mount until it is unmounted or interrupted"));
    mount->add_option("ARCHIVE", mountArguments.archive, _("The archive"))->required();
    mount->add_option("MOUNTPOINT", mountArguments.mountPoint, _("An empty folder"))->required();

    std::string mountPoint;
    CLI::App* unmount = app.add_subcommand("unmount", _("Unmount an archive that orvane mount shows."));
    unmount->alias("umount");  // the name umount(8) taught Linux users
    unmount->add_option("MOUNTPOINT", mountPoint, _("The folder it is mounted on"))->required();
#endif

    // The commands have to be registered by this point. The checks below take the known names from
    // app, and one added later would be reported as unknown.
    TranslateHelp(app);
    app.footer(LeftOutCommandsNote(kCommandsLeftOut));
#ifdef _WIN32
    // Has to run before the search for an unknown command: as first word "/?" does not start with
    // '-' and would be reported as one, while "--help" is passed over and left to CLI11.
    TakeSlashQuestionAsHelp(app, argc, argv);
#endif

    // Asked before parsing, so that a mistyped command is answered with this program's own message
    // and not with a general CLI11 error.
    if (const std::optional<std::string> word = UnknownCommand(app, argc, argv)) {
        return ReportUnknownCommand(app, *word);
    }
#ifdef _WIN32
    if (const std::optional<UsageProblem> problem = QuoteTakenIntoAWord(app, argc, argv)) {
        platform::WriteText(stderr, UsageProblemLines(*problem));
        return report::kExitUsage;
    }
#endif
    if (const std::optional<UsageProblem> problem = FirstUsageProblem(app, argc, argv)) {
        platform::WriteText(stderr, UsageProblemLines(*problem));
        return report::kExitUsage;
    }
    try {
        // Help and version requests leave parse as exceptions too. CLI::Success is itself a
        // CLI::ParseError, so its handler has to stand first; in the other order --help would end
        // as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::Success& helpOrVersion) {
        std::ostringstream out;
        // app.exit would write to std::cout by default; it is given a string stream so that the
        // text goes out through WriteText like the rest. Its return value is not needed, as the
        // status is set below.
        app.exit(helpOrVersion, out);
        platform::WriteText(stdout, out.str());
        return report::kExitClean;
    } catch (const CLI::ParseError& error) {
        platform::WriteText(stderr, UsageProblemLines({CommandWord(app, argc, argv), UsageErrorText(error)}));
        return report::kExitUsage;
    }

    // Wildcards in archive paths, which cmd.exe leaves to the program; never in -i, -x or the
    // entry names of cat.
    if (unpack->parsed()) {
        // The counts tell whether the options were typed, whatever their values. The two
        // contradict each other: -o makes a folder named after each archive inside DIR, -C puts
        // the entries into DIR itself.
        if (output->count() > 0 && into->count() > 0) {
            platform::WriteText(stderr, UsageProblemLines({"unpack", Fill(_("{first} and {second} cannot be used together"),
                                                                          {{"first", "-o"}, {"second", "-C"}})}));
            return report::kExitUsage;
        }
        unpackArguments.paths = platform::ExpandArchivePatterns(unpackArguments.paths);
        return RunUnpack(unpackArguments);
    }
    if (list->parsed() || info->parsed()) {
        // Expanded once here for both commands; the branches for list and info further down use
        // the result.
        shownArchives = platform::ExpandArchivePatterns(shownArchives);
    }
    if (cat->parsed()) {
        // A plain path and a pattern with one match both go on as a single archive. The call to
        // front() below needs at least one path in the result, so the expansion has to give
        // something back for a pattern without a match.
        const std::vector<std::string> archives = platform::ExpandArchivePatterns({archive});
        if (archives.size() > 1) {
            return ReportSeveralArchives(archive, archives.size());
        }
        archive = archives.front();
    }
#ifdef ORVANE_WITH_PACK
    // The paths of pack, repair, convert and mount are handed on as typed; no wildcard expansion
    // is applied to them here.
    if (pack->parsed()) {
        return RunPack(packArguments);
    }
    if (repair->parsed()) {
        return RunRepair(repairArguments);
    }
#endif
#ifdef ORVANE_WITH_CONVERT
    if (convert->parsed()) {
        return RunConvert(convertArguments);
    }
#endif
    if (list->parsed()) {
        // The includes and excludes were written straight into listArguments by the parser. The
        // archives and the JSON flag sit in variables shared with info, and longForm has to become
        // a TableForm, so these three are copied in now.
        listArguments.archives = shownArchives;
        listArguments.json = json;
        listArguments.form = longForm ? listing::TableForm::Long : listing::TableForm::Short;
        return RunList(listArguments);
    }
    if (info->parsed()) {
        return RunInfo(shownArchives, json, allFields);
    }
    if (cat->parsed()) {
        return RunCat(archive, names, catOptions);
    }
    if (test->parsed()) {
        return RunTest(platform::ExpandArchivePatterns(testArchives), testOptions);
    }
#ifdef ORVANE_WITH_MOUNT
    if (mount->parsed()) {
        return orvane::mount::RunMount(mountArguments);
    }
    if (unmount->parsed()) {
        return orvane::mount::RunUnmount(mountPoint);
    }
#endif
    // One command has been parsed and the others have returned above, so this is help. A new
    // command needs its own branch before this line, or it would print the general help and return
    // kExitClean.
    return ShowHelp(app, helpTopic);
}

}  // namespace
}  // namespace orvane::cli

#ifdef _WIN32
// Windows hands over the words as UTF-16; the ANSI form of main's would lose every character
// outside the code page.
int wmain(int argc, wchar_t** argv) {
    // A named object, so that it is still there while Run uses the words. Run also writes to the
    // array, when "/?" is replaced by "--help".
    orvane::platform::Utf8Arguments words(argc, argv);
    return orvane::cli::Run(words.Count(), words.Values());
}
#else
int main(int argc, char** argv) {
    return orvane::cli::Run(argc, argv);
}
#endif
