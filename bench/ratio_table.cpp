// The benchmark's main: the usual console output, then the per-sample times
// and their ratios gathered from the runs just measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Runs the registered benchmarks with the usual console output, then prints tables that set
// related cases side by side. While the benchmarks run, ReportRuns boils each usable run down to
// nanoseconds per sample or per call and keeps the smallest figure per case in maps. Finalize,
// which the library calls after the last run, looks those figures up by case name and argument
// text, and prints them with their ratios. A zero stands for a case that was not measured all the
// way through: lookups return it, ratios pass it on and table cells show it as a dash. The case
// names and block sizes written out in Finalize therefore have to match the registered benchmarks
// exactly.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colour only on a terminal, so that logs stay plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    // Receives the results of a finished case, all repetitions included. The base class prints
    // them first, so the live console output stays as usual, and the loop then only collects.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as mean or median arrive as runs of their own and would mix with the
            // measured ones, and a failed run has no usable time.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // The mere presence of this counter marks a case timed per call; its value is not
            // read. The continue below keeps such a case out of the per-sample tables.
            if (run.counters.find("calls") != run.counters.end()) {
                // The adjusted time is per iteration in the run's own unit, and the multiplier
                // says how many of those units make a second. A run of 2 us gives 2 * 1e9 / 1e6 =
                // 2000 ns.
                double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
                // The map creates a missing entry as 0, which the next line takes as "nothing
                // yet". After that only a faster run replaces the figure, so repetitions leave
                // their minimum.
                double& best = nsPerCall[run.run_name.function_name];
                if (best == 0 || ns < best) best = ns;
                continue;
            }
            auto samples = run.counters.find("samples");
            // Without a positive sample count there is nothing to divide by, so such a case
            // appears in the console output only.
            if (samples == run.counters.end() || samples->second.value <= 0) continue;
            double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // The time is that of one iteration, so the counter has to hold the samples handled
            // per iteration: 1024 ns over 512 samples is 2 ns per sample.
            double perSample = ns / samples->second.value;
            std::string args = run.run_name.args;
            // Drops the argument's name: "block:512" becomes "512". Without a colon, find returns
            // npos, adding 1 wraps to 0 and the whole text stays as the key.
            std::string key = args.substr(args.find(':') + 1);
            // The function name carries no arguments, so all block sizes of a case share one
            // family and differ in the key alone.
            double& best = nsPerSample[run.run_name.function_name][key];
            if (best == 0 || perSample < best) best = perSample;
            auto share = run.counters.find("gliding_share");
            // Keyed by the argument alone, not by the family: of all cases that report a share for
            // a block size, the last one reported stands.
            if (share != run.counters.end()) glidingShare[key] = share->second.value;
        }
    }

    // The tables compare cases with each other, so they can be printed only once every run has
    // been collected.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nns per sample (real time, best run of each case), measured side by side in this run\n");
        std::printf("%6s %8s %8s %8s %8s %8s %9s %9s %8s\n", "block", "kernel", "inline", "inline", "bundle", "bundle",
                    "textbook", "textbook", "convol.");
        std::printf("%6s %8s %8s %8s %8s %8s %9s %9s %8s\n", "", "", "settled", "gliding", "settled", "gliding",
                    "settled", "gliding", "2048");
        for (const char* block : blocks) {
            // The order here is the order of the header's columns, and the widths below are chosen
            // by index; a new column needs all three changed together.
            double v[] = {at("cab_kernel", block),       at("cab_settled", block),     at("cab_gliding", block),
                          at("bundle_settled", block),   at("bundle_gliding", block),  at("textbook_settled", block),
                          at("textbook_gliding", block), at("convolution_2048", block)};
            bool any = false;
            for (double x : v)
                any = any || x > 0;
            // A filtered run may leave a block size without figures; its row is dropped instead of
            // showing dashes only.
            if (!any) continue;
            std::printf("%6s", block);
            // Indices 5 and 6, the textbook pair, are 9 wide like their headings, the others 8.
            // The last cell ends the line.
            for (std::size_t i = 0; i < std::size(v); i++)
                printCell(v[i], i < 5 ? 8 : (i < 7 ? 9 : 8), i == std::size(v) - 1 ? "\n" : " ");
        }
        std::printf("\nratios (targets: bundle settled/kernel <= 1.1 at 512 and 4096, <= 1.25 at 32; bundle "
                    "gliding/settled <= 1.5 at 512 and 4096, <= 1.8 at 32 and 64; textbook gliding/bundle gliding > 1; "
                    "convolution/bundle settled > 1)\n");
        std::printf("%6s %9s %9s %10s %10s %9s | %7s\n", "block", "bundle", "bundle", "textbook", "convol./", "inline",
                    "glide");
        std::printf("%6s %9s %9s %10s %10s %9s | %7s\n", "", "settled/", "gliding/", "gliding/", "bundle", "settled/",
                    "share");
        std::printf("%6s %9s %9s %10s %10s %9s | %7s\n", "", "kernel", "settled", "bundle gl.", "settled", "kernel",
                    "");
        for (const char* block : blocks) {
            double k = at("cab_kernel", block), s = at("cab_settled", block);
            double bs = at("bundle_settled", block), bg = at("bundle_gliding", block);
            double tg = at("textbook_gliding", block), cv = at("convolution_2048", block);
            // Only the kernel and the two bundle figures decide whether the row appears, since
            // they are the base of most ratios here.
            if (k == 0 && bs == 0 && bg == 0) continue;
            std::printf("%6s", block);
            printCell(ratio(bs, k), 9, " ");
            printCell(ratio(bg, bs), 9, " ");
            printCell(ratio(tg, bg), 10, " ");
            printCell(ratio(cv, bs), 10, " ");
            printCell(ratio(s, k), 9, " | ");
            // The share is a fraction: 0.25 prints as 25%, six places and the percent sign filling
            // the seven of the column.
            auto share = glidingShare.find(block);
            if (share == glidingShare.end())
                std::printf("%7s\n", "-");
            else
                std::printf("%6.0f%%\n", 100.0 * share->second);
        }
        std::printf("\nentry points, ns per sample (target: CLAP, LV2 and the Audio Unit within 5 %% of the VST 3 "
                    "bundle)\n");
        std::printf("%6s %8s %8s %8s %8s %8s %8s %8s %8s | %7s %7s %7s %7s %7s %7s\n", "block", "vst3", "clap", "lv2",
                    "au", "vst3", "clap", "lv2", "au", "clap/", "lv2/", "au/", "clap/", "lv2/", "au/");
        std::printf("%6s %8s %8s %8s %8s %8s %8s %8s %8s | %7s %7s %7s %7s %7s %7s\n", "", "settled", "settled",
                    "settled", "settled", "gliding", "gliding", "gliding", "gliding", "vst3 s.", "vst3 s.", "vst3 s.",
                    "vst3 g.", "vst3 g.", "vst3 g.");
        for (const char* block : blocks) {
            // The four settled figures come first and the four gliding ones after them, each group
            // led by the bundle. The ratio loops below rely on this, dividing 1 to 3 by v[0] and 5
            // to 7 by v[4].
            double v[] = {at("bundle_settled", block), at("clap_settled", block),   at("lv2_settled", block),
                          at("au_settled", block),     at("bundle_gliding", block), at("clap_gliding", block),
                          at("lv2_gliding", block),    at("au_gliding", block)};
            bool any = false;
            for (double x : v)
                any = any || x > 0;
            if (!any) continue;
            std::printf("%6s", block);
            for (std::size_t i = 0; i < std::size(v); i++)
                printCell(v[i], 8, i == std::size(v) - 1 ? " | " : " ");
            for (std::size_t i = 1; i < 4; i++)
                printCell(ratio(v[i], v[0]), 7, " ");
            for (std::size_t i = 5; i < 8; i++)
                printCell(ratio(v[i], v[4]), 7, i == 7 ? "\n" : " ");
        }
        std::printf("\nstereo, ns per sample frame (both channels), beside the mono plug-in of the same format\n");
        std::printf("%6s %8s %8s %8s %8s | %7s %7s %7s %7s\n", "block", "clap", "clap", "lv2", "lv2", "clap", "clap",
                    "lv2", "lv2");
        std::printf("%6s %8s %8s %8s %8s | %7s %7s %7s %7s\n", "", "st. set.", "st. gl.", "st. set.", "st. gl.",
                    "st./m.s", "st./m.g", "st./m.s", "st./m.g");
        for (const char* block : blocks) {
            double v[] = {at("clap_stereo_settled", block), at("clap_stereo_gliding", block),
                          at("lv2_stereo_settled", block), at("lv2_stereo_gliding", block)};
            if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) continue;
            std::printf("%6s", block);
            for (std::size_t i = 0; i < std::size(v); i++)
                printCell(v[i], 8, i == std::size(v) - 1 ? " | " : " ");
            // The mono figures come from the same maps as in the table above; if the mono case did
            // not run, the ratio shows a dash while the stereo figure still prints.
            printCell(ratio(v[0], at("clap_settled", block)), 7, " ");
            printCell(ratio(v[1], at("clap_gliding", block)), 7, " ");
            printCell(ratio(v[2], at("lv2_settled", block)), 7, " ");
            printCell(ratio(v[3], at("lv2_gliding", block)), 7, "\n");
        }
        std::printf("\nstereo DSP, ns per sample frame, beside the mono DSP, at each lane width (targets: "
                    "stereo/mono <= 1.3 on eight lanes, <= 2.05 on four)\n");
        std::printf("%6s %-5s %8s %8s %8s %8s | %7s %7s\n", "block", "lanes", "mono", "stereo", "mono", "stereo",
                    "st./m.s", "st./m.g");
        std::printf("%6s %-5s %8s %8s %8s %8s | %7s %7s\n", "", "", "settled", "settled", "gliding", "gliding", "", "");
        for (const char* block : blocks) {
            // The lane count is part of the case name, not of its argument, as in
            // "pair_mono_settled_8", so it goes into the family and the block size stays the key.
            for (const char* lanes : {"8", "4"}) {
                std::string l = lanes;
                double ms = at("pair_mono_settled_" + l, block), ss = at("pair_stereo_settled_" + l, block);
                double mg = at("pair_mono_gliding_" + l, block), sg = at("pair_stereo_gliding_" + l, block);
                if (ms == 0 && ss == 0 && mg == 0 && sg == 0) continue;
                std::printf("%6s %-5s", block, lanes);
                for (double v : {ms, ss, mg})
                    printCell(v, 8, " ");
                printCell(sg, 8, " | ");
                printCell(ratio(ss, ms), 7, " ");
                printCell(ratio(sg, mg), 7, "\n");
            }
        }
        std::printf("\nsilence, ns per sample and ratios (targets: silent settled/settled <= 0.05, silent "
                    "gliding/gliding <= 0.5; silent: zeros after the filters have rung out, cleared: zeros from a "
                    "cleared memory; entry: a call with no samples, the part of a silent settled block that the "
                    "format's entry point takes whatever the DSP does)\n");
        std::printf("%6s %-6s %8s %8s %8s %8s %8s | %8s %8s %8s | %8s %8s\n", "block", "format", "settled", "silent",
                    "gliding", "silent", "cleared", "sil. s./", "sil. g./", "clr. g./", "entry", "entry/");
        std::printf("%6s %-6s %8s %8s %8s %8s %8s | %8s %8s %8s | %8s %8s\n", "", "", "", "settled", "", "gliding",
                    "gliding", "settled", "gliding", "gliding", "ns/smp.", "sil. s.");
        for (const char* block : blocks) {
            for (const char* format : {"bundle", "clap", "lv2"}) {
                std::string f = format;
                double st = at(f + "_settled", block), ss = at(f + "_silent_settled", block);
                double gl = at(f + "_gliding", block), sg = at(f + "_silent_gliding", block);
                double cg = at(f + "_cleared_gliding", block);
                // An entry figure alone does not bring up a row; it is printed on its own line
                // after the table.
                if (ss == 0 && sg == 0 && cg == 0) continue;
                auto call = nsPerCall.find(f + "_entry");
                // Spreads the cost of one call over the block: 64 ns is 2 ns per sample at 32 but
                // 0.016 at 4096, hence the three decimals in this table.
                double entry = call == nsPerCall.end() ? 0 : call->second / std::stod(block);
                std::printf("%6s %-6s", block, f == "bundle" ? "vst3" : format);
                for (double v : {st, ss, gl, sg})
                    printCell(v, 8, " ", 3);
                printCell(cg, 8, " | ", 3);
                printCell(ratio(ss, st), 8, " ", 3);
                printCell(ratio(sg, gl), 8, " ", 3);
                printCell(ratio(cg, gl), 8, " | ", 3);
                printCell(entry, 8, " ", 3);
                printCell(ratio(entry, ss), 8, "\n", 3);
            }
        }
        bool anyEntry = false;
        for (const char* f : {"bundle_entry", "clap_entry", "lv2_entry"})
            anyEntry = anyEntry || nsPerCall.count(f) > 0;
        if (anyEntry) {
            std::printf("entry call with no samples, ns per call:");
            for (const char* f : {"bundle_entry", "clap_entry", "lv2_entry"}) {
                auto call = nsPerCall.find(f);
                // Cutting six characters removes "_entry", so "clap_entry" prints as "clap". The
                // temporary string lives until printf returns, which keeps its c_str valid.
                if (call != nsPerCall.end())
                    std::printf("  %s %.1f",
                                std::string(f) == "bundle_entry" ? "vst3" : std::string(f, std::strlen(f) - 6).c_str(),
                                call->second);
            }
            std::printf("\n");
        }
#if !GS_BENCH_HAVE_ZITA
        std::printf(
            "convolution 2048: missing (built without zita-convolver; apt-get install libzita-convolver-dev)\n");
#endif
        std::printf("\n%-22s %8s %8s %9s\n", "non-finite check, 512", "checked", "without", "ratio");
        for (const char* kind : {"settled", "gliding"}) {
            double on = at(std::string("check_on_") + kind, "512"), off = at(std::string("check_off_") + kind, "512");
            if (on == 0 && off == 0) continue;
            // These figures bypass printCell, so a side that did not run reads 0.00 here, not a
            // dash.
            std::printf("%-22s %8.2f %8.2f %9.2f\n", kind, on, off, ratio(on, off));
        }
        double bare = at("lock_bare", ""), noted = at("lock_noted", "");
        if (bare > 0 || noted > 0)
            std::printf("\n%-22s %8s %8s %9s\n%-22s %8.2f %8.2f %9.2f\n", "lock, ns per try+release", "bare", "noted",
                        "ratio", "audio thread", bare, noted, ratio(noted, bare));
        std::printf("\n%-12s %8s %9s %16s\n", "denormals", "steady", "decaying", "decaying/steady");
        // The key is the case's argument, 0 or 1, where the other tables have a block size.
        for (const char* ftz : {"0", "1"}) {
            double st = at("denormal_steady", ftz), dc = at("denormal_decaying", ftz);
            if (st == 0 && dc == 0) continue;
            std::printf("%-12s %8.2f %9.2f %16.2f\n", ftz[0] == '1' ? "FTZ+DAZ on" : "FTZ+DAZ off", st, dc,
                        ratio(dc, st));
        }
        std::fflush(stdout);
    }

  private:
    // Looks up with find because operator[] would insert empty entries. The 0 for a missing family
    // or key is what the row checks, ratio and printCell test for.
    double at(const std::string& family, const std::string& key) {
        auto f = nsPerSample.find(family);
        if (f == nsPerSample.end()) return 0;
        auto v = f->second.find(key);
        return v == f->second.end() ? 0 : v->second;
    }
    // Gives 0 when either figure is missing, which avoids a division by zero and prints as a dash.
    static double ratio(double a, double b) { return a > 0 && b > 0 ? a / b : 0; }
    // A figure, or "-" where its case did not run.
    static void printCell(double v, int width, const char* after, int decimals = 2) {
        if (v > 0)
            std::printf("%*.*f%s", width, decimals, v, after);
        else
            std::printf("%*s%s", width, "-", after);
    }
    // Text, not numbers, since each entry serves both as map key and as printed label. A size
    // measured but not listed here is collected and gets no row.
    static constexpr const char* blocks[] = {"32", "64", "512", "4096"};

    // Case name, then argument text, to the fastest time per sample in nanoseconds.
    std::map<std::string, std::map<std::string, double>> nsPerSample;
    std::map<std::string, double> glidingShare;
    std::map<std::string, double> nsPerCall; // cases timed per call
};

} // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv, so whatever is left afterwards is unknown and
    // ends the program with 1 before anything is measured.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    // Passing the reporter replaces the default console one. It is called during the run and once
    // more at the end, so it has to outlive this call.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
