// Where a converted archive's bytes go: a file that gets its name only once it is whole, or
// standard output.
#include "convert_output.h"

#include "console_output.h"

namespace orvane::convert {

std::error_code FileOutput::Open(const std::filesystem::path& path, const FileIdentity& archive) {
    const std::error_code error = m_file.Open(path);
    m_file.Protect(archive);
    return error;
}

std::error_code FileOutput::Write(const void* data, std::size_t size) {
    return m_file.Write(static_cast<const char*>(data), size);
}

std::error_code FileOutput::Commit() {
    if (const std::error_code error = m_file.Finish()) {
        m_file.Discard();
        return error;
    }
    return m_file.Commit();
}

std::error_code StandardOutput::Write(const void* data, std::size_t size) {
    return platform::WriteStandardOutputBytes(static_cast<const char*>(data), size);
}

}  // namespace orvane::convert
