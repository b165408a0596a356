// The header record: which chunk's tags fill which field, value widths, and later-wins.
#include <functional>

#include "reader_fixture.h"

namespace orvane::testing {
namespace {

using Text = const std::u16string& (CHv3Reader::*)() const;

// Pairs a tag with the getter expected to return its value, so one table drives both the writing
// loop and the checking loop.
struct TextField {
    const char* tag;
    Text accessor;
};

const TextField kTextFields[] = {
    {"TITL", &CHv3Reader::Titl}, {"ISBN", &CHv3Reader::Isbn}, {"WRTR", &CHv3Reader::Wrtr},
    {"PUBL", &CHv3Reader::Publ}, {"DATE", &CHv3Reader::Date}, {"GENR", &CHv3Reader::Genr},
    {"COPY", &CHv3Reader::Copy}, {"LINK", &CHv3Reader::Link}, {"MAKR", &CHv3Reader::Makr},
    {"COMT", &CHv3Reader::Comt},
};

// A tag from the table is a plain pointer, so its four characters are copied into a char[5], the
// same shape as the literals passed to Record elsewhere. The tag must have at least four
// characters.
Bytes RecordFor(const char* tag, const Bytes& value) {
    char name[5] = {tag[0], tag[1], tag[2], tag[3], '\0'};
    return Record(name, value);
}

// Builds a root chunk with one HEAD sub-chunk per element, in the order given. The later-wins test
// depends on that order; an empty list gives a root with no HEAD at all.
Bytes Archive(const Bytes& rootAttributes, const std::vector<Bytes>& heads) {
    std::vector<Bytes> subs;
    for (const Bytes& head : heads) {
        subs.push_back(Chunk("HEAD", head));
    }
    return Chunk("HV30", rootAttributes, subs);
}

TEST_F(ReaderTest, EachTextTagFillsItsOwnField) {
    Bytes head;
    for (const TextField& field : kTextFields) {
        // The tag itself is part of the value, so two fields swapped in the reader would both
        // fail. The leading Korean character has a nonzero high byte, so a reader that kept only
        // the low byte of each unit would fail as well.
        Append(head, RecordFor(field.tag, TextValue(u"값 " + std::u16string(field.tag, field.tag + 4))));
    }
    ASSERT_EQ(OpenBytes(Archive({}, {head})), 0);
    for (const TextField& field : kTextFields) {
        EXPECT_EQ(std::invoke(field.accessor, reader), u"값 " + std::u16string(field.tag, field.tag + 4))
            << field.tag;
    }
}

TEST_F(ReaderTest, FixedWidthFieldsTakeTheirWidthAndZeroFillShortValues) {
    Bytes root = Record("VERS", {1, 2, 3, 4, 5, 6});  // 6 bytes: the first 4 count
    Append(root, Record("FSIZ", {0xFF, 0x01}));       // 2 bytes: the rest is zero
    Bytes head = Record("GUID", Pattern(16));
    Append(head, Record("UUID", {9, 8, 7}));
    Append(head, Record("FTIM", Pattern(8, 3)));
    Append(head, Record("DIRE", Int32Value(-2)));
    ASSERT_EQ(OpenBytes(Archive(root, {head})), 0);

    // The bytes 1, 2, 3, 4 are read least significant first, giving 0x04030201, and 5 and 6 are
    // ignored. In the same way FF 01 with two zero bytes behind it gives 0x01FF.
    EXPECT_EQ(reader.Vers(), 0x04030201);
    EXPECT_EQ(reader.Fsiz(), 0x01FF);
    std::array<unsigned char, 10> guid{};
    // Only the first 10 of the 16 bytes written are expected back. The temporary from Pattern
    // lives until the end of this statement, so its iterator must not be stored for later use.
    std::copy_n(Pattern(16).begin(), 10, guid.begin());
    EXPECT_EQ(reader.Guid(), guid);
    // Three bytes were written; the remaining seven of the expected array are zero by aggregate
    // initialization.
    EXPECT_EQ(reader.Uuid(), (std::array<unsigned char, 10>{9, 8, 7}));
    std::array<unsigned char, 8> ftim{};
    std::copy_n(Pattern(8, 3).begin(), 8, ftim.begin());
    EXPECT_EQ(reader.Ftim(), ftim);
    EXPECT_EQ(reader.Dire(), -2);
}

TEST_F(ReaderTest, EachKindTakesOnlyItsOwnTags) {
    // Each record here carries a tag that another kind of chunk owns. Open still succeeds, and the
    // fields keep their empty values.
    Bytes root = Record("TITL", TextValue(u"root title"));
    Append(root, Record("GUID", Pattern(10)));
    Bytes head = Record("VERS", Int32Value(5));
    Append(head, Record("NAME", TextValue(u"n")));
    ASSERT_EQ(OpenBytes(Archive(root, {head})), 0);
    EXPECT_EQ(reader.Vers(), 0);
    EXPECT_TRUE(reader.Titl().empty());
    EXPECT_EQ(reader.Guid(), (std::array<unsigned char, 10>{}));
    // A NAME record inside HEAD does not make a table entry.
    EXPECT_EQ(reader.GetEntryCount(), 0);
}

TEST_F(ReaderTest, LaterRecordsAndLaterHeadChunksWinFieldByField) {
    Bytes first = Record("TITL", TextValue(u"one"));
    Append(first, Record("ISBN", TextValue(u"978")));
    Append(first, Record("TITL", TextValue(u"two")));
    Bytes second = Record("TITL", TextValue(u"three"));
    Append(second, Record("COMT", TextValue(u"")));
    // TITL goes from "one" to "two" within the first HEAD and to "three" in the second. ISBN
    // appears only in the first and must survive, so a second HEAD may not reset the whole record.
    ASSERT_EQ(OpenBytes(Archive({}, {first, second})), 0);
    EXPECT_EQ(reader.Titl(), u"three");
    EXPECT_EQ(reader.Isbn(), u"978");
    EXPECT_TRUE(reader.Comt().empty());
}

TEST_F(ReaderTest, LaterRootRecordsWinToo) {
    // The two tags are interleaved, so each field has to take its own last record: 2 for VERS and
    // 20 for FSIZ.
    Bytes root = Record("VERS", Int32Value(1));
    Append(root, Record("FSIZ", Int32Value(10)));
    Append(root, Record("VERS", Int32Value(2)));
    Append(root, Record("FSIZ", Int32Value(20)));
    ASSERT_EQ(OpenBytes(Archive(root, {})), 0);
    EXPECT_EQ(reader.Vers(), 2);
    EXPECT_EQ(reader.Fsiz(), 20);
}

TEST_F(ReaderTest, TextTakesWholeUnitsAndKeepsNulUnits) {
    Bytes head = Record("TITL", {0x41, 0, 0x42, 0, 0x43});  // 5 bytes: 2 units
    Append(head, Record("WRTR", {0x41, 0, 0, 0}));          // a trailing NUL unit stays
    Append(head, Record("PUBL", {0x41}));                   // 1 byte: empty
    ASSERT_EQ(OpenBytes(Archive({}, {head})), 0);
    EXPECT_EQ(reader.Titl(), u"AB");
    // The length is given explicitly because building the string from the pointer alone would stop
    // at the first NUL and compare against one unit instead of two.
    EXPECT_EQ(reader.Wrtr(), std::u16string(u"A\0", 2));
    EXPECT_TRUE(reader.Publ().empty());
}

TEST_F(ReaderTest, RecordStaysEmptyWithoutHeadAndAfterAFailedOpen) {
    ASSERT_EQ(OpenBytes(Archive({}, {})), 0);
    EXPECT_EQ(reader.Vers(), 0);
    EXPECT_TRUE(reader.Titl().empty());

    // A separate reader, so that the empty values checked below cannot come from the successful
    // open above.
    CHv3Reader fresh;
    EXPECT_EQ(fresh.Open(dir / "missing.hv3"), -1);
    EXPECT_EQ(fresh.Vers(), 0);
    EXPECT_TRUE(fresh.Comt().empty());
}

}  // namespace
}  // namespace orvane::testing
