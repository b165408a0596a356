// orvane: unpacks HV3 archives and shows what they hold. Parses the command line, nothing more.
#include <CLI/CLI.hpp>

#include "commands.h"
#include "exit_codes.h"

int main(int argc, char** argv) {
    using namespace orvane::cli;

    CLI::App app{"Unpacks HV3 archives and shows what they hold.", "orvane"};
    app.set_version_flag("--version", "orvane " ORVANE_VERSION);
    app.require_subcommand(1);

    UnpackArguments unpackArguments;
    CLI::App* unpack = app.add_subcommand(
        "unpack", "Unpack each archive into a folder named after it, beside it or in DIR.");
    unpack->add_flag("-q,--quiet", unpackArguments.quiet, "Show no progress bar");
    unpack->add_option("-o,--output", unpackArguments.outputParent,
                       "Put the output folders into DIR (an existing folder)")
        ->option_text("DIR")
        ->check(CLI::ExistingDirectory);
    unpack->add_option("PATH", unpackArguments.paths, "Archives to unpack, in order")->required();

    std::string archive;
    bool json = false;
    CLI::App* list = app.add_subcommand("list", "Show the archive's file table.");
    list->add_option("ARCHIVE", archive, "The archive")->required();
    list->add_flag("--json", json, "Write JSON instead of a table");

    CLI::App* info = app.add_subcommand("info", "Show the archive's header record.");
    info->add_option("ARCHIVE", archive, "The archive")->required();
    info->add_flag("--json", json, "Write JSON instead of text");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end parsing with status 0; every real parse error is a usage error.
        return app.exit(error) == 0 ? kExitClean : kExitUsage;
    }

    if (unpack->parsed()) {
        return RunUnpack(unpackArguments);
    }
    if (list->parsed()) {
        return RunList(archive, json);
    }
    return RunInfo(archive, json);
}
