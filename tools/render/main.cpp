// gs_render: plays an audio file (or the built-in demo riff) through the
// cabinet plug-in, loaded from its bundle as a DAW loads it, and writes the
// result.  Every failure is one line on stderr and a non-zero exit, and the
// output file appears only when it is complete.
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/audio_file.h"
#include "common/number.h"
#include "render/demo.h"
#include "render/render.h"

namespace {

constexpr int minRate = 22050;   // the high cutoff reaches 8 kHz; it must stay well below Nyquist
constexpr int maxRate = 384000;
constexpr int maxBlockSize = 65536;
constexpr double progressSeconds = 20.0;  // shorter files render too fast for a bar to help

const char* usageText =
    "usage: gs_render [options] [INPUT] [-o OUTPUT]\n"
    "Renders INPUT (WAV, FLAC, AIFF, anything libsndfile reads; the first channel)\n"
    "through the cabinet plug-in at the file's own rate.  Without INPUT it renders\n"
    "a built-in demo riff.\n"
    "  -o, --output FILE        .wav or .aiff (32-bit float) or .flac (24-bit);\n"
    "                           default: INPUT with -cab.wav, or gs_demo.wav\n"
    "  --bundle DIR             the plug-in bundle (default ~/.vst3/gs_example_fx_cab.vst3)\n"
    "  --cutoff-low PERCENT     0 to 100 (default 50)\n"
    "  --cutoff-high PERCENT    0 to 100 (default 50)\n"
    "  --tone PERCENT           0 to 100 (default 50)\n"
    "  --block N                samples per process call, 1 to 65536 (default 512)\n"
    "  --automate T:PARAM:V     at T seconds set PARAM (cutoff-low, cutoff-high, tone)\n"
    "                           to V percent; may be repeated\n"
    "  --automation FILE        lines \"T PARAM V\" (# starts a comment)\n";

struct Options {
    RenderSettings render;
    std::string input;
    std::string output;
};

[[noreturn]] void die(const std::string& message, int code = 1) {
    std::fprintf(stderr, "gs_render: %s\n", message.c_str());
    std::exit(code);
}

double percentOption(const std::string& name, const std::string& text) {
    double v = 0;
    if (!parseNumber(text, &v) || v < 0 || v > 100)
        die("--" + name + " wants a percentage from 0 to 100, not \"" + text + "\"", 2);
    return v;
}

std::string defaultBundle() {
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.vst3/gs_example_fx_cab.vst3";
}

std::string defaultOutput(const std::string& input) {
    if (input.empty()) return "gs_demo.wav";
    std::size_t dot = input.find_last_of('.');
    std::size_t slash = input.find_last_of('/');
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? input.substr(0, dot) : input;
    return stem + "-cab.wav";
}

Options parseOptions(int argc, char** argv) {
    Options o;
    o.render.bundle = defaultBundle();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) die(arg + " wants a value", 2);
            return argv[++i];
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(usageText, stdout);
            std::exit(0);
        } else if (arg == "-o" || arg == "--output") {
            o.output = value();
        } else if (arg == "--bundle") {
            o.render.bundle = value();
        } else if (arg == "--cutoff-low") {
            o.render.cutoffLow = percentOption("cutoff-low", value());
        } else if (arg == "--cutoff-high") {
            o.render.cutoffHigh = percentOption("cutoff-high", value());
        } else if (arg == "--tone") {
            o.render.tone = percentOption("tone", value());
        } else if (arg == "--block") {
            std::string text = value();
            double n = 0;
            if (!parseNumber(text, &n) || n < 1 || n > maxBlockSize || n != static_cast<int>(n))
                die("--block wants a whole number of samples from 1 to 65536, not \"" + text + "\"", 2);
            o.render.blockSize = static_cast<int>(n);
        } else if (arg == "--automate") {
            AutomationPoint point;
            std::string error;
            if (!parseAutomationPoint(value(), &point, &error)) die(error, 2);
            o.render.automation.push_back(point);
        } else if (arg == "--automation") {
            std::string error;
            if (!readAutomationFile(value(), &o.render.automation, &error)) die(error, 2);
        } else if (arg.size() > 1 && arg[0] == '-') {
            die("unknown option " + arg + " (see --help)", 2);
        } else if (o.input.empty()) {
            o.input = arg;
        } else {
            die("more than one input file: " + o.input + " and " + arg, 2);
        }
    }
    if (o.output.empty()) o.output = defaultOutput(o.input);
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parseOptions(argc, argv);
    if (!audioFormatForPath(o.output)) die(o.output + ": unknown output format (use .wav, .aiff or .flac)", 2);

    MonoAudio audio;
    std::string error;
    if (o.input.empty()) {
        audio.samples = demoRiff();
        audio.sampleRate = demoSampleRate;
        audio.channels = 1;
    } else if (!readMonoAudio(o.input, &audio, &error)) {
        die(error);
    }
    if (audio.sampleRate < minRate || audio.sampleRate > maxRate)
        die(o.input + ": unsupported sample rate " + std::to_string(audio.sampleRate) + " Hz (renders " +
            std::to_string(minRate) + " to " + std::to_string(maxRate) + " Hz)");
    if (audio.channels > 1)
        std::fprintf(stderr, "gs_render: warning: %s has %d channels; rendering the first\n", o.input.c_str(),
                     audio.channels);

    o.render.progress = isatty(STDERR_FILENO) && audio.samples.size() > progressSeconds * audio.sampleRate;
    std::vector<float> rendered;
    if (!renderSignal(o.render, audio.samples, audio.sampleRate, &rendered, &error)) die(error);
    if (!writeMonoAudio(o.output, rendered, audio.sampleRate, &error)) die(error);
    // The float formats keep peaks above full scale; FLAC holds integers.
    if ((audioFormatForPath(o.output) & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
        std::size_t clipped = 0;
        for (float v : rendered) clipped += v > 1.0f || v < -1.0f;
        if (clipped)
            std::fprintf(stderr, "gs_render: warning: %zu samples beyond full scale were clipped in %s\n", clipped,
                         o.output.c_str());
    }
    return 0;
}
