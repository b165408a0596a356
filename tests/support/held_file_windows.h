// A file held by another process with share mode 0 for as long as this object lives.
#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace orvane::testing {

class HeldFile {
public:
    // Starts `holder` (tests/support/file_holder_windows.cpp) on `path` and returns once it holds
    // the file; Held() is false when it could not.
    HeldFile(const std::filesystem::path& holder, const std::filesystem::path& path) {
        static std::atomic<int> count{0};
        const std::wstring eventName = L"orvane-test-held-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(count++);
        const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
        std::wstring commandLine = L"\"" + holder.native() + L"\" \"" + path.native() + L"\" " + eventName;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (event != nullptr && ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                                 nullptr, &startup, &m_process)) {
            // Held, or the holder ended without holding it: whichever comes first.
            const HANDLE either[] = {event, m_process.hProcess};
            m_held = ::WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0;
        }
        if (event != nullptr) {
            ::CloseHandle(event);
        }
    }
    ~HeldFile() {
        if (m_process.hProcess != nullptr) {
            ::TerminateProcess(m_process.hProcess, 0);
            ::WaitForSingleObject(m_process.hProcess, INFINITE);  // the file is free once it returns
            ::CloseHandle(m_process.hThread);
            ::CloseHandle(m_process.hProcess);
        }
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Held() const { return m_held; }

private:
    PROCESS_INFORMATION m_process{};
    bool m_held = false;
};

}  // namespace orvane::testing
