/*
 * Locates a fade by exact sample comparison, from the front against `from` and from the back
 * against `to`, then measures the steps in between.
 */
#include "lv2/fade_measure.h"

#include <algorithm>
#include <cmath>

namespace {

// Both ends are included, and `first` must be at least 1 because x[i - 1] is read.
float largestStep(const std::vector<float>& x, std::size_t first, std::size_t last) {
    float largest = 0;
    for (std::size_t i = first; i <= last; ++i)
        largest = std::max(largest, std::fabs(x[i] - x[i - 1]));
    return largest;
}

} // namespace

std::optional<Fade> findFade(const std::vector<float>& out, const std::vector<float>& from,
                             const std::vector<float>& to, std::size_t begin, std::size_t end) {
    end = std::min({end, out.size(), from.size(), to.size()});
    if (begin < 1 || begin >= end) return std::nullopt;
    std::size_t start = begin;
    while (start < end && out[start] == from[start])
        ++start;
    if (start == end) return std::nullopt;
    std::size_t settled = end;
    // Walking back finds the final run of `to` samples, so a chance match inside the fade doesn't
    // end it. With start 12 and settled 20, the length is 8.
    while (settled > start && out[settled - 1] == to[settled - 1])
        --settled;
    if (settled == end) return std::nullopt;
    // Steps into the fade's first sample and out of its last one count too.
    std::size_t last = std::min(settled, end - 1);
    return Fade{start, settled - start, largestStep(out, start, last),
                std::max(largestStep(from, start, last), largestStep(to, start, last))};
}
