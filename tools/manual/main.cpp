// gs_manual: fills the manual's tables from the engine and draws a response
// picture for each factory preset.  The manual's source holds each table
// between two marks,
//
//   <!-- made by gs_manual: NAME -->
//   ...
//   <!-- end of NAME -->
//
// and everything else in it is written by hand.  --check says whether the
// tables in the source are the ones the engine gives now; --output writes
// the source with fresh tables (over the source itself, to update it), and
// --images DIR draws the pictures and gives the preset table a column that
// links them (in images/ beside the output: the build's manual, not the
// source, which has no pictures).  --table NAME fills only the tables named
// (the README's preset table is readme-presets); without it, every table of
// the manual, each of which the source must hold.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/plugin_run.h"
#include "dsp/plugin_dsp.h"
#include "engine/enable_fade.h"
#include "engine/factory_presets.h"
#include "lv2/lv2_plugin.h"
#include "response/figures.h"

namespace {

// Exit code 2 is used for command-line mistakes, 1 for everything else. Being noreturn, it lets
// callers carry on after a check without a return of their own.
[[noreturn]] void die(const std::string& message, int code = 1) {
    std::fprintf(stderr, "gs_manual: %s\n", message.c_str());
    std::exit(code);
}

const char* usageText =
    "usage: gs_manual --bundle DIR --source FILE.md [--table NAME]... (--check | --output FILE.md [--images DIR])\n";

constexpr double rate = 48000;
// 32768 samples, about 0.68 s at 48 kHz.
constexpr int length = 1 << 15; // the impulse response has died away long before

// Takes patterns with exactly one double conversion; text beyond 63 characters would be cut off.
std::string format(const char* pattern, double a) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

// Four significant digits: 80 gives "80 Hz" and 1250 gives "1.25 kHz".
std::string hertz(double hz) { return hz >= 1000 ? format("%.4g kHz", hz / 1000) : format("%.4g Hz", hz); }

std::string decibels(double db) { return format("%+.1f dB", db); }

std::string percent(double p) { return format("%g %%", p); }

// File name of a preset's picture: lower case, words joined by '-'.
std::string pictureName(const std::string& preset) {
    // A run of other characters becomes one dash, and none is put at the start: "Warm & Dark"
    // gives preset-warm-dark.png. The preset table and drawPresets both use this name, which keeps
    // the links and the files in step.
    std::string name;
    for (char c : preset) {
        if (c >= 'A' && c <= 'Z')
            name += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            name += c;
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    return "preset-" + name + ".png";
}

// Binds the bundle path to the fixed rate and length, so that all tables and pictures are measured
// alike. A failed measurement ends the program, so callers never get a partial result.
struct Measurer {
    std::string bundle;
    std::vector<float> impulse(const ResponseSetting& setting) const {
        std::vector<float> result;
        std::string error;
        if (!measureImpulse(bundle, rate, length, setting, &result, &error)) die(error);
        return result;
    }
};

// Control positions in percent, used as columns for the cutoffs, rows for the tone, and along all
// three axes of the search for the loudest setting.
const std::vector<double> steps = {0, 25, 50, 75, 100};

// One more cell at the end of a table row.
void addCell(std::string* row, const std::string& text) { row->append(" ").append(text).append(" |"); }

std::string milliseconds(double seconds) { return format("%.3g ms", seconds * 1000); }

// "170.2 Hz, +1.9 dB": a bump's frequency and level.
// A peak found at the edge of its range is no bump of its own (hertz 0).
std::string bump(const Peak& peak) {
    return peak.hertz > 0 ? hertz(peak.hertz) + ", " + decibels(peak.decibels)
                          : "none (the level rises on to the high bump)";
}

// For each cutoff at 0-100 % (the other controls at 50 %): the frequency
// the control is set to, the level there, the bump beside it and the point
// where the level falls to -3 dB beyond the bump, measured.
std::string cutoffsBlock(const Measurer& m) {
    std::vector<CutoffRow> rows = cutoffTable(steps), middle = cutoffTable({50});
    std::string head = "| control |", rule = "|---|";
    std::string rowsText[8] = {
        "| Cutoff low: the control's frequency |",  "| Cutoff low: the level there |",
        "| Cutoff low: -3 dB below the bump |",     "| Cutoff low: the low bump |",
        "| Cutoff high: the control's frequency |", "| Cutoff high: the level there |",
        "| Cutoff high: the high bump |",           "| Cutoff high: -3 dB above the bump |",
    };
    for (const CutoffRow& row : rows) {
        addCell(&head, percent(row.percent));
        rule += "---|";
        std::vector<float> low = m.impulse({row.percent, 50, 50}), high = m.impulse({50, row.percent, 50});
        Bumps lowBumps = bumpsOf(low, rate, row.lowHz, middle[0].highHz),
              highBumps = bumpsOf(high, rate, middle[0].lowHz, row.highHz);
        addCell(&rowsText[0], hertz(row.lowHz));
        addCell(&rowsText[1], decibels(levelAt(low, rate, row.lowHz)));
        addCell(&rowsText[2], hertz(levelCrossing(low, rate, lowBumps.low.hertz, 10, -3)));
        addCell(&rowsText[3], bump(lowBumps.low));
        addCell(&rowsText[4], hertz(row.highHz));
        addCell(&rowsText[5], decibels(levelAt(high, rate, row.highHz)));
        addCell(&rowsText[6], bump(highBumps.high));
        addCell(&rowsText[7], hertz(levelCrossing(high, rate, highBumps.high.hertz, rate / 2 * 0.99, -3)));
    }
    std::string text = head + "\n" + rule + "\n";
    for (const std::string& row : rowsText)
        text += row + "\n";
    return text;
}

std::string toneBlock(const Measurer& m) {
    std::vector<CutoffRow> middle = cutoffTable({50});
    std::string text = "| Tone | low bump | high bump |\n|---|---|---|\n";
    for (double tone : steps) {
        Bumps bumps = bumpsOf(m.impulse({50, 50, tone}), rate, middle[0].lowHz, middle[0].highHz);
        text += "| " + percent(tone) + " | " + bump(bumps.low) + " | " + bump(bumps.high) + " |\n";
    }
    return text;
}

// The test signals of the headroom figures, each with a sample peak of 1.
struct TestSignal {
    const char* name;
    std::vector<float> samples;
};

std::vector<TestSignal> testSignals() {
    std::vector<TestSignal> signals;
    // A sine sweeping from 20 Hz to 20 kHz in 8 s, slowly enough to reach
    // the level of each frequency's steady sine.
    {
        const double seconds = 8, f0 = 20, f1 = 20000, k = std::log(f1 / f0);
        std::vector<float> x(static_cast<std::size_t>(seconds * rate));
        for (std::size_t n = 0; n < x.size(); ++n) {
            double t = static_cast<double>(n) / rate;
            x[n] = static_cast<float>(std::sin(2 * M_PI * f0 * seconds / k * (std::exp(t / seconds * k) - 1)));
        }
        signals.push_back({"a sine (swept from 20 Hz to 20 kHz)", x});
    }
    // A 110 Hz square wave, as a hard-clipped chord or a fuzz makes: every
    // sample at +1 or -1.
    {
        std::vector<float> x(static_cast<std::size_t>(rate));
        for (std::size_t n = 0; n < x.size(); ++n)
            x[n] = std::fmod(110.0 * static_cast<double>(n) / rate, 1.0) < 0.5 ? 1.0f : -1.0f;
        signals.push_back({"a 110 Hz square wave (a hard-clipped chord)", x});
    }
    // A plucked-string riff: eight notes of a low-E blues riff, each a
    // string plucked with a burst of noise (a delay line whose loop averages
    // two neighbours), from a fixed random sequence.
    {
        const double notes[] = {82.41, 82.41, 98.0, 110.0, 116.54, 110.0, 98.0, 82.41};
        const std::size_t noteLength = static_cast<std::size_t>(rate / 4);
        std::vector<float> x;
        std::uint32_t random = 12345;
        for (double hz : notes) {
            std::vector<double> line(static_cast<std::size_t>(std::lround(rate / hz)));
            for (double& v : line) {
                random = random * 1664525u + 1013904223u;
                v = static_cast<double>(random >> 8) / 8388608.0 - 1.0;
            }
            for (std::size_t n = 0, i = 0; n < noteLength; ++n, i = (i + 1) % line.size()) {
                double next = line[(i + 1) % line.size()];
                x.push_back(static_cast<float>(line[i]));
                line[i] = 0.996 * 0.5 * (line[i] + next);
            }
        }
        float peak = 0;
        for (float v : x)
            peak = std::max(peak, std::fabs(v));
        for (float& v : x)
            v /= peak;
        signals.push_back({"a plucked-string riff", x});
    }
    return signals;
}

// The output's sample peak against the input's (1), in dB, with the
// controls settled before the signal starts.
double peakGain(PluginRun* run, const std::vector<float>& in) {
    constexpr int block = 4096;
    pluginRunRestart(run);
    std::vector<float> out(in.size());
    for (std::size_t start = 0; start < in.size(); start += block) {
        int n = static_cast<int>(std::min<std::size_t>(block, in.size() - start));
        pluginRunProcess(run, in.data() + start, out.data() + start, n);
    }
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    return 20 * std::log10(peak);
}

std::string setting(const ResponseSetting& s) {
    return "Cutoff low " + percent(s.cutoffLow) + ", Cutoff high " + percent(s.cutoffHigh) + ", Tone " +
           percent(s.tone);
}

// The sample-peak gain of each test signal with every control at 50 % and
// at the setting of 0/25/50/75/100 % that gains most; the headroom to leave
// is the largest of them, rounded up to a whole dB.
std::string levelsBlock(const Measurer& m) {
    std::vector<TestSignal> signals = testSignals();
    PluginRun run;
    int rows[3];
    std::string error;
    if (!pluginRunOpenControls(&run, m.bundle, rate, 4096, rows, &error)) die(error);
    struct Gains {
        double middle = 0, most = -1e9, least = 1e9;
        ResponseSetting where{};
    };
    std::vector<Gains> gains(signals.size());
    for (double low : steps)
        for (double high : steps)
            for (double tone : steps) {
                double values[3] = {low, high, tone};
                for (int i = 0; i < 3; ++i)
                    pluginRunQueue(&run, rows[i], 0, values[i]);
                pluginRunSettle(&run);
                for (std::size_t i = 0; i < signals.size(); ++i) {
                    double gain = peakGain(&run, signals[i].samples);
                    if (low == 50 && high == 50 && tone == 50) gains[i].middle = gain;
                    gains[i].least = std::min(gains[i].least, gain);
                    if (gain > gains[i].most) gains[i].most = gain, gains[i].where = {low, high, tone};
                }
            }
    pluginRunClose(&run);
    Peak middle = responsePeak(m.impulse({50, 50, 50}), rate);
    std::string text = "| signal (sample peak in) | every control at 50 % | the least of all settings | the most of "
                       "all settings | where it gains most |\n|---|---|---|---|---|\n";
    double most = 0;
    for (std::size_t i = 0; i < signals.size(); ++i) {
        text += std::string("| ") + signals[i].name + " | " + decibels(gains[i].middle) + " | " +
                decibels(gains[i].least) + " | " + decibels(gains[i].most) + " | " + setting(gains[i].where) + " |\n";
        most = std::max(most, gains[i].most);
    }
    // The loudest setting at other rates: the response near the top moves.
    std::string elsewhere;
    for (double other : {44100.0, 96000.0}) {
        std::vector<float> impulse;
        if (!measureImpulse(m.bundle, other, length * 2, gains[0].where, &impulse, &error)) die(error);
        Peak peak = responsePeak(impulse, other);
        elsewhere += (elsewhere.empty() ? "" : ", at ") + format("%g kHz ", other / 1000) + hertz(peak.hertz) + " (" +
                     decibels(peak.decibels) + ")";
    }
    Peak loudest = responsePeak(m.impulse(gains[0].where), rate);
    text += "\nThe sine's figures are those of the frequency response. At the setting where the sine gains most, the "
            "loudest frequency is " +
            hertz(loudest.hertz) + " (" + decibels(loudest.decibels) + ") at 48 kHz; at " + elsewhere + ".\n";
    text += "\nWith every control at 50 % the loudest frequency, " + hertz(middle.hertz) + ", comes out " +
            decibels(middle.decibels) + " against the input. The most any of these signals gains is " + decibels(most) +
            ": leave **" + format("%.0f", std::ceil(most)) + " dB** of headroom before the plug-in (a peak of " +
            format("%.0f", -std::ceil(most)) + " dBFS at most going in), or pull the fader down after it by as much.\n";
    return text;
}

// Time for `value` to cover `share` of the way from `from` to `to`, the
// engine stepped one sample at a time at 48 kHz from a settled start.
struct Glide {
    double seconds[2]; // to 90 % and to 99 %
    double landsDb;    // what is left of the way after ten seconds, in dB of the way (-inf: none)
};

template <typename Read> Glide glide(int index, double from, double to, Read read) {
    pluginDsp dsp{};
    pluginDspInit(&dsp);
    pluginDspSetSampleRate(&dsp, static_cast<float>(rate));
    pluginDspSetParameter(&dsp, static_cast<std::size_t>(index), static_cast<float>(from));
    pluginDspReset(&dsp);
    double start = read(dsp);
    pluginDspSetParameter(&dsp, static_cast<std::size_t>(index), static_cast<float>(to));
    double target = 0;
    {
        pluginDsp settled = dsp;
        pluginDspReset(&settled);
        target = read(settled);
    }
    Glide g{{-1, -1}, 0};
    float zero = 0, out = 0;
    const float* in[1] = {&zero};
    float* outs[1] = {&out};
    for (int n = 1; n <= static_cast<int>(10 * rate); ++n) {
        pluginDspProcessPlain(&dsp, in, outs, 1);
        double done = (read(dsp) - start) / (target - start);
        if (g.seconds[0] < 0 && done >= 0.9) g.seconds[0] = n / rate;
        if (g.seconds[1] < 0 && done >= 0.99) g.seconds[1] = n / rate;
    }
    double left = std::fabs(read(dsp) - target) / std::fabs(target - start);
    g.landsDb = left > 0 ? 20 * std::log10(left) : -INFINITY;
    return g;
}

std::string glidesBlock() {
    auto lowCut = [](const pluginDsp& d) { return static_cast<double>(d.cabCoeffs.highpass_coeffs.cutoff_smoothed); };
    auto highCut = [](const pluginDsp& d) { return static_cast<double>(d.cabCoeffs.lowpass_coeffs.cutoff_smoothed); };
    auto lowGain = [](const pluginDsp& d) { return static_cast<double>(d.cabCoeffs.gain_low.prev_out); };
    struct Row {
        const char* what;
        Glide up, down;
    };
    Row rows[] = {
        {"Cutoff low", glide(0, 0, 100, lowCut), glide(0, 100, 0, lowCut)},
        {"Cutoff high", glide(1, 0, 100, highCut), glide(1, 100, 0, highCut)},
        {"Tone", glide(2, 0, 100, lowGain), glide(2, 100, 0, lowGain)},
    };
    auto span = [](double a, double b) {
        return a == b ? milliseconds(a) : milliseconds(std::min(a, b)) + " to " + milliseconds(std::max(a, b));
    };
    auto lands = [](double a, double b) {
        double worst = std::max(a, b);
        return std::isinf(worst) ? std::string("exactly") : "within " + format("%.0f dB", worst) + " of the jump";
    };
    std::string text = "| control, from 0 to 100 % and back | 90 % of the way | 99 % of the way | where it lands |\n"
                       "|---|---|---|---|\n";
    for (const Row& r : rows)
        text += std::string("| ") + r.what + " | " + span(r.up.seconds[0], r.down.seconds[0]) + " | " +
                span(r.up.seconds[1], r.down.seconds[1]) + " | " + lands(r.up.landsDb, r.down.landsDb) + " |\n";
    enableFade fade{};
    enableFadeInit(&fade, static_cast<float>(rate), enableFadeSeconds);
    fade.enabled = false;
    int samples = 0;
    while (fade.position > 0)
        enableFadeAdvance(&fade), ++samples;
    text += "| LV2 bypass switch, the fade between cabinet and dry signal | | | " + milliseconds(samples / rate) +
            ", the whole fade |\n";
    return text;
}

// With `pictures`, a last column links each preset's picture in images/.
std::string presetsBlock(const Measurer& m, bool pictures) {
    std::string text = "| preset | Cutoff low | Cutoff high | Tone | lowest and highest -3 dB point |";
    text += pictures ? " response |\n|---|---|---|---|---|---|\n" : "\n|---|---|---|---|---|\n";
    for (const FactoryPreset& p : factoryPresets) {
        std::vector<CutoffRow> low = cutoffTable({p.values[0]}), high = cutoffTable({p.values[1]});
        std::vector<float> impulse = m.impulse({p.values[0], p.values[1], p.values[2]});
        Peak top = responsePeak(impulse, rate);
        std::string band = hertz(levelCrossing(impulse, rate, 10, top.hertz, -3)) + " to " +
                           hertz(levelCrossing(impulse, rate, 20000, top.hertz, -3));
        text += std::string("| ") + p.name + " | " + percent(p.values[0]) + " (" + hertz(low[0].lowHz) + ") | " +
                percent(p.values[1]) + " (" + hertz(high[0].highHz) + ") | " + percent(p.values[2]) + " | " + band +
                " |";
        if (pictures) text += std::string(" ![") + p.name + "](images/" + pictureName(p.name) + ") |";
        text += "\n";
    }
    return text;
}

void drawPresets(const Measurer& m, const std::string& folder) {
    // Measured once before the loop, since the same reference curve is drawn beside every preset.
    ResponseCurve neutral = magnitudeCurve(m.impulse({50, 50, 50}), rate, 20, 20000, 600);
    neutral.label = "every control at 50 %";
    for (const FactoryPreset& p : factoryPresets) {
        ResponseCurve curve = magnitudeCurve(m.impulse({p.values[0], p.values[1], p.values[2]}), rate, 20, 20000, 600);
        curve.label = p.name;
        PlotOutput plot;
        std::string error, path = folder + "/" + pictureName(p.name);
        if (!plotOpen(&plot, path, &error)) die(error);
        if (!plotResponses(&plot, std::string("Preset ") + p.name, {{"magnitude response", {curve, neutral}}}, &error))
            die(error);
    }
}

// The README's preset table: each factory preset's three values in percent.
std::string readmePresetsBlock() {
    std::string text = "| preset | Cutoff low | Cutoff high | Tone |\n|---|---|---|---|\n";
    for (const FactoryPreset& p : factoryPresets)
        text += std::string("| ") + p.name + " | " + format("%g", p.values[0]) + " | " + format("%g", p.values[1]) +
                " | " + format("%g", p.values[2]) + " |\n";
    return text;
}

std::string readFile(const std::string& path) {
    // Binary, like the output stream, so line ends pass through unchanged on Windows too.
    std::ifstream in(path, std::ios::binary);
    if (!in) die(path + ": cannot read it");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source with each marked table replaced by `tables[NAME]`; the names
// found in `seen`.  A mark without its end, or an unknown name, is fatal.
std::string fill(const std::string& source, const std::map<std::string, std::string>& tables,
                 std::map<std::string, std::string>* seen) {
    // The closing part includes the newline, so a mark has to end its line, and the table body
    // starts on the next one.
    const std::string open = "<!-- made by gs_manual: ", close = " -->\n";
    std::string result;
    std::size_t at = 0;
    for (;;) {
        std::size_t mark = source.find(open, at);
        if (mark == std::string::npos) break;
        std::size_t nameEnd = source.find(close, mark);
        if (nameEnd == std::string::npos) die("a mark without its end of line");
        std::string name = source.substr(mark + open.size(), nameEnd - mark - open.size());
        std::string endMark = "<!-- end of " + name + " -->";
        // The search starts after the opening mark and looks for the end mark with the same name,
        // so another table's end mark does not close this one.
        std::size_t body = nameEnd + close.size(), end = source.find(endMark, body);
        if (end == std::string::npos) die("the table " + name + " has no \"" + endMark + "\"");
        auto table = tables.find(name);
        if (table == tables.end()) die("no table is called " + name);
        (*seen)[name] = source.substr(body, end - body);
        // Copies the text since the last table together with the opening mark, then the fresh
        // table in place of the old body.
        result += source.substr(at, body - at) + table->second;
        // Continues at the end mark, not after it, so the mark is copied with the next stretch of
        // text or with the remainder on return.
        at = end;
    }
    return result + source.substr(at);
}

} // namespace

int main(int argc, char** argv) {
    std::string bundle, source, output, images;
    std::vector<std::string> only;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) die(arg + " wants a value", 2);
            return argv[++i];
        };
        if (arg == "--bundle")
            bundle = value();
        else if (arg == "--source")
            source = value();
        else if (arg == "--output")
            output = value();
        else if (arg == "--images")
            images = value();
        else if (arg == "--table")
            only.push_back(value());
        else if (arg == "--check")
            check = true;
        else
            die(std::string("unknown argument ") + arg + "\n" + usageText, 2);
    }
    if (bundle.empty() || source.empty() || check == !output.empty()) die(usageText, 2);

    // The manual's tables, all of which its source must hold; with --table,
    // those named (the README holds only readme-presets).
    Measurer m{bundle};
    bool pictures = !images.empty();
    const std::map<std::string, std::function<std::string(const Measurer&)>> makers = {
        {"cutoffs", cutoffsBlock},
        {"tone", toneBlock},
        {"levels", levelsBlock},
        {"glides", [](const Measurer&) { return glidesBlock(); }},
        {"presets", [pictures](const Measurer& m) { return presetsBlock(m, pictures); }},
        {"readme-presets", [](const Measurer&) { return readmePresetsBlock(); }},
    };
    if (only.empty()) only = {"cutoffs", "tone", "levels", "glides", "presets"};
    std::map<std::string, std::string> tables;
    for (const std::string& name : only) {
        auto maker = makers.find(name);
        if (maker == makers.end()) die("no table is called " + name, 2);
        tables[name] = maker->second(m);
    }
    std::string text = readFile(source);
    std::map<std::string, std::string> seen;
    std::string filled = fill(text, tables, &seen);
    if (check) {
        bool current = true;
        for (const auto& [name, table] : tables)
            if (seen.count(name) == 0 || seen[name] != table) {
                std::fprintf(stderr, "gs_manual: %s: the table \"%s\" is not what the engine gives now:\n%s",
                             source.c_str(), name.c_str(), table.c_str());
                current = false;
            }
        if (!current) std::fprintf(stderr, "gs_manual: update it with --output %s\n", source.c_str());
        return current ? 0 : 1;
    }
    if (!images.empty()) drawPresets(m, images);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << filled;
    if (!out.flush()) die(output + ": cannot write it");
    return 0;
}
