// The benchmark's main: the usual console output, then the per-sample times
// and their ratios gathered from the runs just measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colour only on a terminal, so that logs stay plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto samples = run.counters.find("samples");
            if (samples == run.counters.end() || samples->second.value <= 0) continue;
            double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            double perSample = ns / samples->second.value;
            std::string args = run.run_name.args;
            std::string key = args.substr(args.find(':') + 1);
            double& best = nsPerSample[run.run_name.function_name][key];
            if (best == 0 || perSample < best) best = perSample;
            auto share = run.counters.find("gliding_share");
            if (share != run.counters.end()) glidingShare[key] = share->second.value;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nns per sample (real time, best run of each case) and ratios, measured side by side in this run\n");
        std::printf("%6s %8s %8s %8s %9s %9s | %9s %9s %10s %10s | %7s\n", "block", "kernel", "settled", "gliding",
                    "textbook", "textbook", "settled/", "gliding/", "textbook/", "textbook/", "glide");
        std::printf("%6s %8s %8s %8s %9s %9s | %9s %9s %10s %10s | %7s\n", "", "", "", "", "settled", "gliding",
                    "kernel", "kernel", "settled", "gliding", "share");
        for (const char* block : {"32", "512", "4096"}) {
            double k = at("cab_kernel", block), s = at("cab_settled", block), g = at("cab_gliding", block);
            double ts = at("textbook_settled", block), tg = at("textbook_gliding", block);
            if (k == 0 && s == 0 && g == 0 && ts == 0 && tg == 0) continue;
            std::printf("%6s %8.2f %8.2f %8.2f %9.2f %9.2f | %9.2f %9.2f %10.2f %10.2f | %6.0f%%\n", block, k, s, g, ts,
                        tg, ratio(s, k), ratio(g, k), ratio(ts, s), ratio(tg, g), 100.0 * glidingShare[block]);
        }
        std::printf("\n%-12s %8s %9s %16s\n", "denormals", "steady", "decaying", "decaying/steady");
        for (const char* ftz : {"0", "1"}) {
            double st = at("denormal_steady", ftz), dc = at("denormal_decaying", ftz);
            if (st == 0 && dc == 0) continue;
            std::printf("%-12s %8.2f %9.2f %16.2f\n", ftz[0] == '1' ? "FTZ+DAZ on" : "FTZ+DAZ off", st, dc,
                        ratio(dc, st));
        }
        std::fflush(stdout);
    }

  private:
    double at(const std::string& family, const std::string& key) {
        auto f = nsPerSample.find(family);
        if (f == nsPerSample.end()) return 0;
        auto v = f->second.find(key);
        return v == f->second.end() ? 0 : v->second;
    }
    static double ratio(double a, double b) { return b > 0 ? a / b : 0; }

    std::map<std::string, std::map<std::string, double>> nsPerSample;
    std::map<std::string, double> glidingShare;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
