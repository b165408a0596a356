// The header record `orvane pack` writes: from the JSON `orvane info --json` prints, from the
// per-field options, and from defaults for whatever neither gives.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "chunk_bytes.h"
#include "header_fields.h"

namespace orvane::pack {

// The text fields, in the order of kHeaderTextFields.
inline constexpr std::size_t kTextFieldCount = listing::kHeaderTextFields.size();

struct PackHeader {
    std::int32_t vers = 3;
    std::array<unsigned char, 10> guid{};
    std::array<unsigned char, 10> uuid{};
    std::optional<FileTimeBytes> ftim;  // the packing time when not given
    std::int32_t dire = 0;
    std::array<std::u16string, kTextFieldCount> texts;
};

// Takes every field the document names. `fsiz` is accepted and left out: the archive's own
// length is written there; so is `ftim_utc`, a readable copy of `ftim`. The reason when the document is not such a record (not JSON, an
// unknown key, a value of the wrong kind or width).
std::optional<std::string> ApplyInfoJson(const std::string& document, PackHeader& header);

// The root chunk's attributes (VERS, then FSIZ = `archiveLength`) and the HEAD chunk's (all
// fourteen tags, in the header record's order).
writer::Bytes RootAttributes(const PackHeader& header, std::int32_t archiveLength);
writer::Bytes HeadAttributes(const PackHeader& header, const FileTimeBytes& packingTime);

}  // namespace orvane::pack
