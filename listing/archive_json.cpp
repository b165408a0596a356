// The file table and the header record of an opened archive as JSON documents.
#include "archive_json.h"

#include <vector>

#include "archive_cut.h"

#include "file_time_text.h"
#include "header_fields.h"
#include "hex_text.h"
#include "json_text.h"
#include "native_path.h"

namespace orvane::listing {

// Turns the reader's entries and header fields into JSON in two passes. Each function first
// gathers the stored UTF-16 texts into one list and makes a JsonTexts from it, then fills the
// document through Value and prints it through Dump of that same object. ordered_json keeps
// insertion order, so the order of the assignments is the order of the keys in the output.
std::string FileTableJson(const CHv3Reader& reader, const std::vector<bool>& shown) {
    std::vector<FileEntry> entries;
    std::vector<std::u16string_view> names;
    for (int index = 0; index < reader.GetEntryCount(); ++index) {
        entries.push_back(reader.GetEntry(index));
    }
    // The views point into `entries`, so they are taken only once it has stopped growing: a
    // reallocation could leave earlier ones dangling.
    for (const FileEntry& entry : entries) {
        names.push_back(entry.name);
    }
    const text::JsonTexts texts(names);

    nlohmann::ordered_json table = nlohmann::ordered_json::array();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // With flags {false, true} the only row is the second entry, still with index 1.
        if (!shown.empty() && !shown[index]) {
            continue;
        }
        const FileEntry& entry = entries[index];
        // An entry without a checksum has crc 0; has_crc tells it from a stored 0.
        nlohmann::ordered_json row = {
            {"index", index},
            {"name", texts.Value(entry.name)},
            {"shown_name", texts.Value(platform::ListedEntryName(entry.name))},
            {"position", entry.position},
            {"size", entry.size},
            {"crc", entry.crc},
            {"has_crc", entry.hasCrc},
            {"mtime", text::LowerHex(entry.mtime)},
        };
        if (const std::optional<std::string> date = text::UtcDateText(entry.mtime)) {
            row["mtime_utc"] = *date;
        }
        if (reader.Cut()) {
            row["whole"] = reader.DataInFile(entry);
        }
        table.push_back(std::move(row));
    }
    nlohmann::ordered_json document;
    // Only for an archive cut short: where it ends and how many entries it lost (null when the
    // entries after the cut cannot be counted); each entry then says whether its data is whole.
    if (const std::optional<CutSummary> cut = SummarizeCut(reader)) {
        // Both branches are wrapped as JSON values because a count and nullptr share no type.
        document["cut"] = {{"file_size", cut->fileSize},
                           {"entries_lost", cut->tableWhole ? nlohmann::ordered_json(cut->dataCut)
                                                            : nlohmann::ordered_json(nullptr)}};
    }
    document["entries"] = std::move(table);
    return texts.Dump(document);
}

// Unlike HeaderRecordText, this keeps empty texts and zero numbers, so only ftim_utc can be
// absent.
std::string HeaderRecordJson(const CHv3Reader& reader) {
    std::vector<std::u16string_view> allTexts;
    for (const HeaderTextField& field : kHeaderTextFields) {
        // The getters return references, so these views stay valid without copies.
        allTexts.push_back((reader.*field.get)());
    }
    const text::JsonTexts texts(allTexts);

    nlohmann::ordered_json document;
    document["vers"] = reader.Vers();
    document["fsiz"] = reader.Fsiz();
    document["guid"] = text::LowerHex(reader.Guid());
    document["uuid"] = text::LowerHex(reader.Uuid());
    document["ftim"] = text::LowerHex(reader.Ftim());
    if (const std::optional<std::string> date = text::UtcDateText(reader.Ftim())) {
        document["ftim_utc"] = *date;
    }
    document["dire"] = reader.Dire();
    for (const HeaderTextField& field : kHeaderTextFields) {
        document[field.key] = texts.Value((reader.*field.get)());
    }
    return texts.Dump(document);
}

}  // namespace orvane::listing
