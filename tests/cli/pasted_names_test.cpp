// Names as a new user copies them from the screen: what list shows is what cat and -i take back,
// a folder's name selects what lies under it, and list and info show several archives at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "orvane_fixture.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Stored name, the name list shows (POSIX form), the data.
struct NamedEntry {
    std::u16string stored;
    std::string shown;
    std::string data;
};

// The order of the rows matters: ListedNames is compared with them index by index, and the JSON
// test reads the first row as entry 0. Stored names separate folders with '\' or '/', and both are
// shown as '/'. The data differs in each row, so cat's output tells which entry was chosen.
const std::vector<NamedEntry> kNames = {
    {u"many\\f0003.txt", "many/f0003.txt", "backslash"},
    {u"docs/a b.txt", "docs/a b.txt", "space and slash"},
    {u"봄\\노래 1.txt", "봄/노래 1.txt", "korean"},
    {u"plain.txt", "plain.txt", "plain"},
};

// Names list shows with escapes, which cat reads back.
const std::vector<NamedEntry> kEscapedNames = {
    {u"bell\x07 tab\t.txt", "bell\\x07 tab\\x09.txt", "control"},
    {u"odd\xDC00.txt", "odd\\udc00.txt", "surrogate"},
    {u"dir\\esc\x1b.txt", "dir/esc\\x1b.txt", "escape"},
    {u"ends in escape\x1b", "ends in escape\\x1b", "escape last"},
};

Bytes ArchiveOf(const std::vector<NamedEntry>& names) {
    std::vector<EntrySpec> entries;
    for (const NamedEntry& entry : names) {
        entries.push_back({entry.stored, AsciiBytes(entry.data)});
    }
    return BuildArchive(entries);
}

// SetUp writes the three archives into the scratch folder before each test, and Run starts orvane
// in that folder, so tests name an archive by its bare file name.
class PastedNamesTest : public OrvaneTest {
protected:
    void SetUp() override {
        Write("names.hv3", ArchiveOf(kNames));
        Write("escaped.hv3", ArchiveOf(kEscapedNames));
        Write("other.hv3", BuildArchive({{u"x.txt", AsciiBytes("x")}}));
    }

    // The names column of list's table, one a line (after size and date).
    std::vector<std::string> ListedNames(const std::string& archive) {
        const ProgramResult result = Run({"list", archive});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        std::vector<std::string> names;
        std::istringstream lines(result.out);
        std::string line;
        std::getline(lines, line);  // the heading
        // A row starts with a space and holds its name from byte 35 on. The first line that is not
        // indented, or has 35 bytes or fewer, ends the table, so what follows the rows is not
        // taken for a name.
        while (std::getline(lines, line) && line.size() > 35 && line[0] == ' ') {
            names.push_back(line.substr(35));
        }
        return names;
    }
};

#ifndef _WIN32  // there the separator shown is '\'
// The text list printed is itself passed to cat, not the table's copy of it, so the test goes the
// same way round as a user copying from the screen.
TEST_F(PastedNamesTest, EveryNameListShowsIsTheOneCatTakesBack) {
    for (const auto& [archive, names] : {std::pair{"names.hv3", kNames}, std::pair{"escaped.hv3", kEscapedNames}}) {
        const std::vector<std::string> listed = ListedNames(archive);
        ASSERT_EQ(listed.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(listed[i], names[i].shown);
            const ProgramResult result = Run({"cat", archive, listed[i]});
            EXPECT_EQ(result.exitStatus, 0) << listed[i] << ": " << result.err;
            EXPECT_EQ(result.out, names[i].data) << listed[i];
        }
    }
}
#endif

#ifndef _WIN32  // there the separator shown is '\'
// Names whose written form differs from the stored one, or that list shows with escapes: the name
// list shows is the one unpack writes, and it chooses the entry in -i, -x and cat alike; list -l
// keeps the stored form.
struct WrittenName {
    std::u16string stored;
    std::string shown;    // by list, and the path below the output folder (escapes read back)
    std::string written;  // the path unpack writes, as bytes
    std::string longForm; // by list -l
};

// A leading or inner ./ is dropped and // becomes one separator. A control character is shown as
// an escape but written as the raw byte. In the last row the stored back\slash two.txt is shown
// and written as back/slash two.txt, while list -l prints its backslash doubled.
const std::vector<WrittenName> kWrittenNames = {
    {u"./ok.txt", "ok.txt", "ok.txt", "./ok.txt"},
    {u"dir//x.txt", "dir/x.txt", "dir/x.txt", "dir//x.txt"},
    {u"sub/./y.txt", "sub/y.txt", "sub/y.txt", "sub/./y.txt"},
    {u"bell\x07.txt", "bell\\x07.txt", "bell\x07.txt", "bell\\x07.txt"},
    {u"back\\slash two.txt", "back/slash two.txt", "back/slash two.txt", "back\\\\slash two.txt"},
};

// For each row the listed name has to choose the same single entry in three ways: cat prints its
// data, unpack -i writes that file alone, and unpack -x writes all but that file.
TEST_F(PastedNamesTest, TheNameListShowsChoosesTheEntryEverywhere) {
    std::vector<EntrySpec> entries;
    for (const WrittenName& name : kWrittenNames) {
        // Each entry's data is its own written path, so cat's output names the entry it came from.
        entries.push_back({name.stored, AsciiBytes(name.written)});
    }
    Write("w.hv3", BuildArchive(entries));
    const std::vector<std::string> listed = ListedNames("w.hv3");
    ASSERT_EQ(listed.size(), kWrittenNames.size());
    const ProgramResult longList = Run({"list", "-l", "w.hv3"});
    for (std::size_t i = 0; i < kWrittenNames.size(); ++i) {
        const WrittenName& name = kWrittenNames[i];
        EXPECT_EQ(listed[i], name.shown);
        // The two spaces before and the newline after pin down the whole name, so a longer name
        // that merely contains this one does not match.
        EXPECT_NE(longList.out.find("  " + name.longForm + "\n"), std::string::npos) << name.longForm << longList.out;

        const ProgramResult cat = Run({"cat", "w.hv3", listed[i]});
        EXPECT_EQ(cat.out, name.written) << listed[i] << ": " << cat.err;

        // Files left by the previous round would be counted in this one. On the first round the
        // folder does not exist yet, which remove_all accepts.
        fs::remove_all(Dir() / "w");
        const ProgramResult include = Run({"unpack", "-q", "-i", listed[i], "w.hv3"});
        EXPECT_EQ(include.exitStatus, 0) << listed[i] << ": " << include.err;
        std::vector<std::string> written;
        for (const auto& item : fs::recursive_directory_iterator(Dir() / "w")) {
            if (item.is_regular_file()) {
                written.push_back(fs::relative(item.path(), Dir() / "w").string());
            }
        }
        // Comparing the whole list checks both that the file has its written path and that no
        // other entry came with it.
        EXPECT_EQ(written, std::vector<std::string>{name.written}) << listed[i];

        fs::remove_all(Dir() / "w");
        const ProgramResult exclude = Run({"unpack", "-q", "-x", listed[i], "w.hv3"});
        EXPECT_EQ(exclude.exitStatus, 0) << listed[i] << ": " << exclude.err;
        EXPECT_FALSE(fs::exists(Dir() / "w" / name.written)) << listed[i];
        std::size_t files = 0;
        for (const auto& item : fs::recursive_directory_iterator(Dir() / "w")) {
            files += item.is_regular_file() ? 1 : 0;
        }
        // With five rows, four files must remain. Without this count, an -x that left out too much
        // would pass.
        EXPECT_EQ(files, kWrittenNames.size() - 1) << listed[i];
    }
}

// A pattern that matches nothing is repeated exactly as it was typed, escapes and backslashes too.
TEST_F(PastedNamesTest, APatternThatMatchesNothingIsRepeatedAsTyped) {
    // The loop variable's type turns each literal into a std::string, which the + in the expected
    // message needs.
    for (const std::string pattern : {"bell\\x08.txt", "a b\\c*.txt", "nope\\", "./missing//x"}) {
        const ProgramResult result = Run({"unpack", "-q", "-i", pattern, "escaped.hv3"});
        EXPECT_EQ(result.exitStatus, 1) << pattern;
        // All of stderr is compared, so a tidied pattern would fail: ./missing//x must keep both
        // its ./ and its //.
        EXPECT_EQ(result.err, "orvane: escaped.hv3: " + pattern + ": no entry matches\n");
    }
}
#endif

// cat writes the entries with nothing between them, in the order of the arguments: the Korean name
// comes before docs here but after it in the archive. The docs entry is stored with '/' and still
// found when asked for with '\'.
TEST_F(PastedNamesTest, CatTakesTheStoredFormToo) {
    const ProgramResult result = Run({"cat", "names.hv3", "many\\f0003.txt", "봄\\노래 1.txt", "docs\\a b.txt"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "backslashkoreanspace and slash");
#ifndef _WIN32  // the form list showed on Linux before, with the backslash escaped
    const ProgramResult older = Run({"cat", "names.hv3", "many\\\\f0003.txt"});
    EXPECT_EQ(older.out, "backslash") << older.err;
#endif
    // The escape is cut short: one hex digit, where list prints two, as in \x07. It matches no
    // entry.
    const ProgramResult broken = Run({"cat", "escaped.hv3", "bell\\x0"});
    EXPECT_EQ(broken.exitStatus, 1);
    EXPECT_EQ(broken.err, "orvane: escaped.hv3: bell\\x0: not in the archive\n");  // as typed
}

TEST_F(PastedNamesTest, JsonKeepsTheStoredNameBesideTheShownOne) {
    const ProgramResult result = Run({"list", "--json", "names.hv3"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // The outer array holds one document for each archive, hence at(0), even though only one was
    // asked for.
    const nlohmann::json entry = nlohmann::json::parse(result.out).at(0)["entries"][0];
    EXPECT_EQ(entry["name"], "many\\f0003.txt");
    EXPECT_EQ(entry["shown_name"], ShownPath("many/f0003.txt"));
}

TEST_F(PastedNamesTest, AFolderNameSelectsWhatIsUnderIt) {
    struct Case {
        // Needs at least two words, since the failure messages use options[1], the first pattern,
        // as the case's label.
        std::vector<std::string> options;
        std::vector<std::string> written;  // below names/, '/'-separated
    };
    const std::vector<Case> cases = {
        {{"-i", "many"}, {"many/f0003.txt"}},
        {{"-i", "봄/"}, {"봄/노래 1.txt"}},
        {{"-i", "docs\\"}, {"docs/a b.txt"}},
        {{"-x", "many", "-x", "docs"}, {"plain.txt", "봄/노래 1.txt"}},
        {{"-i", "many/f0003.txt"}, {"many/f0003.txt"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(Dir() / "names");
        std::vector<std::string> arguments = {"unpack", "-q"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("names.hv3");
        const ProgramResult result = Run(arguments);
        EXPECT_EQ(result.exitStatus, 0) << c.options[1] << ": " << result.err;
        std::vector<std::string> written;
        for (const auto& item : fs::recursive_directory_iterator(Dir() / "names")) {
            if (item.is_regular_file()) {
                // Utf8Path keeps the Korean names whole on Windows, and the replacement below
                // turns its '\' into the '/' of the table.
                std::string name = Utf8Path(fs::relative(item.path(), Dir() / "names"));
                std::replace(name.begin(), name.end(), '\\', '/');
                written.push_back(name);
            }
        }
        // A directory walk has no fixed order, so both sides are sorted before they are compared.
        std::sort(written.begin(), written.end());
        std::vector<std::string> expected = c.written;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(written, expected) << c.options[1];
    }
}

TEST_F(PastedNamesTest, ListAndInfoShowSeveralArchivesEachUnderItsName) {
    const ProgramResult list = Run({"list", "names.hv3", "other.hv3"});
    EXPECT_EQ(list.exitStatus, 0) << list.err;
    EXPECT_EQ(list.out.rfind("==> names.hv3 <==\n", 0), 0u) << list.out;
    EXPECT_NE(list.out.find("\n\n==> other.hv3 <==\n"), std::string::npos) << list.out;
    // The missing archive stands between two good ones: it makes the exit status 1 and is named on
    // stderr only, and other.hv3 after it is still shown.
    const ProgramResult info = Run({"info", "-a", "names.hv3", "missing.hv3", "other.hv3"});
    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_NE(info.err.find("missing.hv3"), std::string::npos);
    EXPECT_NE(info.out.find("==> other.hv3 <==\n"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("missing.hv3"), std::string::npos) << info.out;

    const ProgramResult json = Run({"list", "--json", "names.hv3", "other.hv3"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const nlohmann::json documents = nlohmann::json::parse(json.out);
    ASSERT_TRUE(documents.is_array());
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[1]["archive"], "other.hv3");
    EXPECT_EQ(documents[1]["entries"][0]["name"], "x.txt");
    EXPECT_EQ(documents[0]["entries"].size(), kNames.size());
    const ProgramResult one = Run({"info", "--json", "other.hv3"});
    const nlohmann::json alone = nlohmann::json::parse(one.out);
    ASSERT_TRUE(alone.is_array()) << "one archive: the same shape as several";
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0]["archive"], "other.hv3");
}

}  // namespace
}  // namespace orvane::testing
