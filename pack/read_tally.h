// What every source of an entry's bytes keeps while the writer copies them: their CRC-32, and
// word of each block for the progress bar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "crc32.h"

namespace orvane::pack {

class ReadTally {
public:
    explicit ReadTally(std::function<void(std::size_t)> onRead) : m_onRead(std::move(onRead)) {}

    // Takes `count` bytes just read into `buffer`, and returns `count`.
    std::size_t Take(const unsigned char* buffer, std::size_t count) {
        m_crc = platform::Crc32Update(m_crc, buffer, count);
        if (m_onRead && count > 0) {
            m_onRead(count);
        }
        return count;
    }
    // A new entry's bytes start.
    void Restart() { m_crc = 0; }
    std::uint32_t Crc() const { return m_crc; }

private:
    std::uint32_t m_crc = 0;
    std::function<void(std::size_t)> m_onRead;
};

}  // namespace orvane::pack
