// gs_render's command line: one table of options (options.cpp), each with
// its help text and what it does to the settings.
#pragma once

#include <string>

#include "render/render.h"

struct Options {
    RenderSettings render;
    std::string input;  // empty: the demo riff
    std::string output;
    std::string preset;        // the starting values, or empty
    unsigned valuesGiven = 0;  // bit i: value i (Cutoff low, Cutoff high, Tone) given as an option
    std::string savePreset;    // where to write the settings as a preset, or empty
    bool renderAudio = true;   // false when only a preset is to be written
    int channel = 0;           // --channel: the one channel to render, from 1; 0 for every channel
    bool mix = false;          // --mix: the channels summed to one first
};

// Parses the command line; prints the help or a one-line complaint and
// exits (0 for --help, 2 for bad use) where it must.  Long options take
// their value as the next argument or after "=", and "--" ends the options.
Options parseOptions(int argc, char** argv);

// One line on stderr, "gs_render: MESSAGE"; returns `code` for main to give.
int complain(const std::string& message, int code = 1);
[[noreturn]] void die(const std::string& message, int code = 1);
