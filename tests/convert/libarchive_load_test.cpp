// libarchive is loaded only by the commands that use it: with a library that cannot be loaded in
// its place, list still runs, and convert and pack's `@ARCHIVE` say why and write nothing.
#include "convert_fixture.h"

namespace orvane::testing {
namespace {

struct LoadCase {
    const char* label;
    std::vector<std::string> arguments;
    int status;
    const char* says;  // on stderr; nullptr where stderr stays empty
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.label;
}

class LibarchiveLoadTest : public ConvertTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LibarchiveLoadTest, OnlyTheCommandsThatUseItNeedIt) {
    WriteFile(Dir() / "book.hv3", ArchiveOf({{u"a.txt", AsciiBytes("a")}}));
    WriteFile(Dir() / "in.tar", AsciiBytes("never read"));
    WriteFile(Dir() / "out.zip", AsciiBytes("what stood there"));
    // The loader looks in LD_LIBRARY_PATH first and stops at a file of that name it cannot load.
    const TempDir libraries;
    WriteFile(libraries / "libarchive.so.13", AsciiBytes("not a shared object"));
    const std::vector<std::string> environment = {kEnglish.front(), "LD_LIBRARY_PATH=" + libraries.path().string()};

    const ProgramResult result = RunProgram(ORVANE_PROGRAM, GetParam().arguments, Dir(), {}, environment);
    EXPECT_EQ(result.exitStatus, GetParam().status) << result.err;
    if (GetParam().says == nullptr) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("libarchive.so.13"), std::string::npos) << result.err;
    }
    EXPECT_EQ(ReadFile(Dir() / "out.zip"), AsciiBytes("what stood there"));
    ExpectOnly(Dir(), {"book.hv3", "in.tar", "out.zip"});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LibarchiveLoadTest,
    ::testing::Values(LoadCase{"list", {"list", "book.hv3"}, 0, nullptr},
                      LoadCase{"unpack_to_standard_output", {"cat", "book.hv3", "a.txt"}, 0, nullptr},
                      LoadCase{"convert", {"convert", "book.hv3", "out.zip"}, 1, "cannot write the archive ("},
                      LoadCase{"pack_from_an_archive", {"pack", "-o", "new.hv3", "@in.tar"}, 1,
                               "cannot read it as an archive ("}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane::testing
