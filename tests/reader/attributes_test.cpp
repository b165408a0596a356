// Attribute blocks: records back to back, and what happens to a record that does not fit.
#include <gtest/gtest.h>

#include <utility>

#include "test_archives.h"
#include "hv3_reader.h"

namespace orvane::testing {
namespace {

// Checks how CHv3Reader::ParseAttributes turns a block of bytes into a list of tag and value
// pairs. The table-driven suite feeds it well-formed and damaged blocks and compares the records
// kept, in order; two further tests cover the length argument and a list that already holds
// something. Blocks are assembled from Record results, some with a stored length that disagrees
// with the value.
struct ParseCase {
    const char* label;
    Bytes block;
    std::vector<std::pair<TagCode, Bytes>> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.label;
}


Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        Append(out, part);
    }
    return out;
}

class ParseAttributesTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseAttributesTest, YieldsTheRecordsThatFit) {
    const ParseCase& c = GetParam();
    // The block is copied into a buffer of exactly its size, so a read past its end would be
    // caught by the sanitizers.
    std::vector<unsigned char> exact(c.block);
    AttributeList list;
    CHv3Reader::ParseAttributes(exact.data(), static_cast<std::int32_t>(exact.size()), list);
    // Fatal on purpose: the loop indexes c.expected by the size of list, so the sizes must agree
    // first.
    ASSERT_EQ(list.size(), c.expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].tag, c.expected[i].first) << i;
        EXPECT_EQ(list[i].value, c.expected[i].second) << i;
    }
}

// Parsing stops at the first record that does not fit and keeps those before it. A length of -8 is
// a telling case: added to the 8-byte head it would advance by zero, so the POS4 record behind it
// is not reached. With 0x7FFFFFFF, adding the head size would overflow 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ParseAttributesTest,
    ::testing::Values(
        ParseCase{"empty", {}, {}},
        ParseCase{"value_of_length_zero", Record("NAME", {}), {{tags::kName, {}}}},
        ParseCase{"records_back_to_back_duplicates_kept",
                  Join({Record("NAME", {1, 2}), Record("SIZE", {3}), Record("NAME", {4})}),
                  {{tags::kName, {1, 2}}, {tags::kSize, {3}}, {tags::kName, {4}}}},
        ParseCase{"trailing_fragment_shorter_than_a_head", Join({Record("NAME", {1}), Bytes{1, 2, 3, 4, 5, 6, 7}}),
                  {{tags::kName, {1}}}},
        ParseCase{"value_longer_than_the_block",
                  Join({Record("NAME", {1}), Record("SIZE", {1, 2, 3}, 4)}), {{tags::kName, {1}}}},
        ParseCase{"negative_value_length_ends_the_block",
                  Join({Record("NAME", {1}), Record("SIZE", {}, -8), Record("POS4", {2})}),
                  {{tags::kName, {1}}}},
        ParseCase{"huge_value_length", Record("NAME", {1, 2}, 0x7FFFFFFF), {}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.label); });

TEST(ParseAttributesLength, ReadsOnlyTheGivenLength) {
    const Bytes block = Join({Record("NAME", {1}), Record("SIZE", {2})});
    // A negative length must behave like an empty block and not turn into a huge unsigned size.
    for (std::int32_t length : {0, -5}) {
        AttributeList list;
        CHv3Reader::ParseAttributes(block.data(), length, list);
        EXPECT_TRUE(list.empty()) << length;
    }
    AttributeList firstOnly;
    // Nine bytes are exactly the first record, an 8-byte head and one value byte, so SIZE stays
    // out although it follows in memory.
    CHv3Reader::ParseAttributes(block.data(), 9, firstOnly);
    ASSERT_EQ(firstOnly.size(), 1u);
    EXPECT_EQ(firstOnly[0].tag, tags::kName);
}

TEST(ParseAttributesLength, AppendsToWhatTheListHolds) {
    // Starts with one default element; the parsed record must land at index 1 and not replace it.
    AttributeList list(1);
    const Bytes block = Record("NAME", {7});
    CHv3Reader::ParseAttributes(block.data(), static_cast<std::int32_t>(block.size()), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].value, Bytes{7});
}

}  // namespace
}  // namespace orvane::testing
