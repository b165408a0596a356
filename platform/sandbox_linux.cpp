// The Linux walls: Landlock limits which paths the process may read and write (and, from ABI 4,
// forbids TCP), seccomp refuses the system calls an archive tool never needs. Both are
// unprivileged and one-way: once up, neither this process nor its threads can take them down.
#include "sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace orvane::platform {

namespace {

// Debian's kernel headers may be older than the kernel: the later rights by their fixed values.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0)
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif

// The ruleset's attributes as ABI 4 knows them; older headers lack the network field.
struct RulesetAttributes {
    std::uint64_t handledAccessFs = 0;
    std::uint64_t handledAccessNet = 0;
};

bool g_wallsOff = false;

constexpr std::uint64_t kReadFile = LANDLOCK_ACCESS_FS_READ_FILE;
constexpr std::uint64_t kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
// What a rule on a file (not a folder) may grant; the kernel refuses the rest.
constexpr std::uint64_t kFileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                                      LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_TRUNCATE;

int LandlockAbi() {
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

bool SeccompAvailable() {
    // The filter mode exists when the kernel answers for one of its actions.
    std::uint32_t action = SECCOMP_RET_ERRNO;
    return ::prctl(PR_GET_SECCOMP) >= 0 && ::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

// Every file-system right that the kernel's ABI knows: those not granted below are forbidden.
std::uint64_t HandledFsRights(int abi) {
    std::uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // ABI 1: execute .. make symlink
    if (abi >= 2) {
        rights |= LANDLOCK_ACCESS_FS_REFER;
    }
    if (abi >= 3) {
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    }
    return rights;
}

// Only the thread that restricts itself and those it starts later are held: a thread already
// running would stay free.
bool OnlyThread() {
    std::error_code error;
    std::size_t threads = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error)) {
        ++threads;
    }
    return !error && threads == 1;
}

struct Reach {
    std::vector<std::filesystem::path> readable;  // files, or folders and all below
    std::vector<std::filesystem::path> writable;  // folders: everything below
};

// Missing paths are left out: nothing can be opened there anyway, and the command reports them
// with the system's own reason.
void AddPathRule(int ruleset, const std::filesystem::path& path, std::uint64_t rights, std::uint64_t handled) {
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode)) {
        rights &= kFileRights;
    }
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights & handled;
    rule.parent_fd = fd;
    ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    ::close(fd);
}

// What every command still reads after it is confined: shared libraries and the modules the C
// library loads late (character sets), locale data, the time zone for dates, the terminal.
void AddSystemRules(int ruleset, std::uint64_t handled) {
    for (const char* folder : {"/usr", "/lib", "/lib64", "/lib32", "/etc", "/proc/self", "/proc/thread-self",
                               "/sys/devices/system/cpu"}) {
        AddPathRule(ruleset, folder, kRead, handled);
    }
    for (const char* variable : {"LOCPATH", "TZDIR", "GCONV_PATH"}) {
        if (const char* folder = std::getenv(variable); folder != nullptr && *folder == '/') {
            AddPathRule(ruleset, folder, kRead, handled);
        }
    }
    for (const char* device : {"/dev/null", "/dev/tty", "/dev/urandom"}) {
        AddPathRule(ruleset, device, kReadFile | LANDLOCK_ACCESS_FS_WRITE_FILE, handled);
    }
}

int RaiseLandlock(const Reach& reach) {
    const int abi = LandlockAbi();
    if (abi == 0 || !OnlyThread()) {
        return 0;
    }
    RulesetAttributes attributes;
    attributes.handledAccessFs = HandledFsRights(abi);
    // From ABI 4 the ruleset takes the network field: no rule for it forbids every TCP bind and
    // connect.
    std::size_t size = sizeof(std::uint64_t);
    if (abi >= 4) {
        attributes.handledAccessNet = LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP;
        size = sizeof attributes;
    }
    const long ruleset = ::syscall(SYS_landlock_create_ruleset, &attributes, size, 0U);
    if (ruleset < 0) {
        return 0;
    }
    const int fd = static_cast<int>(ruleset);
    AddSystemRules(fd, attributes.handledAccessFs);
    for (const std::filesystem::path& path : reach.readable) {
        AddPathRule(fd, path, kRead, attributes.handledAccessFs);
    }
    for (const std::filesystem::path& path : reach.writable) {
        AddPathRule(fd, path, attributes.handledAccessFs & ~LANDLOCK_ACCESS_FS_EXECUTE, attributes.handledAccessFs);
    }
    const bool raised = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                        ::syscall(SYS_landlock_restrict_self, fd, 0U) == 0;
    ::close(fd);
    return raised ? abi : 0;
}

// LeakSanitizer's check as the process ends stops its threads with ptrace: a build that carries
// it (the sanitizer test tree) leaves ptrace to it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakCheckAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
constexpr bool kLeakCheckAtExit = true;
#else
constexpr bool kLeakCheckAtExit = false;
#endif
#else
constexpr bool kLeakCheckAtExit = false;
#endif

// Refused with EPERM rather than by ending the process: the command then reports a clean error.
constexpr const char* kRefusedCalls[] = {
    // running programs and reaching other processes
    "execve", "execveat", "ptrace", "process_vm_writev", "process_vm_readv", "pidfd_getfd", "kcmp",
    // new sockets and what makes a socket reach out (those already held still work)
    "socket", "socketpair", "connect", "bind", "listen", "accept", "accept4",
    // the kernel's other doors: mounts, namespaces, BPF, keys, modules, io_uring (which could do
    // the refused calls on the filter's behalf)
    "mount", "umount2", "pivot_root", "chroot", "setns", "unshare", "fsopen", "fsmount", "fspick",
    "move_mount", "open_tree", "mount_setattr", "bpf", "keyctl", "add_key", "request_key",
    "userfaultfd", "perf_event_open", "init_module", "finit_module", "delete_module", "kexec_load",
    "kexec_file_load", "io_uring_setup", "io_uring_enter", "io_uring_register", "swapon", "swapoff",
    "reboot", "acct", "quotactl", "iopl", "ioperm", "open_by_handle_at", "name_to_handle_at",
    "lookup_dcookie", "personality",
};

bool RaiseSeccomp() {
    if (!SeccompAvailable()) {
        return false;
    }
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        return false;
    }
    bool built = true;
    // A call made through another architecture's entry (int 0x80 on x86-64) would pass a filter
    // written for this one: those are refused whole.
    built = built && ::seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(EPERM)) == 0;
    // Any thread already running gets the filter too.
    built = built && ::seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0;
    for (const char* name : kRefusedCalls) {
        if (kLeakCheckAtExit && std::string_view(name) == "ptrace") {
            continue;
        }
        const int call = ::seccomp_syscall_resolve_name(name);
        if (call != __NR_SCMP_ERROR) {
            built = built && ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0) == 0;
        }
    }
    // Threads are still made (clone with CLONE_THREAD); a new user namespace never is. clone3's
    // flags sit in memory the filter cannot read: the C library falls back to clone on ENOSYS.
    built = built && ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                        SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_NEWUSER, CLONE_NEWUSER)) == 0;
    const int clone3 = ::seccomp_syscall_resolve_name("clone3");
    if (clone3 != __NR_SCMP_ERROR) {
        built = built && ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), clone3, 0) == 0;
    }
    const bool loaded = built && ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return loaded;
}

Walls Confine(const Reach& reach) {
    Walls walls;
    if (g_wallsOff) {
        walls.off = true;
        return walls;
    }
    walls.landlockAbi = RaiseLandlock(reach);
    walls.seccomp = RaiseSeccomp();
    return walls;
}

}  // namespace

void LeaveWallsDown() {
    g_wallsOff = true;
}

Walls AvailableWalls() {
    Walls walls;
    walls.off = g_wallsOff;
    walls.landlockAbi = LandlockAbi();
    walls.seccomp = SeccompAvailable();
    return walls;
}

Walls RaiseProcessWalls() {
    return {};
}

Walls ConfineUnpack(const std::vector<std::filesystem::path>& archives,
                    const std::vector<std::filesystem::path>& outputRoots, const std::filesystem::path& catalogs) {
    Reach reach{archives, outputRoots};
    reach.readable.push_back(catalogs);
    return Confine(reach);
}

Walls ConfineReading(const std::vector<std::filesystem::path>& archives, const std::filesystem::path& catalogs) {
    return ConfineUnpack(archives, {}, catalogs);
}

Walls ConfinePack(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& targetFolder,
                  const std::filesystem::path& catalogs) {
    return ConfineUnpack(sources, {targetFolder}, catalogs);
}

Walls ConfineMountServer(const std::filesystem::path& catalogs) {
    return ConfineUnpack({}, {}, catalogs);
}

}  // namespace orvane::platform
