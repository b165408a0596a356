// The header record's text fields in output order, with the key each is shown under.
#pragma once

#include <array>
#include <string>

#include "hv3_reader.h"

namespace orvane::cli {

struct HeaderTextField {
    const char* key;
    const std::u16string& (CHv3Reader::*get)() const;
};

inline constexpr std::array<HeaderTextField, 10> kHeaderTextFields = {{
    {"titl", &CHv3Reader::Titl},
    {"isbn", &CHv3Reader::Isbn},
    {"wrtr", &CHv3Reader::Wrtr},
    {"publ", &CHv3Reader::Publ},
    {"date", &CHv3Reader::Date},
    {"genr", &CHv3Reader::Genr},
    {"copy", &CHv3Reader::Copy},
    {"link", &CHv3Reader::Link},
    {"makr", &CHv3Reader::Makr},
    {"comt", &CHv3Reader::Comt},
}};

}  // namespace orvane::cli
