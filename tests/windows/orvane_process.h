// Programs started as processes by the Windows tests, and the Orvane dialog of another process.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "window_probe.h"

namespace orvane::testing {

struct DialogSearch {
    DWORD processId;  // 0: any process but this one
    HWND found;
};

// A named function: enumeration callbacks are __stdcall on 32-bit Windows.
inline BOOL CALLBACK MatchOrvaneDialog(HWND hwnd, LPARAM data) {
    auto* search = reinterpret_cast<DialogSearch*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    const bool ownerMatches = search->processId != 0 ? owner == search->processId
                                                     : owner != ::GetCurrentProcessId();
    if (ownerMatches && ::IsWindowVisible(hwnd) && ClassName(hwnd) == L"#32770" &&
        WindowText(hwnd) == L"Orvane") {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The visible Orvane dialog of that process (0: of any other process), or null.
inline HWND FindOrvaneDialog(DWORD processId) {
    DialogSearch search{processId, nullptr};
    ::EnumWindows(MatchOrvaneDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A program started with a command line; killed if it is still running when this goes away.
// Every process it starts, and theirs in turn, runs in one job, so that a program which hands
// its work to a copy of itself (as an uninstaller does) can be waited for as a whole.
class OrvaneProcess {
public:
    OrvaneProcess(const std::filesystem::path& program, const std::wstring& arguments)
        : OrvaneProcess(L"\"" + program.native() + L"\" " + arguments) {}

    // In `workingFolder`, or in this process's current folder when it is empty.
    explicit OrvaneProcess(std::wstring commandLine, const std::filesystem::path& workingFolder = {})
        : m_job(::CreateJobObjectW(nullptr, nullptr)) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        m_started = m_job != nullptr &&
                    ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                     CREATE_SUSPENDED, nullptr,
                                     workingFolder.empty() ? nullptr : workingFolder.c_str(),
                                     &startup, &m_info) != FALSE;
        if (m_started) {
            ::AssignProcessToJobObject(m_job, m_info.hProcess);
            ::ResumeThread(m_info.hThread);
        }
    }
    ~OrvaneProcess() {
        if (m_started) {
            if (!Ended(0)) {
                ::TerminateProcess(m_info.hProcess, 1);
            }
            ::CloseHandle(m_info.hThread);
            ::CloseHandle(m_info.hProcess);
        }
        if (m_job != nullptr) {
            ::TerminateJobObject(m_job, 1);
            ::CloseHandle(m_job);
        }
    }
    OrvaneProcess(const OrvaneProcess&) = delete;
    OrvaneProcess& operator=(const OrvaneProcess&) = delete;

    bool Started() const { return m_started; }
    DWORD Id() const { return m_info.dwProcessId; }
    DWORD ThreadId() const { return m_info.dwThreadId; }
    bool Ended(DWORD milliseconds) const {
        return ::WaitForSingleObject(m_info.hProcess, milliseconds) == WAIT_OBJECT_0;
    }
    // The exit status once the process has ended within the time given.
    std::optional<DWORD> ExitCode(DWORD milliseconds) const {
        DWORD code = 0;
        if (!Ended(milliseconds) || !::GetExitCodeProcess(m_info.hProcess, &code)) {
            return std::nullopt;
        }
        return code;
    }
    // True once no process of the job runs any more.
    bool JobEnded(std::chrono::milliseconds timeout) const {
        return WaitUntil([&] {
            JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
            return ::QueryInformationJobObject(m_job, JobObjectBasicAccountingInformation, &info,
                                               sizeof info, nullptr) &&
                   info.ActiveProcesses == 0;
        }, timeout);
    }

private:
    HANDLE m_job;
    PROCESS_INFORMATION m_info{};
    bool m_started = false;
};

}  // namespace orvane::testing
