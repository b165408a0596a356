// The words of a Windows command line (wmain's UTF-16 arguments) as UTF-8, in the argc/argv form
// the command-line parser takes, so both platforms parse the very same words.
#pragma once

#include <string>
#include <vector>

#include "windows_text.h"

namespace orvane::platform {

class Utf8Arguments {
public:
    Utf8Arguments(int argc, wchar_t** argv) {
        for (int i = 0; i < argc; ++i) {
            m_words.push_back(Utf8FromWide(argv[i]));
        }
        for (std::string& word : m_words) {
            m_pointers.push_back(word.data());
        }
        m_pointers.push_back(nullptr);
    }
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;

    int Count() const { return static_cast<int>(m_words.size()); }
    char** Values() { return m_pointers.data(); }

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_pointers;
};

}  // namespace orvane::platform
