#include "render/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/plugin_run.h"

namespace {

struct Event {
    std::int64_t sample;  // INT64_MAX for a time beyond any input
    int parameter;        // index into PluginRun::parameters
    double percent;
    double seconds;
};

// Draws "[#####     ]  42 %" on stderr, rewriting the line in place.
struct ProgressBar {
    bool enabled;
    int shown = -1;

    void update(std::int64_t done, std::int64_t total) {
        if (!enabled || total <= 0) return;
        int percent = static_cast<int>(std::min(done, total) * 100 / total);
        if (percent == shown) return;
        shown = percent;
        char bar[41];
        int filled = percent * 40 / 100;
        for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : ' ';
        bar[40] = 0;
        std::fprintf(stderr, "\rrendering [%s] %3d %%", bar, percent);
        if (percent == 100) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

    // Ends the line of a bar that stopped short (an input shorter than stated).
    void finish() {
        if (enabled && shown >= 0 && shown < 100) std::fputc('\n', stderr);
    }
};

// The starting values at the rows of the three parameters, then the
// automation points.
bool collectEvents(const PluginRun& run, const int rows[3], const RenderSettings& settings, int sampleRate,
                   std::vector<Event>* events, std::string* error) {
    double initial[3] = {settings.cutoffLow, settings.cutoffHigh, settings.tone};
    for (int i = 0; i < 3; ++i) events->push_back({0, rows[i], initial[i], 0.0});
    for (const AutomationPoint& point : settings.automation) {
        int index = pluginRunFindParameter(run, point.parameter);
        if (index < 0) index = pluginRunFindParameter(run, parameterTitleFromName(point.parameter));
        if (index < 0) {
            *error = point.where + ": automation names no parameter of the plug-in: \"" + point.parameter + "\"";
            return false;
        }
        events->push_back({sampleOfTime(point.seconds, sampleRate), index, point.percent, point.seconds});
    }
    // By time; at one time, in the order given, so that a point at 0 s
    // overrides the starting value.
    auto earlier = [](const Event& a, const Event& b) { return a.sample < b.sample; };
    std::stable_sort(events->begin(), events->end(), earlier);
    return true;
}

}  // namespace

bool renderStream(const RenderSettings& settings, int sampleRate, std::int64_t length, const SampleReader& read,
                  const SampleWriter& write, std::string* error) {
    PluginRun run;
    int rows[3];
    if (!pluginRunOpenControls(&run, settings.bundle, sampleRate, settings.blockSize, rows, error)) return false;
    std::vector<Event> events;
    if (!collectEvents(run, rows, settings, sampleRate, &events, error)) {
        pluginRunClose(&run);
        return false;
    }
    std::size_t next = 0;
    for (; next < events.size() && events[next].sample == 0; ++next)
        pluginRunQueue(&run, events[next].parameter, 0, events[next].percent);
    pluginRunSettle(&run);

    std::vector<float> block(static_cast<std::size_t>(settings.blockSize));
    ProgressBar progress{settings.progress};
    std::int64_t done = 0;
    bool ok = true;
    while (ok) {
        std::int64_t got = read(block.data(), settings.blockSize, error);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // Blocks end where a point falls, so that each point is at offset 0.
        for (std::int64_t start = 0; start < got;) {
            for (; next < events.size() && events[next].sample == done + start; ++next)
                pluginRunQueue(&run, events[next].parameter, 0, events[next].percent);
            std::int64_t end = got;
            if (next < events.size() && events[next].sample < done + got) end = events[next].sample - done;
            pluginRunProcess(&run, block.data() + start, block.data() + start, static_cast<int32>(end - start));
            start = end;
        }
        ok = write(block.data(), static_cast<int>(got), error);
        done += got;
        progress.update(done, length);
    }
    progress.finish();
    pluginRunClose(&run);
    return ok;  // points past the end were never reached; the caller says so
}
