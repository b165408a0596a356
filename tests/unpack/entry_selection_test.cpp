// Choosing entries by pattern: the glob rules, and the include/exclude decision.
#include <gtest/gtest.h>

#include "entry_selection.h"

namespace orvane::testing {
namespace {

// One row of the glob table. Pattern and name are std::u16string rather than pointers so that a
// row can hold a NUL inside its name or a name of thousands of units built in place.
struct GlobCase {
    // Becomes part of the test's name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* caseName;
    std::u16string pattern;
    std::u16string name;
    bool matches;
};

// googletest finds this overload by argument-dependent lookup and prints the row's label in a
// failure, instead of dumping the bytes of the struct.
void PrintTo(const GlobCase& c, std::ostream* os) {
    *os << c.caseName;
}

class GlobTest : public ::testing::TestWithParam<GlobCase> {};

TEST_P(GlobTest, MatchesTheWholeName) {
    const GlobCase& c = GetParam();
    // Pattern comes first and name second. Both have the same type, so swapping them would still
    // compile and quietly test something else.
    EXPECT_EQ(GlobMatches(c.pattern, c.name), c.matches);
}

// In SeveralStarsBacktrack the pieces a, b and c must be found in that order with anything between
// them: in xaybzbc the last star has to stretch over "zb" to reach the final c, and without that c
// the match fails. ManyStarsStayFast sets no time limit; a matcher that tried every way of sharing
// 4000 letters among the stars would simply not finish.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobTest,
    ::testing::Values(
        GlobCase{"Literal", u"a.txt", u"a.txt", true},
        GlobCase{"LiteralIsCaseSensitive", u"a.txt", u"A.txt", false},
        GlobCase{"WholeNameNotAPrefix", u"a", u"a.txt", false},
        GlobCase{"WholeNameNotASuffix", u"txt", u"a.txt", false},
        GlobCase{"StarMatchesAnyRun", u"*.txt", u"notes.txt", true},
        GlobCase{"StarMatchesNothing", u"a*", u"a", true},
        GlobCase{"StarCrossesSlashAsInTar", u"*.txt", u"docs/deep/notes.txt", true},
        GlobCase{"StarCrossesBackslash", u"docs/*", u"docs\\a\\b.txt", true},
        GlobCase{"BackslashInPatternMeansSlash", u"docs\\*.txt", u"docs/a.txt", true},
        GlobCase{"StarNeedsTheRestToMatch", u"*.txt", u"notes.txt.bak", false},
        GlobCase{"SeveralStarsBacktrack", u"*a*b*c", u"xaybzbc", true},
        GlobCase{"SeveralStarsFail", u"*a*b*c", u"xaybzb", false},
        GlobCase{"QuestionTakesOne", u"?.txt", u"a.txt", true},
        GlobCase{"QuestionNeedsOne", u"?.txt", u".txt", false},
        GlobCase{"QuestionTakesAKoreanSyllable", u"??.txt", u"봄날.txt", true},
        GlobCase{"QuestionTakesASurrogatePairWhole", u"?", u"\U0001F600", true},
        GlobCase{"QuestionTakesAnUnpairedSurrogate", u"a?", u"a\xDC00", true},
        GlobCase{"SetMatchesAMember", u"[abc].txt", u"b.txt", true},
        GlobCase{"SetRejectsOthers", u"[abc].txt", u"d.txt", false},
        GlobCase{"SetRange", u"file[0-9]", u"file7", true},
        GlobCase{"SetRangeOutside", u"file[0-9]", u"filex", false},
        GlobCase{"SetNegatedWithBang", u"[!a]*", u"b", true},
        GlobCase{"SetNegatedWithCaret", u"[^a]*", u"a", false},
        GlobCase{"SetLeadingBracketIsLiteral", u"[]a]", u"]", true},
        GlobCase{"SetTrailingDashIsLiteral", u"[a-]", u"-", true},
        GlobCase{"SetHoldsAStar", u"[*]", u"*", true},
        GlobCase{"SetLiteralStarIsNotAWildcard", u"[*]", u"x", false},
        GlobCase{"SetOfKorean", u"[가-힣].txt", u"봄.txt", true},
        GlobCase{"UnclosedBracketIsLiteral", u"a[b", u"a[b", true},
        GlobCase{"UnclosedBracketNotASet", u"a[b", u"ab", false},
        GlobCase{"EmptyPatternMatchesOnlyEmpty", u"", u"", true},
        GlobCase{"EmptyPatternAgainstAName", u"", u"a", false},
        GlobCase{"NameCutAtItsFirstNul", u"a.txt", std::u16string(u"a.txt\0.exe", 10), true},
        GlobCase{"ManyStarsStayFast", u"*a*a*a*a*a*a*a*a*a*a*a*b",
                 std::u16string(4000, u'a'), false}),
    [](const auto& info) { return std::string(info.param.caseName); });

TEST(EntrySelectionTest, TakesWhatSomeIncludeAndNoExcludeMatches) {
    struct Case {
        std::vector<std::u16string> includes;
        std::vector<std::u16string> excludes;
        // Runs parallel to `names` below, so adding a name there means adding a flag to every row.
        std::vector<bool> taken;  // for a.txt, b.bin, docs/c.txt
        std::vector<std::u16string> unmatched;
    };
    // The third name is stored with a backslash, so the rows that write docs/ also check that the
    // two separators are treated as equal.
    const std::vector<std::u16string> names = {u"a.txt", u"b.bin", u"docs\\c.txt"};
    // With no includes every name is a candidate, and excludes then take names away. In the row
    // with three includes, b.bin and a.txt each match a name and *.zip matches none, so the first
    // two names are taken and only *.zip is reported.
    const std::vector<Case> cases = {
        {{}, {}, {true, true, true}, {}},
        {{u"*.txt"}, {}, {true, false, true}, {}},
        {{}, {u"docs/*"}, {true, true, false}, {}},
        {{u"*.txt"}, {u"a.*"}, {false, false, true}, {}},
        {{u"b.bin", u"*.zip", u"a.txt"}, {}, {true, true, false}, {u"*.zip"}},
        // An include counts as matched even where an exclude then drops the entry.
        {{u"a.txt"}, {u"*"}, {false, false, false}, {}},
        // A folder's name, typed with either separator and with or without a trailing one,
        // takes what is under it; with a wildcard it is only a pattern again.
        {{u"docs"}, {}, {false, false, true}, {}},
        {{u"docs/"}, {}, {false, false, true}, {}},
        {{u"docs\\"}, {}, {false, false, true}, {}},
        {{u"doc"}, {}, {false, false, false}, {u"doc"}},
        {{u"doc?"}, {}, {false, false, false}, {u"doc?"}},
        {{}, {u"docs"}, {true, true, false}, {}},
    };
    for (const Case& c : cases) {
        // A new selection for each row, because the object remembers which includes have matched,
        // and a shared one would carry that over to the next row.
        EntrySelection selection(c.includes, c.excludes);
        std::vector<bool> taken;
        for (const std::u16string& name : names) {
            taken.push_back(selection.Takes(name));
        }
        EXPECT_EQ(taken, c.taken);
        // Asked only after each name has gone through Takes, since those calls are what mark an
        // include as matched; asked earlier, it would still list includes whose names were yet to
        // come.
        EXPECT_EQ(selection.UnmatchedIncludes(), c.unmatched);
    }
}

}  // namespace
}  // namespace orvane::testing
