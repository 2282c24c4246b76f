// gs_audio_compare [--expect-different] [--frames N] A CH OFFSET B CH OFFSET
//
// Compares channel CH of file A from frame OFFSET with channel CH of file B
// from its OFFSET, sample by sample and bit for bit: N frames, or, without
// --frames, everything after the offsets (which must then be equally long).
// Prints one line saying how they compare.  Exit 0 when they are identical
// (with --expect-different: when they are not), 1 otherwise, 2 on bad use.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool readChannel(const char* path, int channel, std::vector<float>* out) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path, SFM_READ, &info);
    if (!f) {
        std::fprintf(stderr, "gs_audio_compare: %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    if (channel < 0 || channel >= info.channels) {
        std::fprintf(stderr, "gs_audio_compare: %s has no channel %d\n", path, channel);
        sf_close(f);
        return false;
    }
    std::vector<float> all(static_cast<std::size_t>(info.frames * info.channels));
    sf_count_t got = sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    out->resize(static_cast<std::size_t>(got));
    for (std::size_t i = 0; i < out->size(); ++i)
        (*out)[i] = all[i * static_cast<std::size_t>(info.channels) + channel];
    return true;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

int main(int argc, char** argv) {
    bool expectDifferent = false;
    long frames = -1;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (!std::strcmp(argv[i], "--expect-different"))
            expectDifferent = true;
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atol(argv[++i]);
        else
            break;
    }
    if (argc - i != 6) {
        std::fprintf(stderr, "usage: gs_audio_compare [--expect-different] [--frames N] A CH OFFSET B CH OFFSET\n");
        return 2;
    }
    std::vector<float> a, b;
    if (!readChannel(argv[i], std::atoi(argv[i + 1]), &a) || !readChannel(argv[i + 3], std::atoi(argv[i + 4]), &b))
        return 2;
    long offsetA = std::atol(argv[i + 2]), offsetB = std::atol(argv[i + 5]);
    long restA = static_cast<long>(a.size()) - offsetA, restB = static_cast<long>(b.size()) - offsetB;
    if (frames < 0) {
        if (restA != restB) {
            std::printf("lengths differ: %ld frames against %ld\n", restA, restB);
            return expectDifferent ? 0 : 1;
        }
        frames = restA;
    }
    if (offsetA < 0 || offsetB < 0 || frames > restA || frames > restB) {
        std::fprintf(stderr, "gs_audio_compare: the range lies outside the files\n");
        return 2;
    }
    long differing = 0, first = -1, worst = -1;
    double largest = 0;
    for (long k = 0; k < frames; ++k) {
        float x = a[static_cast<std::size_t>(offsetA + k)], y = b[static_cast<std::size_t>(offsetB + k)];
        if (sameBits(x, y)) continue;
        ++differing;
        if (first < 0) first = k;
        double d = std::fabs(static_cast<double>(x) - y);
        if (d >= largest) largest = d, worst = k;
    }
    if (differing == 0) {
        std::printf("%ld frames compared: identical bit for bit\n", frames);
        return expectDifferent ? 1 : 0;
    }
    std::printf("%ld of %ld frames differ; first at frame %ld, largest difference %.9g at frame %ld\n", differing,
                frames, first, largest, worst);
    return expectDifferent ? 0 : 1;
}
