// The header record's text fields in output order, with the JSON key and the label of each.
#pragma once

#include <array>
#include <string>

#include "hv3_reader.h"

namespace orvane::cli {

struct HeaderTextField {
    const char* key;
    const char* label;
    const std::u16string& (CHv3Reader::*get)() const;
};

inline constexpr std::array<HeaderTextField, 10> kHeaderTextFields = {{
    {"titl", "Title", &CHv3Reader::Titl},
    {"isbn", "ISBN", &CHv3Reader::Isbn},
    {"wrtr", "Writer", &CHv3Reader::Wrtr},
    {"publ", "Publisher", &CHv3Reader::Publ},
    {"date", "Date", &CHv3Reader::Date},
    {"genr", "Genre", &CHv3Reader::Genr},
    {"copy", "Copyright", &CHv3Reader::Copy},
    {"link", "Link", &CHv3Reader::Link},
    {"makr", "Maker", &CHv3Reader::Makr},
    {"comt", "Comment", &CHv3Reader::Comt},
}};

}  // namespace orvane::cli
