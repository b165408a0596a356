// Fuzz target: Open, then GetEntry and ExtractEntry of every entry, on arbitrary archive bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_scratch.h"
#include "hv3_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    static const fuzzing::ScratchFolder scratch("reader");
    const std::filesystem::path archive = scratch.path() / "input.hv3";
    const std::filesystem::path output = scratch.path() / "entry";
    fuzzing::WriteBytes(archive, data, size);
    {
        CHv3Reader reader;
        if (reader.Open(archive) == 0) {
            // Every entry goes to the same file: each extraction creates or truncates it, so the
            // disk holds at most one entry's bytes, never more than the input's size.
            const int count = reader.GetEntryCount();
            for (int index = 0; index < count; ++index) {
                const FileEntry entry = reader.GetEntry(index);
                if (entry.name.size() > size) {
                    std::abort();  // a name can only come from the input's own bytes
                }
                reader.ExtractEntry(output, static_cast<std::uint32_t>(index));
            }
            reader.GetEntry(count);
            reader.ExtractEntry(output, static_cast<std::uint32_t>(count));
        }
    }
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    return 0;
}
