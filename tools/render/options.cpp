/*
 * Turns the argument list into one Options value. parseOptions sets the tool name and the default
 * bundle, then hands optionTable to parseCommandLine; the function in a table row checks its value
 * and stores it straight into Options, or ends the run with status 2. What depends on several
 * settings together (mix against channel, a run that only saves a preset, the default output name)
 * is settled after the table has done its work, when an empty string or a 0 still means that the
 * option was not given.
 */
#include "render/options.h"

#include <cstdio>
#include <cstdlib>

#include "common/command_line.h"
#include "common/number.h"
#include "engine/identity.h"

namespace {

// The help text and the complaint of --block spell this limit out as 65536, so all three have to
// change together.
constexpr int maxBlockSize = 65536;

// Both ends are allowed: 0 and 100 pass, 100.5 ends the run. `name` comes without its dashes,
// which the complaint adds.
double percentOption(const char* name, const std::string& text) {
    double v = 0;
    if (!parseNumber(text, &v) || v < 0 || v > 100)
        die(std::string("--") + name + " wants a percentage from 0 to 100, not \"" + text + "\"", 2);
    return v;
}

// Value `row` (0 Cutoff low, 1 Cutoff high, 2 Tone) from option `name`,
// marked as given so that a preset leaves it as it is.
void percentValue(Options* o, int row, const char* name, const std::string& text) {
    // takePresets in main.cpp lists the same three settings in the same order. The two must agree,
    // or a preset would overwrite a value that was given as an option.
    double* values[3] = {&o->render.cutoffLow, &o->render.cutoffHigh, &o->render.tone};
    *values[row] = percentOption(name, text);
    // The bits add up: --cutoff-low and --tone together give 1 | 4 = 5, which leaves only Cutoff
    // high for a preset to fill.
    o->valuesGiven |= 1u << row;
}

// Declared ahead because the --help row calls it, while its body needs the finished table.
void printUsage();

// A row holds the long name, the short letter or 0, the value's name in the help, the help text
// and the function to run. A row with nullptr for the value's name is a plain switch, and its
// function ignores the string.
const OptionRow<Options> optionTable[] = {
    {"output", 'o', "FILE",
     ".wav, .w64 or .aiff (32-bit float) or .flac (24-bit);\ndefault: INPUT with -cab.wav, or gs_demo.wav",
     [](Options* o, const std::string& v) {
         // Stored, an empty name would pass for no -o at all, and parseOptions would quietly
         // choose the default output.
         if (v.empty()) die("--output wants a file name", 2);
         // Only the bare dash is refused; a file of that name can still be written as "./-".
         if (v == "-") die("writing to standard output is not supported; name an output file", 2);
         o->output = v;
     }},
    {"no-clobber", 'n', nullptr, "refuse to replace a file that exists (the output or\nthe preset to save)",
     [](Options* o, const std::string&) { o->noClobber = true; }},
    {"bundle", 0, "DIR", "the plug-in bundle (default ~/.vst3/gs_example_fx_cab.vst3)",
     [](Options* o, const std::string& v) {
         if (v.empty()) die("--bundle wants a folder", 2);
         o->render.bundle = v;
     }},
    {"cutoff-low", 0, "PERCENT", "0 to 100 (default 50)",
     [](Options* o, const std::string& v) { percentValue(o, 0, "cutoff-low", v); }},
    {"cutoff-high", 0, "PERCENT", "0 to 100 (default 50)",
     [](Options* o, const std::string& v) { percentValue(o, 1, "cutoff-high", v); }},
    {"tone", 0, "PERCENT", "0 to 100 (default 50)",
     [](Options* o, const std::string& v) { percentValue(o, 2, "tone", v); }},
    {"preset", 0, "FILE",
     "start from the values of a .vstpreset; --cutoff-low,\n--cutoff-high and --tone given too take their place",
     [](Options* o, const std::string& v) {
         // takePresets reads an empty path as no preset, so an empty value would be ignored
         // without a word.
         if (v.empty()) die("--preset wants a file name", 2);
         o->preset = v;
     }},
    {"save-preset", 0, "FILE",
     "write the settings as FILE.vstpreset, named by its file name;\nrenders nothing unless INPUT or -o is given too",
     [](Options* o, const std::string& v) {
         const std::string extension = ".vstpreset";
         std::size_t slash = v.find_last_of('/');
         std::string name = slash == std::string::npos ? v : v.substr(slash + 1); // the preset's name and the extension
         // The <= refuses a bare ".vstpreset", which would leave the preset without a name, and
         // keeps the subtraction below from wrapping round on a shorter name. The comparison minds
         // upper and lower case.
         if (name.size() <= extension.size() ||
             name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
             die("--save-preset wants a file name ending in .vstpreset, not \"" + v + "\"", 2);
         o->savePreset = v;
     }},
    {"block", 0, "N", "the longest process call, 1 to 65536 samples (default 512)",
     [](Options* o, const std::string& v) {
         std::int64_t n = 0;
         // The range is checked on the 64-bit value, before the cast to int below could cut it
         // short.
         if (!parseInteger(v, &n) || n < 1 || n > maxBlockSize)
             die("--block wants a whole number of samples from 1 to 65536, not \"" + v + "\"", 2);
         o->render.blockSize = static_cast<int>(n);
     }},
    {"channel", 0, "N", "render channel N (from 1) alone, into a mono file",
     [](Options* o, const std::string& v) {
         double n = 0;
         // The range tests come first, so the cast sees only values that fit an int. It then
         // catches fractions: 1.5 becomes 1, differs and is refused.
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
         if (!parseNumber(v, &t) || t < 0 || t > 60) die("--tail wants seconds from 0 to 60, not \"" + v + "\"", 2);
         o->render.tail = t;
     }},
    {"automate", 0, "T:PARAM:V",
     "at T seconds set PARAM (cutoff-low, cutoff-high, tone)\nto V percent; may be repeated",
     [](Options* o, const std::string& v) {
         AutomationPoint point;
         std::string error;
         if (!parseAutomationPoint(v, &point, &error)) die(error, 2);
         // Repeated options add up in this list, the same one that --automation hands to
         // readAutomationFile.
         o->render.automation.push_back(point);
     }},
    {"automation", 0, "FILE", "lines \"T PARAM V\" (# starts a comment)",
     [](Options* o, const std::string& v) {
         std::string error;
         if (!readAutomationFile(v, &o->render.automation, &error)) die(error, 2);
     }},
    {"version", 0, nullptr, "the version of the tool and the plug-in it comes with",
     [](Options*, const std::string&) {
         std::puts("gs_render " GS_VERSION);
         std::exit(0);
     }},
    {"help", 'h', nullptr, "this text",
     [](Options*, const std::string&) {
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
    // This part alone goes through printf, for its one %s; a literal percent sign added here would
    // have to be doubled.
    std::printf("Each channel of a stereo file goes through its own copy of the cabinet on the\n"
                "same settings, as a stereo track does in a host through the CLAP and LV2\n"
                "plug-in \"%s\".\n",
                identityStereoName);
    // The list comes from the table itself, so a new row appears in the help without a change
    // here.
    printOptionHelp(optionNames(optionTable));
}

// The output lands beside the input: "takes/riff.flac" gives "takes/riff-cab.wav". A dot counts as
// the start of an extension only after the last slash, so "my.takes/riff" becomes
// "my.takes/riff-cab.wav" and the folder's name stays whole.
std::string defaultOutput(const std::string& input) {
    if (input.empty()) return "gs_demo.wav";
    std::size_t dot = input.find_last_of('.');
    std::size_t slash = input.find_last_of('/');
    bool named = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string stem = named ? input.substr(0, dot) : input;
    return stem + "-cab.wav";
}

} // namespace

Options parseOptions(int argc, char** argv) {
    setToolName("gs_render");
    Options o;
    // Set before the parse, so that --bundle replaces it; set afterwards, it would undo the
    // option.
    o.render.bundle = defaultBundle();
    std::vector<std::string> files = parseCommandLine(optionTable, &o, argc, argv);
    for (const std::string& file : files) {
        if (file == "-") die("reading standard input is not supported; name an input file", 2);
        if (file.empty()) die("the input file name is empty", 2);
    }
    if (files.size() > 1) die("more than one input file: " + files[0] + " and " + files[1], 2);
    if (!files.empty()) o.input = files[0];
    // 0 stands for no --channel, which works because the option itself accepts nothing below 1.
    if (o.mix && o.channel) die("--mix and --channel exclude each other", 2);
    // This must come before the default name is filled in, since it takes an empty output to mean
    // that -o was not given. With --save-preset alone nothing is rendered; with -o x.wav added,
    // the demo riff is rendered too.
    if (!o.savePreset.empty() && files.empty() && o.output.empty()) o.renderAudio = false;
    if (o.output.empty()) o.output = defaultOutput(o.input);
    return o;
}
