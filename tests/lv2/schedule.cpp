/*
 * Splits a render into runs of at most `block` samples, cut so that changes, given in sample
 * order, land on a run's first sample.
 */
#include "lv2/schedule.h"

#include <algorithm>

std::vector<Block> partition(std::size_t length, std::size_t block, const std::vector<ControlChange>& changes) {
    std::vector<Block> blocks;
    std::size_t next = 0;
    for (std::size_t start = 0; start < length;) {
        std::size_t end = std::min(length, start + block);
        Block b{start, 0, {}};
        for (; next < changes.size() && changes[next].sample <= start; ++next)
            b.changes.push_back(changes[next]);
        // With block 256, a change at 700 ends the run from 512 after 188 samples.
        if (next < changes.size() && changes[next].sample < end) end = changes[next].sample;
        b.length = end - start;
        blocks.push_back(b);
        start = end;
    }
    return blocks;
}
