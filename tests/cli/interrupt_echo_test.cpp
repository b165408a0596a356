// Ctrl-C typed on a real terminal while the progress bar is up, at several widths: the terminal
// echoes "^C" after the bar, and the screen must be blank once orvane has ended by the signal.
// A small screen model (columns, wrapping, "\r", erase to the end of the line) is the judge.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>

#include <clocale>
#include <csignal>
#include <cwchar>
#include <string>
#include <thread>

#include "background_program.h"
#include "large_archive.h"
#include "run_program.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The screen as a terminal that wraps draws it: a character that does not fit on the row goes to
// the start of the next.
class Screen {
public:
    explicit Screen(std::size_t columns) : m_columns(columns), m_rows(1) {}

    void Feed(const std::string& bytes) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
        std::mbstate_t state{};
        for (std::size_t at = 0; at < bytes.size();) {
            if (bytes.compare(at, 3, "\x1b[K") == 0) {
                Row().resize(std::min(Row().size(), m_column));
                at += 3;
                continue;
            }
            wchar_t character = 0;
            const std::size_t length = std::mbrtowc(&character, bytes.data() + at, bytes.size() - at, &state);
            if (length == 0 || length > 4) {
                ++at;
                state = {};
                continue;
            }
            Put(character, bytes.substr(at, length));
            at += length;
        }
    }
    // The rows that hold anything but blanks.
    std::vector<std::string> Written() const {
        std::vector<std::string> out;
        for (const std::vector<std::string>& row : m_rows) {
            std::string text;
            for (const std::string& cell : row) {
                text += cell;
            }
            if (text.find_first_not_of(' ') != std::string::npos) {
                out.push_back(text);
            }
        }
        return out;
    }

private:
    // A row's cells: a character in its first column, nothing in the second of a wide one.
    std::vector<std::string>& Row() { return m_rows[m_row]; }
    void Put(wchar_t character, const std::string& bytes) {
        if (character == L'\r') {
            m_column = 0;
            return;
        }
        if (character == L'\n') {
            NextRow();
            return;
        }
        const int width = wcwidth(character);
        if (width <= 0) {
            return;
        }
        if (m_column + static_cast<std::size_t>(width) > m_columns) {
            NextRow();
        }
        Row().resize(std::max(Row().size(), m_column + static_cast<std::size_t>(width)), " ");
        Row()[m_column] = bytes;
        if (width == 2) {
            Row()[m_column + 1].clear();
        }
        m_column += static_cast<std::size_t>(width);
    }
    void NextRow() {
        ++m_row;
        m_column = 0;
        if (m_row == m_rows.size()) {
            m_rows.emplace_back();
        }
    }

    std::size_t m_columns;
    std::vector<std::vector<std::string>> m_rows;
    std::size_t m_row = 0;
    std::size_t m_column = 0;
};

// Reads what has reached the terminal until `text` is there; false when the terminal closed.
bool ReadUntil(int master, std::string& transcript, std::string_view text) {
    while (text.empty() || transcript.find(text) == std::string::npos) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 60'000) != 1) {
            return false;  // a safety net for a broken run, not a timing check
        }
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        transcript.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

bool Stop(pid_t pid) {
    kill(pid, SIGSTOP);
    int status = 0;
    return waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
}

class InterruptEchoTest : public ::testing::TestWithParam<unsigned short> {};

TEST_P(InterruptEchoTest, TheBarIsErasedWithTheEchoedInterrupt) {
    TempDir dir;
    WriteLargeArchive(dir / "book.hv3");
    const fs::path folder = dir / "book";
    winsize size{};
    size.ws_row = 24;
    size.ws_col = GetParam();
    ArgumentVector argv(ORVANE_PROGRAM, {"unpack", "book.hv3"});
    LocaleEnvironment environment(kEnglish);

    // orvane in the foreground of a terminal of its own, so that Ctrl-C typed there reaches it
    // through the terminal, echo and all, as it reaches a user's.
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            std::signal(signal, SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(dir.path().c_str()) == 0) {
            execve(argv.program(), argv.data(), environment.data());
        }
        _exit(127);
    }
    std::string transcript;
    bool drawn = false;
    // Until orvane writes the large entry (unnamed until whole); a minute at most.
    for (int tries = 0; tries < 60'000 && UnnamedFileBeingWritten(pid, folder).value_or(0) == 0; ++tries) {
        std::this_thread::sleep_for(1ms);
    }
    // Held past the quiet second, then let go: the next block written draws the bar.
    if (Stop(pid)) {
        std::this_thread::sleep_for(1100ms);
        kill(pid, SIGCONT);
        drawn = ReadUntil(master, transcript, "\x1b[K");
    }
    const bool stopped = drawn && Stop(pid);
    if (stopped) {
        ASSERT_EQ(write(master, "\x03", 1), 1);  // Ctrl-C
        ReadUntil(master, transcript, "^C");
        kill(pid, SIGCONT);
    }
    ReadUntil(master, transcript, "");
    int status = 0;
    if (!stopped) {
        kill(pid, SIGKILL);
    }
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(drawn && stopped) << "orvane ended before its bar could be interrupted: " << transcript;
    ASSERT_TRUE(WIFSIGNALED(status)) << transcript;
    EXPECT_EQ(WTERMSIG(status), SIGINT);

    Screen screen(GetParam());
    screen.Feed(transcript);
    EXPECT_EQ(screen.Written(), std::vector<std::string>{}) << "left on screen; the terminal saw: " << transcript;
    EXPECT_FALSE(fs::exists(folder / "large.bin"));
}

INSTANTIATE_TEST_SUITE_P(Widths, InterruptEchoTest, ::testing::Values(80, 41, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Columns"; });

}  // namespace
}  // namespace orvane::testing
