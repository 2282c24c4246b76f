// gs_response: draws the cabinet's magnitude response, measured through the
// bundle as a host loads it, for each control at 0, 50 and 100 % (the other
// two at 50 %), as one PNG or SVG.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/command_line.h"
#include "common/number.h"
#include "engine/identity.h"
#include "response/figures.h"
#include "response/response.h"

namespace {

// The values the tool runs with when an option is left out. The callbacks in the table below get a
// pointer to it and overwrite one field each.
struct Settings {
    std::string bundle = defaultBundle();
    std::string output = "gs_response.png";
    double rate = 48000;
};

// Declared ahead of the table because the help row calls it, while its body reads the table in
// turn.
void printUsage();

// Each row's callback checks its value before main opens or measures anything. Mistakes in the
// command line pass 2 to die, whereas failures while measuring or drawing use its default.
const OptionRow<Settings> optionTable[] = {
    {"output", 'o', "FILE", "the picture, .png or .svg (default gs_response.png)",
     [](Settings* s, const std::string& v) {
         if (v.empty()) die("--output wants a file name", 2);
         if (v == "-") die("writing to standard output is not supported; name a .png or .svg file", 2);
         // plotOpen makes the same test; made here, a wrong extension counts as a command line
         // mistake.
         if (plotFormatForPath(v) == PlotFormat::none)
             die("--output wants a name ending in .png or .svg, not \"" + v + "\"", 2);
         s->output = v;
     }},
    {"bundle", 0, "DIR", "the plug-in bundle (default ~/.vst3/gs_example_fx_cab.vst3)",
     [](Settings* s, const std::string& v) {
         if (v.empty()) die("--bundle wants a folder", 2);
         s->bundle = v;
     }},
    {"rate", 0, "HZ", "sample rate of the measurement, 22050 to 384000 (default 48000)",
     [](Settings* s, const std::string& v) {
         // parseNumber writes straight into the setting, so the range is tested on the stored
         // value. Both ends are accepted.
         if (!parseNumber(v, &s->rate) || s->rate < 22050 || s->rate > 384000)
             die("--rate wants a sample rate from 22050 to 384000 Hz, not \"" + v + "\"", 2);
     }},
    {"version", 0, nullptr, "the version of the tool and the plug-in it comes with",
     [](Settings*, const std::string&) {
         std::puts("gs_response " GS_VERSION);
         std::exit(0);
     }},
    {"help", 'h', nullptr, "this text",
     [](Settings*, const std::string&) {
         printUsage();
         std::exit(0);
     }},
};

void printUsage() {
    std::fputs("usage: gs_response [options]\n"
               "Measures the plug-in's impulse response for each control at 0, 50 and 100 %\n"
               "(the other two at 50 %) and draws the magnitudes with gnuplot.\n",
               stdout);
    printOptionHelp(optionNames(optionTable));
}

// "Cutoff low 0 % = 50 Hz"; for Tone, the level and frequency of each bump
// in the measured response (with both cutoffs at 50 %), short enough for
// gnuplot to keep the key inside the panel.
std::string legend(int control, const char* title, double percent, const std::vector<float>& impulse, double rate) {
    char text[160];
    if (control < 2) {
        // The table is asked for one percentage, so its only row of interest is the first; the
        // control then picks the low or the high frequency.
        CutoffRow row = cutoffTable({percent})[0];
        std::snprintf(text, sizeof text, "%s %g %% = %g Hz", title, percent, control == 0 ? row.lowHz : row.highHz);
    } else {
        // The Tone curves are measured with both cutoffs at 50 %, so the search for bumps must be
        // given the cutoff frequencies of that same setting.
        CutoffRow middle = cutoffTable({50})[0];
        Bumps bumps = bumpsOf(impulse, rate, middle.lowHz, middle.highHz);
        auto bump = [](const Peak& p) {
            char one[48];
            // A frequency of 0 means there is no bump to report. Otherwise 3.04 dB at 1250 Hz
            // reads "+3.0 dB (1.25 kHz)", and 80 Hz stays "(80 Hz)".
            if (p.hertz == 0) return std::string("none");
            if (p.hertz >= 1000)
                std::snprintf(one, sizeof one, "%+.1f dB (%.3g kHz)", p.decibels, p.hertz / 1000);
            else
                std::snprintf(one, sizeof one, "%+.1f dB (%.3g Hz)", p.decibels, p.hertz);
            return std::string(one);
        };
        std::snprintf(text, sizeof text, "%s %g %%: bumps %s, %s", title, percent, bump(bumps.low).c_str(),
                      bump(bumps.high).c_str());
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    setToolName("gs_response");
    Settings settings;
    std::vector<std::string> files = parseCommandLine(optionTable, &settings, argc, argv);
    // Whatever is left after the options is an error, as the tool takes no plain arguments.
    if (!files.empty()) die("unknown argument " + files[0] + " (see --help)", 2);
    requireBundle(settings.bundle);
    const std::string& bundle = settings.bundle;
    const std::string& output = settings.output;
    double rate = settings.rate;

    // The destination and gnuplot first: nothing is measured for a picture
    // that cannot be drawn or written.
    PlotOutput plot;
    std::string error;
    if (!plotOpen(&plot, output, &error)) die(error);
    // plotOpen leaves this field at its default, so it is set here; the axis and the curves then
    // end at the same frequency.
    plot.topHertz = plotTopHertz(rate);

    // The impulse response has died away long before 2^16 samples at any
    // rate here; the FFT then resolves below 6 Hz.
    constexpr int length = 1 << 16;
    // The order matters: the index also picks the slot in `values`, which follows the fields of
    // ResponseSetting, and legend takes the first two as cutoffs.
    const char* controls[3] = {"Cutoff low", "Cutoff high", "Tone"};
    std::vector<ResponsePanel> panels;
    for (int control = 0; control < 3; ++control) {
        ResponsePanel panel{controls[control], {}};
        for (double percent : {0.0, 50.0, 100.0}) {
            // Reset for each curve, so only one control leaves 50 %: Cutoff high at 0 % gives {50,
            // 0, 50}.
            double values[3] = {50, 50, 50};
            values[control] = percent;
            std::vector<float> impulse;
            if (!measureImpulse(bundle, rate, length, {values[0], values[1], values[2]}, &impulse, &error)) {
                // gnuplot is already running and the temporary file exists, so both are cleared
                // away before the tool ends.
                plotAbandon(&plot);
                die(error);
            }
            ResponseCurve curve = magnitudeCurve(impulse, rate, 20.0, plotTopHertz(rate), 600);
            curve.label = legend(control, controls[control], percent, impulse, rate);
            panel.curves.push_back(curve);
        }
        panels.push_back(panel);
    }
    char title[160];
    // Dividing by 1000 with %.10g keeps odd rates exact and short: 44100 becomes 44.1. The doubled
    // %% prints one percent sign.
    std::snprintf(title, sizeof title,
                  "%s: magnitude response, sample rate %.10g kHz (in each panel the other two controls at 50 %%)",
                  identityName, rate / 1000);
    // No plotAbandon here: plotResponses has already waited for gnuplot and removed the temporary
    // file when it returns false.
    if (!plotResponses(&plot, title, panels, &error)) die(error);
    return 0;
}
