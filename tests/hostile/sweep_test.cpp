// Sweeps over damaged copies of valid archives: every prefix, and every single-byte change.
// Each copy must give a clean result, and nothing outside the output folder may change.
#include <algorithm>

#include "hostile_fixture.h"
#include "hv3_reader.h"

namespace orvane::testing {
namespace {

const std::vector<EntrySpec> kSmallEntries = {
    {u"a.txt", AsciiBytes("alpha")}, {u"empty", {}}, {u"b.bin", Pattern(40)}};

// Where each entry's FILE chunk header begins in BuildArchive's layout: after the root header,
// the root attributes, the HEAD chunk and every FINF chunk, the FILE chunks follow in order.
std::vector<std::size_t> FileChunkOffsets(const std::vector<EntrySpec>& entries,
                                          std::size_t headBytes) {
    std::size_t offset = 16 + headBytes;
    for (const EntrySpec& entry : entries) {
        offset += 16 + FinfAttributes(entry.name, 0, 0).size();
    }
    std::vector<std::size_t> offsets;
    for (const EntrySpec& entry : entries) {
        offsets.push_back(offset);
        offset += 16 + entry.data.size();
    }
    return offsets;
}

// What the driver must leave for an archive cut after `cut` bytes whose walk still succeeded:
// each entry whose data is all there, whole; an entry the cut falls in leaves no file at all.
std::map<fs::path, Bytes> ExpectedAfterCut(const std::vector<EntrySpec>& entries,
                                           const std::vector<std::size_t>& offsets,
                                           std::size_t cut) {
    std::map<fs::path, Bytes> files;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (cut >= offsets[i] + 16 + entries[i].data.size()) {
            files[fs::path(entries[i].name)] = entries[i].data;
        }
    }
    return files;
}

class SweepTest : public SealedUnpackTest {};

TEST_F(SweepTest, EveryPrefixFailsCleanlyOrGivesTheFilesItHolds) {
    const Bytes head = Record("TITL", TextValue(u"title"));
    std::vector<std::pair<std::vector<EntrySpec>, Bytes>> archives = {
        {kSmallEntries, {}},
        {kSmallEntries, head},
    };
#ifndef _WIN32
    // Each unpack costs tens of milliseconds under Wine; there the two small archives suffice.
    archives.push_back({{{u"only", Pattern(600)}}, {}});
#endif
    for (const auto& [entries, headAttributes] : archives) {
        const Bytes whole = BuildArchive(entries, headAttributes);
        const auto offsets =
            FileChunkOffsets(entries, headAttributes.empty() ? 0 : 16 + headAttributes.size());
        for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
            fs::remove_all(OutputFolder());
            platform.warnings.clear();
            UnpackSealed(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
            if (cut < 4) {
                EXPECT_EQ(platform.warnings, std::vector{UnpackWarning::NotAnArchive});
                EXPECT_FALSE(fs::exists(OutputFolder()));
            } else if (!platform.warnings.empty()) {
                EXPECT_EQ(platform.warnings, std::vector{UnpackWarning::DamagedOrTruncated});
                EXPECT_FALSE(fs::exists(OutputFolder()));
                // The walk fails exactly when the cut falls before the last FILE header ends.
                EXPECT_LT(cut, offsets.back() + 16);
            } else {
                EXPECT_GE(cut, offsets.back() + 16);
                EXPECT_EQ(FilesBelow(OutputFolder()), ExpectedAfterCut(entries, offsets, cut));
            }
            if (HasFailure()) {
                return;
            }
        }
    }
}

TEST_F(SweepTest, EverySingleByteChangeStaysInsideTheOutputFolder) {
    const Bytes original = BuildArchive(kSmallEntries);
    std::size_t outcomes[3] = {};
    for (std::size_t position = 0; position < original.size(); ++position) {
        const unsigned char was = original[position];
        std::vector<unsigned char> values = {0x00, 0xFF, static_cast<unsigned char>(was ^ 0x01)};
#ifndef _WIN32
        values.insert(values.end(), {0x7F, 0x80, static_cast<unsigned char>(was + 16)});
#endif
        for (const unsigned char value : values) {
            if (value == was) {
                continue;
            }
            SCOPED_TRACE("byte " + std::to_string(position) + " set to " + std::to_string(value));
            Bytes changed = original;
            changed[position] = value;
            fs::remove_all(OutputFolder());
            platform.warnings.clear();
            UnpackSealed(changed);
            ASSERT_LE(platform.warnings.size(), 1u);
            ++outcomes[platform.warnings.empty() ? 0 : platform.warnings[0] == UnpackWarning::NotAnArchive ? 1 : 2];
            // Whatever was written is regular, below the output folder (a changed byte may
            // turn a name into one with a sub-folder), and no larger than the archive.
            for (const auto& [relative, bytes] : FilesBelow(OutputFolder())) {
                EXPECT_EQ(std::count(relative.begin(), relative.end(), fs::path("..")), 0) << relative;
                EXPECT_NE(bytes, AsciiBytes("<not a regular file>")) << relative;
                EXPECT_LE(bytes.size(), changed.size());
            }
            if (HasFailure()) {
                return;
            }
        }
    }
    // The sweep reached all three outcomes, so it did not merely test one path over and over.
    EXPECT_GT(outcomes[0], 0u);
    EXPECT_GT(outcomes[1], 0u);
    EXPECT_GT(outcomes[2], 0u);
}

}  // namespace
}  // namespace orvane::testing
