// Looking texts up in a compiled GNU message catalog (.mo) without gettext: the Windows command
// line carries its Korean catalog inside the program (see messages.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orvane::report {

class MessageCatalog {
public:
    MessageCatalog() = default;
    // Finds nothing when `file` is not a well-formed little-endian catalog. The bytes must
    // outlive the catalog.
    explicit MessageCatalog(std::span<const unsigned char> file);

    // The translation of `english` (of a plural entry's singular: its first form), or nullptr.
    const char* Find(std::string_view english) const;

private:
    // String `index` of the table at `table`: its text up to the first NUL; empty when the
    // table entry points outside the file.
    std::string_view StringAt(std::uint32_t table, std::uint32_t index) const;

    std::span<const unsigned char> m_file;
    std::uint32_t m_count = 0;
    std::uint32_t m_originals = 0;     // where the table of the English texts starts
    std::uint32_t m_translations = 0;  // where the table of their translations starts
};

// The catalog compiled from po/ko.po at build time (Windows builds).
std::span<const unsigned char> KoreanCatalog();

}  // namespace orvane::report
