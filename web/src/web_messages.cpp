// Messages in the WebAssembly build: English, or Korean from the catalog compiled into the
// program (po/ko.po), chosen as gettext would from the environment; the web page sets the
// language itself (UseKoreanMessages) from the browser's.
#include "messages.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "message_catalog.h"
#include "web_messages.h"

namespace orvane::cli {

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
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) {
        return std::nullopt;
    }
    if (const char* languages = std::getenv("LANGUAGE"); languages != nullptr && *languages != '\0') {
        return std::string(languages);
    }
    return locale;
}

}  // namespace

void UseKoreanMessages(bool korean) {
    Catalog() = korean ? MessageCatalog(KoreanCatalog()) : MessageCatalog();
}

void InitMessages() {
    const std::optional<std::string> language = LanguageFromEnvironment();
    UseKoreanMessages(language && language->starts_with("ko"));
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

}  // namespace orvane::cli
