// The Linux walls: Landlock limits which paths the process may read and write (and, from ABI 4,
// forbids TCP), seccomp refuses the system calls an archive tool never needs. Both are
// unprivileged and one-way: once up, neither this process nor its threads can take them down.
#include "sandbox.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "seccomp_programs.h"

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

// The filter was built by libseccomp when orvane was (seccomp_program_writer.cpp): loading the
// finished program is one system call, where building it here cost most of a millisecond.
template <std::size_t Size>
bool LoadProgram(const sock_filter (&instructions)[Size]) {
    sock_fprog program{};
    program.len = static_cast<unsigned short>(Size);
    program.filter = const_cast<sock_filter*>(instructions);
    // Any thread already running gets the filter too; without no_new_privs an unprivileged
    // process may not load one.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}

bool RaiseSeccomp() {
    if (!SeccompAvailable()) {
        return false;
    }
    return kLeakCheckAtExit ? LoadProgram(kRefusingProgramLeavingPtrace) : LoadProgram(kRefusingProgram);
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
