/*
 * Measures an impulse response by sending a single unit sample through a settled plug-in, and
 * turns such a response into a decibel curve with one real FFT over its full length.
 */
#include <fftw3.h>

#include <cmath>

#include "common/plugin_run.h"
#include "response/response.h"

bool measureImpulse(const std::string& bundle, double sampleRate, int length, const ResponseSetting& setting,
                    std::vector<float>* impulse, std::string* error) {
    constexpr int block = 4096;
    PluginRun run;
    int rows[3];
    if (!pluginRunOpenControls(&run, bundle, sampleRate, block, rows, error)) return false;
    double percent[3] = {setting.cutoffLow, setting.cutoffHigh, setting.tone};
    for (int i = 0; i < 3; ++i)
        pluginRunQueue(&run, rows[i], 0, percent[i]);
    pluginRunSettle(&run); // the plug-in starts from the values instead of gliding towards them

    std::vector<float> in(static_cast<std::size_t>(length), 0.0f);
    // Needs a `length` of at least 1.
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
    // FFTW_ESTIMATE plans without overwriting `time`, which already holds the samples.
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, time.data(), spectrum, FFTW_ESTIMATE);
    fftw_execute(plan);

    ResponseCurve curve;
    // Needs at least two points, as the exponent divides by points - 1.
    double ratio = std::pow(highHz / lowHz, 1.0 / (points - 1));
    for (int i = 0; i < points; ++i) {
        double hz = lowHz * std::pow(ratio, i);
        // At 48000 Hz and 65536 samples, 20 Hz falls at 27.3 and takes bin 27, stored below as its
        // true 19.78 Hz. Neighbouring low points can share a bin and then repeat.
        int bin = static_cast<int>(std::lround(hz * n / sampleRate));
        // Skips DC and anything above Nyquist, so a curve can hold fewer than `points` entries.
        if (bin < 1 || bin > n / 2) continue;
        double magnitude = std::hypot(spectrum[bin][0], spectrum[bin][1]);
        curve.hertz.push_back(bin * sampleRate / n);
        curve.decibels.push_back(20.0 * std::log10(magnitude > 1e-12 ? magnitude : 1e-12));
    }
    fftw_destroy_plan(plan);
    fftw_free(spectrum);
    return curve;
}
