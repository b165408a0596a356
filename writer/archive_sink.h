// Where the writer's bytes go, and where an entry's data comes from; with in-memory forms of both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "chunk_bytes.h"

namespace orvane::writer {

class ArchiveSink {
public:
    virtual ~ArchiveSink() = default;
    // Appends `length` bytes; false when they could not all be written.
    virtual bool Write(const unsigned char* bytes, std::size_t length) = 0;
    // Writes over bytes written before, starting at `offset` from the archive's first byte; the
    // next Write still appends at the end.
    virtual bool Overwrite(std::uint64_t offset, const unsigned char* bytes, std::size_t length) = 0;
};

class EntrySource {
public:
    virtual ~EntrySource() = default;
    // Up to `capacity` bytes into `buffer`: how many, 0 once the data has ended or cannot be read.
    virtual std::size_t Read(unsigned char* buffer, std::size_t capacity) = 0;
};

// An archive built in memory, for tests and small fixed archives.
class MemorySink final : public ArchiveSink {
public:
    bool Write(const unsigned char* bytes, std::size_t length) override;
    bool Overwrite(std::uint64_t offset, const unsigned char* bytes, std::size_t length) override;
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// A standard stream; Overwrite needs one that can seek (a file or a string stream).
class StreamSink final : public ArchiveSink {
public:
    explicit StreamSink(std::ostream& out) : m_out(out) {}
    bool Write(const unsigned char* bytes, std::size_t length) override;
    bool Overwrite(std::uint64_t offset, const unsigned char* bytes, std::size_t length) override;

private:
    std::ostream& m_out;
};

// Data held in memory; the bytes must outlive the source.
class MemorySource final : public EntrySource {
public:
    explicit MemorySource(const Bytes& bytes) : m_bytes(bytes) {}
    std::size_t Read(unsigned char* buffer, std::size_t capacity) override;

private:
    const Bytes& m_bytes;
    std::size_t m_offset = 0;
};

}  // namespace orvane::writer
