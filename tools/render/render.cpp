#include "render/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/plugin_run.h"

namespace {

struct Event {
    int64 sample;
    int parameter;  // index into PluginRun::parameters
    double percent;
};

// Draws "[#####     ]  42 %" on stderr, rewriting the line in place.
struct ProgressBar {
    bool enabled;
    int shown = -1;

    void update(std::size_t done, std::size_t total) {
        if (!enabled || total == 0) return;
        int percent = static_cast<int>(done * 100 / total);
        if (percent == shown) return;
        shown = percent;
        char bar[41];
        int filled = percent * 40 / 100;
        for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : ' ';
        bar[40] = 0;
        std::fprintf(stderr, "\rrendering [%s] %3d %%", bar, percent);
        if (done == total) std::fputc('\n', stderr);
        std::fflush(stderr);
    }
};

bool collectEvents(const PluginRun& run, const RenderSettings& settings, int sampleRate, std::size_t length,
                   std::vector<Event>* events, std::string* error) {
    const struct {
        const char* title;
        double percent;
    } initial[] = {{"Cutoff low", settings.cutoffLow}, {"Cutoff high", settings.cutoffHigh}, {"Tone", settings.tone}};
    for (const auto& row : initial) {
        int index = pluginRunFindParameter(run, row.title);
        if (index < 0) {
            *error = std::string("the plug-in has no parameter \"") + row.title + "\"";
            return false;
        }
        events->push_back({0, index, row.percent});
    }
    double seconds = static_cast<double>(length) / sampleRate;
    for (const AutomationPoint& point : settings.automation) {
        int index = pluginRunFindParameter(run, point.parameter);
        if (index < 0) index = pluginRunFindParameter(run, parameterTitleFromName(point.parameter));
        if (index < 0) {
            *error = "automation names no parameter of the plug-in: \"" + point.parameter + "\"";
            return false;
        }
        int64 sample = static_cast<int64>(std::llround(point.seconds * sampleRate));
        if (sample >= static_cast<int64>(length)) {
            char text[160];
            std::snprintf(text, sizeof text, "automation time %g s is past the end of the input (%g s)", point.seconds,
                          seconds);
            *error = text;
            return false;
        }
        events->push_back({sample, index, point.percent});
    }
    // By time; at one time, in the order given, so that a point at 0 s
    // overrides the starting value.
    std::stable_sort(events->begin(), events->end(), [](const Event& a, const Event& b) { return a.sample < b.sample; });
    return true;
}

}  // namespace

bool renderSignal(const RenderSettings& settings, const std::vector<float>& input, int sampleRate,
                  std::vector<float>* output, std::string* error) {
    PluginRun run;
    if (!pluginRunOpen(&run, settings.bundle.c_str(), sampleRate, settings.blockSize, error)) {
        *error = settings.bundle + ": " + *error;
        return false;
    }
    std::vector<Event> events;
    if (!collectEvents(run, settings, sampleRate, input.size(), &events, error)) {
        pluginRunClose(&run);
        return false;
    }

    output->assign(input.size(), 0.0f);
    ProgressBar progress{settings.progress};
    std::size_t next = 0;
    for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(settings.blockSize)) {
        std::size_t n = std::min(input.size() - start, static_cast<std::size_t>(settings.blockSize));
        for (; next < events.size() && events[next].sample < static_cast<int64>(start + n); ++next)
            pluginRunQueue(&run, events[next].parameter, static_cast<int32>(events[next].sample - static_cast<int64>(start)),
                           events[next].percent);
        pluginRunProcess(&run, input.data() + start, output->data() + start, static_cast<int32>(n));
        progress.update(start + n, input.size());
    }
    pluginRunClose(&run);
    return true;
}
