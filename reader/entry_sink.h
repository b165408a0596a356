// Where the reader delivers an entry's data as it copies it: a file, standard output, a checksum.
#pragma once

#include <cstddef>
#include <system_error>

namespace orvane {

class EntrySink {
public:
    // Takes all of `data`, or gives the OS reason why it could not (a full disk, a closed pipe).
    virtual std::error_code Write(const char* data, std::size_t size) = 0;

protected:
    ~EntrySink() = default;
};

}  // namespace orvane
