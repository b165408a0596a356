// Looking texts up in a compiled GNU message catalog (.mo): a header, then two tables of
// (length, offset) pairs, the English texts sorted, their translations in the same order.
#include "message_catalog.h"

#include <cstring>

#include "tag_code.h"

namespace orvane::report {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;  // as msgfmt writes it on a little-endian machine
constexpr std::size_t kHeaderSize = 28;

}  // namespace

MessageCatalog::MessageCatalog(std::span<const unsigned char> file) {
    if (file.size() < kHeaderSize || LoadU32(file.data()) != kMagic) {
        return;
    }
    const std::uint64_t count = LoadU32(file.data() + 8);
    const std::uint64_t originals = LoadU32(file.data() + 12);
    const std::uint64_t translations = LoadU32(file.data() + 16);
    if (originals + count * 8 > file.size() || translations + count * 8 > file.size()) {
        return;
    }
    m_file = file;
    m_count = static_cast<std::uint32_t>(count);
    m_originals = static_cast<std::uint32_t>(originals);
    m_translations = static_cast<std::uint32_t>(translations);
}

std::string_view MessageCatalog::StringAt(std::uint32_t table, std::uint32_t index) const {
    const std::size_t entry = table + std::size_t{index} * 8;
    const std::uint64_t length = LoadU32(m_file.data() + entry);
    const std::uint64_t offset = LoadU32(m_file.data() + entry + 4);
    if (offset + length >= m_file.size() || m_file[offset + length] != 0) {
        return {};
    }
    const auto* text = reinterpret_cast<const char*>(m_file.data() + offset);
    return {text, std::strlen(text)};  // a plural entry's first form, or the whole text
}

const char* MessageCatalog::Find(std::string_view english) const {
    std::uint32_t low = 0;
    std::uint32_t high = m_count;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const std::string_view original = StringAt(m_originals, middle);
        const int order = original.compare(english);
        if (order == 0) {
            const std::string_view translation = StringAt(m_translations, middle);
            return translation.empty() ? nullptr : translation.data();
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return nullptr;
}

}  // namespace orvane::report
