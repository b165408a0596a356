// Copying one entry's data out of the open archive.
#include <algorithm>
#include <cstring>
#include <optional>

#include "hv3_reader.h"
#include "output_file.h"
#include "range_copier.h"
#include "read_ahead.h"

namespace orvane {

namespace {

// Progress is reported in blocks of at most 4096 bytes, the file's unit of copying.
constexpr std::size_t kCopyBlockSize = 4096;

// Entries up to this size come through the window of CopyBuffers together with their header:
// one write each and, for neighbours, no read of their own.
constexpr std::int32_t kWindowedEntryLimit = 64 * 1024;

// From this size on, an entry copied through this process is read ahead (see CopyInPieces), in
// blocks of 1 MiB: with 256 KiB blocks the hand-overs between the two threads cost a 1 GiB
// checksum about a tenth of its time.
constexpr std::int32_t kReadAheadFrom = 1024 * 1024;
constexpr std::size_t kReadAheadBlock = 1024 * 1024;

// Writes go out in pieces of at most 64 KiB, as bsdtar's do. Larger writes let Linux give the
// new file larger page-cache folios, and on the virtual machine this was measured on, runs with
// 256 KiB writes took 1.2 to 2.9 s for a 1 GiB entry far more often than runs with 64 KiB writes,
// which mostly took 0.36 to 0.5 s.
constexpr std::size_t kWriteSize = 64 * 1024;

// A copy made by the kernel goes in steps of 8 MiB: on a 1 GiB entry, 256 KiB steps measured
// about 5% slower than the floor's single call, 8 MiB steps as fast; a stop still takes effect
// within a few milliseconds.
constexpr std::size_t kKernelCopyStep = 8 * 1024 * 1024;

static_assert(CopyBuffers::kSize % kCopyBlockSize == 0 && CopyBuffers::kSize % kWriteSize == 0);
static_assert(kKernelCopyStep % CopyBuffers::kSize == 0 && kReadAheadBlock % kWriteSize == 0);
static_assert(CopyBuffers::kSize >= kWindowedEntryLimit + kChunkHeaderSize);

// Tells the observer exactly the blocks a 4096-byte copy loop would have: full blocks, then the
// rest; after a short read the last block is reported even when it delivered nothing. Reads are
// whole blocks but for the last, so a block never spans two reads.
class BlockReport {
public:
    explicit BlockReport(const std::function<void(std::size_t)>* observer)
        : m_observer(observer != nullptr && *observer ? observer : nullptr) {}

    void Add(std::size_t bytes) {
        if (m_observer == nullptr) {
            return;
        }
        m_pending += bytes;
        for (; m_pending >= kCopyBlockSize; m_pending -= kCopyBlockSize) {
            (*m_observer)(kCopyBlockSize);
        }
    }

    void Finish(bool shortRead) {
        if (m_observer != nullptr && (m_pending > 0 || shortRead)) {
            (*m_observer)(m_pending);
        }
    }

private:
    const std::function<void(std::size_t)>* m_observer;
    std::size_t m_pending = 0;
};

// Writes `size` bytes in pieces of at most kWriteSize, checking the stop flag before each.
std::int32_t WriteChecked(EntrySink& sink, const char* data, std::size_t size, const StopFlag* stop,
                          ExtractionDetail& detail) {
    for (std::size_t written = 0; written < size; written += kWriteSize) {
        if (StopRequested(stop)) {
            return kExtractStopped;
        }
        const std::size_t piece = std::min(size - written, kWriteSize);
        if (const std::error_code error = sink.Write(data + written, piece)) {
            detail.error = error;
            return kExtractWriteFailed;
        }
        detail.bytesWritten += static_cast<std::int64_t>(piece);
    }
    return 0;
}

// The checksum of a large entry's data as CopyInPieces moves it through this thread, when the
// copy was handed one.
class PiecesSum {
public:
    explicit PiecesSum(ChecksumUpdate checksum) : m_checksum(checksum) {}

    void Passed(const char* data, std::size_t bytes) {
        if (m_checksum != nullptr) {
            m_sum = m_checksum(m_sum, data, bytes);
        }
    }
    // The sum of everything passed; none without a checksum.
    std::optional<std::uint32_t> Sum() const {
        return m_checksum != nullptr ? std::optional<std::uint32_t>(m_sum) : std::nullopt;
    }

private:
    ChecksumUpdate m_checksum;
    std::uint32_t m_sum = 0;
};

// One step of a large entry's copy: `wanted` bytes from `offset`, by the platform's copier while
// it takes these files, the rest read into the buffer and written. `delivered` is how many bytes
// arrived: fewer than wanted only where the archive ends. A step that fails brings no progress,
// whichever way its bytes went, as a read whose writes fail brings none.
std::int32_t CopyStep(const ArchiveFile& archive, std::int64_t offset, std::size_t wanted,
                      EntryTarget target, CopyBuffers& buffers, const CopyControl& control,
                      const RangeCopier*& copier, PiecesSum& sum, ExtractionDetail& detail,
                      std::size_t& delivered) {
    delivered = 0;
    while (copier != nullptr && target.file != nullptr && delivered < wanted) {
        if (StopRequested(control.stop)) {
            return kExtractStopped;
        }
        const RangeCopyResult result =
            copier->Copy(archive, offset + static_cast<std::int64_t>(delivered), *target.file, wanted - delivered);
        if (result.unsupported) {
            copier = nullptr;  // the rest of the entry, and the thread's later ones, go through the buffer
            buffers.RefuseKernelCopies();
            break;
        }
        target.file->CountCopied(result.copied);  // CopyEntry takes the file's count as written
        delivered += result.copied;
        if (result.error) {
            detail.error = result.error;
            return kExtractWriteFailed;
        }
        if (result.copied == 0) {
            return 0;  // the archive ends here
        }
    }
    // What the kernel did not copy goes through the buffer, a buffer's worth at a time.
    while (delivered < wanted) {
        char* buffer = buffers.Scratch();
        const std::size_t piece = std::min(wanted - delivered, CopyBuffers::kSize);
        const std::size_t read = archive.ReadAt(offset + static_cast<std::int64_t>(delivered), buffer, piece);
        delivered += read;
        sum.Passed(buffer, read);
        if (const std::int32_t result = WriteChecked(target.sink, buffer, read, control.stop, detail)) {
            return result;
        }
        if (read < piece) {
            break;  // the archive ends here
        }
    }
    return 0;
}

// A large entry's data, in steps of up to 8 MiB copied by the kernel, 1 MiB read ahead or
// 256 KiB through the buffer (written in pieces of 64 KiB). A step never asks for more than the
// entry still holds, and one that brings less means the archive ends there, so the file then
// holds exactly the bytes a 4096-byte loop would have copied. `held` is how many bytes the
// archive held from `offset` on when it was opened.
std::int32_t CopyInPieces(const ArchiveFile& archive, std::int64_t offset, std::int32_t length, std::int64_t held,
                          EntryTarget target, CopyBuffers& buffers, const CopyControl& control,
                          BlockReport& report, ExtractionDetail& detail) {
    // The kernel's copy never shows this process the bytes it moves, so a checked entry is read,
    // summed and written in one pass instead: on the machine of docs/performance.md that pass,
    // summing with ISA-L, took as long as the kernel's copy alone (200 entries of 5 MiB), where
    // the kernel's copy followed by a second read of the same bytes to sum them took half again.
    const RangeCopier* copier = target.file != nullptr && control.checksum == nullptr && !buffers.KernelCopiesRefused()
                                    ? control.copier
                                    : nullptr;
    // Where every byte passes through this process (a checksum, a pipe, a system without kernel
    // copies), a large entry is read one step ahead on a second thread, so reading and the
    // sink's work overlap: a single 1 GiB entry, checked, took 0.25 s so against 0.38 s in one
    // thread. Not beside other threads' copies: they keep the cores busy already, and the
    // hand-overs only add work (200 entries of 5 MiB in two threads: 0.20 s in one pass each,
    // 0.25 s read ahead).
    // The checksum goes to the thread with less to do: beside a file's writes, which copy every
    // byte once more, the read-ahead thread sums what it reads; a sink that is not a file (a
    // pipe, /dev/null) leaves this thread free, and summing here keeps the reading thread's pace
    // at the disk's: `cat` of 1 GiB to /dev/null took 0.19 s with the sum on the reading thread
    // against 0.13 s here, 0.09 s unchecked.
    std::optional<ReadAhead> ahead;
    const bool sumAhead = target.file != nullptr;
    // Only for bytes that are there: a cut entry declaring more than the archive holds must not
    // make the reader allocate for bytes that do not exist.
    if (copier == nullptr && !control.besideOtherCopies && std::min<std::int64_t>(length, held) >= kReadAheadFrom) {
        ahead.emplace(archive, offset, length, kReadAheadBlock, sumAhead ? control.checksum : nullptr);
    }
    // What this thread sums: everything, unless the read-ahead thread sums for it.
    const bool aheadSums = ahead && sumAhead;
    PiecesSum sum(aheadSums ? nullptr : control.checksum);
    std::int64_t remaining = length;
    while (remaining > 0) {
        const std::size_t step = copier != nullptr ? kKernelCopyStep : ahead ? kReadAheadBlock : CopyBuffers::kSize;
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(remaining, static_cast<std::int64_t>(step)));
        std::size_t delivered = 0;
        std::int32_t result = 0;
        if (ahead) {
            const std::span<const char> block = ahead->Next();
            delivered = block.size();
            sum.Passed(block.data(), block.size());
            result = WriteChecked(target.sink, block.data(), block.size(), control.stop, detail);
        } else {
            result = CopyStep(archive, offset, wanted, target, buffers, control, copier, sum, detail, delivered);
        }
        if (result != 0) {
            return result;
        }
        report.Add(delivered);
        offset += static_cast<std::int64_t>(delivered);
        remaining -= static_cast<std::int64_t>(delivered);
        if (delivered < wanted) {
            report.Finish(true);
            return kExtractTruncated;
        }
    }
    report.Finish(false);
    detail.checksum = aheadSums && control.checksum != nullptr ? std::optional(ahead->Checksum()) : sum.Sum();
    return 0;
}

}  // namespace

std::int32_t CHv3Reader::ExtractEntry(const std::filesystem::path& path, std::uint32_t index,
                                      const ExtractMode& mode) {
    m_lastExtraction = {};
    if (index >= m_files.size()) {
        return -1;  // checked first, so nothing is created for a bad index
    }
    OutputFile out;
    out.Protect(m_data.Identity());
    if (const std::error_code error = mode.keepExisting ? out.OpenNew(path) : out.Open(path)) {
        if (mode.keepExisting && OutputFile::AlreadyThere(error)) {
            return kExtractKeptExisting;
        }
        m_lastExtraction.error = error;
        return -1;
    }
    return CopyEntry(index, out, mode, m_copyBuffers, {&m_copyObserver, m_stopFlag, nullptr},
                     m_lastExtraction);
}

std::int32_t CHv3Reader::CopyEntry(std::uint32_t index, OutputFile& out, const ExtractMode& mode,
                                   CopyBuffers& buffers, const CopyControl& control,
                                   ExtractionDetail& detail) const {
    detail = {};
    const FileEntry& entry = m_files[index];
    const std::int32_t result = CopyEntryData(entry, {out, &out}, buffers, control, detail);
    detail.bytesWritten = out.BytesWritten();  // a write cut short by a full disk counts too
    if (result != 0) {
        out.Discard();  // a file that is not whole never gets the name
        return result;
    }
    if (mode.entryTime) {
        // A time that cannot be set leaves the time of writing: the data itself is whole.
        if (const std::optional<UnixTime> time = FileTimeToUnix(entry.mtime)) {
            out.SetModificationTime(*time);
        }
    }
    // Some file systems (network, quota) report a failed write only when the file is closed.
    if (const std::error_code error = out.Finish()) {
        detail.error = error;
        return kExtractWriteFailed;
    }
    if (const std::error_code error = out.Commit()) {
        if (mode.keepExisting && OutputFile::AlreadyThere(error)) {
            return kExtractKeptExisting;  // the name was taken while the entry was copied
        }
        detail.error = error;
        return -1;
    }
    return 0;
}

std::int32_t CHv3Reader::ReadEntry(std::uint32_t index, EntrySink& sink, ChecksumUpdate checksum) {
    m_lastExtraction = {};
    if (index >= m_files.size()) {
        return -1;
    }
    return CopyEntryData(m_files[index], {sink, nullptr}, m_copyBuffers,
                         {&m_copyObserver, m_stopFlag, nullptr, checksum}, m_lastExtraction);
}

std::int32_t CHv3Reader::CopyEntryData(const FileEntry& entry, EntryTarget target, CopyBuffers& buffers,
                                       const CopyControl& control, ExtractionDetail& detail) const {
    // The header and, for a small entry, its data come in one piece through the window.
    std::span<const char> windowed;
    unsigned char raw[kChunkHeaderSize];
    if (entry.size <= kWindowedEntryLimit) {
        windowed = buffers.Window(m_data, entry.position,
                                  kChunkHeaderSize + static_cast<std::size_t>(std::max(entry.size, 0)));
        if (windowed.size() < kChunkHeaderSize) {
            return kExtractBadFileChunk;
        }
        std::memcpy(raw, windowed.data(), kChunkHeaderSize);
    } else if (m_data.ReadAt(entry.position, raw, kChunkHeaderSize) != kChunkHeaderSize) {
        return kExtractBadFileChunk;
    }
    const ChunkHeader header = DecodeChunkHeader(raw);
    if (!IsFileChunkOfSize(header, entry.size)) {
        return kExtractBadFileChunk;
    }

    // The data begins right after the 16-byte header, whatever the header's other lengths say.
    if (header.dataLength <= 0) {
        if (control.checksum != nullptr) {
            detail.checksum = 0;  // the sum of no bytes
        }
        return 0;
    }
    BlockReport report(control.observer);
    if (entry.size <= kWindowedEntryLimit) {
        const std::span<const char> data = windowed.subspan(kChunkHeaderSize);
        if (const std::int32_t result = WriteChecked(target.sink, data.data(), data.size(), control.stop, detail)) {
            return result;
        }
        report.Add(data.size());
        const bool cut = data.size() < static_cast<std::size_t>(header.dataLength);
        report.Finish(cut);
        if (!cut && control.checksum != nullptr) {
            detail.checksum = control.checksum(0, data.data(), data.size());
        }
        return cut ? kExtractTruncated : 0;
    }
    const std::int64_t offset = EntryDataOffset(entry.position);
    return CopyInPieces(m_data, offset, header.dataLength, m_fileSize - offset, target, buffers, control, report,
                        detail);
}

}  // namespace orvane
