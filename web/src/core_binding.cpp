// The JS API's engine: the archives the page or the Node package opened, walked by the reader,
// shown by listing/, judged by the unpack rules and worded by report/. The archive is read
// through the file system of the WebAssembly module (web/js/archive_source.js serves it from
// the user's file in large blocks); what leaves is JSON and text, and for each entry where its
// bytes lie, so that JavaScript moves the data itself without taking the archive into memory.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "archive_checks.h"
#include "archive_cut.h"
#include "archive_file.h"
#include "archive_json.h"
#include "archive_text.h"
#include "checksum_judge.h"
#include "crc32.h"
#include "diagnostics.h"
#include "entry_name.h"
#include "entry_outcome.h"
#include "entry_selection.h"
#include "file_time_text.h"
#include "hv3_reader.h"
#include "captured_text.h"
#include "messages.h"
#include "native_path.h"
#include "path_pieces.h"
#include "utf16_text.h"

namespace orvane::web {

namespace {

struct OpenArchiveState {
    CHv3Reader reader;
    ArchiveFile data;  // the entries' headers are checked through it
    std::int64_t size = 0;
    ChecksumJudge judge;  // the entries' checksums, as JavaScript computed them while moving the data
    std::optional<CutSummary> cut;  // set when the file ends before the archive does
};

std::map<int, std::unique_ptr<OpenArchiveState>>& Archives() {
    static std::map<int, std::unique_ptr<OpenArchiveState>> archives;
    return archives;
}

// The text a call returns stays valid until the next call.
const char* Give(std::string text) {
    static std::string kept;
    kept = std::move(text);
    return kept.c_str();
}

// A JSON string of UTF-8 text; bytes beyond ASCII pass as they are (an unpaired surrogate's
// three-byte form becomes U+FFFD when JavaScript decodes it).
std::string Quoted(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + '"';
}

// A JSON string of UTF-16 text, everything beyond ASCII as \u escapes (unpaired surrogates
// included), as `orvane list --json` writes names: JSON.parse gives the same string.
void AppendQuoted16(std::u16string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7f && unit != u'"' && unit != u'\\') {
            out += static_cast<char>(unit);
        } else {
            out += "\\u";
            out += kHex[(unit >> 12) & 15];
            out += kHex[(unit >> 8) & 15];
            out += kHex[(unit >> 4) & 15];
            out += kHex[unit & 15];
        }
    }
    out += '"';
}

// The file table as `orvane list --json` gives it, made directly: a table of 100,000 entries
// takes a fraction of the time the general JSON library needs in WebAssembly.
std::string EntriesJson(const CHv3Reader& reader) {
    const bool cut = reader.Cut().has_value();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "{\"entries\":[";
    const std::vector<FileEntry>& entries = reader.Entries();
    out.reserve(entries.size() * 160);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const FileEntry& entry = entries[index];
        out += index == 0 ? "{\"index\":" : ",{\"index\":";
        out += std::to_string(index);
        out += ",\"name\":";
        AppendQuoted16(entry.name, out);
        out += ",\"shown_name\":";
        AppendQuoted16(platform::ListedEntryName(entry.name), out);
        out += ",\"position\":" + std::to_string(entry.position) + ",\"size\":" + std::to_string(entry.size) +
               ",\"crc\":" + std::to_string(entry.crc) + ",\"has_crc\":" + (entry.hasCrc ? "true" : "false") +
               ",\"mtime\":\"";
        for (const unsigned char byte : entry.mtime) {
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
        out += '"';
        if (const std::optional<std::string> date = text::UtcDateText(entry.mtime)) {
            out += ",\"mtime_utc\":\"" + *date + '"';
        }
        if (cut) {
            out += reader.DataInFile(entry) ? ",\"whole\":true" : ",\"whole\":false";
        }
        out += '}';
    }
    return out + "]}";
}

OpenArchiveState* Find(int id) {
    const auto found = Archives().find(id);
    return found == Archives().end() ? nullptr : found->second.get();
}

// Where an entry's bytes lie, checked as the reader checks them before a copy: the 16-byte
// header at its position must open a FILE chunk of the entry's size; the data follows it, and
// an archive that ends inside it yields what is there and the result "cut short".
struct EntrySpan {
    std::int32_t code = 0;
    std::int64_t offset = 0;
    std::int64_t length = 0;  // bytes present
};

EntrySpan SpanOf(const OpenArchiveState& state, const FileEntry& entry) {
    unsigned char raw[kChunkHeaderSize];
    if (state.data.ReadAt(entry.position, raw, kChunkHeaderSize) != kChunkHeaderSize) {
        return {kExtractBadFileChunk, 0, 0};
    }
    const ChunkHeader header = DecodeChunkHeader(raw);
    if (!IsFileChunkOfSize(header, entry.size)) {
        return {kExtractBadFileChunk, 0, 0};
    }
    EntrySpan span{0, EntryDataOffset(entry.position), 0};
    if (header.dataLength <= 0) {
        return span;
    }
    const std::int64_t present = std::max<std::int64_t>(0, state.size - span.offset);
    span.length = std::min<std::int64_t>(header.dataLength, present);
    if (span.length < header.dataLength) {
        span.code = kExtractTruncated;
    }
    return span;
}

std::string ReasonText(const EntryOutcome& outcome) {
    return EntryOutcomeReason(outcome, ::orvane::report::Translate);
}

// Why entry `index` cannot be copied whole, as the command line words it (an entry whose chunk
// lies past the end of a cut file is cut short, not damaged); empty when it can.
std::string SpanProblem(const OpenArchiveState& state, const FileEntry& entry, std::uint32_t index,
                        const EntrySpan& span) {
    if (span.code == 0) {
        return {};
    }
    ExtractionDetail detail;
    detail.bytesWritten = span.length;
    EntryOutcome outcome = CopyOutcome(entry, index, span.code, detail);
    if (state.cut) {
        outcome = ExplainedByCut(outcome, *state.cut);
    }
    return ReasonText(outcome);
}

// Mismatches as JSON: {"mismatches": [{"index", "name", "stored", "problem"}]}, the problem worded as the
// command line words it.
std::string MismatchesJson(const std::vector<ChecksumMismatch>& mismatches) {
    std::string json = "{\"mismatches\":[";
    for (std::size_t i = 0; i < mismatches.size(); ++i) {
        json += (i == 0 ? "{\"index\":" : ",{\"index\":") + std::to_string(mismatches[i].index) + ",\"name\":";
        AppendQuoted16(platform::ListedEntryName(mismatches[i].name), json);
        json += ",\"stored\":" + std::to_string(mismatches[i].stored) +
                ",\"problem\":" + Quoted(report::ChecksumMismatchReason(mismatches[i])) + "}";
    }
    return json + "]}";
}

std::vector<std::u16string> PatternList(const char* lines) {
    std::vector<std::u16string> patterns;
    std::string_view rest(lines == nullptr ? "" : lines);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (!line.empty()) {
            patterns.push_back(platform::Utf8ToUtf16Replacing(std::string(line)));
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return patterns;
}

}  // namespace

}  // namespace orvane::web

using namespace orvane;
using namespace orvane::web;

extern "C" {

EMSCRIPTEN_KEEPALIVE void orv_use_korean(int korean) {
    report::UseKoreanMessages(korean != 0);
}

// Opens the archive at `path` (its last piece the user's own file name): a positive id, or 0 with
// `*warning` set to the warning as JSON: {"kind": "not-an-archive" or "damaged", "text", "reason"}.
// An archive cut short is opened for what it holds, as the command line opens it (orv_cut_json).
EMSCRIPTEN_KEEPALIVE int orv_open(const char* path, const char** warning) {
    static int next = 1;
    auto state = std::make_unique<OpenArchiveState>();
    const NativeString native(path);
    const std::optional<PathPieces> pieces = SplitArchivePath(native);
    std::optional<ArchiveRefusal> refusal;
    if (!pieces) {
        refusal = ArchiveRefusal{UnpackWarning::NotAnArchive, {}};
    } else {
        // Read by its content whatever its name, as list, info, test and cat read it.
        refusal = OpenArchive(native, *pieces, state->reader, CutArchives::Salvage, ArchiveNames::ByContent);
    }
    if (refusal) {
        const bool notArchive = refusal->warning == UnpackWarning::NotAnArchive;
        // Nothing of a file that cannot be read says it is no archive: it cannot be opened.
        const std::string text = refusal->cause == RefusalCause::Unreadable ? std::string(_("cannot open the file"))
                                                                            : report::WarningText(refusal->warning);
        std::string json = "{\"kind\":" + Quoted(notArchive ? "not-an-archive" : "damaged") +
                           ",\"text\":" + Quoted(text) +
                           ",\"reason\":" + Quoted(report::RefusalReasonText(refusal->reason, refusal->cause)) + "}";
        *warning = Give(std::move(json));
        return 0;
    }
    if (!state->data.Open(path)) {
        *warning = Give("{\"kind\":\"damaged\",\"text\":" + Quoted(report::WarningText(UnpackWarning::DamagedOrTruncated)) +
                        ",\"reason\":\"\"}");
        return 0;
    }
    std::FILE* probe = std::fopen(path, "rb");
    if (probe != nullptr) {
        std::fseek(probe, 0, SEEK_END);
        state->size = ftello(probe);
        std::fclose(probe);
    }
    state->cut = SummarizeCut(state->reader);
    state->judge = ChecksumJudge(state->reader.Crc32Marked());
    const int id = next++;
    Archives()[id] = std::move(state);
    *warning = nullptr;
    return id;
}

// The refusal of an archive that cannot even be opened, as JSON ({"kind", "text", "reason"}):
// `code` is the system's name for why ("ENOENT"...), the reason its text as the command line
// gives it.
EMSCRIPTEN_KEEPALIVE const char* orv_unopenable_json(const char* code) {
    static const std::map<std::string, std::errc> kCodes = {
        {"ENOENT", std::errc::no_such_file_or_directory}, {"EACCES", std::errc::permission_denied},
        {"EPERM", std::errc::operation_not_permitted}, {"EISDIR", std::errc::is_a_directory},
        {"ENOTDIR", std::errc::not_a_directory}, {"ELOOP", std::errc::too_many_symbolic_link_levels},
        {"ENAMETOOLONG", std::errc::filename_too_long}, {"EMFILE", std::errc::too_many_files_open},
        {"EIO", std::errc::io_error},
    };
    const auto found = kCodes.find(code == nullptr ? "" : code);
    const std::error_code reason = found == kCodes.end() ? std::make_error_code(std::errc::io_error)
                                                         : std::make_error_code(found->second);
    const RefusalCause cause = found != kCodes.end() && found->second == std::errc::is_a_directory
                                   ? RefusalCause::Folder : RefusalCause::Unreadable;
    // As the command line: a folder is no archive, a file that cannot be read cannot be opened.
    const std::string text = cause == RefusalCause::Folder ? report::WarningText(UnpackWarning::NotAnArchive)
                                                           : std::string(_("cannot open the file"));
    return Give("{\"kind\":\"not-an-archive\",\"text\":" + Quoted(text) +
                ",\"reason\":" + Quoted(report::RefusalReasonText(reason, cause)) + "}");
}

// Takes the archive's checksums as CRC-32 whatever it says, as the command line's --crc32 does.
EMSCRIPTEN_KEEPALIVE void orv_assume_crc32(int id) {
    if (OpenArchiveState* state = Find(id)) {
        state->judge = ChecksumJudge(true);
    }
}

EMSCRIPTEN_KEEPALIVE void orv_close(int id) {
    Archives().erase(id);
}

// What a cut archive lost, as JSON: {"text", "reason", "entries": [index, ...]} (the warning, the
// command line's words for the cut, the entries whose data it reached), or null when whole.
EMSCRIPTEN_KEEPALIVE const char* orv_cut_json(int id) {
    const OpenArchiveState* state = Find(id);
    if (state == nullptr || !state->cut) {
        return nullptr;
    }
    std::string json = "{\"text\":" + Quoted(report::WarningText(UnpackWarning::DamagedOrTruncated)) +
                       ",\"reason\":" + Quoted(report::CutText(*state->cut)) + ",\"entries\":[";
    bool first = true;
    for (std::size_t index = 0; index < state->cut->entryCut.size(); ++index) {
        if (state->cut->entryCut[index]) {
            json += (first ? "" : ",") + std::to_string(index);
            first = false;
        }
    }
    return Give(json + "]}");
}

EMSCRIPTEN_KEEPALIVE const char* orv_header_json(int id) {
    const OpenArchiveState* state = Find(id);
    return state == nullptr ? nullptr : Give(listing::HeaderRecordJson(state->reader));
}

EMSCRIPTEN_KEEPALIVE const char* orv_entries_json(int id) {
    const OpenArchiveState* state = Find(id);
    return state == nullptr ? nullptr : Give(EntriesJson(state->reader));
}

// What `orvane info` prints (all: -a).
EMSCRIPTEN_KEEPALIVE const char* orv_info_text(int id, int all) {
    const OpenArchiveState* state = Find(id);
    return state == nullptr ? nullptr : Give(listing::HeaderRecordText(state->reader, all != 0));
}

// What `orvane list` prints (longForm: -l).
EMSCRIPTEN_KEEPALIVE const char* orv_list_text(int id, int longForm) {
    const OpenArchiveState* state = Find(id);
    if (state == nullptr) {
        return nullptr;
    }
    return Give(report::CapturedText([&](std::FILE* out) {
        listing::WriteFileTableText(state->reader, longForm != 0 ? listing::TableForm::Long : listing::TableForm::Short, out);
    }));
}

// Where entry `index`'s bytes lie, as JSON: {"code", "offset", "length", "problem"}; problem is
// the reason the command line gives when the entry cannot be read whole, else empty.
EMSCRIPTEN_KEEPALIVE const char* orv_entry_span(int id, int index) {
    const OpenArchiveState* state = Find(id);
    if (state == nullptr || index < 0 || index >= state->reader.GetEntryCount()) {
        return nullptr;
    }
    const FileEntry& entry = state->reader.Entries()[static_cast<std::size_t>(index)];
    const EntrySpan span = SpanOf(*state, entry);
    const std::string problem = SpanProblem(*state, entry, static_cast<std::uint32_t>(index), span);
    return Give("{\"code\":" + std::to_string(span.code) + ",\"offset\":" + std::to_string(span.offset) +
                ",\"length\":" + std::to_string(span.length) + ",\"problem\":" + Quoted(problem) + "}");
}

// The unpack of a whole archive as the driver would make it, as JSON: one item per entry in
// table order: "name" (as `orvane list` shows it), "path" (where it goes, '/' between folders, UTF-8) or null, "fate" ("write",
// "skip", "not-chosen", "superseded": a later entry takes the same path), "problem" (the reason
// shown for a skipped or failed entry), for entries to write where their bytes lie, and "lost"
// for those the archive's cut took (orv_cut_text counts them).
// `includes` and `excludes` are patterns one a line; windowsRules: judge names as Windows would
// (the browser may be saving onto any system).
EMSCRIPTEN_KEEPALIVE const char* orv_unpack_plan(int id, const char* includes, const char* excludes,
                                                  int windowsRules) {
    const OpenArchiveState* state = Find(id);
    if (state == nullptr) {
        return nullptr;
    }
    EntrySelection selection(PatternList(includes), PatternList(excludes));
    const std::vector<FileEntry>& entries = state->reader.Entries();
    std::vector<std::u16string> paths(entries.size());
    std::unordered_map<std::u16string, std::size_t> lastByPath;
    std::string json = "{\"entries\":[";
    std::vector<std::string> items(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const FileEntry& entry = entries[index];
        std::string item;
        if (!selection.Takes(entry.name)) {
            item = "\"fate\":\"not-chosen\",\"path\":null,\"problem\":\"\"";
        } else if (const NameProblem problem =
                       JudgeEntryName(entry.name, windowsRules != 0 ? NameRules::kWindows : NameRules::kPosix);
                   problem != NameProblem::None) {
            EntryOutcome outcome = OutcomeFor(entry, static_cast<std::uint32_t>(index));
            outcome.fate = EntryFate::Skipped;
            outcome.nameProblem = problem;
            item = "\"fate\":\"skip\",\"path\":null,\"problem\":" + Quoted(ReasonText(outcome));
        } else {
            std::u16string path = ComparableEntryName(entry.name);
            const EntrySpan span = SpanOf(*state, entry);
            const std::string reason = SpanProblem(*state, entry, static_cast<std::uint32_t>(index), span);
            item = "\"fate\":\"write\",\"path\":";
            AppendQuoted16(path, item);
            item += ",\"code\":" + std::to_string(span.code) + ",\"offset\":" + std::to_string(span.offset) +
                    ",\"length\":" + std::to_string(span.length) + ",\"problem\":" + Quoted(reason);
            lastByPath[path] = index;
            paths[index] = std::move(path);
        }
        items[index] = std::move(item);
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (index > 0) {
            json += ',';
        }
        const bool superseded = !paths[index].empty() && lastByPath[paths[index]] != index;
        json += "{\"index\":" + std::to_string(index) + ",\"name\":";
        AppendQuoted16(platform::ListedEntryName(entries[index].name), json);
        json += "," + items[index] + (superseded ? ",\"superseded\":true}" : "}");
    }
    json += "],\"unmatched\":[";
    bool first = true;
    for (const std::u16string& pattern : selection.UnmatchedIncludes()) {
        json += (first ? "" : ",") + Quoted(NameToUtf8(pattern));
        first = false;
    }
    return Give(json + "]}");
}

// Entry `index`, whose data JavaScript moved whole and summed (CRC-32) to `computed`: the
// mismatches now known, in table order, by the rule of `orvane unpack` (one non-empty entry that
// matches shows the archive stores CRC-32; mismatches before that proof are held until it comes).
EMSCRIPTEN_KEEPALIVE const char* orv_judge_checksum(int id, int index, std::uint32_t computed) {
    OpenArchiveState* state = Find(id);
    if (state == nullptr || index < 0 || index >= state->reader.GetEntryCount()) {
        return nullptr;
    }
    const auto entryIndex = static_cast<std::uint32_t>(index);
    return Give(MismatchesJson(state->judge.Judge(entryIndex, state->reader.Entries()[entryIndex], computed)));
}

// After the entries asked for: mismatches still held for want of proof are settled by reading a
// few other small entries, as `orvane cat` and `orvane unpack -i` do.
EMSCRIPTEN_KEEPALIVE const char* orv_settle_checksums(int id) {
    OpenArchiveState* state = Find(id);
    if (state == nullptr) {
        return nullptr;
    }
    return Give(MismatchesJson(SettleChecksums(state->reader, &platform::Crc32Update, state->judge)));
}

// A message in the language chosen (English as it is, or its Korean from the catalog).
EMSCRIPTEN_KEEPALIVE const char* orv_translate(const char* english) {
    return report::Translate(english);
}

}  // extern "C"
