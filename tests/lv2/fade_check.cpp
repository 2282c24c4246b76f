// gs_lv2_fade_check OUT FROM TO BEGIN END: finds the enable port's fade in
// the first channel of OUT between the samples BEGIN and END, where the
// output goes from the signal in FROM to the one in TO (each a render of
// its own), and prints one line: where it starts, how many samples it mixes,
// its largest sample step and the two signals' own largest step there.
// Exits 1 when there is no fade or when its step is larger than the
// signals' own (by more than `smoothness` allows).
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lv2/fade_measure.h"

namespace {

std::vector<float> firstChannel(const char* path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path, SFM_READ, &info);
    if (!f) return {};
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    sf_count_t got = sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    std::vector<float> out(static_cast<std::size_t>(got));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = frames[i * static_cast<std::size_t>(info.channels)];
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: gs_lv2_fade_check OUT FROM TO BEGIN END\n");
        return 2;
    }
    std::vector<float> signals[3];
    for (int i = 0; i < 3; ++i) {
        signals[i] = firstChannel(argv[1 + i]);
        if (signals[i].empty()) {
            std::fprintf(stderr, "gs_lv2_fade_check: cannot read %s\n", argv[1 + i]);
            return 2;
        }
    }
    auto begin = static_cast<std::size_t>(std::strtoull(argv[4], nullptr, 10));
    auto end = static_cast<std::size_t>(std::strtoull(argv[5], nullptr, 10));
    std::optional<Fade> fade = findFade(signals[0], signals[1], signals[2], begin, end);
    if (!fade) {
        std::printf("no fade from %s to %s between %zu and %zu\n", argv[2], argv[3], begin, end);
        return 1;
    }
    std::printf("fade at %zu: %zu samples mixed, largest step %.5f, the signals' own %.5f\n", fade->start, fade->length,
                fade->step, fade->ownStep);
    return fade->step <= fade->ownStep * smoothness ? 0 : 1;
}
