// The file an entry is written to: created or truncated, written in blocks, closed on scope exit.
#include "output_file.h"

namespace orvane {

bool OutputFile::Open(const std::filesystem::path& path) {
    m_out.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
    return m_out.is_open();
}

void OutputFile::Write(const char* data, std::size_t size) {
    m_out.write(data, static_cast<std::streamsize>(size));
}

}  // namespace orvane
