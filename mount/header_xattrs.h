// The archive's header record as extended attributes of the mount's root.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hv3_reader.h"

namespace orvane::mount {

// Name and value, in a fixed order: "user.hv3.title" and the other texts as UTF-8 (an unpaired
// surrogate becomes U+FFFD), the integers in decimal, the raw byte fields in lower-case hex, and
// "user.hv3.time_utc" when the FTIM bytes are a date. Every field is listed, empty ones too, so a
// script finds the same names on every archive.
using ExtendedAttributes = std::vector<std::pair<std::string, std::string>>;
ExtendedAttributes HeaderAttributes(const CHv3Reader& reader);

}  // namespace orvane::mount
