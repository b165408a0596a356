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

    TempDir dir;
    std::filesystem::path archivePath;
    CHv3Reader reader;
};

}  // namespace orvane::testing
