// What the report says about the machine a run was measured on.
#include "machine_info.h"

#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "child_process.h"

namespace orvane::bench {

namespace {

// Collects the report's facts from /proc, system calls and the output of tools run through
// CaptureOutput. The helpers return a bracketed placeholder when a fact cannot be had, so one
// missing tool or file does not stop the report. FirstLine relies on CaptureOutput giving empty
// text for a command that cannot be run.
std::string FirstLine(const std::string& text) {
    const std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? "(not found)" : line;
}

// The value after "key:" on the first line of `file` that starts with `key`.
std::string ProcField(const char* file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0) {
            const auto colon = line.find(':');
            // /proc pads the key with tabs or spaces around the colon, so the value starts at the
            // first other character.
            const auto start = line.find_first_not_of(" \t", colon + 1);
            return start == std::string::npos ? "" : line.substr(start);
        }
    }
    return "(unknown)";
}

std::string FilesystemName(const std::filesystem::path& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) {
        return "(unknown)";
    }
    // The cast to unsigned keeps magic numbers with the top bit set, such as the btrfs one, equal
    // to their constants even where f_type is a signed 32-bit field.
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53: return "ext2/3/4";
        case 0x58465342: return "xfs";
        case 0x9123683E: return "btrfs";
        case 0x01021994: return "tmpfs";
        case 0x794C7630: return "overlayfs";
        default: {
            char hex[32];
            std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(info.f_type));
            return hex;
        }
    }
}

// Settled at compile time. Clang is tested first because it defines __GNUC__ as well.
std::string CompilerName() {
#if defined(__clang__)
    return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
    return std::string("gcc ") + __VERSION__;
#else
    return "(unknown)";
#endif
}

}  // namespace

MachineInfo GatherMachineInfo(const std::filesystem::path& workFolder, const std::string& orvane) {
    MachineInfo info;
    info.cpu = ProcField("/proc/cpuinfo", "model name");
    // Counts the logical processors online, so two hardware threads of one core count as two.
    info.cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    std::istringstream memory(ProcField("/proc/meminfo", "MemTotal"));
    long kib = 0;
    // Reading stops at the unit after the number. The divisions round down, so 16318412 kB becomes
    // 15 GiB.
    memory >> kib;
    info.memory = std::to_string(kib / 1024 / 1024) + " GiB";
    utsname names{};
    if (::uname(&names) == 0) {
        info.kernel = std::string(names.sysname) + " " + names.release + " " + names.machine;
    }
    info.filesystem = FilesystemName(workFolder);
    const std::time_t now = std::time(nullptr);
    char date[64];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    info.dateUtc = date;
    // The child inherits the working directory, so this is the commit of the repository the
    // benchmark is started in.
    info.commit = FirstLine(CaptureOutput({"git", "log", "-1", "--format=%h %s"}));
    info.toolVersions = {
        {"orvane", orvane},
        {"bsdtar", FirstLine(CaptureOutput({"bsdtar", "--version"}))},
        {"GNU tar", FirstLine(CaptureOutput({"tar", "--version"}))},
        {"cp", FirstLine(CaptureOutput({"cp", "--version"}))},
        {"compiler (this build)", CompilerName()},
    };
    return info;
}

std::string LoadAverage() {
    double loads[3] = {};
    // getloadavg may return fewer samples than asked for, or -1, so anything but 3 counts as
    // unknown.
    if (::getloadavg(loads, 3) != 3) {
        return "(unknown)";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", loads[0], loads[1], loads[2]);
    return text;
}

}  // namespace orvane::bench
