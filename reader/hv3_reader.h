// CHv3Reader: opens one archive, walks its chunk tree once, and copies entries out.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "archive_file.h"
#include "attribute_record.h"
#include "checksum.h"
#include "chunk_header.h"
#include "copy_buffers.h"
#include "entry_sink.h"
#include "file_entry.h"
#include "stop_flag.h"
#include "walk_window.h"

namespace orvane {

// Result codes of ExtractEntry besides 0 (the whole entry was written) and -1 (a bad index, or
// the output file could not be opened).
inline constexpr std::int32_t kExtractBadFileChunk = 2001;  // no FILE chunk of the entry's size there
inline constexpr std::int32_t kExtractTruncated = 2002;     // the archive ended inside the data
// The output could not be written in full (a full disk, a quota, an I/O error), on a write or
// when the file was closed; LastExtraction().error says why.
inline constexpr std::int32_t kExtractWriteFailed = 2003;
// ExtractMode::keepExisting found the name taken: nothing was read, and what stands there is
// left as it was.
inline constexpr std::int32_t kExtractKeptExisting = 2005;

// How ExtractEntry treats the output file; the defaults are the plain copy.
struct ExtractMode {
    // Write only where nothing stands yet (as tar -k does), else kExtractKeptExisting.
    bool keepExisting = false;
    // Give the file the entry's MTIM as its modification time, where FileTimeToUnix takes it
    // for a date; otherwise, and by default, it keeps the time of writing.
    bool entryTime = false;
};

// What the last ExtractEntry or ReadEntry call left besides its result code.
struct ExtractionDetail {
    // The OS reason (errno, or GetLastError on Windows) when the output could not be opened (-1)
    // or written (kExtractWriteFailed); empty otherwise.
    std::error_code error;
    // Bytes of the entry's data that reached the output file (or the sink).
    std::int64_t bytesWritten = 0;
    // The checksum of the entry's data, when the copy was handed one and copied the data whole.
    std::optional<std::uint32_t> checksum;
};
// The stop flag was set while the entry was being copied: the incomplete file was dropped.
inline constexpr std::int32_t kExtractStopped = 2004;

class OutputFile;
class RangeCopier;

// What a copy tells and heeds as it goes: the observer of the blocks written (may be null or
// empty), the stop flag (may be null), the platform's way of copying inside the system, tried
// first for the data of large unchecked entries written to files (null: read and write), the
// checksum to compute over the data as it is copied (null: none), and whether other threads copy
// entries at the same time (then nothing is read ahead on a thread of its own).
struct CopyControl {
    const std::function<void(std::size_t)>* observer = nullptr;
    const StopFlag* stop = nullptr;
    const RangeCopier* copier = nullptr;
    ChecksumUpdate checksum = nullptr;
    bool besideOtherCopies = false;
};

// Where a copy delivers the data: `sink`, which is `file` itself when it is an output file.
struct EntryTarget {
    EntrySink& sink;
    OutputFile* file = nullptr;
};

// Deeper trees fail the walk; keeps the recursion far inside a 1 MiB stack.
inline constexpr int kMaxChunkDepth = 256;

// Where a file ended before the chunk tree it declares (see OpenSalvaging).
struct ArchiveCut {
    // The file's length: the first byte that is missing.
    std::int64_t fileSize = 0;
    // True when the file table holds every entry of the archive: all that the tree declares
    // past the cut is taken up by the FILE chunks of entries the table knows. False when entries
    // may have been lost with the cut, in a number nobody can tell.
    bool tableWhole = false;
};

class CHv3Reader {
public:
    CHv3Reader() = default;
    CHv3Reader(const CHv3Reader&) = delete;
    CHv3Reader& operator=(const CHv3Reader&) = delete;

    // 0 when the archive was opened and its whole tree walked, -1 otherwise.
    int Open(const std::filesystem::path& path);

    // Open, and where Open fails because the file ends too soon (a download that stopped), a
    // second walk of its own that keeps what lies before the end: 0 with Cut() set when the
    // tree is well formed up to the end of the file, the end falls inside a chunk whose declared
    // length runs past it, every chunk read lies inside its parent's area, and at least one
    // entry's FINF chunk lies wholly before the end. The table then holds those entries, in file
    // order; their data may still be cut (DataInFile). -1, as Open, for every other fault.
    int OpenSalvaging(const std::filesystem::path& path);
    // Set when the file is shorter than the archive declares: by Open when the walk passed every
    // header but the root's end, or the data of an entry whose FILE chunk stands after the root
    // and begins inside the file, lies past the end of the file (see NoteCutAfterWalk); by an
    // OpenSalvaging that kept a cut archive. Bytes after the root's end are never looked at.
    const std::optional<ArchiveCut>& Cut() const { return m_cut; }
    // True when the entry's FILE chunk header and all its declared data lie inside the file.
    bool DataInFile(const FileEntry& entry) const;
    // The same for the table's entry `index` (false outside the table), whether entries are kept
    // or not.
    bool EntryDataInFile(int index) const;

    // Whether Open keeps each entry's FileEntry (the default), or only where its FILE chunk lies
    // and how long its data is: what the walk, the cut and the count need, for a command that
    // shows the header record alone (orvane info), whose table of 100,000 entries would otherwise
    // take 10 MiB of fresh memory. Without them, Entries() is empty, GetEntry gives an entry's
    // position and size only, and nothing can be copied. Takes effect at the next Open.
    void KeepEntries(bool keep) { m_keepEntries = keep; }

    int GetEntryCount() const;
    // An entry with every field empty or zero for an index outside the table.
    FileEntry GetEntry(int index) const;

    // Copies one entry to `path`: 0, -1, kExtractBadFileChunk, kExtractTruncated,
    // kExtractWriteFailed, kExtractStopped or kExtractKeptExisting. The file takes the name,
    // replacing what stood there, only once it is whole (see OutputFile); on any other result
    // the name is left as it was. What
    // happened to earlier entries never affects this one (a window of archive bytes read for an
    // earlier small entry serves the next ones only where it holds their bytes).
    std::int32_t ExtractEntry(const std::filesystem::path& path, std::uint32_t index,
                              const ExtractMode& mode = {});
    // The same copy, with the same checks and results, into `sink` instead of a file
    // (kExtractWriteFailed when the sink refused data). Memory stays bounded by the copy buffer
    // whatever the entry's size. With a `checksum`, LastExtraction().checksum is the sum of the
    // data when it was read whole.
    std::int32_t ReadEntry(std::uint32_t index, EntrySink& sink, ChecksumUpdate checksum = nullptr);
    const ExtractionDetail& LastExtraction() const { return m_lastExtraction; }

    // The work of ExtractEntry after the index check and the open, on a file the caller opened
    // as `mode` asks: the FILE chunk's header, the data, the entry's time (mode.entryTime), and
    // then the commit of `out` when the entry is whole, its discard otherwise, with `control` in place of the observer and stop flag set on the
    // reader and `detail` in place of LastExtraction(). Safe to call from several threads at
    // once, each with its own `buffers`: it reads the archive only at explicit offsets and
    // changes nothing of the reader. `index` must be in the table.
    std::int32_t CopyEntry(std::uint32_t index, OutputFile& out, const ExtractMode& mode,
                           CopyBuffers& buffers, const CopyControl& control,
                           ExtractionDetail& detail) const;

    // The archive's identity, for output files that must never be it (OutputFile::Protect).
    FileIdentity ArchiveIdentity() const { return m_data.Identity(); }
    // The open archive, for reads at explicit offsets (see ArchiveFile), as CopyEntry reads it.
    const ArchiveFile& File() const { return m_data; }

    // The file table, as Open left it; it does not change until the next Open.
    const std::vector<FileEntry>& Entries() const { return m_files; }

    // Called as ExtractEntry writes, once for each block of at most 4096 bytes of the entry, with
    // the block's size, in order; may be empty.
    void SetCopyObserver(std::function<void(std::size_t)> observer);

    // Copies check `stop` before each write and end with kExtractStopped once it is set; null
    // (the default) when nothing can stop them. The flag must outlive the reader's use of it.
    void SetStopFlag(const StopFlag* stop);

    // Copies the records of one attribute block into `list`, after what it holds, by the rules
    // of ForEachAttribute; the walk itself reads them in place.
    static void ParseAttributes(const unsigned char* block, std::int32_t length,
                                AttributeList& list);

    // Chunk handlers, dispatched by tag; each takes only its own kind's attribute tags, read in
    // place from the block.
    void ReserveEntries(std::int64_t areaLength);
    void AddFileEntry(AttributeBlock block);
    void ApplyArchiveAttributes(AttributeBlock block);
    void ApplyHeadAttributes(AttributeBlock block);

    // The header record, as the last walk left it.
    std::int32_t Vers() const { return m_vers; }
    std::int32_t Fsiz() const { return m_fsiz; }
    const std::array<unsigned char, 10>& Guid() const { return m_guid; }
    const std::array<unsigned char, 10>& Uuid() const { return m_uuid; }
    const std::array<unsigned char, 8>& Ftim() const { return m_ftim; }
    std::int32_t Dire() const { return m_dire; }
    const std::u16string& Titl() const { return m_titl; }
    const std::u16string& Isbn() const { return m_isbn; }
    const std::u16string& Wrtr() const { return m_wrtr; }
    const std::u16string& Publ() const { return m_publ; }
    const std::u16string& Date() const { return m_date; }
    const std::u16string& Genr() const { return m_genr; }
    const std::u16string& Copy() const { return m_copy; }
    const std::u16string& Link() const { return m_link; }
    const std::u16string& Makr() const { return m_makr; }
    const std::u16string& Comt() const { return m_comt; }
    // True when a HEAD chunk says that every CRC3 record holds the CRC-32 of its entry's data.
    bool Crc32Marked() const { return m_crc32Marked; }

private:
    friend class SalvageWalk;

    void Reset();
    // Opens both handles on `path` and learns its length; false when either cannot be opened.
    bool OpenFiles(const std::filesystem::path& path);
    // Sets m_cut when a whole walk found the file shorter than the tree declares.
    void NoteCutAfterWalk(std::int64_t rootLength);
    // The chunk at m_walkPosition: its declared total length, or -1 on failure, which ends
    // every level above without another read.
    std::int32_t ReadChunk(WalkWindow& window, int depth);
    void Dispatch(TagCode tag, AttributeBlock block);
    // The FILE chunks of the table's entries that fill the rest of an area ending at `areaEnd`,
    // passed over unread: their length, or 0 when the walk must read on.
    std::int64_t FileChunksTiling(WalkWindow& window, std::int64_t areaEnd, bool& tried);
    // Steps 3 to 6 of ExtractEntry: the FILE chunk's header, then the data into `sink`.
    std::int32_t CopyEntryData(const FileEntry& entry, EntryTarget target, CopyBuffers& buffers,
                               const CopyControl& control, ExtractionDetail& detail) const;
    std::u16string* HeadTextField(TagCode tag);

    // The archive: the walk reads it through a WalkWindow, extraction at explicit offsets from
    // every copying thread.
    ArchiveFile m_data;
    CopyBuffers m_copyBuffers;  // ExtractEntry's; threads calling CopyEntry bring their own

    std::int32_t m_vers = 0;
    std::int32_t m_fsiz = 0;
    std::array<unsigned char, 10> m_guid{};
    std::array<unsigned char, 10> m_uuid{};
    std::array<unsigned char, 8> m_ftim{};
    std::int32_t m_dire = 0;
    std::u16string m_titl;
    std::u16string m_isbn;
    std::u16string m_wrtr;
    std::u16string m_publ;
    std::u16string m_date;
    std::u16string m_genr;
    std::u16string m_copy;
    std::u16string m_link;
    std::u16string m_makr;
    std::u16string m_comt;
    bool m_crc32Marked = false;

    std::vector<FileEntry> m_files;
    // Where each entry's FILE chunk lies and its data's length: the table when entries are not
    // kept (see KeepEntries), in table order.
    struct EntrySpan {
        std::int32_t position = 0;
        std::int32_t size = 0;
    };
    std::vector<EntrySpan> m_spans;
    bool m_keepEntries = true;
    std::size_t TableSize() const { return m_keepEntries ? m_files.size() : m_spans.size(); }
    EntrySpan SpanAt(std::size_t index) const {
        return m_keepEntries ? EntrySpan{m_files[index].position, m_files[index].size} : m_spans[index];
    }
    // Whether the FILE chunk header and all the data of the entry at `span` lie inside the file.
    bool SpanInFile(EntrySpan span) const;

    // Where the walk stands and where the file ends, to refuse lengths the file cannot hold.
    std::int64_t m_walkPosition = 0;
    std::int64_t m_fileSize = 0;
    std::optional<ArchiveCut> m_cut;

    std::function<void(std::size_t)> m_copyObserver;
    const StopFlag* m_stopFlag = nullptr;
    ExtractionDetail m_lastExtraction;
};

}  // namespace orvane
