// Standard output and standard error on Windows: UTF-16 through WriteConsoleW on a console,
// UTF-8 bytes to a file or a pipe.
#include "console_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "windows_text.h"

namespace orvane::platform {

namespace {

HANDLE HandleOf(std::FILE* out) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

void PrepareStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The progress line erases itself with "\r" and "\x1b[K"; a console that cannot take escape
    // sequences gets no progress line (IsTerminal is then false for it).
    const HANDLE err = HandleOf(stderr);
    DWORD mode = 0;
    if (IsConsole(err) && GetConsoleMode(err, &mode)) {
        SetConsoleMode(err, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

void WriteText(std::FILE* out, std::string_view utf8) {
    const HANDLE handle = HandleOf(out);
    if (!IsConsole(handle)) {
        std::fwrite(utf8.data(), 1, utf8.size(), out);
        return;
    }
    std::fflush(out);  // whatever stdio still holds comes first
    const std::wstring wide = WideFromUtf8(utf8);
    // A console write is limited in size on older Windows; 8 KiB pieces are always taken.
    constexpr std::size_t kPiece = 8192;
    for (std::size_t offset = 0; offset < wide.size(); offset += kPiece) {
        const auto count = static_cast<DWORD>(std::min(kPiece, wide.size() - offset));
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data() + offset, count, &written, nullptr)) {
            break;
        }
    }
}

bool IsTerminal(std::FILE* out) {
    const HANDLE handle = HandleOf(out);
    DWORD mode = 0;
    return IsConsole(handle) && GetConsoleMode(handle, &mode) &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::size_t TerminalColumns(std::FILE* out) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(HandleOf(out), &info)) {
        return 0;
    }
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

std::error_code WriteStandardOutputBytes(const char* data, std::size_t size) {
    std::fflush(stdout);
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(handle, data, piece, &written, nullptr)) {
            return {static_cast<int>(GetLastError()), std::system_category()};
        }
        if (written == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        data += written;
        size -= written;
    }
    return {};
}

}  // namespace orvane::platform
