// orvane unpack in a real pseudo-terminal 50 columns wide: every drawing of the progress line fits
// on the one line, so nothing stacks up, and an interrupt erases it.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>

#include <clocale>
#include <csignal>
#include <cwchar>
#include <string>
#include <thread>

#include "background_program.h"
#include "large_archive.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr unsigned short kColumns = 50;
constexpr std::string_view kEraseToEnd = "\x1b[K";

// Reads what orvane writes to the terminal. Reading also keeps orvane from ever blocking on a
// full terminal buffer.
class TerminalTranscript {
public:
    explicit TerminalTranscript(int master) : m_master(master) {}

    // Reads until `text` has appeared `count` times in all, or the terminal closes; false then.
    bool ReadUntil(std::string_view text, std::size_t count) {
        while (Count(text) < count) {
            if (!ReadSome()) {
                return false;
            }
        }
        return true;
    }
    // Reads until orvane has closed the terminal (all its ends are closed: read fails with EIO).
    void ReadToEnd() {
        while (ReadSome()) {
        }
    }
    std::size_t Count(std::string_view text) const {
        std::size_t count = 0;
        for (auto at = m_text.find(text); at != std::string::npos; at = m_text.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
    const std::string& Text() const { return m_text; }

private:
    bool ReadSome() {
        pollfd ready{m_master, POLLIN, 0};
        if (poll(&ready, 1, 60'000) != 1) {
            return false;  // a safety net for a broken run, not a timing check
        }
        char buffer[4096];
        const ssize_t got = read(m_master, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        m_text.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int m_master;
    std::string m_text;
};

// Columns as the C library's own tables count them: a judge independent of orvane's.
int TerminalWidth(const std::string& utf8) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::wstring wide(utf8.size() + 1, L'\0');
    const std::size_t length = std::mbstowcs(wide.data(), utf8.c_str(), wide.size());
    if (length == static_cast<std::size_t>(-1)) {
        return -1;
    }
    return wcswidth(wide.c_str(), length);
}

TEST(TerminalProgressTest, RedrawsInPlaceWithinFiftyColumnsAndIsErasedOnInterrupt) {
    TempDir dir;
    const std::string archive = "아주 긴 이름의 한국어 전자책 묶음 - 제1권부터 제10권까지 모두.hv3";
    WriteLargeArchive(dir / archive);
    const fs::path folder = dir / fs::path(archive).stem();

    int master = -1;
    int terminal = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = kColumns;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
    BackgroundProgram orvane(ORVANE_PROGRAM, {"unpack", archive}, dir.path(), terminal);
    close(terminal);
    TerminalTranscript transcript(master);

    // The line appears once the archive has taken a second, then at most every 100 ms: each pause
    // makes sure the next block written draws it again.
    ASSERT_TRUE(orvane.WaitUntil([&] { return UnnamedFileBeingWritten(orvane.Pid(), folder).value_or(0) > 0; }));
    constexpr std::size_t kDrawings = 4;
    for (std::size_t drawing = 1; drawing <= kDrawings; ++drawing) {
        ASSERT_TRUE(orvane.Pause());
        ASSERT_LT(UnnamedFileBeingWritten(orvane.Pid(), folder).value_or(0),
                  static_cast<std::uintmax_t>(kLargeEntrySize));
        std::this_thread::sleep_for(drawing == 1 ? 1100ms : 150ms);
        orvane.Resume();
        ASSERT_TRUE(transcript.ReadUntil(kEraseToEnd, drawing)) << transcript.Text();
    }
    ASSERT_TRUE(orvane.Pause());
    orvane.Send(SIGINT);
    orvane.Resume();
    transcript.ReadToEnd();
    const int status = orvane.Wait();
    close(master);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);

    // Every drawing starts at the line's beginning and ends with the rest of the line cleared;
    // nothing ever moves the cursor down.
    const std::string& text = transcript.Text();
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    ASSERT_TRUE(text.starts_with('\r')) << text;
    ASSERT_TRUE(text.ends_with("\r\x1b[K")) << text;  // erased on the way out
    std::size_t drawings = 0;
    for (std::size_t start = text.find('\r'); start != std::string::npos;) {
        const std::size_t next = text.find('\r', start + 1);
        std::string line = text.substr(start + 1, next == std::string::npos ? next : next - start - 1);
        ASSERT_TRUE(line.ends_with(kEraseToEnd)) << line;
        line.resize(line.size() - kEraseToEnd.size());
        if (!line.empty()) {
            ++drawings;
            EXPECT_LT(TerminalWidth(line), kColumns) << line;
            EXPECT_NE(line.find("..."), std::string::npos) << "the long name shortened: " << line;
        }
        start = next;
    }
    EXPECT_GE(drawings, kDrawings);
    EXPECT_FALSE(fs::exists(folder / "large.bin"));
}

}  // namespace
}  // namespace orvane::testing
