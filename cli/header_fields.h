// The header record's text fields in output order: how info shows each, which tag holds it, and
// which option of pack sets it. Every command that names these fields takes them from here.
#pragma once

#include <array>
#include <string>

#include "hv3_reader.h"

namespace orvane::cli {

struct HeaderTextField {
    const char* key;         // in info --json, and in the --info document pack reads
    const char* label;       // in info's text
    TagCode tag;             // the HEAD attribute
    const char* option;      // pack's option that sets it
    const char* optionHelp;
    const std::u16string& (CHv3Reader::*get)() const;
};

inline constexpr std::array<HeaderTextField, 10> kHeaderTextFields = {{
    {"titl", "Title", tags::kTitl, "--title", "Title (TITL)", &CHv3Reader::Titl},
    {"isbn", "ISBN", tags::kIsbn, "--isbn", "ISBN (ISBN)", &CHv3Reader::Isbn},
    {"wrtr", "Writer", tags::kWrtr, "--writer", "Writer (WRTR)", &CHv3Reader::Wrtr},
    {"publ", "Publisher", tags::kPubl, "--publisher", "Publisher (PUBL)", &CHv3Reader::Publ},
    {"date", "Date", tags::kDate, "--date", "Date, as text (DATE)", &CHv3Reader::Date},
    {"genr", "Genre", tags::kGenr, "--genre", "Genre (GENR)", &CHv3Reader::Genr},
    {"copy", "Copyright", tags::kCopy, "--copyright", "Copyright (COPY)", &CHv3Reader::Copy},
    {"link", "Link", tags::kLink, "--link", "Link (LINK)", &CHv3Reader::Link},
    {"makr", "Maker", tags::kMakr, "--maker", "Maker (MAKR)", &CHv3Reader::Makr},
    {"comt", "Comment", tags::kComt, "--comment", "Comment (COMT)", &CHv3Reader::Comt},
}};

}  // namespace orvane::cli
