// Test helpers that look at real windows from a second thread: waiting, finding, reading,
// posting drops and taking screenshots.
#pragma once

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "png_file.h"

namespace orvane::testing {

inline constexpr auto kWindowTimeout = std::chrono::seconds(15);

// Polls until `done` holds or the timeout passes; returns the last answer.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = kWindowTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline std::wstring WindowText(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

inline std::wstring ClassName(HWND hwnd) {
    wchar_t name[256] = {};
    ::GetClassNameW(hwnd, name, 256);
    return name;
}

// Enumeration callbacks are __stdcall on 32-bit Windows, which a lambda does not convert to; these
// append each window to the std::vector<HWND> passed as the LPARAM.
inline BOOL CALLBACK AppendWindow(HWND hwnd, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

inline BOOL CALLBACK AppendVisibleWindow(HWND hwnd, LPARAM list) {
    return ::IsWindowVisible(hwnd) ? AppendWindow(hwnd, list) : TRUE;
}

// Visible top-level windows of one thread, in z-order.
inline std::vector<HWND> ThreadWindows(DWORD threadId) {
    std::vector<HWND> found;
    ::EnumThreadWindows(threadId, AppendVisibleWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A visible dialog box of the thread with this caption, or null.
inline HWND FindDialog(DWORD threadId, const std::wstring& caption) {
    for (HWND hwnd : ThreadWindows(threadId)) {
        if (ClassName(hwnd) == L"#32770" && WindowText(hwnd) == caption) {
            return hwnd;
        }
    }
    return nullptr;
}

inline HWND WaitForDialog(DWORD threadId, const std::wstring& caption) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindDialog(threadId, caption)) != nullptr; });
    return found;
}

// Direct children in z-order, which for a dialog is the template's order.
inline std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

// Every descendant, depth first.
inline std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> all;
    ::EnumChildWindows(parent, AppendWindow, reinterpret_cast<LPARAM>(&all));
    return all;
}

inline HWND FocusOfThread(DWORD threadId) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}

// The block a shell drop carries: DROPFILES, then wide paths each ending in NUL, then a NUL.
inline HGLOBAL MakeDrop(const std::vector<std::wstring>& paths) {
    std::size_t chars = 1;
    for (const std::wstring& path : paths) {
        chars += path.size() + 1;
    }
    HGLOBAL block = ::GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* out = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& path : paths) {
        out = std::copy(path.begin(), path.end(), out);
        *out++ = L'\0';
    }
    *out = L'\0';
    ::GlobalUnlock(block);
    return block;
}

// The window as the screen shows it: its size and its pixels, row by row from the top, three
// bytes (red, green, blue) each; empty when nothing could be captured.
struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    const std::uint8_t* At(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

inline ScreenPixels CaptureWindow(HWND hwnd) {
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    ScreenPixels captured;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        return captured;
    }
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::GdiFlush();
    captured.width = width;
    captured.height = height;
    const auto* pixels = static_cast<const std::uint8_t*>(bits);
    for (int i = 0; i < width * height; ++i) {
        captured.rgb.insert(captured.rgb.end(), {pixels[i * 4 + 2], pixels[i * 4 + 1], pixels[i * 4]});
    }
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return captured;
}

// The window as the screen shows it, written as a PNG; false when nothing could be captured.
inline bool SaveScreenshot(HWND hwnd, const std::filesystem::path& path, int* distinctColours) {
    const ScreenPixels captured = CaptureWindow(hwnd);
    if (captured.rgb.empty()) {
        return false;
    }
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i < captured.rgb.size(); i += 3) {
        colours.push_back(static_cast<std::uint32_t>(captured.rgb[i]) << 16 | captured.rgb[i + 1] << 8 |
                          captured.rgb[i + 2]);
    }
    std::sort(colours.begin(), colours.end());
    *distinctColours = static_cast<int>(std::unique(colours.begin(), colours.end()) - colours.begin());
    std::filesystem::create_directories(path.parent_path());
    return WritePng(path, captured.width, captured.height, captured.rgb);
}

}  // namespace orvane::testing
