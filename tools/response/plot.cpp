#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/plugin_run.h"
#include "response/response.h"

bool measureImpulse(const std::string& bundle, double sampleRate, int length, const ResponseSetting& setting,
                    std::vector<float>* impulse, std::string* error) {
    constexpr int block = 4096;
    PluginRun run;
    if (!pluginRunOpen(&run, bundle.c_str(), sampleRate, block, error)) {
        *error = bundle + ": " + *error;
        return false;
    }
    const struct {
        const char* title;
        double percent;
    } values[] = {{"Cutoff low", setting.cutoffLow}, {"Cutoff high", setting.cutoffHigh}, {"Tone", setting.tone}};
    for (const auto& v : values) {
        int index = pluginRunFindParameter(run, v.title);
        if (index < 0) {
            *error = std::string("the plug-in has no parameter \"") + v.title + "\"";
            pluginRunClose(&run);
            return false;
        }
        pluginRunQueue(&run, index, 0, v.percent);
    }
    // A call without samples carries the values; the restart then makes the
    // plug-in start from them instead of gliding towards them.
    pluginRunProcess(&run, nullptr, nullptr, 0);
    pluginRunRestart(&run);

    std::vector<float> in(static_cast<std::size_t>(length), 0.0f);
    in[0] = 1.0f;
    impulse->assign(in.size(), 0.0f);
    for (int start = 0; start < length; start += block) {
        int n = length - start < block ? length - start : block;
        pluginRunProcess(&run, in.data() + start, impulse->data() + start, n);
    }
    pluginRunClose(&run);
    return true;
}

ResponseCurve magnitudeCurve(const std::vector<float>& impulse, double sampleRate, double lowHz, double highHz,
                             int points) {
    int n = static_cast<int>(impulse.size());
    std::vector<double> time(impulse.begin(), impulse.end());
    fftw_complex* spectrum = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, time.data(), spectrum, FFTW_ESTIMATE);
    fftw_execute(plan);

    ResponseCurve curve;
    double ratio = std::pow(highHz / lowHz, 1.0 / (points - 1));
    for (int i = 0; i < points; ++i) {
        double hz = lowHz * std::pow(ratio, i);
        int bin = static_cast<int>(std::lround(hz * n / sampleRate));
        if (bin < 1 || bin > n / 2) continue;
        double magnitude = std::hypot(spectrum[bin][0], spectrum[bin][1]);
        curve.hertz.push_back(bin * sampleRate / n);
        curve.decibels.push_back(20.0 * std::log10(magnitude > 1e-12 ? magnitude : 1e-12));
    }
    fftw_destroy_plan(plan);
    fftw_free(spectrum);
    return curve;
}

bool plotResponses(const std::string& png, const std::string& title, const std::vector<ResponsePanel>& panels,
                   std::string* error) {
    FILE* gp = popen("gnuplot", "w");
    if (!gp) {
        *error = "cannot start gnuplot";
        return false;
    }
    int block = 0;
    for (const ResponsePanel& panel : panels)
        for (const ResponseCurve& curve : panel.curves) {
            std::fprintf(gp, "$curve%d << EOD\n", block++);
            for (std::size_t i = 0; i < curve.hertz.size(); ++i)
                std::fprintf(gp, "%.3f %.4f\n", curve.hertz[i], curve.decibels[i]);
            std::fprintf(gp, "EOD\n");
        }
    std::fprintf(gp, "set terminal pngcairo size %d,560 font 'Sans,10'\n", 520 * static_cast<int>(panels.size()));
    std::fprintf(gp, "set output '%s'\n", png.c_str());
    std::fprintf(gp, "set multiplot layout 1,%zu title '%s' font 'Sans,13'\n", panels.size(), title.c_str());
    std::fprintf(gp, "set logscale x\nset xrange [20:20000]\nset yrange [-40:10]\n");
    std::fprintf(gp, "set xtics ('20' 20, '50' 50, '100' 100, '200' 200, '500' 500, '1k' 1000, '2k' 2000, "
                     "'5k' 5000, '10k' 10000, '20k' 20000)\n");
    std::fprintf(gp, "set grid xtics mxtics ytics\nset mxtics 10\n");
    std::fprintf(gp, "set xlabel 'frequency (Hz)'\nset ylabel 'magnitude (dB)'\nset key bottom center\n");
    block = 0;
    for (const ResponsePanel& panel : panels) {
        std::fprintf(gp, "set title '%s'\nplot ", panel.title.c_str());
        for (std::size_t c = 0; c < panel.curves.size(); ++c)
            std::fprintf(gp, "%s$curve%d with lines linewidth 2 title '%s'", c ? ", " : "", block++,
                         panel.curves[c].label.c_str());
        std::fprintf(gp, "\n");
    }
    std::fprintf(gp, "unset multiplot\nset output\n");
    int status = pclose(gp);
    if (status != 0) {
        *error = "gnuplot failed to draw " + png;
        return false;
    }
    return true;
}
