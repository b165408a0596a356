// Summaries of repeated timings.
#pragma once

#include <algorithm>
#include <vector>

namespace orvane::bench {

// Takes a copy because it sorts. An even count averages the middle two: 4, 1, 3, 2 gives (2 + 3) /
// 2 = 2.5.
inline double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double Min(const std::vector<double>& values) {
    // No values give 0, as in Median, because dereferencing the end iterator would be undefined.
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

inline double Max(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace orvane::bench
