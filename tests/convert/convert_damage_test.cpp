// orvane convert of damaged archives: a damaged entry is still written, and named, as unpack
// checks it; the exit status tells.
#include "convert_fixture.h"

namespace orvane::testing {
namespace {

struct DamageCase {
    const char* label;
    bool wrongCrc;         // the second entry's stored checksum is wrong
    std::size_t cutBytes;  // the archive loses this many bytes at its end (inside the second entry)
    const char* says;      // the line about the second entry
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.label;
}

class ConvertDamageTest : public ConvertTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(ConvertDamageTest, TheDamagedEntryIsWrittenAndNamedAndTheStatusIsOne) {
    const Bytes second = Pattern(100000, 7);
    Bytes archive = ArchiveOf({{u"first.txt", AsciiBytes("first")}, {u"second.bin", second, !GetParam().wrongCrc}});
    archive.resize(archive.size() - GetParam().cutBytes);
    WriteFile(Dir() / "book.hv3", archive);
    for (const char* out : {"out.zip", "out.tar"}) {
        const ProgramResult result = Run({"convert", "-q", "book.hv3", out});
        EXPECT_EQ(result.exitStatus, 1) << out;
        EXPECT_NE(result.err.find(std::string("orvane: book.hv3: second.bin: ") + GetParam().says), std::string::npos)
            << result.err;
        // The data as far as it could be read; zeros for what the cut took.
        Bytes expected(second.begin(), second.end() - static_cast<std::ptrdiff_t>(GetParam().cutBytes));
        expected.resize(second.size(), 0);
        EXPECT_TRUE(BsdtarTree(out) == (Tree{{"first.txt", AsciiBytes("first")}, {"second.bin", expected}})) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, ConvertDamageTest,
    ::testing::Values(DamageCase{"checksum_mismatch", true, 0, "checksum mismatch (stored "},
                      DamageCase{"cut_in_the_data", false, 30000, "data cut short: 70000 of 100000 bytes; written with "
                                                                   "the missing 30000 bytes as zeros"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane::testing
