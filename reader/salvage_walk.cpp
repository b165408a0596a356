// Opening an archive whose file ends too soon: a walk that keeps what lies before the end.
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "hv3_reader.h"

namespace orvane {

// The walk of Open, on the same rules, except that running into the end of the file inside a
// chunk that declares more bytes is not a failure but the cut: the walk stops there and keeps
// what it has. It is stricter than Open in one way, so that a damaged header is not taken for a
// cut: every chunk must lie inside its parent's sub-chunk area, as it does in every archive a
// writer makes, and the root's header must be whole.
class SalvageWalk {
public:
    explicit SalvageWalk(CHv3Reader& reader)
        : m_reader(reader), m_fileSize(reader.m_fileSize), m_window(reader.m_data, reader.m_fileSize) {}

    // True when the root was walked up to a cut and nothing else is wrong before it.
    bool Run() {
        std::int64_t total = 0;
        if (m_fileSize < static_cast<std::int64_t>(kChunkHeaderSize)) {
            return false;  // not even the root's header: nothing to keep, nothing to tell by
        }
        return Chunk(0, 0, std::numeric_limits<std::int64_t>::max(), total) == Step::Cut;
    }

    // Whether the chunks the walk could not read can hold no FINF chunk: from where the first
    // of them begins to the end of every enclosing sub-chunk area, the FILE chunks of entries
    // the table knows follow one another without a gap.
    bool TableWhole() const {
        if (m_lostFinf || m_resume < 0) {
            return false;
        }
        std::unordered_map<std::int64_t, std::int64_t> fileChunks;  // position -> chunk length
        for (std::size_t index = 0; index < m_reader.TableSize(); ++index) {
            const CHv3Reader::EntrySpan entry = m_reader.SpanAt(index);
            if (entry.position >= 0 && entry.size >= 0) {
                fileChunks.emplace(entry.position, EntryDataOffset(0) + entry.size);
            }
        }
        std::int64_t position = m_resume;
        for (auto level = m_levels.rbegin(); level != m_levels.rend(); ++level) {
            while (position < level->areaEnd) {
                const auto chunk = fileChunks.find(position);
                if (chunk == fileChunks.end()) {
                    return false;
                }
                position += chunk->second;
            }
            if (position != level->areaEnd) {
                return false;
            }
            position = level->areaEnd + level->dataLength;  // past the parent's data area
        }
        return true;
    }

private:
    enum class Step { Whole, Cut, Refused };

    // An open sub-chunk area: where it ends, and the data area of its chunk that follows it.
    struct Level {
        std::int64_t areaEnd = 0;
        std::int64_t dataLength = 0;
    };

    // The chunk at `start`, which must end by `limit`; `total` gets its declared length.
    Step Chunk(int depth, std::int64_t start, std::int64_t limit, std::int64_t& total) {
        if (depth > kMaxChunkDepth) {
            return Step::Refused;
        }
        const std::int64_t headerSize = kChunkHeaderSize;
        if (headerSize > m_fileSize - start) {
            // The parent's area declares a chunk here, and the file ends inside its header.
            if (headerSize > limit - start) {
                return Step::Refused;
            }
            m_resume = start;
            return Step::Cut;
        }
        const unsigned char* raw = m_window.Bytes(start, kChunkHeaderSize);
        if (raw == nullptr) {
            return Step::Refused;  // a read error, not the end of the file
        }
        const ChunkHeader header = DecodeChunkHeaderAt(raw);
        total = DeclaredTotal(header);
        if (header.dataLength < 0 || total <= 0 || total > std::numeric_limits<std::int32_t>::max() ||
            total > limit - start) {
            return Step::Refused;
        }
        const bool cutInside = total > m_fileSize - start;

        std::int64_t position = start + headerSize;
        AttributeBlock block;
        if (header.attributeLength > 0) {
            if (header.attributeLength > m_fileSize - position) {
                m_resume = -1;  // what this chunk was cannot be told
                return Step::Cut;
            }
            const auto length = static_cast<std::size_t>(header.attributeLength);
            const unsigned char* bytes = m_window.Bytes(position, length);
            if (bytes == nullptr) {
                return Step::Refused;
            }
            position += header.attributeLength;
            block = AttributeBlock(bytes, length);
        }
        // An entry is kept only when its whole FINF chunk lies before the cut.
        if (header.tag == tags::kFinf && cutInside) {
            m_lostFinf = true;
        } else {
            m_reader.Dispatch(header.tag, block);
        }

        const std::int64_t areaEnd = position + std::max<std::int32_t>(header.subChunkLength, 0);
        m_levels.push_back({areaEnd, header.dataLength});
        while (position < areaEnd) {
            std::int64_t subTotal = 0;
            const Step step = Chunk(depth + 1, position, areaEnd, subTotal);
            if (step != Step::Whole) {
                return step;  // the levels stay as they are: the cut lies inside this area
            }
            position += subTotal;
        }
        m_levels.pop_back();

        if (header.dataLength > m_fileSize - areaEnd) {
            // The file ends in this chunk's data area; the walk would go on after it.
            m_resume = areaEnd + header.dataLength;
            return Step::Cut;
        }
        return Step::Whole;
    }

    CHv3Reader& m_reader;
    const std::int64_t m_fileSize;
    WalkWindow m_window;
    std::vector<Level> m_levels;  // the areas the cut lies in, outermost first
    std::int64_t m_resume = -1;   // where the first chunk the walk could not read begins
    bool m_lostFinf = false;      // a FINF chunk was read in part and dropped
};

int CHv3Reader::OpenSalvaging(const std::filesystem::path& path) {
    if (Open(path) == 0) {
        return 0;
    }
    Reset();
    if (!OpenFiles(path)) {
        return -1;
    }
    SalvageWalk walk(*this);
    // A cut before the first entry leaves nothing to give up: refused as by Open.
    if (!walk.Run() || TableSize() == 0) {
        Reset();
        return -1;
    }
    m_cut = ArchiveCut{m_fileSize, walk.TableWhole()};
    return 0;
}

}  // namespace orvane
