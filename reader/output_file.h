// The file an entry is written to: opened without following links or blocking, written in
// blocks, closed on scope exit.
#pragma once

#include <cstddef>
#include <filesystem>

namespace orvane {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates `path`, or truncates the ordinary file already there, for writing; false when it
    // cannot. Whatever else stands at `path` (a link, a pipe, a device, a file with a second
    // name) is removed and replaced by a new file, so nothing outside the path's own folder is
    // ever opened for writing, and the open never waits on a pipe or a device.
    bool Open(const std::filesystem::path& path);
    // Write errors are not reported: a full disk leaves a shorter file, as the caller expects.
    void Write(const char* data, std::size_t size);

private:
#ifdef _WIN32
    void* m_handle = nullptr;  // a HANDLE; windows.h stays out of this header
#else
    int m_fd = -1;
#endif
};

// True when a folder that `relative` passes through below `folder` is a link (a symbolic link,
// or a junction or other reparse point on Windows): writing there would leave `folder`. `folder`
// itself is trusted and may be a link. A component that is missing is not a link: the open then
// simply fails.
bool PassesThroughLinkedFolder(const std::filesystem::path& folder,
                               const std::filesystem::path& relative);

}  // namespace orvane
