// gs_render's command line: one table of options (options.cpp), each with
// its help text and what it does to the settings.
#pragma once

#include <string>

#include "common/command_line.h"
#include "render/render.h"

struct Options {
    RenderSettings render;
    std::string input; // empty: the demo riff
    std::string output;
    std::string preset;       // the starting values, or empty
    unsigned valuesGiven = 0; // bit i: value i (Cutoff low, Cutoff high, Tone) given as an option
    std::string savePreset;   // where to write the settings as a preset, or empty
    bool renderAudio = true;  // false when only a preset is to be written
    bool noClobber = false;   // refuse to replace a file that exists
    int channel = 0;          // --channel: the one channel to render, from 1; 0 for every channel
    bool mix = false;         // --mix: the channels summed to one first
};

// Parses the command line (common/command_line.h); prints the help or a
// one-line complaint and exits (0 for --help, 2 for bad use) where it must.
Options parseOptions(int argc, char** argv);
