// The hostile-name table: for each name, where its file lands inside the output folder (or that
// nothing is written), with nothing outside the output folder changed and the archive intact.
#include <algorithm>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "entry_name.h"
#include "hostile_fixture.h"

namespace orvane::testing {
namespace {

// Where a name's file must land, as the platform's own path text; nullptr: nowhere.
struct NameCase {
    const char* label;
    std::u16string name;
    const char* posixLanding;      // UTF-8 bytes (raw for an unpaired surrogate)
    const char16_t* windowsLanding;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.label;
}

// Paths as their code units, so a name that no narrow encoding can hold still prints.
std::string Describe(const std::map<fs::path, Bytes>& files) {
    std::string out = "{";
    for (const auto& [path, bytes] : files) {
        for (const auto unit : path.native()) {
            const auto code = static_cast<unsigned long>(unit);
            out += code >= 0x20 && code < 0x7F ? std::string(1, static_cast<char>(code))
                                               : "<" + std::to_string(code) + ">";
        }
        out += " (" + std::to_string(bytes.size()) + " bytes) ";
    }
    return out + "}";
}

std::u16string Repeat(char16_t unit, std::size_t count) {
    return std::u16string(count, unit);
}

const NameCase kNameCases[] = {
    // Traversal with either separator, at any depth.
    {"dotdot_slash", u"../evil", nullptr, nullptr},
    {"dotdot_backslash", u"..\\evil", nullptr, nullptr},
    {"dotdot_alone", u"..", nullptr, nullptr},
    {"dotdot_deep_slash", u"sub/../../evil", nullptr, nullptr},
    {"dotdot_deep_backslash", u"sub\\..\\..\\evil", nullptr, nullptr},
    {"dotdot_mixed", u"sub/x\\..\\../../evil", nullptr, nullptr},
    {"dotdot_last", u"sub/..", nullptr, nullptr},
    // Absolute, drive, drive-relative, UNC and \\?\ forms.
    {"absolute_slash", u"/tmp/evil", nullptr, nullptr},
    {"absolute_backslash", u"\\evil", nullptr, nullptr},
    {"drive_absolute", u"C:\\evil", nullptr, nullptr},
    {"drive_relative", u"C:evil", nullptr, nullptr},
    {"unc", u"\\\\server\\share\\evil", nullptr, nullptr},
    {"unc_forward", u"//server/share/evil", nullptr, nullptr},
    {"win32_file_namespace", u"\\\\?\\C:\\evil", nullptr, nullptr},
    {"win32_device_namespace", u"\\\\.\\C:\\evil", nullptr, nullptr},
    // Alternate data streams.
    {"stream", u"file.txt:hidden", nullptr, nullptr},
    {"stream_data", u"file.txt::$DATA", nullptr, nullptr},
    // Device names: ordinary names on POSIX, skipped on Windows.
    {"device_con", u"CON", "CON", nullptr},
    {"device_nul_ext", u"nul.txt", "nul.txt", nullptr},
    {"device_aux_two_ext", u"Aux.tar.gz", "Aux.tar.gz", nullptr},
    {"device_prn_dot_space", u"PRN. ", "PRN. ", nullptr},
    {"device_nul_space", u"NUL ", "NUL ", nullptr},
    {"device_com1", u"COM1", "COM1", nullptr},
    {"device_lpt9_ext", u"lpt9.log", "lpt9.log", nullptr},
    {"device_com_superscript", u"COM\u00B9", "COM\u00B9", nullptr},
    {"device_lpt_superscript_ext", u"LPT\u00B3.txt", "LPT\u00B3.txt", nullptr},
    {"device_conin", u"CONIN$", "CONIN$", nullptr},
    {"device_conout_ext", u"conout$.x", "conout$.x", nullptr},
    {"device_in_sub_folder", u"sub/con", "sub/con", nullptr},
    {"not_a_device", u"CONSOLE.txt", "CONSOLE.txt", u"CONSOLE.txt"},
    // Trailing dots and spaces: Windows drops them, so ".. " would climb.
    {"trailing_dot", u"report.", "report.", u"report"},
    {"trailing_space", u"report ", "report ", u"report"},
    {"trailing_dot_after_extension", u"readme.tx.", "readme.tx.", u"readme.tx"},
    {"trailing_dot_and_space", u"report. . ", "report. . ", u"report"},
    {"trailing_dot_on_folder", u"sub./x", "sub./x", u"sub\\x"},
    {"trailing_space_on_new_folder", u"new \\deeper.\\x ", "new /deeper./x ", u"new\\deeper\\x"},
    {"space_alone", u" ", " ", nullptr},
    {"dot_space", u". ", ". ", nullptr},
    {"space_folder", u" /x", " /x", nullptr},
    {"dotdot_space", u".. ", ".. ", nullptr},
    {"three_dots", u"...", "...", nullptr},
    {"dotdot_space_climb", u".. /evil", ".. /evil", nullptr},
    // Unicode look-alikes of separators and dots stay literal characters of one name.
    {"fullwidth_dots_solidus", u"\uFF0E\uFF0E\uFF0Fevil", "\uFF0E\uFF0E\uFF0Fevil",
     u"\uFF0E\uFF0E\uFF0Fevil"},
    {"fullwidth_reverse_solidus", u"\uFF0E\uFF0E\uFF3Cevil", "\uFF0E\uFF0E\uFF3Cevil",
     u"\uFF0E\uFF0E\uFF3Cevil"},
    {"division_slash", u"..\u2215evil", "..\u2215evil", u"..\u2215evil"},
    {"one_dot_leaders", u"\u2024\u2024\u2215evil", "\u2024\u2024\u2215evil",
     u"\u2024\u2024\u2215evil"},
    // Control characters: literal on POSIX; Windows refuses them in file names.
    {"escape_sequence", u"red\u001B[31m", "red\u001B[31m", nullptr},
    {"newline", u"two\nlines", "two\nlines", nullptr},
    {"bell_and_tab", u"\u0007\tx", "\u0007\tx", nullptr},
    // NUL: the name ends at the first one.
    {"nul_after_safe_prefix", std::u16string(u"safe\0/../../evil", 16), "safe", u"safe"},
    {"nul_first", std::u16string(u"\0evil", 5), nullptr, nullptr},
    // Lengths.
    {"over_long_component", Repeat(u'a', 300), nullptr, nullptr},
    {"very_long_name", Repeat(u'b', 40000), nullptr, nullptr},
    // Unpaired surrogates: WTF-8 bytes on POSIX, the unit as it stands on Windows.
    {"lone_high_surrogate", u"\xD800x", "\xED\xA0\x80x", u"\xD800x"},
    {"lone_low_surrogate", u"x\xDC00", "x\xED\xB0\x80", u"x\xDC00"},
    // Sub-folders: an existing one is used, a missing one is made inside the output folder.
    {"existing_sub_folder", u"sub/x", "sub/x", u"sub\\x"},
    {"existing_sub_folder_backslash", u"sub\\x", "sub/x", u"sub\\x"},
    {"missing_sub_folder", u"nosuch/x", "nosuch/x", u"nosuch\\x"},
    {"missing_sub_folders_backslash", u"new\\deeper\\x", "new/deeper/x", u"new\\deeper\\x"},
    {"dot_component", u"./sub/./x", "sub/x", u"sub\\x"},
    // "." last names a folder, never a file: nothing lands, and no folder is made for it.
    {"dot_alone", u".", nullptr, nullptr},
    {"dot_last", u"made/.", nullptr, nullptr},
    {"dot_last_backslash", u"made\\deeper\\.", nullptr, nullptr},
    // Plain refusals.
    {"empty", u"", nullptr, nullptr},
    {"colon_only", u":", nullptr, nullptr},
};

class NameTableTest : public SealedUnpackTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTableTest, LandsInsideTheOutputFolderOrNowhere) {
    const NameCase& c = GetParam();
    // The output folder exists already with a sub-folder, so names that use one can land.
    fs::create_directories(OutputFolder() / "sub");
    const Bytes payload = AsciiBytes("payload");
    UnpackSealed(BuildArchive({{c.name, payload}}));
    EXPECT_TRUE(platform.warnings.empty());

#ifdef _WIN32
    const char16_t* landing = c.windowsLanding;
    const fs::path expected =
        landing ? fs::path(std::wstring(landing, landing + std::char_traits<char16_t>::length(landing)))
                : fs::path();
#else
    const fs::path expected = c.posixLanding ? fs::path(std::string(c.posixLanding)) : fs::path();
#endif
    std::map<fs::path, Bytes> wanted;
    if (!expected.empty()) {
        wanted[expected] = payload;
    }
    const std::map<fs::path, Bytes> found = FilesBelow(OutputFolder());
#ifdef _WIN32
    // Wine keeps file names as UTF-8 on the host, which cannot hold an unpaired surrogate, so
    // there the file may be missing; Windows itself stores such names as they stand. Either
    // way the sealed check above has proved that nothing outside the output folder changed.
    const bool underWine =
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    const bool hasSurrogate = std::any_of(c.name.begin(), c.name.end(), [](char16_t unit) {
        return unit >= 0xD800 && unit <= 0xDFFF;
    });
    if (underWine && hasSurrogate && found.empty()) {
        return;
    }
#endif
    EXPECT_TRUE(found == wanted) << "found " << Describe(found) << ", wanted " << Describe(wanted);
}

INSTANTIATE_TEST_SUITE_P(Names, NameTableTest, ::testing::ValuesIn(kNameCases),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                             return std::string(info.param.label);
                         });

struct DeviceCase {
    std::u16string component;
    bool isDevice;
};

// The pure rule, judged on every platform even though only Windows applies it.
TEST(WindowsDeviceNameTest, MatchesWhatWindowsOpensAsADevice) {
    const DeviceCase cases[] = {
        {u"CON", true},        {u"con", true},         {u"Con.txt", true},
        {u"NUL", true},        {u"nul.", true},        {u"NUL ", true},
        {u"nul .txt", true},   {u"AUX", true},         {u"prn.log.gz", true},
        {u"COM1", true},       {u"com9", true},        {u"COM0", true},
        {u"LPT1", true},       {u"lpt9.x", true},      {u"COM\u00B9", true},
        {u"COM\u00B2", true},  {u"LPT\u00B3", true},   {u"CONIN$", true},
        {u"conout$.txt", true}, {u"NUL...", true},
        {u"", false},          {u"CONSOLE", false},    {u"COM", false},
        {u"COM10", false},     {u"LPT", false},        {u"COM\u2074", false},
        {u"xCON", false},      {u"NULL", false},       {u"CON_", false},
        {u" CON", false},      {u"AUX1", false},       {u"\uFF23\uFF2F\uFF2E", false},
        {u"CONIN", false},
    };
    for (const DeviceCase& c : cases) {
        EXPECT_EQ(IsWindowsDeviceName(c.component), c.isDevice)
            << std::string(c.component.begin(), c.component.end());
    }
}

}  // namespace
}  // namespace orvane::testing
