// The header record: what the root chunk and the HEAD chunks say about the archive.
#include "hv3_reader.h"
#include "value_forms.h"

namespace orvane {

void CHv3Reader::ApplyArchiveAttributes(const AttributeList& list) {
    for (const AttributeRecord& record : list) {
        if (record.tag == tags::kVers) {
            m_vers = TakeI32(record.value);
        } else if (record.tag == tags::kFsiz) {
            m_fsiz = TakeI32(record.value);
        }
    }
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
void CHv3Reader::ApplyHeadAttributes(const AttributeList& list) {
    for (const AttributeRecord& record : list) {
        switch (record.tag) {
            case tags::kGuid: m_guid = TakeBytes<10>(record.value); break;
            case tags::kUuid: m_uuid = TakeBytes<10>(record.value); break;
            case tags::kFtim: m_ftim = TakeBytes<8>(record.value); break;
            case tags::kDire: m_dire = TakeI32(record.value); break;
            case tags::kCsum: m_crc32Marked = TakeU32(record.value) == kChecksumCrc32; break;
            default:
                if (std::u16string* text = HeadTextField(record.tag)) {
                    *text = TakeText(record.value);
                }
                break;
        }
    }
}

}  // namespace orvane
