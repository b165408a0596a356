// The walls of each command, and the line of `orvane --version` about them.
#include "walls.h"

#include "archive_path.h"
#include "messages.h"
#include "native_path.h"

namespace orvane::cli {

namespace {

// An argument that AbsoluteArchivePath gives no path for is left out without a report, so the
// result can be shorter than `archives`, or empty. RunUnpack reports such an argument itself when
// its loop reaches it.
std::vector<std::filesystem::path> ArchivePaths(const std::vector<std::string>& archives) {
    std::vector<std::filesystem::path> paths;
    for (const std::string& archive : archives) {
        if (const std::optional<NativeString> path = open::AbsoluteArchivePath(archive)) {
            paths.emplace_back(*path);
        }
    }
    return paths;
}

// A folder still to be made is made inside the deepest one that exists; the wall must stand there.
std::filesystem::path NearestFolder(std::filesystem::path path) {
    // Made absolute first, so that the climb below has parents to go through: a bare "out" would
    // have none. Normalizing removes "..", so each parent_path() goes up one folder: "/a/b/../new"
    // becomes "/a/new".
    path = std::filesystem::absolute(path).lexically_normal();
    std::error_code error;
    // With only /home/u on disk, "/home/u/new/x" climbs through "/home/u/new" to "/home/u". The
    // root has no relative path, which ends the loop even if nothing was found. A failed query
    // fills `error` instead of throwing, and counts as no folder.
    while (!std::filesystem::is_directory(path, error) && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

}  // namespace

void ConfineToArchives(const std::vector<std::string>& archives) {
    platform::ConfineReading(ArchivePaths(archives), report::CatalogFolder());
}

void ConfineUnpack(const std::vector<std::string>& archives, const std::optional<std::string>& outputFolder) {
    const std::vector<std::filesystem::path> paths = ArchivePaths(archives);
    std::vector<std::filesystem::path> roots;
    if (outputFolder) {
        roots.push_back(NearestFolder(platform::PathFromUtf8(*outputFolder)));
    } else {
        // One root for each usable archive, so two archives in the same folder name it twice.
        for (const std::filesystem::path& archive : paths) {
            roots.push_back(archive.parent_path());
        }
    }
    platform::ConfineUnpack(paths, roots, report::CatalogFolder());
}

void ConfinePack(const std::vector<std::string>& sources, const std::vector<std::filesystem::path>& linkedFiles,
                 const std::filesystem::path& archive) {
    std::vector<std::filesystem::path> readable = linkedFiles;
    // "@a.hv3" gives "a.hv3", while a lone "@" is too short for the prefix and stays a path of its
    // own.
    for (const std::string& source : sources) {
        // "@ARCHIVE": the archive whose members are packed.
        readable.push_back(platform::PathFromUtf8(source.size() > 1 && source.front() == '@' ? source.substr(1) : source));
    }
    // The parent is taken after absolute(), since that of a bare "a.hv3" would be empty rather
    // than the current folder.
    platform::ConfinePack(readable, NearestFolder(std::filesystem::absolute(archive).parent_path()),
                          report::CatalogFolder());
}

void ConfineConvert(const std::string& archive, const std::optional<std::filesystem::path>& outputFolder) {
    if (!outputFolder) {
        ConfineToArchives({archive});
        return;
    }
    platform::ConfineUnpack(ArchivePaths({archive}), {NearestFolder(*outputFolder)}, report::CatalogFolder());
}

void ConfineRepair(const std::filesystem::path& archive, const std::filesystem::path& repaired) {
    // Repair has the same needs as pack: one file to read, one folder to write in.
    platform::ConfinePack({archive}, NearestFolder(std::filesystem::absolute(repaired).parent_path()),
                          report::CatalogFolder());
}

std::string WallsLine(const platform::Walls& walls) {
    std::vector<std::string> up;
    if (walls.landlockAbi > 0) {
        up.push_back(Fill(_("Landlock (ABI {abi})"), {{"abi", std::to_string(walls.landlockAbi)}}));
    }
    if (walls.seccomp) {
        up.push_back("seccomp");
    }
    if (walls.jobObject) {
        up.push_back(_("a job object without child processes"));
    }
    if (walls.mitigations) {
        up.push_back(_("process mitigation policies"));
    }
    std::string shown;
    // Tested before the list, so walls that are switched off are not shown even when `up` has
    // some.
    if (walls.off) {
        shown = _("off (--no-sandbox)");
    } else if (up.empty()) {
        shown = _("none (this system offers neither Landlock nor seccomp)");
    } else {
        for (const std::string& wall : up) {
            shown += (shown.empty() ? "" : ", ") + wall;
        }
    }
    return Fill(_("sandbox: {walls}"), {{"walls", shown}});
}

}  // namespace orvane::cli
