// Run at build time: builds the system-call filter with libseccomp and writes it out as the
// compiled BPF program, a C++ header the walls include. Building the filter costs libseccomp most
// of a millisecond on every run; loading a finished program costs one system call.
// Usage: orvane_seccomp_program_writer OUTPUT.h
#include <seccomp.h>
#include <linux/filter.h>
#include <sched.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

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

// The filter, with or without ptrace among the refused calls; empty when libseccomp fails.
std::vector<sock_filter> BuildProgram(bool refusePtrace) {
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        return {};
    }
    // A call made through another architecture's entry (int 0x80 on x86-64) would pass a filter
    // written for this one: those are refused whole.
    bool built = ::seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(EPERM)) == 0;
    // The calls sorted into a binary tree rather than one long chain: every system call the
    // process makes runs the filter, and the kernel runs it once per call number on loading.
    built = built && ::seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2) == 0;
    for (const char* name : kRefusedCalls) {
        if (!refusePtrace && std::string_view(name) == "ptrace") {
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
    std::vector<sock_filter> program;
    std::FILE* exported = std::tmpfile();
    if (built && exported != nullptr && ::seccomp_export_bpf(filter, ::fileno(exported)) == 0) {
        std::rewind(exported);
        sock_filter instruction{};
        while (std::fread(&instruction, sizeof instruction, 1, exported) == 1) {
            program.push_back(instruction);
        }
    }
    if (exported != nullptr) {
        std::fclose(exported);
    }
    ::seccomp_release(filter);
    return program;
}

void WriteArray(std::ofstream& out, const char* name, const std::vector<sock_filter>& program) {
    out << "inline constexpr sock_filter " << name << "[] = {\n";
    for (const sock_filter& instruction : program) {
        out << "    {0x" << std::hex << instruction.code << ", " << std::dec << int{instruction.jt} << ", "
            << int{instruction.jf} << ", 0x" << std::hex << instruction.k << std::dec << "},\n";
    }
    out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.h\n", argv[0]);
        return 2;
    }
    const std::vector<sock_filter> strict = BuildProgram(true);
    const std::vector<sock_filter> leavingPtrace = BuildProgram(false);
    if (strict.empty() || leavingPtrace.empty()) {
        std::fprintf(stderr, "%s: libseccomp could not build the filter\n", argv[0]);
        return 1;
    }
    std::ofstream out(argv[1], std::ios::trunc);
    out << "// Written at build time by orvane_seccomp_program_writer: the system-call filter as BPF.\n"
           "#pragma once\n\n#include <linux/filter.h>\n\n"
           "namespace orvane::platform {\n\n";
    WriteArray(out, "kRefusingProgram", strict);
    out << "\n// The same, leaving ptrace to LeakSanitizer's check at exit.\n";
    WriteArray(out, "kRefusingProgramLeavingPtrace", leavingPtrace);
    out << "\n}  // namespace orvane::platform\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s (%s)\n", argv[0], argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
