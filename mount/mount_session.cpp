// The FUSE session of one mount: mount, go to the background, serve, unmount.
#include "mount_session.h"

#include <poll.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>

#include "diagnostics.h"
#include "exit_codes.h"
#include "fuse_operations.h"
#include "messages.h"
#include "sandbox.h"
#include "unmount_helper.h"

namespace orvane::mount {

namespace {

// The options every mount gets: read-only, permissions checked by the kernel from our modes, and
// a type that `mount` and /proc/self/mountinfo show ("fuse.orvane"); the archive's path is the
// source they show beside it, so `mount` and `df` say which archive is where.
constexpr const char* kMountOptions = "ro,default_permissions,subtype=orvane,fsname=";

// FUSE splits its options at commas and takes a backslash as an escape, so both are escaped in
// a path handed over as an option's value.
std::string OptionValue(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == ',' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

fuse_session* NewSession(FilesystemContext& context, const std::string& source) {
    const std::string options = kMountOptions + OptionValue(source);
    const char* arguments[] = {"orvane", "-o", options.c_str()};
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    for (const char* argument : arguments) {
        if (fuse_opt_add_arg(&args, argument) != 0) {
            fuse_opt_free_args(&args);
            return nullptr;
        }
    }
    const fuse_lowlevel_ops& operations = ArchiveOperations();
    fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, &context);
    fuse_opt_free_args(&args);
    return session;
}

int Loop(fuse_session* session) {
    fuse_loop_config* config = fuse_loop_cfg_create();
    if (config == nullptr) {
        return -1;
    }
    fuse_loop_cfg_set_clone_fd(config, 0);
    const int result = fuse_session_loop_mt(session, config);
    fuse_loop_cfg_destroy(config);
    return result;
}

// The kernel shows a mount that is gone (unmounted by `orvane unmount`) as an error on the
// session's descriptor.
bool StillMounted(fuse_session* session) {
    pollfd descriptor{fuse_session_fd(session), 0, 0};
    return ::poll(&descriptor, 1, 0) == 0 || (descriptor.revents & POLLERR) == 0;
}

// The mount point as the helper needs it once the server has gone to "/": made absolute before
// the mount, since resolving it afterwards would ask this very server, not yet serving.
std::string AbsoluteMountPoint(const std::string& mountPoint) {
    char resolved[PATH_MAX];
    return ::realpath(mountPoint.c_str(), resolved) != nullptr ? std::string(resolved) : mountPoint;
}

}  // namespace

int Serve(const MountedArchive& archive, const std::string& source, const std::string& mountPoint, bool foreground) {
    FilesystemContext context{archive, getuid(), getgid(), {}};
    fuse_session* session = NewSession(context, source);
    if (session == nullptr) {
        report::PrintProblem(stderr, _("cannot start a FUSE session"), mountPoint);
        return report::kExitWarning;
    }
    const std::string absoluteMountPoint = AbsoluteMountPoint(mountPoint);
    if (fuse_session_mount(session, mountPoint.c_str()) != 0) {
        fuse_session_destroy(session);
        report::PrintProblem(stderr, _("cannot mount"), mountPoint);
        return report::kExitWarning;
    }
    // Only now, with the mount in place, may the caller go on: the parent exits 0 here.
    if (fuse_daemonize(foreground ? 1 : 0) != 0) {
        fuse_session_unmount(session);
        fuse_session_destroy(session);
        report::PrintProblem(stderr, _("cannot go to the background"), mountPoint);
        return report::kExitWarning;
    }
    // The walls go up before the loop starts its threads; the helper, forked before them, is
    // what can still unmount when a signal ends the server.
    std::optional<UnmountHelper> helper;
    if (!platform::AvailableWalls().off) {
        helper.emplace(absoluteMountPoint);
    }
    const platform::Walls walls = platform::ConfineMountServer(report::CatalogFolder());
    int result = -1;
    if (fuse_set_signal_handlers(session) == 0) {
        result = Loop(session);  // a signal ends it with the signal's number
        fuse_remove_signal_handlers(session);
    }
    if ((walls.landlockAbi > 0 || walls.seccomp) && StillMounted(session)) {
        helper->Unmount();
    }
    fuse_session_unmount(session);  // finds the mount gone, or (without walls) unmounts it
    fuse_session_destroy(session);
    return result >= 0 ? report::kExitClean : report::kExitWarning;
}

}  // namespace orvane::mount
