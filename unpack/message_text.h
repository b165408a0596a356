// Texts that front ends show to people: marked in English where they are written, translated by
// the front end where it prints them. The core itself has no translation machinery.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// Marks an English text for translation and leaves it as it is: the translation tools collect
// every N_("...") of the sources, and the front end looks the text up when it prints it.
#define N_(english) english

namespace orvane {

// Gives the text to show for a marked English text: a front end's translation lookup.
using TranslateText = const char* (*)(const char* english);

// The marked text as it stands: for a front end that shows English only.
inline const char* KeepEnglish(const char* english) {
    return english;
}

// The pattern with each {name} replaced by its value, so a translation may put the places in any
// order. A {name} without a value stays as it is.
std::string Fill(std::string_view pattern,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace orvane
