// Messages in the user's language: GNU gettext; on Windows and in WebAssembly, the Korean catalog
// built into the program; English where neither is available.
#include "messages.h"

#if ORVANE_HAVE_GETTEXT
#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <system_error>
#elif ORVANE_HAVE_KOREAN_CATALOG
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <optional>
#include <string>

#include "message_catalog.h"
#endif

namespace orvane::report {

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

std::string CatalogFolder() {
    const char* folder = bindtextdomain(kDomain, nullptr);  // nullptr: the folder bound, unchanged
    return folder != nullptr ? folder : "";
}

const char* Translate(const char* english) {
    // gettext gives the catalog's header for the empty text.
    return *english == '\0' ? english : dgettext(kDomain, english);
}

const char* TranslatePlural(const char* singular, const char* plural, unsigned long count) {
    return dngettext(kDomain, singular, plural, count);
}

#elif ORVANE_HAVE_KOREAN_CATALOG

// Windows and WebAssembly have no gettext: the Korean catalog is inside the program, and the
// language is chosen as gettext would from the environment, else from the user's Windows display
// language (the web page sets it from the browser's: UseKoreanMessages).
namespace {

MessageCatalog& Catalog() {
    static MessageCatalog catalog;  // empty: every text stays English
    return catalog;
}

// The messages locale as gettext takes it (LC_ALL, LC_MESSAGES, then LANG; LANGUAGE first
// unless that locale is C), or nullopt when none is set.
std::optional<std::string> LanguageFromEnvironment() {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    if (locale == "C" || locale == "POSIX" || locale.starts_with("C.")) {
        return locale;
    }
    if (const char* languages = std::getenv("LANGUAGE");
        languages != nullptr && *languages != '\0') {
        return std::string(languages);
    }
    if (locale.empty()) {
        return std::nullopt;
    }
    return locale;
}

bool KoreanWanted() {
    if (const std::optional<std::string> language = LanguageFromEnvironment()) {
        return language->rfind("ko", 0) == 0;
    }
#ifdef _WIN32
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_KOREAN;
#else
    return false;
#endif
}

}  // namespace

void UseKoreanMessages(bool korean) {
    Catalog() = korean ? MessageCatalog(KoreanCatalog()) : MessageCatalog();
}

void InitMessages() {
    UseKoreanMessages(KoreanWanted());
}

std::string CatalogFolder() {
    return {};
}

const char* Translate(const char* english) {
    const char* translated = *english == '\0' ? nullptr : Catalog().Find(english);
    return translated != nullptr ? translated : english;
}

const char* TranslatePlural(const char* singular, const char* plural, unsigned long count) {
    // Korean has one form for every count; the catalog holds it under the singular.
    if (const char* translated = Catalog().Find(singular)) {
        return translated;
    }
    return count == 1 ? singular : plural;
}

#else

void InitMessages() {}

std::string CatalogFolder() {
    return {};
}

const char* Translate(const char* english) { return english; }

const char* TranslatePlural(const char* singular, const char* plural, unsigned long count) {
    return count == 1 ? singular : plural;
}

#endif

}  // namespace orvane::report
