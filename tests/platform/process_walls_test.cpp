// The Windows process walls: once raised, the process sits in a job that lets it start no
// child, and the programs' work goes on (their end-to-end tests run with the walls up). Under
// Wine the mitigation policies are accepted without effect; what real Windows adds is in
// docs/windows.md.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "sandbox.h"

namespace orvane::testing {
namespace {

bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Each test runs in a process of its own (CTest), so raising the walls here confines only it.
TEST(ProcessWalls, JoinsAJob) {
    const platform::Walls walls = platform::RaiseProcessWalls();
    ASSERT_TRUE(walls.jobObject) << "the job object could not be made or joined: " << ::GetLastError();
    BOOL inJob = FALSE;
    ASSERT_TRUE(::IsProcessInJob(::GetCurrentProcess(), nullptr, &inJob));
    EXPECT_TRUE(inJob);
}

TEST(ProcessWalls, NoChildProcessOnceRaised) {
    if (UnderWine()) {
        GTEST_SKIP() << "Wine joins the job but neither reports nor enforces its limit of one active process";
    }
    ASSERT_TRUE(platform::RaiseProcessWalls().jobObject);
    JOBOBJECT_BASIC_LIMIT_INFORMATION limits{};
    ASSERT_TRUE(::QueryInformationJobObject(nullptr, JobObjectBasicLimitInformation, &limits, sizeof limits, nullptr));
    EXPECT_TRUE(limits.LimitFlags & JOB_OBJECT_LIMIT_ACTIVE_PROCESS);
    EXPECT_EQ(limits.ActiveProcessLimit, 1U);
    wchar_t system[MAX_PATH] = {};
    ASSERT_NE(::GetSystemDirectoryW(system, MAX_PATH), 0U);
    std::wstring command = L"\"" + std::wstring(system) + L"\\cmd.exe\" /c exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                          nullptr, nullptr, &startup, &child);
    if (started) {
        ::WaitForSingleObject(child.hProcess, INFINITE);
        ::CloseHandle(child.hThread);
        ::CloseHandle(child.hProcess);
    }
    EXPECT_FALSE(started) << "a child process was started from inside the job";
}

TEST(ProcessWalls, NoSandboxRaisesNothing) {
    platform::LeaveWallsDown();
    const platform::Walls walls = platform::RaiseProcessWalls();
    EXPECT_TRUE(walls.off);
    EXPECT_FALSE(walls.jobObject);
    EXPECT_FALSE(walls.mitigations);
}

}  // namespace
}  // namespace orvane::testing
