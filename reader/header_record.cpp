// The header record: what the root chunk and the HEAD chunks say about the archive.
#include "hv3_reader.h"
#include "value_forms.h"

namespace orvane {

void CHv3Reader::ApplyArchiveAttributes(AttributeBlock block) {
    ForEachAttribute(block, [this](TagCode tag, AttributeBlock value) {
        switch (tag) {
            case tags::kVers: m_vers = TakeI32(value); break;
            case tags::kFsiz: m_fsiz = TakeI32(value); break;
            default: break;
        }
    });
}

std::u16string* CHv3Reader::HeadTextField(TagCode tag) {
    switch (tag) {
        case tags::kTitl: return &m_titl;
        case tags::kIsbn: return &m_isbn;
        case tags::kWrtr: return &m_wrtr;
        case tags::kPubl: return &m_publ;
        case tags::kDate: return &m_date;
        case tags::kGenr: return &m_genr;
        case tags::kCopy: return &m_copy;
        case tags::kLink: return &m_link;
        case tags::kMakr: return &m_makr;
        case tags::kComt: return &m_comt;
        default: return nullptr;
    }
}

// Each record overwrites its field, so a later record or a later HEAD chunk wins, field by field.
void CHv3Reader::ApplyHeadAttributes(AttributeBlock block) {
    ForEachAttribute(block, [this](TagCode tag, AttributeBlock value) {
        switch (tag) {
            case tags::kGuid: m_guid = TakeBytes<10>(value); break;
            case tags::kUuid: m_uuid = TakeBytes<10>(value); break;
            case tags::kFtim: m_ftim = TakeBytes<8>(value); break;
            case tags::kDire: m_dire = TakeI32(value); break;
            case tags::kCsum: m_crc32Marked = TakeU32(value) == kChecksumCrc32; break;
            default:
                if (std::u16string* text = HeadTextField(tag)) {
                    TakeText(value, *text);
                }
                break;
        }
    });
}

}  // namespace orvane
