// orvane mount and orvane unmount; each returns the process's exit status.
#include "mount_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <filesystem>
#include <memory>
#include <system_error>

#include "diagnostics.h"
#include "exit_codes.h"
#include "messages.h"
#include "mount_session.h"
#include "mount_table.h"

namespace orvane::mount {

namespace {

constexpr const char* kFuseDevice = "/dev/fuse";

// The folder as the mount table names it; resolving links fails on a mount whose process has
// died ("Transport endpoint is not connected"), so that case keeps the plain absolute path.
std::string AbsoluteMountPath(const std::string& argument) {
    char resolved[PATH_MAX];
    if (realpath(argument.c_str(), resolved) != nullptr) {
        return resolved;
    }
    std::error_code ignored;
    return std::filesystem::absolute(argument, ignored).lexically_normal().string();
}

// The mount point made absolute with links resolved (the background process leaves the working
// folder), once it is known to be an empty folder; nothing after a message otherwise. The mount
// table is asked first: a folder an archive is mounted on shows that archive's files.
std::optional<std::string> CheckMountPoint(const std::string& argument) {
    if (IsOrvaneMount(AbsoluteMountPath(argument))) {
        report::PrintProblem(stderr, _("an archive is mounted there already"), argument);
        return std::nullopt;
    }
    char resolved[PATH_MAX];
    if (realpath(argument.c_str(), resolved) == nullptr) {
        report::PrintProblem(stderr, _("cannot use the mount point"), argument,
                          std::error_code(errno, std::generic_category()));
        return std::nullopt;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(resolved), closedir);
    if (!folder) {
        report::PrintProblem(stderr, _("cannot use the mount point"), argument,
                          std::error_code(errno, std::generic_category()));
        return std::nullopt;
    }
    while (const dirent* entry = readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            report::PrintProblem(stderr, _("the mount point is not an empty folder"), argument);
            return std::nullopt;
        }
    }
    return std::string(resolved);
}

bool CheckFuseDevice() {
    const int fd = ::open(kFuseDevice, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        report::PrintProblem(stderr, _("FUSE is not available (is the fuse module loaded?)"), kFuseDevice,
                          std::error_code(errno, std::generic_category()));
        return false;
    }
    close(fd);
    return true;
}

// fusermount3 unmounts for any user who may; its own message explains a refusal (busy...).
bool RunFusermountUnmount(const std::string& target) {
    const char* const arguments[] = {"fusermount3", "-u", "--", target.c_str(), nullptr};
    pid_t child = 0;
    const int error = posix_spawnp(&child, arguments[0], nullptr, nullptr,
                                   const_cast<char* const*>(arguments), environ);
    if (error != 0) {
        report::PrintProblem(stderr, _("cannot run fusermount3 (install the fuse3 package)"), target,
                          std::error_code(error, std::generic_category()));
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int RunMount(const MountArguments& arguments) {
    const std::unique_ptr<MountedArchive> archive = LoadArchive(arguments.archive);
    if (!archive) {
        return report::kExitWarning;
    }
    const std::optional<std::string> mountPoint = CheckMountPoint(arguments.mountPoint);
    if (!mountPoint || !CheckFuseDevice()) {
        return report::kExitWarning;
    }
    std::error_code ignored;
    const std::string source = std::filesystem::absolute(arguments.archive, ignored).lexically_normal().string();
    return Serve(*archive, source.empty() ? arguments.archive : source, *mountPoint, arguments.foreground);
}

int RunUnmount(const std::string& mountPoint) {
    const std::string target = AbsoluteMountPath(mountPoint);
    if (!IsOrvaneMount(target)) {
        report::PrintProblem(stderr, _("no archive is mounted there"), mountPoint);
        return report::kExitWarning;
    }
    if (!RunFusermountUnmount(target)) {
        report::PrintProblem(stderr, _("cannot unmount"), mountPoint);
        return report::kExitWarning;
    }
    return report::kExitClean;
}

}  // namespace orvane::mount
