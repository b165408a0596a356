// The progress bar: its line, and when it draws at all.
#include <gtest/gtest.h>

#include <cstdio>

#include "progress_bar.h"

namespace orvane::cli {
namespace {

using namespace std::chrono_literals;

// Sizes are in bytes, so 4 << 20 is 4.0 MiB. One of four MiB fills 6 of the 24 cells. A count past
// the total is held at the total, and a total of zero shows as 100%.
TEST(ProgressLineTest, ShowsShareAndSizes) {
    EXPECT_EQ(ProgressLine(0, 4 << 20, "a.hv3"), "[........................]   0%  0.0 / 4.0 MiB  a.hv3");
    EXPECT_EQ(ProgressLine(1 << 20, 4 << 20, "a.hv3"),
              "[######..................]  25%  1.0 / 4.0 MiB  a.hv3");
    EXPECT_EQ(ProgressLine(9 << 20, 4 << 20, "a"), "[########################] 100%  4.0 / 4.0 MiB  a");
    EXPECT_EQ(ProgressLine(0, 0, "a"), "[########################] 100%  0.0 / 0.0 MiB  a");
}

// The bar reads m_now instead of a real clock, so tests move time by adding to it and never sleep.
// The callback holds this, so a bar must not outlive its fixture.
class ProgressBarTest : public ::testing::Test {
protected:
    ProgressBarTest() : m_out(std::tmpfile()) {}
    ~ProgressBarTest() override { std::fclose(m_out); }

    ProgressBar MakeBar(bool enabled) {
        return ProgressBar(m_out, enabled, [this] { return m_now; });
    }
    // Reads from the start of the file, so it returns all output so far, erased drawings included.
    std::string Written() {
        std::fflush(m_out);
        std::string text;
        std::rewind(m_out);
        for (int c; (c = std::fgetc(m_out)) != EOF;) {
            text += static_cast<char>(c);
        }
        return text;
    }

    std::FILE* m_out;
    ProgressBar::Clock::time_point m_now{};
};

TEST_F(ProgressBarTest, AQuickArchiveDrawsNothing) {
    ProgressBar bar = MakeBar(true);
    bar.Start("a.hv3", 100);
    m_now += 900ms;
    bar.Advance(100);
    bar.Finish();
    EXPECT_EQ(Written(), "");
}

// At 1100 ms the bar draws 50. The step to 60 comes 10 ms later and is skipped, and 200 ms after
// that 100 is drawn. Finish then clears the line.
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
    for (std::uint64_t done : {50, 100}) {
        expected += '\r';
        expected += ProgressLine(done, 100, "a.hv3");
        expected += "\x1b[K";
    }
    expected += "\r\x1b[K";
    EXPECT_EQ(Written(), expected);
}

TEST_F(ProgressBarTest, DisabledDrawsNothingHoweverLong) {
    ProgressBar bar = MakeBar(false);
    bar.Start("a.hv3", 100);
    m_now += 10s;
    bar.Advance(100);
    bar.Finish();
    EXPECT_EQ(Written(), "");
}

}  // namespace
}  // namespace orvane::cli
