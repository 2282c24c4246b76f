// Magnitude responses of the plug-in, measured from its impulse response.
#pragma once

#include <string>
#include <vector>

#include "common/temp_file.h"

struct ResponseSetting {
    double cutoffLow;  // percent
    double cutoffHigh; // percent
    double tone;       // percent
};

struct ResponseCurve {
    std::string label;
    std::vector<double> hertz;
    std::vector<double> decibels;
};

// The impulse response of `length` samples at `sampleRate` with the three
// controls settled at `setting` (delivered, then the plug-in restarted so
// that nothing glides), in `impulse`.
bool measureImpulse(const std::string& bundle, double sampleRate, int length, const ResponseSetting& setting,
                    std::vector<float>* impulse, std::string* error);

// |FFT| of `impulse` in dB, read off at `points` log-spaced frequencies
// from `lowHz` to `highHz`.
ResponseCurve magnitudeCurve(const std::vector<float>& impulse, double sampleRate, double lowHz, double highHz,
                             int points);

struct ResponsePanel {
    std::string title;
    std::vector<ResponseCurve> curves;
};

enum class PlotFormat { none, png, svg };

// The picture's format by the extension of `path` (without case).
PlotFormat plotFormatForPath(const std::string& path);

// Where the frequency axis ends: 20 kHz, or the Nyquist frequency of a
// lower rate.
double plotTopHertz(double sampleRate);

// A picture on its way to `path`.  gnuplot draws to its standard output,
// a pipe that the tool reads and writes into a temporary file beside
// `path`: the path never reaches gnuplot's script (no quoting to get wrong,
// nothing in a name that gnuplot runs), the picture never reaches the
// terminal, and every write of it is checked here (gnuplot's PNG terminal
// ends with status 0 when its own write fails).  The file is renamed into
// place once gnuplot has finished it and all of it is written.
struct PlotOutput {
    std::string path;
    PlotFormat format = PlotFormat::none;
    double topHertz = 20000; // the end of the frequency axis
    TempFile picture;        // beside the destination; also goes on Ctrl-C
    int pictureFd = -1;      // the temporary file, open for writing
    int gnuplot = -1;        // process id
    int script = -1;         // gnuplot's standard input
    int drawn = -1;          // gnuplot's standard output
};

// Creates the temporary file and starts gnuplot, before anything is
// measured; false with a one-line reason (the name ends in neither .png nor
// .svg, the destination cannot be written or is no file, gnuplot is not
// installed) and nothing left behind.
bool plotOpen(PlotOutput* plot, const std::string& path, std::string* error);

// One picture (PNG or SVG, by the name) with one panel per group of curves, log-frequency axes, each
// curve labelled; then gnuplot is waited for and the file moved into place.
// On failure (gnuplot fails, the picture cannot be written whole, the disk
// is full) the temporary file is removed and `path` is left as it was.
bool plotResponses(PlotOutput* plot, const std::string& title, const std::vector<ResponsePanel>& panels,
                   std::string* error);

// Stops gnuplot and removes the temporary file.
void plotAbandon(PlotOutput* plot);
