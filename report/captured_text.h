// What a function that reports to a FILE* writes, taken as text: the same report lines for the
// front ends that hand them on as data (the web engine, the Python module) as for a terminal.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvane::report {

// `write(out)` run against a stream in memory; its text, or empty when no such stream can be made.
template <typename Write>
std::string CapturedText(Write write) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (out == nullptr) {
        return {};
    }
    write(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

}  // namespace orvane::report
