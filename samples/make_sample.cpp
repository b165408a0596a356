// Writes the bundled sample archive: a handful of files with Korean names and a filled header.
// Usage: orvane_make_sample OUTPUT.hv3. The output is the same, byte for byte, on every run.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "chunk_bytes.h"
#include "crc32.h"
#include "hv3_writer.h"

namespace {

using namespace orvane::writer;

struct SampleFile {
    std::u16string name;
    Bytes data;
};

Bytes Utf8Bytes(std::u8string_view text) {
    return Bytes(text.begin(), text.end());
}

// A longer text that passes the 4096-byte copy block several times over.
Bytes LongText() {
    const std::u8string_view line =
        u8"봄바람이 불어오는 언덕 위에서 우리는 오래된 노래를 다시 불렀다. The wind came up the hill.\n";
    Bytes out;
    for (int i = 0; i < 80; ++i) {
        Append(out, Utf8Bytes(line));
    }
    return out;
}

std::vector<SampleFile> SampleFiles() {
    return {
        {u"읽어보세요.txt", Utf8Bytes(u8"Orvane 예제 압축 파일입니다.\n이 파일들은 모두 예제용입니다.\n")},
        {u"빈 파일.txt", {}},
        {u"봄날의 노래.txt", LongText()},
        {u"목록.csv", Utf8Bytes(u8"번호,이름,쪽\n1,머리말,1\n2,봄,7\n3,여름,31\n")},
        {u"notes.md", Utf8Bytes(u8"# Sample\n\nA plain ASCII name beside the Korean ones.\n")},
    };
}

Bytes FixedBytes(std::initializer_list<unsigned char> bytes) {
    return Bytes(bytes);
}

// 2024-03-15 09:00 UTC as a Windows FILETIME; readers keep these eight bytes unread.
constexpr orvane::FileTimeBytes kSampleTime = {0x00, 0xE8, 0x02, 0x29, 0xB7, 0x76, 0xDA, 0x01};

Bytes HeadAttributes() {
    Bytes out = Record("GUID", FixedBytes({0x4F, 0x52, 0x56, 0x41, 0x4E, 0x45, 0x00, 0x00, 0x00, 0x01}));
    Append(out, Record("UUID", FixedBytes({0x53, 0x41, 0x4D, 0x50, 0x4C, 0x45, 0x00, 0x00, 0x00, 0x01})));
    Append(out, Record("DIRE", Int32Value(0)));
    Append(out, Record("FTIM", Bytes(kSampleTime.begin(), kSampleTime.end())));
    Append(out, Record("TITL", TextValue(u"봄날의 기록")));
    Append(out, Record("ISBN", TextValue(u"979-11-000000-0-0")));
    Append(out, Record("WRTR", TextValue(u"김하늘")));
    Append(out, Record("PUBL", TextValue(u"오르베인 출판")));
    Append(out, Record("DATE", TextValue(u"2024-03-15")));
    Append(out, Record("GENR", TextValue(u"수필")));
    Append(out, Record("COPY", TextValue(u"예제용 자료, 자유롭게 사용")));
    Append(out, Record("LINK", TextValue(u"")));
    Append(out, Record("MAKR", TextValue(u"Orvane sample generator")));
    Append(out, Record("COMT", TextValue(u"Orvane 설치 확인용 예제")));
    return out;
}

Bytes RootAttributes(std::int32_t archiveSize) {
    Bytes out = Record("VERS", Int32Value(3));
    Append(out, Record("FSIZ", Int32Value(archiveSize)));
    return out;
}

std::uint32_t Crc32(const Bytes& data) {
    return orvane::platform::Crc32Update(0, data.data(), data.size());
}

// The root holds HEAD, one FINF per file (with CRC3 and MTIM), then the FILE chunks.
Bytes BuildSample() {
    ArchiveContents contents;
    contents.rootAttributes = RootAttributes(0);
    contents.headAttributes = HeadAttributes();
    std::vector<Bytes> data;
    for (SampleFile& file : SampleFiles()) {
        contents.entries.push_back({file.name, file.data.size(), Crc32(file.data), kSampleTime});
        data.push_back(std::move(file.data));
    }
    // FSIZ holds the archive's own size, which the value's fixed width leaves unchanged.
    const std::int64_t length = LayOut(contents).archiveLength;
    contents.rootAttributes = RootAttributes(static_cast<std::int32_t>(length));
    return ArchiveInMemory(std::move(contents), data);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: orvane_make_sample OUTPUT.hv3\n", stderr);
        return 2;
    }
    const Bytes archive = BuildSample();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    out.close();
    if (archive.empty() || !out) {
        std::fprintf(stderr, "orvane_make_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
