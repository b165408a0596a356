// Writes the starting corpus of the fuzz targets: small archives, valid and damaged, that reach
// every branch of the walk, the extraction and the driver's name and disk checks.
// Usage: fuzz_seed_writer <corpus folder>   (writes <folder>/reader, <folder>/unpack and
// <folder>/salvage)
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "test_archives.h"
#include "temp_dir.h"

namespace {

using namespace orvane;
using namespace orvane::testing;

using Seed = std::pair<std::string, Bytes>;

Bytes HeadAttributes() {
    Bytes out = Record("TITL", TextValue(u"Title"));
    Append(out, Record("WRTR", TextValue(u"Writer")));
    Append(out, Record("GUID", Bytes(10, 0xAB)));
    Append(out, Record("DIRE", Int32Value(7)));
    return out;
}

std::vector<Seed> ReaderSeeds() {
    std::vector<Seed> seeds;
    seeds.push_back({"empty-root", ChunkHeaderBytes(tags::kHv30, 0, 0, 0)});
    seeds.push_back({"three-entries", BuildArchive({{u"a.txt", AsciiBytes("alpha")},
                                                    {u"empty", {}},
                                                    {u"big.bin", Pattern(5000)}},
                                                   HeadAttributes(),
                                                   Record("VERS", Int32Value(3)))});
    // A FINF below a chunk of an unknown kind, and one nested in another FINF.
    const Bytes inner = Chunk("FINF", FinfAttributes(u"inner", 0, 0));
    seeds.push_back({"nested-finf",
                     Chunk("HV30", {}, {Chunk("XXXX", {}, {inner}), Chunk("FINF", {}, {inner})})});
    // Data of the last entry runs past the end of the file: the walk passes, extraction is cut.
    Bytes cut = BuildArchive({{u"first", Pattern(40)}, {u"cut", Pattern(300)}});
    cut.resize(cut.size() - 100);
    seeds.push_back({"cut-in-data", cut});
    // An entry that points at a chunk that is not FILE, and one whose SIZE disagrees.
    Bytes wrong = Chunk("HV30", {}, {Chunk("FINF", FinfAttributes(u"x", 0, 16)),
                                     Chunk("FINF", FinfAttributes(u"y", 200, 3))});
    seeds.push_back({"bad-file-chunk", wrong});
    // Attribute records that reach past their block, and a negative value length.
    Bytes ragged = Record("NAME", TextValue(u"n"), 100);
    Append(ragged, Record("SIZE", Int32Value(1), -5));
    seeds.push_back({"ragged-attributes", Chunk("HV30", {}, {Chunk("FINF", ragged)})});
    return seeds;
}

std::vector<Seed> UnpackSeeds() {
    std::vector<Seed> seeds = ReaderSeeds();
    // Names that meet the traps the target prepares, and names the rule must refuse.
    const char16_t* names[] = {u"sub/x",   u"up/x",   u"f",     u"pipe",  u"../evil", u"a:b",
                               u"/abs",    u"CON",    u"nul.txt", u"..\\x",
                               u"\uff0e\uff0e\uff0fz"};
    std::vector<EntrySpec> entries;
    for (const char16_t* name : names) {
        entries.push_back({name, AsciiBytes("data")});
    }
    entries.push_back({std::u16string(u"x\0y", 3), AsciiBytes("nul")});
    seeds.push_back({"trap-names", BuildArchive(entries)});
    return seeds;
}

// Archives cut short at the places a download can stop: in a chunk header, an attribute record
// and a data area, with all FINF chunks first and with each FINF beside its data.
std::vector<Seed> SalvageSeeds() {
    std::vector<Seed> seeds = ReaderSeeds();
    const std::vector<EntrySpec> entries = {{u"one", Pattern(60, 1)}, {u"two", Pattern(500, 2)},
                                            {u"three", Pattern(40, 3)}};
    const std::vector<std::pair<std::string, Bytes>> layouts = {
        {"table-first", BuildArchive(entries, HeadAttributes())}, {"beside", BuildArchiveBeside(entries)}};
    for (const auto& [layout, whole] : layouts) {
        const std::vector<std::pair<std::string, std::size_t>> cuts = {
            {"in-header", RootChunkStart(whole, "FILE", 1) + 8},
            {"in-data", RootChunkStart(whole, "FILE", 1) + 16 + 250},
            {"in-record", RootChunkStart(whole, "FINF", 1) + 16 + 5}};
        for (const auto& [where, length] : cuts) {
            seeds.push_back({"cut-" + layout + "-" + where,
                             Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length))});
        }
    }
    return seeds;
}

void WriteSeeds(const std::filesystem::path& folder, const std::vector<Seed>& seeds) {
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : seeds) {
        WriteFile(folder / name, bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer <corpus folder>\n");
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    WriteSeeds(corpus / "reader", ReaderSeeds());
    WriteSeeds(corpus / "unpack", UnpackSeeds());
    WriteSeeds(corpus / "salvage", SalvageSeeds());
    return 0;
}
