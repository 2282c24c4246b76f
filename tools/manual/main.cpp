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
// --images DIR draws the pictures that the preset table links to.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/factory_presets.h"
#include "response/figures.h"

namespace {

// Exit code 2 is used for command-line mistakes, 1 for everything else. Being noreturn, it lets
// callers carry on after a check without a return of their own.
[[noreturn]] void die(const std::string& message, int code = 1) {
    std::fprintf(stderr, "gs_manual: %s\n", message.c_str());
    std::exit(code);
}

const char* usageText = "usage: gs_manual --bundle DIR --source FILE.md (--check | --output FILE.md [--images DIR])\n";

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

std::string cutoffsBlock() {
    // The table lies on its side, one column for each control position, so the four lines are
    // grown together, one cell per pass, and joined at the end.
    std::vector<CutoffRow> rows = cutoffTable(steps);
    std::string low = "| Cutoff low: high-pass and low bump |", high = "| Cutoff high: low-pass and high bump |";
    std::string head = "| control |", rule = "|---|";
    for (const CutoffRow& row : rows) {
        addCell(&head, percent(row.percent));
        rule += "---|";
        addCell(&low, hertz(row.lowHz));
        addCell(&high, hertz(row.highHz));
    }
    return head + "\n" + rule + "\n" + low + "\n" + high + "\n";
}

std::string toneBlock(const Measurer& m) {
    // The bump frequencies are taken with both cutoffs at 50 %, the same setting the impulses
    // below are measured with, so the levels are read where the bumps are.
    std::vector<CutoffRow> middle = cutoffTable({50});
    std::string text = "| Tone | level at " + hertz(middle[0].lowHz) + " (low bump) | level at " +
                       hertz(middle[0].highHz) + " (high bump) |\n|---|---|---|\n";
    for (double tone : steps) {
        std::vector<float> impulse = m.impulse({50, 50, tone});
        text += "| " + percent(tone) + " | " + decibels(levelAt(impulse, rate, middle[0].lowHz)) + " | " +
                decibels(levelAt(impulse, rate, middle[0].highHz)) + " |\n";
    }
    return text;
}

// Searches the full grid of 5 x 5 x 5 = 125 settings, with one measurement for each, then measures
// the middle setting once more for the first line.
std::string levelsBlock(const Measurer& m) {
    Peak loudest;
    ResponseSetting where{};
    for (double low : steps)
        for (double high : steps)
            for (double tone : steps) {
                Peak peak = responsePeak(m.impulse({low, high, tone}), rate);
                // The strict comparison keeps the first of equally loud settings, so the text does
                // not depend on later ties.
                if (peak.decibels > loudest.decibels) loudest = peak, where = {low, high, tone};
            }
    Peak middle = responsePeak(m.impulse({50, 50, 50}), rate);
    return "- with every control at 50 %, the loudest frequency (" + hertz(middle.hertz) + ") comes out " +
           decibels(middle.decibels) + " against the input;\n" + "- the loudest of all settings (Cutoff low " +
           percent(where.cutoffLow) + ", Cutoff high " + percent(where.cutoffHigh) + ", Tone " + percent(where.tone) +
           ") gives " + decibels(loudest.decibels) + " at " + hertz(loudest.hertz) + ".\n";
}

std::string presetsBlock() {
    std::string text = "| preset | Cutoff low | Cutoff high | Tone | response |\n|---|---|---|---|---|\n";
    for (const FactoryPreset& p : factoryPresets) {
        // Each call asks for one position and uses one side of the row: the low frequency for
        // values[0], the high one for values[1]. values[2] is the tone.
        std::vector<CutoffRow> low = cutoffTable({p.values[0]}), high = cutoffTable({p.values[1]});
        text += std::string("| ") + p.name + " | " + percent(p.values[0]) + " (" + hertz(low[0].lowHz) + ") | " +
                percent(p.values[1]) + " (" + hertz(high[0].highHz) + ") | " + percent(p.values[2]) + " | ![" + p.name +
                "](images/" + pictureName(p.name) + ") |\n";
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
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Captures i by reference, so taking the value also moves the loop past it.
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
        else if (arg == "--check")
            check = true;
        else
            die(std::string("unknown argument ") + arg + "\n" + usageText, 2);
    }
    // The equality holds when both --check and --output are given or neither is, so exactly one of
    // them gets through.
    if (bundle.empty() || source.empty() || check == !output.empty()) die(usageText, 2);

    Measurer m{bundle};
    // All the measuring happens here, before the source is read, and in both modes.
    std::map<std::string, std::string> tables = {
        {"cutoffs", cutoffsBlock()},
        {"tone", toneBlock(m)},
        {"levels", levelsBlock(m)},
        {"presets", presetsBlock()},
    };
    std::string text = readFile(source);
    std::map<std::string, std::string> seen;
    // Also run for --check, where only seen matters: it holds the old bodies as found in the
    // source.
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
    // Pictures are drawn before the output is opened, so a failure there leaves the manual as it
    // was.
    if (!images.empty()) drawPresets(m, images);
    // Truncation is harmless when the output is the source itself, because its text is already
    // held in filled.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << filled;
    // The flush pushes out buffered text so that a late write error is seen; a failed open shows
    // up here too, as the stream stays in its failed state.
    if (!out.flush()) die(output + ": cannot write it");
    return 0;
}
