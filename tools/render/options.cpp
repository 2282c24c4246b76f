#include "render/options.h"

#include <cstdio>
#include <cstdlib>

#include "common/number.h"

namespace {

constexpr int maxBlockSize = 65536;

struct OptionRow {
    const char* name;   // the long name, without "--"
    char letter;        // the short form, or 0
    const char* value;  // what the value is called in the help; null for an option without one
    const char* help;   // lines after the first are indented under it
    void (*apply)(Options* o, const std::string& value);
};

double percentOption(const char* name, const std::string& text) {
    double v = 0;
    if (!parseNumber(text, &v) || v < 0 || v > 100)
        die(std::string("--") + name + " wants a percentage from 0 to 100, not \"" + text + "\"", 2);
    return v;
}

// Value `row` (0 Cutoff low, 1 Cutoff high, 2 Tone) from option `name`,
// marked as given so that a preset leaves it as it is.
void percentValue(Options* o, int row, const char* name, const std::string& text) {
    double* values[3] = {&o->render.cutoffLow, &o->render.cutoffHigh, &o->render.tone};
    *values[row] = percentOption(name, text);
    o->valuesGiven |= 1u << row;
}

void printUsage();

const OptionRow optionTable[] = {
    {"output", 'o', "FILE",
     ".wav, .w64 or .aiff (32-bit float) or .flac (24-bit);\ndefault: INPUT with -cab.wav, or gs_demo.wav",
     [](Options* o, const std::string& v) {
         if (v.empty()) die("--output wants a file name", 2);
         if (v == "-") die("writing to standard output is not supported; name an output file", 2);
         o->output = v;
     }},
    {"bundle", 0, "DIR", "the plug-in bundle (default ~/.vst3/gs_example_fx_cab.vst3)",
     [](Options* o, const std::string& v) { o->render.bundle = v; }},
    {"cutoff-low", 0, "PERCENT", "0 to 100 (default 50)",
     [](Options* o, const std::string& v) { percentValue(o, 0, "cutoff-low", v); }},
    {"cutoff-high", 0, "PERCENT", "0 to 100 (default 50)",
     [](Options* o, const std::string& v) { percentValue(o, 1, "cutoff-high", v); }},
    {"tone", 0, "PERCENT", "0 to 100 (default 50)",
     [](Options* o, const std::string& v) { percentValue(o, 2, "tone", v); }},
    {"preset", 0, "FILE", "start from the values of a .vstpreset; --cutoff-low,\n--cutoff-high and --tone given too take their place",
     [](Options* o, const std::string& v) {
         if (v.empty()) die("--preset wants a file name", 2);
         o->preset = v;
     }},
    {"save-preset", 0, "FILE", "write the settings as FILE.vstpreset, named by its file name;\nrenders nothing unless INPUT or -o is given too",
     [](Options* o, const std::string& v) {
         const std::string extension = ".vstpreset";
         std::size_t slash = v.find_last_of('/');
         std::string name = slash == std::string::npos ? v : v.substr(slash + 1);  // the preset's name and the extension
         if (name.size() <= extension.size() ||
             name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
             die("--save-preset wants a file name ending in .vstpreset, not \"" + v + "\"", 2);
         o->savePreset = v;
     }},
    {"block", 0, "N", "the longest process call, 1 to 65536 samples (default 512)",
     [](Options* o, const std::string& v) {
         double n = 0;
         if (!parseNumber(v, &n) || n < 1 || n > maxBlockSize || n != static_cast<int>(n))
             die("--block wants a whole number of samples from 1 to 65536, not \"" + v + "\"", 2);
         o->render.blockSize = static_cast<int>(n);
     }},
    {"channel", 0, "N", "render channel N (from 1) alone, into a mono file",
     [](Options* o, const std::string& v) {
         double n = 0;
         if (!parseNumber(v, &n) || n < 1 || n > 1024 || n != static_cast<int>(n))
             die("--channel wants a channel number from 1, not \"" + v + "\"", 2);
         o->channel = static_cast<int>(n);
     }},
    {"mix", 0, nullptr, "sum the channels to one first, into a mono file",
     [](Options* o, const std::string&) { o->mix = true; }},
    {"tail", 0, "SECONDS",
     "render SECONDS (0 to 60) past the input's end, for the\nfilters to decay (default 0: the input's length)",
     [](Options* o, const std::string& v) {
         double t = 0;
         if (!parseNumber(v, &t) || t < 0 || t > 60)
             die("--tail wants seconds from 0 to 60, not \"" + v + "\"", 2);
         o->render.tail = t;
     }},
    {"automate", 0, "T:PARAM:V",
     "at T seconds set PARAM (cutoff-low, cutoff-high, tone)\nto V percent; may be repeated",
     [](Options* o, const std::string& v) {
         AutomationPoint point;
         std::string error;
         if (!parseAutomationPoint(v, &point, &error)) die(error, 2);
         o->render.automation.push_back(point);
     }},
    {"automation", 0, "FILE", "lines \"T PARAM V\" (# starts a comment)",
     [](Options* o, const std::string& v) {
         std::string error;
         if (!readAutomationFile(v, &o->render.automation, &error)) die(error, 2);
     }},
    {"version", 0, nullptr, "the version of the tool and the plug-in it comes with", [](Options*, const std::string&) {
         std::puts("gs_render " GS_VERSION);
         std::exit(0);
     }},
    {"help", 'h', nullptr, "this text", [](Options*, const std::string&) {
         printUsage();
         std::exit(0);
     }},
};

void printUsage() {
    std::fputs("usage: gs_render [options] [INPUT] [-o OUTPUT]\n"
               "Renders INPUT (WAV, FLAC, AIFF, anything libsndfile reads; every channel)\n"
               "through the cabinet plug-in at the file's own rate.  Without INPUT it renders\n"
               "a built-in demo riff.  The settings hold from the first sample; each automation\n"
               "point is heard from its own sample on.\n",
               stdout);
    for (const OptionRow& row : optionTable) {
        std::string left = row.letter ? std::string("-") + row.letter + ", --" : "--";
        left += row.name;
        if (row.value) left += std::string(" ") + row.value;
        std::string help;
        for (const char* c = row.help; *c; ++c)
            help += *c == '\n' ? "\n" + std::string(27, ' ') : std::string(1, *c);
        std::printf("  %-24s %s\n", left.c_str(), help.c_str());
    }
    std::fputs("  --                       what follows is the input, even if it starts with -\n", stdout);
}

const OptionRow* findOption(const std::string& arg, std::string* inlineValue, bool* hasInline) {
    std::string name;
    if (arg.rfind("--", 0) == 0) {
        std::size_t eq = arg.find('=');
        name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        *hasInline = eq != std::string::npos;
        if (*hasInline) *inlineValue = arg.substr(eq + 1);
        for (const OptionRow& row : optionTable)
            if (name == row.name) return &row;
    } else if (arg.size() == 2) {
        for (const OptionRow& row : optionTable)
            if (row.letter && arg[1] == row.letter) return &row;
    }
    return nullptr;
}

std::string defaultOutput(const std::string& input) {
    if (input.empty()) return "gs_demo.wav";
    std::size_t dot = input.find_last_of('.');
    std::size_t slash = input.find_last_of('/');
    bool named = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string stem = named ? input.substr(0, dot) : input;
    return stem + "-cab.wav";
}

}  // namespace

int complain(const std::string& message, int code) {
    std::fprintf(stderr, "gs_render: %s\n", message.c_str());
    return code;
}

void die(const std::string& message, int code) { std::exit(complain(message, code)); }

Options parseOptions(int argc, char** argv) {
    Options o;
    const char* home = std::getenv("HOME");
    o.render.bundle = std::string(home ? home : ".") + "/.vst3/gs_example_fx_cab.vst3";
    bool optionsEnded = false, haveInput = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::string value;
            bool hasInline = false;
            const OptionRow* row = findOption(arg, &value, &hasInline);
            if (!row) die("unknown option " + arg + " (see --help)", 2);
            std::string shown = std::string("--") + row->name;
            if (!row->value && hasInline) die(shown + " takes no value", 2);
            if (row->value && !hasInline) {
                if (i + 1 >= argc) die(arg + " wants a value", 2);
                value = argv[++i];
            }
            row->apply(&o, value);
            continue;
        }
        if (!optionsEnded && arg == "-") die("reading standard input is not supported; name an input file", 2);
        if (arg.empty()) die("the input file name is empty", 2);
        if (haveInput) die("more than one input file: " + o.input + " and " + arg, 2);
        o.input = arg;
        haveInput = true;
    }
    if (o.mix && o.channel) die("--mix and --channel exclude each other", 2);
    if (!o.savePreset.empty() && !haveInput && o.output.empty()) o.renderAudio = false;
    if (o.output.empty()) o.output = defaultOutput(o.input);
    return o;
}
