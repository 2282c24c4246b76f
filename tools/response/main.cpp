// gs_response: draws the cabinet's magnitude response, measured through the
// bundle as a host loads it, for each control at 0, 50 and 100 % (the other
// two at 50 %), as one PNG.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/number.h"
#include "response/response.h"

namespace {

[[noreturn]] void die(const std::string& message, int code = 1) {
    std::fprintf(stderr, "gs_response: %s\n", message.c_str());
    std::exit(code);
}

const char* usageText =
    "usage: gs_response [--bundle DIR] [--rate HZ] [-o FILE.png] [--version]\n"
    "Measures the plug-in's impulse response for each control at 0, 50 and 100 %\n"
    "(the others at 50 %) and draws the magnitudes with gnuplot.\n"
    "  --bundle DIR   the plug-in bundle (default ~/.vst3/gs_example_fx_cab.vst3)\n"
    "  --rate HZ      sample rate of the measurement (default 48000)\n"
    "  -o FILE.png    output picture (default gs_response.png)\n"
    "  --version      the version of the tool and the plug-in it comes with\n";

}  // namespace

int main(int argc, char** argv) {
    const char* home = std::getenv("HOME");
    std::string bundle = std::string(home ? home : ".") + "/.vst3/gs_example_fx_cab.vst3";
    std::string output = "gs_response.png";
    double rate = 48000;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) die(arg + " wants a value", 2);
            return argv[++i];
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(usageText, stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("gs_response " GS_VERSION);
            return 0;
        } else if (arg == "--bundle") {
            bundle = value();
        } else if (arg == "-o" || arg == "--output") {
            output = value();
            if (output.empty()) die("-o wants a file name", 2);
        } else if (arg == "--rate") {
            std::string text = value();
            if (!parseNumber(text, &rate) || rate < 22050 || rate > 384000)
                die("--rate wants a sample rate from 22050 to 384000 Hz, not \"" + text + "\"", 2);
        } else {
            die("unknown argument " + arg + " (see --help)", 2);
        }
    }

    // The destination and gnuplot first: nothing is measured for a picture
    // that cannot be drawn or written.
    PlotOutput plot;
    std::string error;
    if (!plotOpen(&plot, output, &error)) die(error);

    // The impulse response has died away long before 2^16 samples at any
    // rate here; the FFT then resolves below 6 Hz.
    constexpr int length = 1 << 16;
    const char* controls[3] = {"Cutoff low", "Cutoff high", "Tone"};
    std::vector<ResponsePanel> panels;
    for (int control = 0; control < 3; ++control) {
        ResponsePanel panel{controls[control], {}};
        for (double percent : {0.0, 50.0, 100.0}) {
            double values[3] = {50, 50, 50};
            values[control] = percent;
            std::vector<float> impulse;
            if (!measureImpulse(bundle, rate, length, {values[0], values[1], values[2]}, &impulse, &error)) {
                plotAbandon(&plot);
                die(error);
            }
            ResponseCurve curve = magnitudeCurve(impulse, rate, 20.0, 20000.0 < rate / 2 ? 20000.0 : rate / 2, 600);
            char label[64];
            std::snprintf(label, sizeof label, "%s %g %%", controls[control], percent);
            curve.label = label;
            panel.curves.push_back(curve);
        }
        panels.push_back(panel);
    }
    char title[128];
    std::snprintf(title, sizeof title, "Grindstave cab simulator example: magnitude response at %.10g Hz", rate);
    if (!plotResponses(&plot, title, panels, &error)) die(error);
    return 0;
}
