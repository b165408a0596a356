// Checksums summed on a second thread as data is copied: by the read-ahead.
#include "archive_file.h"
#include "read_ahead.h"
#include "reader_fixture.h"

namespace orvane::testing {
namespace {

// Any order-sensitive running sum serves; the front ends hand in CRC-32.
std::uint32_t Fnv(std::uint32_t sum, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        sum = (sum ^ bytes[i]) * 16777619u;
    }
    return sum;
}

std::uint32_t FnvOf(const Bytes& bytes, std::size_t from, std::size_t length) {
    return Fnv(0, bytes.data() + from, length);
}

class CopyChecksumTest : public ReaderTest {
protected:
    void SetUp() override {
        content = Pattern(3 * 1024 * 1024 + 12345, 5);
        WriteFile(dir / "data", content);
        ASSERT_TRUE(file.Open(dir / "data"));
    }

    Bytes content;
    ArchiveFile file;
};

TEST_F(CopyChecksumTest, ReadAheadSumsEveryBlockItHandsOut) {
    const std::size_t offset = 100;
    const std::size_t total = content.size() - offset;
    ReadAhead ahead(file, offset, static_cast<std::int64_t>(total), 1024 * 1024, &Fnv);
    for (std::size_t seen = 0; seen < total;) {
        seen += ahead.Next().size();
    }
    EXPECT_EQ(ahead.Checksum(), FnvOf(content, offset, total));
}

}  // namespace
}  // namespace orvane::testing
