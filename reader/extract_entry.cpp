// Copying one entry's data out of the open archive.
#include <algorithm>
#include <memory>

#include "hv3_reader.h"
#include "output_file.h"

namespace orvane {

namespace {

// Progress is reported in blocks of at most 4096 bytes, the file's unit of copying.
constexpr std::int32_t kCopyBlockSize = 4096;

// The bytes move in larger reads and writes: each system call costs far more than copying 4096
// bytes, so a 4096-byte loop spends most of its time entering the kernel. A read never asks
// for more than the entry still holds, so the stream ends where a 4096-byte loop would leave it,
// and a short read delivers the same bytes. The buffer is made once per call, no larger than the
// entry, and lives until the call returns.
constexpr std::int32_t kCopyBufferSize = 256 * 1024;

// Writes go out in pieces of at most 64 KiB, as bsdtar's do. Larger writes let Linux give the
// new file larger page-cache folios, and on the virtual machine this was measured on, runs with
// 256 KiB writes took 1.2 to 2.9 s for a 1 GiB entry far more often than runs with 64 KiB writes,
// which mostly took 0.36 to 0.5 s.
constexpr std::int32_t kWriteSize = 64 * 1024;

static_assert(kCopyBufferSize % kCopyBlockSize == 0 && kCopyBufferSize % kWriteSize == 0);

}  // namespace

// Reports exactly the blocks a 4096-byte copy loop would have: full blocks, then the rest; after
// a short read the last block is reported even when it delivered nothing.
void CHv3Reader::ReportCopied(std::int32_t bytes, bool shortRead) const {
    if (!m_copyObserver) {
        return;
    }
    std::int32_t done = 0;
    for (; bytes - done >= kCopyBlockSize; done += kCopyBlockSize) {
        m_copyObserver(static_cast<std::size_t>(kCopyBlockSize));
    }
    if (bytes > done || shortRead) {
        m_copyObserver(static_cast<std::size_t>(bytes - done));
    }
}

std::int32_t CHv3Reader::ExtractEntry(const std::filesystem::path& path, std::uint32_t index,
                                      const ExtractMode& mode) {
    m_lastExtraction = {};
    if (index >= m_files.size()) {
        return -1;  // checked first, so nothing is created for a bad index
    }
    OutputFile out;
    if (const std::error_code error = mode.keepExisting ? out.OpenNew(path) : out.Open(path)) {
        if (mode.keepExisting && OutputFile::AlreadyThere(error)) {
            return kExtractKeptExisting;
        }
        m_lastExtraction.error = error;
        return -1;
    }
    const FileEntry& entry = m_files[index];
    std::int32_t result = CopyEntryData(entry, out);
    m_lastExtraction.bytesWritten = out.BytesWritten();
    if (result == 0 && mode.entryTime) {
        // A time that cannot be set leaves the time of writing: the data itself is whole.
        if (const std::optional<UnixTime> time = FileTimeToUnix(entry.mtime)) {
            out.SetModificationTime(*time);
        }
    }
    // Some file systems (network, quota) report a failed write only when the file is closed.
    if (const std::error_code error = out.Close(); error && !m_lastExtraction.error) {
        m_lastExtraction.error = error;
        if (result == 0) {
            result = kExtractWriteFailed;
        }
    }
    return result;
}

std::int32_t CHv3Reader::ReadEntry(std::uint32_t index, EntrySink& sink) {
    m_lastExtraction = {};
    if (index >= m_files.size()) {
        return -1;
    }
    return CopyEntryData(m_files[index], sink);
}

std::int32_t CHv3Reader::CopyEntryData(const FileEntry& entry, EntrySink& sink) {
    // A read that met the archive's end, or a failed seek, leaves the stream failed; clearing it
    // keeps every entry independent of the ones extracted before it.
    m_stream.clear();
    m_stream.seekg(std::streamoff{entry.position}, std::ios::beg);
    unsigned char raw[kChunkHeaderSize];
    m_stream.read(reinterpret_cast<char*>(raw), sizeof raw);
    if (m_stream.gcount() != static_cast<std::streamsize>(sizeof raw)) {
        return kExtractBadFileChunk;
    }
    const ChunkHeader header = DecodeChunkHeader(raw);
    if (!IsFileChunkOfSize(header, entry.size)) {
        return kExtractBadFileChunk;
    }

    // The data begins right after the 16-byte header, whatever the header's other lengths say.
    std::int32_t remaining = header.dataLength;
    if (remaining <= 0) {
        return 0;
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(
        static_cast<std::size_t>(std::min(remaining, kCopyBufferSize)));
    while (remaining > 0) {
        const std::int32_t wanted = std::min(remaining, kCopyBufferSize);
        m_stream.read(buffer.get(), wanted);
        const auto delivered = static_cast<std::int32_t>(m_stream.gcount());
        for (std::int32_t written = 0; written < delivered; written += kWriteSize) {
            // Checked between writes, so a stop is seen within one 64 KiB write however large
            // the entry.
            if (StopRequested(m_stopFlag)) {
                return kExtractStopped;
            }
            const auto piece = static_cast<std::size_t>(std::min(delivered - written, kWriteSize));
            if (const std::error_code error = sink.Write(buffer.get() + written, piece)) {
                m_lastExtraction.error = error;
                return kExtractWriteFailed;  // the bytes that did reach the file stay
            }
            m_lastExtraction.bytesWritten += static_cast<std::int64_t>(piece);
        }
        ReportCopied(delivered, delivered < wanted);
        remaining -= delivered;
        if (delivered < wanted) {
            return kExtractTruncated;  // the partial file stays
        }
    }
    return 0;
}

}  // namespace orvane
