// The progress bar: its line, when it draws at all, and the width it draws to.
#include <gtest/gtest.h>

#include <cstdio>

#include "progress_bar.h"
#include "progress_line.h"

namespace orvane::progress {
namespace {

using namespace std::chrono_literals;

// Checks the text ProgressLine builds, then what ProgressBar writes to a stream over a sequence of
// Start, Advance and Finish. The bar tests share a fixture with a temporary file, a clock moved by
// hand and a settable width, so they neither sleep nor need a terminal. They compare everything
// written, control sequences included, and build the expected lines with ProgressLine itself.
TEST(ProgressLineTest, ShowsShareSizesRateAndTimeLeft) {
    EXPECT_EQ(ProgressLine({0, 4 << 20, 0.0}, "a.hv3", 200),
              "[........................]   0%  0.0 / 4.0 MiB  0.0 MiB/s  --:-- left  a.hv3");
    // One MiB in 2 s is 0.5 MiB/s, so the other 3 MiB need 6 s; a quarter of the 24 cells is 6.
    EXPECT_EQ(ProgressLine({1 << 20, 4 << 20, 2.0}, "a.hv3", 200),
              "[######..................]  25%  1.0 / 4.0 MiB  0.5 MiB/s  0:06 left  a.hv3");
    // Bytes beyond the total are capped: 9 of 4 MiB shows as 4.0 / 4.0, and the rate uses the
    // capped figure too.
    EXPECT_EQ(ProgressLine({9 << 20, 4 << 20, 1.0}, "a", 200),
              "[########################] 100%  4.0 / 4.0 MiB  4.0 MiB/s  0:00 left  a");
    EXPECT_EQ(ProgressLine({0, 0, 0.0}, "a", 200),
              "[########################] 100%  0.0 / 0.0 MiB  0.0 MiB/s  0:00 left  a");
    // 3999 MiB at 1 MiB/s take 3999 s, which is 1:06:39. The ull matters because 4000 << 20 does
    // not fit a 32-bit int.
    EXPECT_EQ(ProgressLine({1 << 20, 4000ull << 20, 1.0}, "a", 200),
              "[........................]   0%  1.0 / 4000.0 MiB  1.0 MiB/s  1:06:39 left  a");
}

class ProgressBarTest : public ::testing::Test {
protected:
    ProgressBarTest() : m_out(std::tmpfile()) {}
    ~ProgressBarTest() override { std::fclose(m_out); }

    // The callbacks capture this, so assigning m_now or m_columns affects a bar already made; the
    // bar must not outlive the fixture.
    ProgressBar MakeBar(bool enabled) {
        return ProgressBar(m_out, enabled, [this] { return m_now; }, [this] { return m_columns; });
    }
    std::string Written() {
        std::fflush(m_out);
        std::string text;
        std::rewind(m_out);
        // An int keeps EOF distinct from every byte value, 0xFF included.
        for (int c; (c = std::fgetc(m_out)) != EOF;) {
            text += static_cast<char>(c);
        }
        return text;
    }

    std::FILE* m_out;
    ProgressBar::Clock::time_point m_now{};
    std::size_t m_columns = 200;
};

TEST_F(ProgressBarTest, AQuickArchiveDrawsNothing) {
    ProgressBar bar = MakeBar(true);
    bar.Start("a.hv3", 100);
    m_now += 900ms;
    bar.Advance(100);
    bar.Finish();
    EXPECT_EQ(Written(), "");
}

TEST_F(ProgressBarTest, ASlowArchiveDrawsThrottledAndErasesItsLine) {
    ProgressBar bar = MakeBar(true);
    bar.Start("a.hv3", 100);
    m_now += 1100ms;
    bar.Advance(50);
    m_now += 10ms;
    bar.Advance(10);  // too soon after the last drawing
    m_now += 200ms;
    bar.Advance(40);
    bar.Finish();
    std::string expected;
    // The 10 bytes that drew nothing still count: 50 + 10 + 40 = 100, at 1.1 + 0.01 + 0.2 = 1.31
    // s.
    for (const ProgressFigures& figures : {ProgressFigures{50, 100, 1.1}, ProgressFigures{100, 100, 1.31}}) {
        expected += '\r';
        expected += ProgressLine(figures, "a.hv3", 199);
        expected += "\x1b[K";
    }
    expected += "\r\x1b[K";
    EXPECT_EQ(Written(), expected);
}

// The second archive's line counts only its own bytes and time.
TEST_F(ProgressBarTest, EachArchiveStartsFromNothing) {
    ProgressBar bar = MakeBar(true);
    bar.Start("a.hv3", 100);
    m_now += 1100ms;
    bar.Advance(100);
    bar.Finish();
    bar.Start("b.hv3", 1000);
    m_now += 500ms;
    bar.Advance(10);  // within b's first second: nothing yet
    m_now += 700ms;
    bar.Advance(10);
    bar.Finish();
    // The clock runs on from a's 1.1 s, yet b shows 0.5 + 0.7 = 1.2 s and 10 + 10 bytes.
    EXPECT_EQ(Written(), "\r" + ProgressLine({100, 100, 1.1}, "a.hv3", 199) + "\x1b[K\r\x1b[K\r" +
                             ProgressLine({20, 1000, 1.2}, "b.hv3", 199) + "\x1b[K\r\x1b[K");
}

TEST_F(ProgressBarTest, DisabledDrawsNothingHoweverLong) {
    ProgressBar bar = MakeBar(false);
    bar.Start("a.hv3", 100);
    m_now += 10s;
    bar.Advance(100);
    bar.Finish();
    EXPECT_EQ(Written(), "");
}

// The width is measured at every drawing: a terminal made narrower gets a narrower line, three
// columns short of the edge (room for an echoed "^C" and the last column).
TEST_F(ProgressBarTest, EachDrawingFitsTheWidthOfTheMoment) {
    ProgressBar bar = MakeBar(true);
    const std::string label = "a long archive name that cannot fit in a narrow terminal.hv3";
    bar.Start(label, 1000);
    m_now += 1100ms;
    bar.Advance(100);
    // Changed between drawings without telling the bar: 200 columns allow 197, then 30 allow 27.
    m_columns = 30;
    m_now += 200ms;
    bar.Advance(100);
    bar.Finish();
    EXPECT_EQ(Written(), "\r" + ProgressLine({100, 1000, 1.1}, label, 197) + "\x1b[K\r" +
                             ProgressLine({200, 1000, 1.3}, label, 27) + "\x1b[K\r\x1b[K");
}

}  // namespace
}  // namespace orvane::progress
