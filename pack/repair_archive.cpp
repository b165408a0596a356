// `orvane repair`: what a damaged or cut archive still holds whole, written as a new archive.
#include "repair_archive.h"

#include <algorithm>

#include "crc32.h"
#include "header_fields.h"
#include "messages.h"
#include "output_archive.h"
#include "pack_header.h"
#include "stored_entry_source.h"
#include "system_reason.h"

namespace orvane::pack {

namespace fs = std::filesystem;
using namespace orvane::writer;

namespace {

// Takes the data of an entry that is only checked, not copied.
class DiscardSink final : public EntrySink {
public:
    std::error_code Write(const char*, std::size_t) override { return {}; }
};

// The header record as the archive holds it, its own time included.
PackHeader HeaderOf(const CHv3Reader& reader) {
    PackHeader header;
    header.vers = reader.Vers();
    header.guid = reader.Guid();
    header.uuid = reader.Uuid();
    header.ftim = reader.Ftim();
    header.dire = reader.Dire();
    for (std::size_t i = 0; i < kTextFieldCount; ++i) {
        header.texts[i] = (reader.*listing::kHeaderTextFields[i].get)();
    }
    return header;
}

// An entry as the new table lays it out: the stored checksum and time as they stand, a time of
// all zeros being no time.
WriterEntry LaidOut(const FileEntry& entry) {
    WriterEntry laid{entry.name, static_cast<std::uint64_t>(std::max(entry.size, 0)), std::nullopt, std::nullopt};
    if (entry.hasCrc) {
        laid.crc = entry.crc;
    }
    if (entry.mtime != FileTimeBytes{}) {
        laid.mtime = entry.mtime;
    }
    return laid;
}

enum class PassEnd { Written, Again, Failed, Stopped };

// One pass over the archive: the entries not left out are copied into a new archive while their
// checksums are judged. Damage found on the way (an entry that cannot be read whole, a checksum
// that does not match) leaves that entry out and dooms the pass; it then only reads on, to learn
// all the damage at once, and the next pass writes without those entries. As each pass leaves
// out more entries than the one before, the passes end; a sound archive takes one.
class RepairPass {
public:
    RepairPass(CHv3Reader& reader, const ArchiveFile& data, const RepairOptions& options, const PackHooks& hooks,
               std::vector<bool>& leftOut, std::vector<std::optional<EntryOutcome>>& unreadable,
               std::vector<std::optional<ChecksumMismatch>>& damaged)
        : m_reader(reader), m_data(data), m_options(options), m_hooks(hooks), m_leftOut(leftOut),
          m_unreadable(unreadable), m_damaged(damaged), m_judge(reader.Crc32Marked()) {}

    PassEnd Run(const fs::path& repaired, std::uint32_t& written, PackProblem& problem) {
        ArchiveContents contents;
        if (!Contents(contents)) {
            problem = {repaired.native(), _("the repaired archive would pass the 2147483647 bytes an archive can hold")};
            return PassEnd::Failed;
        }
        written = static_cast<std::uint32_t>(contents.entries.size());
        std::uint64_t total = 0;
        for (const WriterEntry& entry : contents.entries) {
            total += entry.size;
        }
        OutputArchive output;
        if (const std::error_code error = output.Open(repaired)) {
            problem = {repaired.native(), Fill(_("cannot create the archive ({reason})"), {{"reason", platform::SystemReason(error)}})};
            return PassEnd::Failed;
        }
        if (m_hooks.start) {
            m_hooks.start(total);
        }
        CHv3Writer writer(output, std::move(contents));
        m_writing = writer.Begin() == WriteStatus::kOk;
        if (!m_writing) {
            NoteOutputFailure(output);
        }
        for (std::uint32_t index = 0; index < m_reader.Entries().size() && !m_outputError && !StopRequested(m_hooks.stop);
             ++index) {
            Entry(index, writer, output);
        }
        const PassEnd end = End(writer, output);
        if (end != PassEnd::Written) {
            output.Discard();
            if (end == PassEnd::Failed) {
                problem = m_outputError ? PackProblem{repaired.native(), Fill(_("cannot write the archive ({reason})"), {{"reason", platform::SystemReason(m_outputError)}})}
                                        : PackProblem{{}, _("the archive changed while it was being repaired")};
            }
            return end;
        }
        if (const std::error_code error = output.Commit()) {
            problem = {repaired.native(), Fill(_("cannot write the archive ({reason})"), {{"reason", platform::SystemReason(error)}})};
            return StopRequested(m_hooks.stop) ? PassEnd::Stopped : PassEnd::Failed;
        }
        return PassEnd::Written;
    }

private:
    // The new archive's layout: the entries not left out, under the archive's header record; false
    // when it would be too large.
    bool Contents(ArchiveContents& contents) {
        const PackHeader header = HeaderOf(m_reader);
        contents.headAttributes = HeadAttributes(header, *header.ftim);
        // Every checksum kept is the archive's own, or the CRC-32 of the data: the mark stays true.
        contents.crc32Mark = m_reader.Crc32Marked();
        m_slots.assign(m_reader.Entries().size(), 0);
        for (std::uint32_t index = 0; index < m_reader.Entries().size(); ++index) {
            if (!m_leftOut[index]) {
                m_slots[index] = contents.entries.size();
                contents.entries.push_back(LaidOut(m_reader.Entries()[index]));
            }
        }
        contents.rootAttributes = RootAttributes(header, 0);
        const ArchiveLayout layout = LayOut(contents);
        if (!layout.Fits()) {
            return false;
        }
        contents.rootAttributes = RootAttributes(header, static_cast<std::int32_t>(layout.archiveLength));
        return true;
    }

    void Entry(std::uint32_t index, CHv3Writer& writer, OutputArchive& output) {
        if (m_leftOut[index]) {
            if (!m_unreadable[index] && !m_damaged[index]) {
                Check(index);  // left out before any pass for the cut: what extraction says of it
            }
            return;
        }
        std::optional<std::uint32_t> crc;
        if (m_writing) {
            StoredEntrySource source(m_data, m_reader.Entries()[index], m_hooks.advance, m_hooks.stop);
            const WriteStatus status = writer.CopyEntry(m_slots[index], source);
            if (status == WriteStatus::kOk && source.Whole()) {
                crc = source.Crc();
            } else {
                m_writing = false;
                if (status == WriteStatus::kOutputFailed) {
                    NoteOutputFailure(output);
                }
            }
        }
        if (!crc && !(crc = Check(index))) {
            return;
        }
        for (const ChecksumMismatch& mismatch : m_judge.Judge(index, m_reader.Entries()[index], *crc)) {
            m_damaged[mismatch.index] = mismatch;
            if (m_options.keepDamaged) {
                writer.SetEntryCrc(m_slots[mismatch.index], mismatch.computed);
            } else {
                LeaveOut(mismatch.index);
            }
        }
    }

    // Entry `index` read as extraction reads it: its checksum when whole, else its outcome kept
    // and the entry left out.
    std::optional<std::uint32_t> Check(std::uint32_t index) {
        DiscardSink sink;
        const std::int32_t code = m_reader.ReadEntry(index, sink, platform::Crc32Update);
        if (code == kExtractStopped || StopRequested(m_hooks.stop)) {
            return std::nullopt;
        }
        if (code != 0) {
            m_unreadable[index] = CopyOutcome(m_reader, index, code);
            LeaveOut(index);
            return std::nullopt;
        }
        if (m_leftOut[index]) {
            // Left out for the cut, yet read whole: it goes into the next pass.
            m_leftOut[index] = false;
            m_again = true;
        }
        return m_reader.LastExtraction().checksum.value_or(0);
    }

    void NoteOutputFailure(const OutputArchive& output) {
        m_outputError = output.Error() ? output.Error() : std::make_error_code(std::errc::io_error);
    }

    void LeaveOut(std::uint32_t index) {
        if (!m_leftOut[index]) {
            m_leftOut[index] = true;
            m_again = true;
            m_writing = false;
        }
    }

    PassEnd End(CHv3Writer& writer, OutputArchive& output) {
        if (StopRequested(m_hooks.stop)) {
            return PassEnd::Stopped;
        }
        if (m_outputError) {
            return PassEnd::Failed;  // another pass would meet the same output
        }
        if (m_again) {
            return PassEnd::Again;
        }
        if (!m_writing) {
            // Nothing new left out, yet the copy failed: the archive changed between the copy
            // and the check of the same entry.
            return PassEnd::Failed;
        }
        if (writer.Finish() != WriteStatus::kOk) {
            NoteOutputFailure(output);
            return PassEnd::Failed;
        }
        return PassEnd::Written;
    }

    CHv3Reader& m_reader;
    const ArchiveFile& m_data;
    const RepairOptions& m_options;
    const PackHooks& m_hooks;
    std::vector<bool>& m_leftOut;
    std::vector<std::optional<EntryOutcome>>& m_unreadable;
    std::vector<std::optional<ChecksumMismatch>>& m_damaged;
    ChecksumJudge m_judge;
    std::vector<std::size_t> m_slots;  // each entry's place in the new table
    bool m_writing = true;
    bool m_again = false;
    std::error_code m_outputError;
};

}  // namespace

PackEnd RepairArchive(CHv3Reader& reader, const fs::path& repaired,
                      const RepairOptions& options, const PackHooks& hooks, RepairFindings& findings,
                      PackProblem& problem) {
    findings = {};
    reader.SetStopFlag(hooks.stop);
    const std::size_t count = reader.Entries().size();
    std::vector<bool> leftOut(count);
    for (std::size_t index = 0; index < count; ++index) {
        leftOut[index] = !reader.DataInFile(reader.Entries()[index]);
    }
    std::vector<std::optional<EntryOutcome>> unreadable(count);
    std::vector<std::optional<ChecksumMismatch>> damaged(count);
    for (;;) {
        RepairPass pass(reader, reader.File(), options, hooks, leftOut, unreadable, damaged);
        const PassEnd end = pass.Run(repaired, findings.written, problem);
        if (end == PassEnd::Again) {
            continue;
        }
        for (std::size_t index = 0; index < count; ++index) {
            if (unreadable[index]) {
                findings.unreadable.push_back(*unreadable[index]);
            }
            if (damaged[index]) {
                findings.damaged.push_back(*damaged[index]);
            }
        }
        return end == PassEnd::Written ? PackEnd::Written : end == PassEnd::Stopped ? PackEnd::Stopped : PackEnd::Failed;
    }
}

}  // namespace orvane::pack
