// Messages in the user's language (GNU gettext), or English where gettext is not available.
#include "messages.h"

#if ORVANE_HAVE_GETTEXT
#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <system_error>
#endif

namespace orvane::cli {

#if ORVANE_HAVE_GETTEXT

namespace {

constexpr const char* kDomain = "orvane";

// The catalogs beside the program (bin/../share/locale, also in the build tree), so an install
// under any prefix finds its own; else the folder of the configured prefix.
std::string LocaleFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = program.parent_path() / ORVANE_LOCALE_FROM_PROGRAM;
        if (std::filesystem::is_directory(beside, error)) {
            return beside.lexically_normal().string();
        }
    }
    return ORVANE_LOCALE_FOLDER;
}

}  // namespace

void InitMessages() {
    // LC_CTYPE too: the C library's own texts (the OS reasons in messages) are converted to its
    // character set, and in the C locale every Korean character would become '?'.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    bindtextdomain(kDomain, LocaleFolder().c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    textdomain(kDomain);
}

const char* Translate(const char* english) {
    // gettext gives the catalog's header for the empty text.
    return *english == '\0' ? english : dgettext(kDomain, english);
}

const char* TranslatePlural(const char* singular, const char* plural, unsigned long count) {
    return dngettext(kDomain, singular, plural, count);
}

#else

void InitMessages() {}

const char* Translate(const char* english) {
    return english;
}

const char* TranslatePlural(const char* singular, const char* plural, unsigned long count) {
    return count == 1 ? singular : plural;
}

#endif

}  // namespace orvane::cli
