// The chunk API's encoding: explicit little-endian bytes, whatever the lengths claim.
#include <gtest/gtest.h>

#include "test_archives.h"

namespace orvane::testing {
namespace {

// One row of the encoding table. The helper under test runs while the parameter list is being
// built, so `encoded` already holds its finished output and the test body only compares it with
// the literal `expected`.
struct EncodingCase {
    const char* label;
    Bytes encoded;
    Bytes expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EncodingCase; a failing case then prints its label.
void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.label;
}

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, WritesTheExactBytes) {
    EXPECT_EQ(GetParam().encoded, GetParam().expected);
}

// In chunk_declares_its_areas the three lengths after the tag are 1 attribute byte, 16 bytes of
// children (the bare YYYY header) and 2 data bytes. The record with a false length stores -5 as FB
// FF FF FF and still carries its single byte. The text case passes the count 5 because a NUL unit
// in the middle would otherwise end the literal early. Labels become test names, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pieces, EncodingTest,
    ::testing::Values(
        EncodingCase{"int32_is_little_endian", Int32Value(0x12345678), {0x78, 0x56, 0x34, 0x12}},
        EncodingCase{"negative_int32_is_twos_complement", Int32Value(-2), {0xFE, 0xFF, 0xFF, 0xFF}},
        EncodingCase{"text_keeps_surrogates_and_nul_units",
                     TextValue(std::u16string(u"\uD55C\0\U0001F600\xDC00", 5)),
                     {0x5C, 0xD5, 0x00, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xDC}},
        EncodingCase{"record_head_then_value", Record("NAME", {0x41, 0x00}),
                     {'N', 'A', 'M', 'E', 2, 0, 0, 0, 0x41, 0x00}},
        EncodingCase{"record_with_a_false_length", Record("SIZE", {1}, -5),
                     {'S', 'I', 'Z', 'E', 0xFB, 0xFF, 0xFF, 0xFF, 1}},
        EncodingCase{"header_with_any_lengths", ChunkHeaderBytes(tags::kFile, 1, -1, 0x7FFFFFFF),
                     {'F', 'I', 'L', 'E', 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        EncodingCase{"chunk_declares_its_areas", Chunk("XXXX", {9}, {Chunk("YYYY")}, {7, 7}),
                     {'X', 'X', 'X', 'X', 1, 0, 0, 0, 16, 0, 0, 0, 2, 0, 0, 0, 9,
                      'Y', 'Y', 'Y', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7}},
        EncodingCase{"finf_records_in_order_crc_and_mtime_when_given",
                     FinfAttributes(u"a", 0x100, 3, 0xAABBCCDDu, FileTimeBytes{1, 2, 3, 4, 5, 6, 7, 8}),
                     {'N', 'A', 'M', 'E', 2, 0, 0, 0, 'a', 0,
                      'P', 'O', 'S', '4', 4, 0, 0, 0, 0x00, 0x01, 0, 0,
                      'S', 'I', 'Z', 'E', 4, 0, 0, 0, 3, 0, 0, 0,
                      'C', 'R', 'C', '3', 4, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA,
                      'M', 'T', 'I', 'M', 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane::testing
