// Fuzz target: OpenSalvaging on arbitrary archive bytes, then every kept entry copied out; what a
// salvaged archive keeps must hold the promises a front end builds on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_scratch.h"
#include "hv3_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    static const fuzzing::ScratchFolder scratch("salvage");
    const std::filesystem::path archive = scratch.path() / "input.hv3";
    const std::filesystem::path output = scratch.path() / "entry";
    fuzzing::WriteBytes(archive, data, size);
    {
        CHv3Reader reader;
        const int opened = reader.OpenSalvaging(archive);
        CHv3Reader plain;
        const bool plainOpened = plain.Open(archive) == 0;
        // Whatever Open takes, the salvaging open takes the same way, with the same cut (one that
        // lies past every header, which Open finds itself); where Open refuses, an archive kept
        // all the same always tells its cut.
        const bool sameAsOpen = opened == 0 && plain.GetEntryCount() == reader.GetEntryCount() &&
                                plain.Cut().has_value() == reader.Cut().has_value();
        if ((plainOpened && !sameAsOpen) || (!plainOpened && opened == 0 && !reader.Cut())) {
            std::abort();
        }
        if (opened == 0) {
            if (reader.Cut() && reader.Cut()->fileSize != static_cast<std::int64_t>(size)) {
                std::abort();
            }
            const int count = reader.GetEntryCount();
            for (int index = 0; index < count; ++index) {
                const FileEntry entry = reader.GetEntry(index);
                if (entry.name.size() > size) {
                    std::abort();  // a name can only come from the input's own bytes
                }
                const std::int32_t code = reader.ExtractEntry(output, static_cast<std::uint32_t>(index));
                // Data that lies inside the file is never reported cut short.
                if (code == kExtractTruncated && reader.DataInFile(entry)) {
                    std::abort();
                }
            }
        } else if (reader.GetEntryCount() != 0) {
            std::abort();  // a refused archive keeps nothing
        }
    }
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    return 0;
}
