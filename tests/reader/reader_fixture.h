// Shared helpers for the reader tests: archives on disk and readers opened on them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_archives.h"
#include "hv3_reader.h"
#include "temp_dir.h"

namespace orvane::testing {

class ReaderTest : public ::testing::Test {
protected:
    // Writes `bytes` as an archive and opens a fresh reader on it; returns Open's result.
    int OpenBytes(const Bytes& bytes) {
        archivePath = dir / "archive.hv3";
        WriteFile(archivePath, bytes);
        return reader.Open(archivePath);
    }

    std::vector<std::u16string> EntryNames() const {
        std::vector<std::u16string> names;
        for (int i = 0; i < reader.GetEntryCount(); ++i) {
            names.push_back(reader.GetEntry(i).name);
        }
        return names;
    }

    // Opens archivePath again without keeping entries (as orvane info does), by `salvaging` or
    // plain Open as `reader` was, and expects what `reader` found: the result, the count, where
    // each entry's data lies and whether it is whole, and the cut.
    void ExpectTheSameWithoutEntries(int expectedOpen, bool salvaging = false) const {
        CHv3Reader spans;
        spans.KeepEntries(false);
        ASSERT_EQ(salvaging ? spans.OpenSalvaging(archivePath) : spans.Open(archivePath), expectedOpen);
        if (expectedOpen != 0) {
            return;
        }
        EXPECT_TRUE(spans.Entries().empty());
        ASSERT_EQ(spans.GetEntryCount(), reader.GetEntryCount());
        for (int i = 0; i < reader.GetEntryCount(); ++i) {
            EXPECT_EQ(spans.GetEntry(i).position, reader.GetEntry(i).position) << i;
            EXPECT_EQ(spans.GetEntry(i).size, reader.GetEntry(i).size) << i;
            EXPECT_EQ(spans.EntryDataInFile(i), reader.DataInFile(reader.GetEntry(i))) << i;
        }
        ASSERT_EQ(spans.Cut().has_value(), reader.Cut().has_value());
        if (reader.Cut()) {
            EXPECT_EQ(spans.Cut()->fileSize, reader.Cut()->fileSize);
            EXPECT_EQ(spans.Cut()->tableWhole, reader.Cut()->tableWhole);
        }
    }

    TempDir dir;
    std::filesystem::path archivePath;
    CHv3Reader reader;
};

}  // namespace orvane::testing
