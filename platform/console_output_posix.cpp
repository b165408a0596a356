// Standard output and standard error on POSIX systems: UTF-8 bytes as they are.
#include "console_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace orvane::platform {

void PrepareStandardStreams() {}

void WriteText(std::FILE* out, std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), out);
}

bool IsTerminal(std::FILE* out) {
    return isatty(::fileno(out)) == 1;
}

std::size_t TerminalColumns(std::FILE* out) {
    struct winsize size {};
    if (::ioctl(::fileno(out), TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

// A reader that went away (EPIPE) ends orvane by SIGPIPE, as it ends cat.
std::error_code WriteStandardOutputBytes(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return {errno, std::system_category()};
        }
        if (written == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

}  // namespace orvane::platform
