// Stopping an unpack: the entry being written never gets its name (an old file there stays),
// files already written stay, and no later entry is started.
#include <map>
#include <optional>

#include "unpack_fixture.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Sets the stop flag once `stopAfter` bytes have been written, as a signal arriving then would.
class StoppingPlatform : public RecordingPlatform {
public:
    StoppingPlatform(StopFlag& stop, std::uint64_t stopAfter) : m_stop(stop), m_stopAfter(stopAfter) {}
    void OnBytesWritten(std::size_t bytes) override {
        RecordingPlatform::OnBytesWritten(bytes);
        if (writtenBytes >= m_stopAfter) {
            m_stop = true;
        }
    }

private:
    StopFlag& m_stop;
    std::uint64_t m_stopAfter;
};

// Larger than one copy buffer, so its copy has writes left after the first report.
constexpr std::size_t kLargeSize = 600 * 1024;

struct StopCase {
    const char* label;
    std::optional<std::uint64_t> stopAfter;  // none: stopped before the unpack began
    bool folderCreated;
    std::map<fs::path, Bytes> filesLeft;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.label;
}

class StopTest : public UnpackTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, LeavesOnlyWholeFiles) {
    const StopCase& c = GetParam();
    const NativeString archive = WriteArchive(
        u8"music.hv3", BuildArchive({{u"a.txt", AsciiBytes("alpha")}, {u"large.bin", Pattern(kLargeSize)},
                                     {u"c.txt", AsciiBytes("gamma")}}));
    // Written by an earlier run under an entry's name: replaced once that entry is whole, and
    // left as it was if that entry is stopped.
    fs::create_directory(dir / "music");
    WriteFile(dir / "music" / "large.bin", AsciiBytes("old"));
    WriteFile(dir / "music" / "keep.txt", AsciiBytes("mine"));

    StopFlag stop{!c.stopAfter};
    StoppingPlatform stopping(stop, c.stopAfter.value_or(0));
    UnpackOptions options;
    options.stopRequested = &stop;
    UnpackHv3(archive, stopping, options);

    EXPECT_EQ(stopping.folders.size(), c.folderCreated ? 1u : 0u);
    EXPECT_EQ(Snapshot(dir / "music"), c.filesLeft);
}

const Bytes kAlpha = AsciiBytes("alpha");
const Bytes kOld = AsciiBytes("old");
const Bytes kMine = AsciiBytes("mine");

INSTANTIATE_TEST_SUITE_P(
    Moments, StopTest,
    ::testing::Values(
        StopCase{"before_the_unpack", std::nullopt, false, {{"keep.txt", kMine}, {"large.bin", kOld}}},
        StopCase{"after_the_first_entry", 5, true,
                 {{"keep.txt", kMine}, {"a.txt", kAlpha}, {"large.bin", kOld}}},
        StopCase{"inside_the_large_entry", 6, true,
                 {{"keep.txt", kMine}, {"a.txt", kAlpha}, {"large.bin", kOld}}},
        StopCase{"after_the_large_entry_s_last_write", 5 + kLargeSize, true,
                 {{"keep.txt", kMine}, {"a.txt", kAlpha}, {"large.bin", Pattern(kLargeSize)}}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane::testing
