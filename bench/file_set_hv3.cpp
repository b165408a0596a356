// A file set as an HV3 archive, through the archive writer, its content generated block by block.
#include <fstream>

#include "chunk_bytes.h"
#include "crc32.h"
#include "file_set_writers.h"
#include "hv3_writer.h"

namespace orvane::bench {

namespace {

using namespace orvane::writer;

// File `index`'s generated content, read from the start, and its CRC-32 as it goes.
class ContentSource final : public EntrySource {
public:
    ContentSource(std::size_t index, std::uint64_t size) : m_index(index), m_size(size) {}
    std::size_t Read(unsigned char* buffer, std::size_t capacity) override {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, m_size - m_offset));
        FillContent(m_index, m_offset, buffer, count);
        m_crc = platform::Crc32Update(m_crc, buffer, count);
        m_offset += count;
        return count;
    }
    std::uint32_t Crc() const { return m_crc; }

private:
    std::size_t m_index;
    std::uint64_t m_size;
    std::uint64_t m_offset = 0;
    std::uint32_t m_crc = 0;
};

// ASCII names become UTF-16 code units one for one.
std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

bool WriteHv3Archive(const std::filesystem::path& path, const FileSet& set) {
    ArchiveContents contents;
    contents.rootAttributes = Record("VERS", Int32Value(1));
    contents.headAttributes = Record("TITL", TextValue(u"Orvane benchmark"));
    for (const BenchFile& file : set.files) {
        contents.entries.push_back({Utf16(file.name), file.size, 0, orvane::FileTimeBytes{}});
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    StreamSink sink(out);
    CHv3Writer writer(sink, std::move(contents));
    WriteStatus status = writer.Begin();
    for (std::size_t i = 0; status == WriteStatus::kOk && i < set.files.size(); ++i) {
        ContentSource source(i, set.files[i].size);
        status = writer.CopyEntry(i, source);
        // Each entry carries its CRC-32, as `orvane pack` writes it, so that unpacking checks
        // every entry as it would a real archive's.
        writer.SetEntryCrc(i, source.Crc());
    }
    if (status == WriteStatus::kOk) {
        status = writer.Finish();
    }
    out.close();
    return status == WriteStatus::kOk && static_cast<bool>(out);
}

}  // namespace orvane::bench
