// The Windows walls: a job object that lets the process start no other process, and the
// mitigation policies that cost a program like this nothing. Windows has no unprivileged way to
// limit a process's paths, so the commands' own walls are left to the name rules.
#include "sandbox.h"

#include <windows.h>

namespace orvane::platform {

namespace {

bool g_wallsOff = false;
Walls g_raised;  // what RaiseProcessWalls put up

// One active process: this one. The handle is kept for the life of the process on purpose.
bool JoinChildlessJob() {
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        return false;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
    limits.BasicLimitInformation.ActiveProcessLimit = 1;
    // Before Windows 8 a process already in a job (started from some consoles or services)
    // cannot join another: the assignment fails and the process runs as before.
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !::AssignProcessToJobObject(job, ::GetCurrentProcess())) {
        ::CloseHandle(job);
        return false;
    }
    return true;
}

// SetProcessMitigationPolicy arrived with Windows 8: looked up, so the programs still start on
// Windows 7, where no policy is taken.
using SetPolicy = BOOL(WINAPI*)(PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);

bool TakeMitigations() {
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto set = kernel == nullptr ? nullptr
                                       : reinterpret_cast<SetPolicy>(reinterpret_cast<void (*)()>(
                                             ::GetProcAddress(kernel, "SetProcessMitigationPolicy")));
    if (set == nullptr) {
        return false;
    }
    bool taken = false;
    PROCESS_MITIGATION_DYNAMIC_CODE_POLICY dynamicCode{};
    dynamicCode.ProhibitDynamicCode = 1;
    taken |= set(ProcessDynamicCodePolicy, &dynamicCode, sizeof dynamicCode) != FALSE;
    PROCESS_MITIGATION_IMAGE_LOAD_POLICY imageLoad{};
    imageLoad.NoRemoteImages = 1;
    imageLoad.NoLowMandatoryLabelImages = 1;
    taken |= set(ProcessImageLoadPolicy, &imageLoad, sizeof imageLoad) != FALSE;
    PROCESS_MITIGATION_STRICT_HANDLE_CHECK_POLICY handles{};
    handles.RaiseExceptionOnInvalidHandleReference = 1;
    handles.HandleExceptionsPermanentlyEnabled = 1;
    taken |= set(ProcessStrictHandleCheckPolicy, &handles, sizeof handles) != FALSE;
    return taken;
}

}  // namespace

void LeaveWallsDown() {
    g_wallsOff = true;
}

// The process's walls are raised at its start: what is up is what there is.
Walls AvailableWalls() {
    Walls walls = g_raised;
    walls.off = g_wallsOff;
    return walls;
}

Walls RaiseProcessWalls() {
    Walls walls;
    if (g_wallsOff) {
        walls.off = true;
        return walls;
    }
    walls.jobObject = JoinChildlessJob();
    walls.mitigations = TakeMitigations();
    g_raised = walls;
    return walls;
}

Walls ConfineUnpack(const std::vector<std::filesystem::path>&, const std::vector<std::filesystem::path>&,
                    const std::filesystem::path&) {
    return {};
}

Walls ConfineReading(const std::vector<std::filesystem::path>&, const std::filesystem::path&) {
    return {};
}

Walls ConfinePack(const std::vector<std::filesystem::path>&, const std::filesystem::path&, const std::filesystem::path&) {
    return {};
}

Walls ConfineMountServer(const std::filesystem::path&) {
    return {};
}

}  // namespace orvane::platform
