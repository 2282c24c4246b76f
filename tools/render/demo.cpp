#include "render/demo.h"

#include <cmath>
#include <cstdint>

namespace {

// One plucked string (Karplus-Strong): a delay line one period long, filled
// with a noise burst and fed back through a two-point average, which loses
// the highs first as a real string does.  `damping` below 1 shortens the
// ring, as a palm on the strings near the bridge does.
struct PluckedString {
    std::vector<double> line;
    std::size_t pos = 0;
    double damping = 0.996;

    void pluck(double frequency, double damping_, std::uint32_t* seed) {
        std::size_t period = static_cast<std::size_t>(std::lround(demoSampleRate / frequency));
        line.assign(period < 2 ? 2 : period, 0.0);
        for (double& v : line) {
            *seed = *seed * 1664525u + 1013904223u; // fixed LCG: the same demo on every run
            v = static_cast<double>(*seed >> 8) / 8388608.0 - 1.0;
        }
        pos = 0;
        damping = damping_;
    }

    double next() {
        if (line.empty()) return 0.0;
        std::size_t after = pos + 1 == line.size() ? 0 : pos + 1;
        double out = line[pos];
        line[pos] = damping * 0.5 * (line[pos] + line[after]);
        pos = after;
        return out;
    }
};

struct RiffNote {
    int semitone; // above low E (82.41 Hz); -1 is a rest
    int eighths;
    bool muted;
};

// Two bars at 140 beats per minute, played twice: chugs on E, then a
// climb through G, A and back.
constexpr RiffNote riff[] = {
    {0, 1, true},   {0, 1, true}, {0, 1, true}, {3, 2, false}, {0, 1, true},  {0, 1, true},  {5, 1, false},
    {-1, 1, false}, {0, 1, true}, {0, 1, true}, {7, 2, false}, {5, 1, false}, {3, 2, false}, {0, 1, false},
};

} // namespace

std::vector<float> demoRiff() {
    const double eighth = 60.0 / 140.0 / 2.0;
    const double lowE = 82.406889;
    // The power chord's three strings: root, fifth and octave.
    const double intervals[3] = {1.0, 1.4983071, 2.0};
    const double drive = 6.0;

    std::vector<double> dry;
    std::uint32_t seed = 0x6A5D39E1u;
    PluckedString strings[3];
    for (int pass = 0; pass < 2; ++pass) {
        for (const RiffNote& note : riff) {
            std::size_t length = static_cast<std::size_t>(std::lround(note.eighths * eighth * demoSampleRate));
            if (note.semitone >= 0) {
                double root = lowE * std::pow(2.0, note.semitone / 12.0);
                for (int s = 0; s < 3; ++s)
                    strings[s].pluck(root * intervals[s], note.muted ? 0.97 : 0.996, &seed);
            } else {
                for (PluckedString& s : strings)
                    s.damping = 0.9; // a rest: the hand stops the strings
            }
            for (std::size_t i = 0; i < length; ++i) {
                dry.push_back((strings[0].next() + strings[1].next() + strings[2].next()) / 3.0);
            }
        }
    }
    // Let the last chord ring out for half a second.
    for (int i = 0; i < demoSampleRate / 2; ++i)
        dry.push_back((strings[0].next() + strings[1].next() + strings[2].next()) / 3.0);

    // Overdrive: a soft clipper x / (1 + |x|) after the gain, as an amp
    // before the cabinet would do; the cabinet then takes off its fizz.
    std::vector<float> out(dry.size());
    for (std::size_t i = 0; i < dry.size(); ++i) {
        double x = dry[i] * drive;
        out[i] = static_cast<float>(0.5 * x / (1.0 + std::fabs(x)));
    }
    return out;
}
