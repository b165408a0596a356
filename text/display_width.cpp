// How many terminal columns a text takes, and shortening a text to a number of columns.
#include "display_width.h"

#include <vector>

#include <utf8.h>

#include "character_width.h"

namespace orvane::text {

namespace {

// Plain dots rather than U+2026: the ellipsis is of ambiguous width, two columns on terminals set
// up for East Asian text, and would then push the line past its width.
constexpr std::string_view kEllipsis = "...";

// What a cut may not go through: one character together with the zero-width marks after it.
struct Cluster {
    std::string_view bytes;
    std::size_t width = 0;
};

void AddCharacter(std::vector<Cluster>& clusters, std::string_view bytes, std::size_t width) {
    if (width == 0 && !clusters.empty()) {
        Cluster& last = clusters.back();
        last.bytes = std::string_view(last.bytes.data(), last.bytes.size() + bytes.size());
    } else {
        clusters.push_back({bytes, width});
    }
}

std::vector<Cluster> Clusters(std::string_view utf8) {
    std::vector<Cluster> clusters;
    auto position = utf8.begin();
    while (position != utf8.end()) {
        const auto invalid = utf8::find_invalid(position, utf8.end());
        while (position != invalid) {
            const auto start = position;
            const char32_t code = utf8::unchecked::next(position);
            AddCharacter(clusters, std::string_view(&*start, static_cast<std::size_t>(position - start)),
                         CharacterWidth(code));
        }
        if (invalid != utf8.end()) {
            clusters.push_back({std::string_view(&*position, 1), 1});  // a stray byte counts 1
            ++position;
        }
    }
    return clusters;
}

}  // namespace

std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (const Cluster& cluster : Clusters(utf8)) {
        width += cluster.width;
    }
    return width;
}

std::string ShortenInTheMiddle(std::string_view utf8, std::size_t columns) {
    const std::vector<Cluster> clusters = Clusters(utf8);
    std::size_t total = 0;
    for (const Cluster& cluster : clusters) {
        total += cluster.width;
    }
    if (total <= columns) {
        return std::string(utf8);
    }
    if (columns < kEllipsis.size()) {
        return std::string(kEllipsis.substr(0, columns));
    }
    // The end gets the larger half (it holds the extension), and whatever the beginning could
    // not use because a wide character did not fit.
    const std::size_t budget = columns - kEllipsis.size();
    std::size_t headWidth = 0;
    std::size_t headCount = 0;
    while (headCount < clusters.size() && headWidth + clusters[headCount].width <= budget / 2) {
        headWidth += clusters[headCount++].width;
    }
    std::size_t tailWidth = 0;
    std::size_t tailStart = clusters.size();
    while (tailStart > headCount && tailWidth + clusters[tailStart - 1].width <= budget - headWidth) {
        tailWidth += clusters[--tailStart].width;
    }
    std::string out;
    for (std::size_t i = 0; i < headCount; ++i) {
        out += clusters[i].bytes;
    }
    out += kEllipsis;
    for (std::size_t i = tailStart; i < clusters.size(); ++i) {
        out += clusters[i].bytes;
    }
    return out;
}

}  // namespace orvane::text
