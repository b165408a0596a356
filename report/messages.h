// Messages in the user's language (GNU gettext). Mark every text a user reads with _() where it is
// used, or N_() where it only needs marking (a table), then add its Korean to po/ko.po: the
// messages_have_korean test fails until every marked text has one. English is the text itself.
#pragma once

#include <string>

#include "message_text.h"

namespace orvane::report {

// Takes the messages locale from the environment (LC_ALL, LC_MESSAGES, LANG, and LANGUAGE, as
// gettext reads them) and finds the catalog. Call first thing in main().
void InitMessages();
// The folder the catalogs are read from (gettext reads them lazily, at the first message), or
// empty where they are built into the program.
std::string CatalogFolder();
// Korean from the built-in catalog, or English, for a front end that knows the user's language
// better than the environment does (the web page follows the browser's). Only where the catalog
// is built in (Windows, WebAssembly).
void UseKoreanMessages(bool korean);

// The text in the user's language; the English text itself when there is no translation (a
// build with neither gettext nor the built-in catalog is English only).
const char* Translate(const char* english);
const char* TranslatePlural(const char* singular, const char* plural, unsigned long count);

}  // namespace orvane::report

#define _(english) ::orvane::report::Translate(english)
#define P_(singular, plural, count) ::orvane::report::TranslatePlural(singular, plural, count)
