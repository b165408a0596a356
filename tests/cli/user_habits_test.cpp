// The habits tar, unzip and 7z users bring: entries straight into a folder (-C), list choosing
// entries by pattern, any file that holds an archive read by the commands that make no folder,
// and one JSON shape whatever the number of archives.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include "orvane_fixture.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Every file below `root`, by its path relative to it ('/' between folders), with its text.
std::map<std::string, std::string> FilesIn(const fs::path& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) {
        return files;
    }
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (item.is_regular_file()) {
            const Bytes bytes = ReadFile(item.path());
            files[item.path().lexically_relative(root).generic_string()] = std::string(bytes.begin(), bytes.end());
        }
    }
    return files;
}

struct IntoCase {
    const char* name;
    std::vector<std::string> arguments;  // after "unpack"
    std::map<std::string, std::string> files;  // what DIR (the folder "into/deeper") then holds
    int status;
    std::string out;
};

// -C DIR puts the entries straight into DIR, made with its missing parents like -o's; several
// archives meet there by the rule of repeated names: the later entry wins, with -k the first
// stays. The archive's name does not matter, since it names no folder.
TEST_F(OrvaneTest, IntoPutsEntriesStraightIntoTheFolder) {
    Write("first.hv3", BuildArchive({{u"same.txt", AsciiBytes("first")}, {u"sub/a.txt", AsciiBytes("a")}}));
    Write("second.hv3", BuildArchive({{u"same.txt", AsciiBytes("second")}, {u"b.txt", AsciiBytes("b")}}));
    Write("book.hv3.part", BuildArchive({{u"part.txt", AsciiBytes("p")}}));
    const std::vector<IntoCase> cases = {
        {"one archive", {"-C", "into/deeper", "first.hv3"}, {{"same.txt", "first"}, {"sub/a.txt", "a"}}, 0, ""},
        {"long form, trailing separator", {"--into=into/deeper/", "first.hv3"},
         {{"same.txt", "first"}, {"sub/a.txt", "a"}}, 0, ""},
        {"the later entry wins", {"-C", "into/deeper", "first.hv3", "second.hv3"},
         {{"same.txt", "second"}, {"sub/a.txt", "a"}, {"b.txt", "b"}}, 0, ""},
        {"with -k the first stays", {"-k", "-C", "into/deeper", "first.hv3", "second.hv3"},
         {{"same.txt", "first"}, {"sub/a.txt", "a"}, {"b.txt", "b"}}, 0, ""},
        {"any name", {"-C", "into/deeper", "book.hv3.part"}, {{"part.txt", "p"}}, 0, ""},
        {"-v names the files under DIR as typed", {"-v", "-C", "into/deeper/", "second.hv3"},
         {{"same.txt", "second"}, {"b.txt", "b"}}, 0,
         "into/deeper" + ShownPath("/same.txt") + "\n" + "into/deeper" + ShownPath("/b.txt") + "\n"},
    };
    for (const IntoCase& c : cases) {
        std::vector<std::string> arguments = {"unpack", "-q"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramResult result = Run(arguments);
        EXPECT_EQ(result.exitStatus, c.status) << c.name << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.name;
        EXPECT_EQ(FilesIn(Dir() / "into" / "deeper"), c.files) << c.name;
        EXPECT_FALSE(fs::exists(Dir() / "first") || fs::exists(Dir() / "into" / "deeper" / "first"))
            << c.name << ": no folder named after the archive";
        fs::remove_all(Dir() / "into");
    }
}

// Without -C the archive's name makes the output folder's, so unpack still wants ".hv3".
TEST_F(OrvaneTest, UnpackWithoutIntoStillWantsTheExtension) {
    Write("x.dat", BuildArchive({{u"a.txt", AsciiBytes("a")}}));
    const ProgramResult result = Run({"unpack", "x.dat"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "orvane: not an HV3 file: x.dat (the name does not end in .hv3)\n");
    EXPECT_EQ(FilesIn(Dir()).size(), 1u);
}

struct ListCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> shown;  // the names listed, in table order
    int status;
    std::string err;
};

// list chooses entries as unpack does: -i and -x, repeatable, '*' across folders, a plain name
// taking what is under it; an include that matches nothing is told and fails the command.
TEST_F(OrvaneTest, ListShowsTheEntriesThePatternsChoose) {
    Write("book.hv3", BuildArchive({{u"a.txt", AsciiBytes("1")},
                                    {u"docs/b.txt", AsciiBytes("22")},
                                    {u"docs/c.png", AsciiBytes("333")},
                                    {u"d.png", AsciiBytes("4444")}}));
    const std::vector<ListCase> cases = {
        {"no pattern", {}, {"a.txt", "docs/b.txt", "docs/c.png", "d.png"}, 0, ""},
        {"include", {"-i", "*.txt"}, {"a.txt", "docs/b.txt"}, 0, ""},
        {"exclude", {"-x", "*.png"}, {"a.txt", "docs/b.txt"}, 0, ""},
        {"a folder's name", {"-i", "docs"}, {"docs/b.txt", "docs/c.png"}, 0, ""},
        {"both, long forms", {"--include=docs", "--exclude", "*.txt"}, {"docs/c.png"}, 0, ""},
        {"two includes", {"-i", "a.txt", "-i", "d.png"}, {"a.txt", "d.png"}, 0, ""},
        {"an include that matches nothing", {"-i", "*.txt", "-i", "*.pdf"}, {"a.txt", "docs/b.txt"}, 1,
         "orvane: book.hv3: *.pdf: no entry matches\n"},
    };
    for (const ListCase& c : cases) {
        std::vector<std::string> arguments = {"list"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("book.hv3");
        const ProgramResult text = Run(arguments);
        EXPECT_EQ(text.exitStatus, c.status) << c.name;
        EXPECT_EQ(text.err, c.err) << c.name;
        std::int64_t bytes = 0;
        std::vector<std::string> listed;
        std::istringstream lines(text.out);
        std::string line;
        std::getline(lines, line);  // the heading
        while (std::getline(lines, line) && line.find(" file") == std::string::npos) {
            listed.push_back(line.substr(line.rfind(' ') + 1));
            bytes += std::stoll(line.substr(0, 11));
        }
        EXPECT_EQ(listed, c.shown) << c.name << "\n" << text.out;
        EXPECT_NE(text.out.find(" " + std::to_string(bytes) + " byte"), std::string::npos)
            << c.name << ": the count is of the entries shown\n" << text.out;

        arguments.insert(arguments.begin() + 1, "--json");
        const ProgramResult json = Run(arguments);
        EXPECT_EQ(json.exitStatus, c.status) << c.name;
        std::vector<std::string> named;
        const nlohmann::json documents = nlohmann::json::parse(json.out);
        for (const auto& entry : documents.at(0).at("entries")) {
            named.push_back(entry["shown_name"].get<std::string>());
        }
        EXPECT_EQ(named, c.shown) << c.name;
    }
    // The pattern is an option's value, never an archive's name.
    const ProgramResult afterTheArchive = Run({"list", "book.hv3", "-i", "*.png"});
    EXPECT_EQ(afterTheArchive.exitStatus, 0) << afterTheArchive.err;
    EXPECT_EQ(afterTheArchive.out.find("a.txt"), std::string::npos) << afterTheArchive.out;
}

// list --json and info --json write one array whatever the count: one object per archive that
// opened, each with "archive" first; none that opened gives an empty array and a failure.
TEST_F(OrvaneTest, JsonHasOneShapeWhateverTheCount) {
    Write("one.hv3", BuildArchive({{u"a.txt", AsciiBytes("a")}}));
    Write("two.hv3", BuildArchive({{u"b.txt", AsciiBytes("bb")}, {u"c.txt", AsciiBytes("c")}}));
    struct Case {
        std::vector<std::string> archives;
        std::vector<std::string> shown;
        int status;
    };
    const std::vector<Case> cases = {
        {{"one.hv3"}, {"one.hv3"}, 0},
        {{"one.hv3", "two.hv3"}, {"one.hv3", "two.hv3"}, 0},
        {{"missing.hv3", "two.hv3"}, {"two.hv3"}, 1},
        {{"missing.hv3"}, {}, 1},
    };
    for (const char* command : {"list", "info"}) {
        for (const Case& c : cases) {
            std::vector<std::string> arguments = {command, "--json"};
            arguments.insert(arguments.end(), c.archives.begin(), c.archives.end());
            const ProgramResult result = Run(arguments);
            EXPECT_EQ(result.exitStatus, c.status) << command << " " << c.archives.size();
            const nlohmann::ordered_json documents = nlohmann::ordered_json::parse(result.out);
            ASSERT_TRUE(documents.is_array()) << command << ": " << result.out;
            ASSERT_EQ(documents.size(), c.shown.size()) << command;
            for (std::size_t i = 0; i < c.shown.size(); ++i) {
                EXPECT_EQ(documents[i].begin().key(), "archive") << command;
                EXPECT_EQ(documents[i]["archive"], c.shown[i]) << command;
                EXPECT_EQ(documents[i].contains("entries"), std::string(command) == "list") << command;
            }
        }
    }
}

// list, info, test and cat read any file that holds an archive, whatever its name: they make no
// folder named after it. A folder, or a file that holds none, is still refused.
TEST_F(OrvaneTest, ReadingCommandsTakeAnArchiveByItsContent) {
    const Bytes archive = BuildArchive({{u"a.txt", AsciiBytes("alpha")}});
    for (const char* name : {"book.hv3.part", "x.dat", "noextension"}) {
        Write(name, archive);
        const struct {
            std::vector<std::string> arguments;
            std::string out;
        } commands[] = {
            {{"list", name}, "a.txt"},
            {{"info", "-a", name}, "Title:"},
            {{"test", name}, std::string(name) + ": "},
            {{"cat", name, "a.txt"}, "alpha"},
        };
        for (const auto& command : commands) {
            const ProgramResult result = Run(command.arguments);
            EXPECT_EQ(result.exitStatus, 0) << command.arguments[0] << " " << name << ": " << result.err;
            EXPECT_EQ(result.err, "") << command.arguments[0] << " " << name;
            EXPECT_NE(result.out.find(command.out), std::string::npos) << command.arguments[0] << " " << name
                                                                      << ": " << result.out;
        }
    }
    Write("notes.txt", AsciiBytes("just some text"));
    for (const char* command : {"list", "info", "test"}) {
        const ProgramResult result = Run({command, "notes.txt"});
        EXPECT_EQ(result.exitStatus, 1) << command;
        EXPECT_EQ(result.err, "orvane: not an HV3 file: notes.txt\n") << command;
    }
}

#ifndef _WIN32
// Standard input redirected from a file is a file like any other; a pipe is refused before a byte
// is read from it, since what is read from a pipe is gone and an archive is read more than once.
TEST_F(OrvaneTest, StandardInputIsReadWhenItIsAFile) {
    const std::string path = Write("book.hv3", BuildArchive({{u"a.txt", AsciiBytes("alpha")}}));
    const ProgramResult fromFile = RunProgram(ORVANE_PROGRAM, {"cat", "/dev/stdin", "a.txt"}, Dir(), [path] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ::dup2(fd, 0);
    });
    EXPECT_EQ(fromFile.exitStatus, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, "alpha");

    const ProgramResult fromPipe = RunProgram(ORVANE_PROGRAM, {"list", "/dev/stdin"}, Dir(), [] {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::dup2(ends[0], 0);  // the writing end stays open: a read would wait for ever
        }
    });
    EXPECT_EQ(fromPipe.exitStatus, 1);
    EXPECT_EQ(fromPipe.err, "orvane: not an HV3 file: /dev/stdin (a pipe or a device, not a file)\n");
    EXPECT_EQ(fromPipe.out, "");
}
#endif

}  // namespace
}  // namespace orvane::testing
