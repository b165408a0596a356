// The header record's text fields in output order: how info shows each, which tag holds it, and
// which option of pack sets it. Every command that names these fields takes them from here.
#pragma once

#include <array>
#include <string>

#include "hv3_reader.h"
#include "message_text.h"

namespace orvane::listing {

struct HeaderTextField {
    const char* key;         // in info --json, and in the --info document pack reads
    const char* label;       // in info's text, marked for translation
    TagCode tag;             // the HEAD attribute
    const char* option;      // pack's option that sets it
    const char* optionHelp;  // marked for translation, translated where the help is made
    const std::u16string& (CHv3Reader::*get)() const;
};

inline constexpr std::array<HeaderTextField, 10> kHeaderTextFields = {{
    {"titl", N_("Title"), tags::kTitl, "--title", N_("Title (TITL)"), &CHv3Reader::Titl},
    {"isbn", "ISBN", tags::kIsbn, "--isbn", N_("ISBN (ISBN)"), &CHv3Reader::Isbn},
    {"wrtr", N_("Writer"), tags::kWrtr, "--writer", N_("Writer (WRTR)"), &CHv3Reader::Wrtr},
    {"publ", N_("Publisher"), tags::kPubl, "--publisher", N_("Publisher (PUBL)"), &CHv3Reader::Publ},
    {"date", N_("Date"), tags::kDate, "--date", N_("Date, as text (DATE)"), &CHv3Reader::Date},
    {"genr", N_("Genre"), tags::kGenr, "--genre", N_("Genre (GENR)"), &CHv3Reader::Genr},
    {"copy", N_("Copyright"), tags::kCopy, "--copyright", N_("Copyright (COPY)"), &CHv3Reader::Copy},
    {"link", N_("Link"), tags::kLink, "--link", N_("Link (LINK)"), &CHv3Reader::Link},
    {"makr", N_("Maker"), tags::kMakr, "--maker", N_("Maker (MAKR)"), &CHv3Reader::Makr},
    {"comt", N_("Comment"), tags::kComt, "--comment", N_("Comment (COMT)"), &CHv3Reader::Comt},
}};

}  // namespace orvane::listing
