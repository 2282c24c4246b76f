/*
 * Renders a stream through one plug-in instance per channel, with all instances fed the same
 * events and the same block lengths. The starting values and the automation points become one list
 * sorted by sample, and the cursor `next` walks it forward only, so each event is queued at most
 * once. Events at sample 0 must be queued before the runs settle, and the runs must settle before
 * the first process call. After that the loop reads, splits the channels into lanes, processes in
 * pieces cut at events, interleaves again and writes, first for the input and then for the tail.
 */
#include "render/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/plugin_run.h"

namespace {

struct Event {
    std::int64_t sample; // INT64_MAX for a time beyond any input
    int parameter;       // index into PluginRun::parameters
    double percent;
    double seconds;
};

// Draws "[#####     ]  42 %" on stderr, rewriting the line in place.
struct ProgressBar {
    bool enabled;
    int shown = -1;

    void update(std::int64_t done, std::int64_t total) {
        if (!enabled || total <= 0) return;
        // `done` can pass a stated total that was too small, so it is capped at 100 %. For
        // example, 24000 of 48000 frames give 50 % and 20 of the 40 cells filled.
        int percent = static_cast<int>(std::min(done, total) * 100 / total);
        // Redraws only when the whole percentage changes; `shown` starts at -1 so that 0 % is
        // drawn too.
        if (percent == shown) return;
        shown = percent;
        char bar[41];
        int filled = percent * 40 / 100;
        for (int i = 0; i < 40; ++i)
            bar[i] = i < filled ? '#' : ' ';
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
    for (int i = 0; i < 3; ++i)
        events->push_back({0, rows[i], initial[i], 0.0});
    for (const AutomationPoint& point : settings.automation) {
        // The name is tried as written first, and only then in the title form that
        // parameterTitleFromName makes of it.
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

} // namespace

std::int64_t tailFrames(const RenderSettings& settings, int sampleRate) {
    // Rounded to the nearest frame: 0.5 s at 44100 Hz gives 22050.
    return static_cast<std::int64_t>(std::round(settings.tail * sampleRate));
}

bool renderStream(const RenderSettings& settings, int sampleRate, int channels, std::int64_t length,
                  const SampleReader& read, const SampleWriter& write, std::string* error) {
    std::vector<PluginRun> runs(static_cast<std::size_t>(channels));
    int rows[3];
    // On a failed open this also reaches the run that failed and those not yet tried, so
    // pluginRunClose has to accept a run that is not open.
    auto closeAll = [&] {
        for (PluginRun& run : runs)
            pluginRunClose(&run);
    };
    for (PluginRun& run : runs)
        if (!pluginRunOpenControls(&run, settings.bundle, sampleRate, settings.blockSize, rows, error)) {
            closeAll();
            return false;
        }
    const std::int64_t tail = tailFrames(settings, sampleRate);
    // `length` serves only as the progress bar's total. An unknown length stays at -1, which makes
    // update() draw nothing.
    if (length >= 0) length += tail;
    std::vector<Event> events;
    if (!collectEvents(runs[0], rows, settings, sampleRate, &events, error)) {
        closeAll();
        return false;
    }
    std::size_t next = 0;
    auto queue = [&](const Event& e) {
        for (PluginRun& run : runs)
            pluginRunQueue(&run, e.parameter, 0, e.percent);
    };
    // The list is sorted, so everything at sample 0 stands at its front; the loop below continues
    // from the first later event.
    for (; next < events.size() && events[next].sample == 0; ++next)
        queue(events[next]);
    for (PluginRun& run : runs)
        pluginRunSettle(&run);

    const auto block = static_cast<std::size_t>(settings.blockSize);
    const auto width = static_cast<std::size_t>(channels);
    std::vector<float> frames(block * width);
    // Each lane is `block` frames apart even when a read returns fewer. Mono needs no lanes and is
    // processed directly in `frames`.
    std::vector<float> lanes(channels > 1 ? block * width : 0); // channel by channel
    ProgressBar progress{settings.progress};
    // `silence` is -1 while input is still being read; from the first empty read on it counts
    // down, and `read` is not called again.
    std::int64_t done = 0, silence = -1; // frames of the tail left, once the input has ended
    bool ok = true;
    while (ok) {
        std::int64_t got = silence < 0 ? read(frames.data(), settings.blockSize, error) : 0;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) {
            if (silence < 0) silence = tail;
            // A tail of 1200 frames with blocks of 512 comes out as 512, 512 and 176 frames, then
            // 0, which ends the loop.
            got = std::min<std::int64_t>(silence, settings.blockSize);
            if (got == 0) break;
            silence -= got;
            // Needed on every pass of the tail, since `frames` still holds the output of the
            // previous pass.
            std::fill(frames.begin(), frames.end(), 0.0f);
        }
        auto count = static_cast<std::size_t>(got);
        float* lane0 = channels > 1 ? lanes.data() : frames.data();
        if (channels > 1)
            for (std::size_t i = 0; i < count; ++i)
                for (std::size_t c = 0; c < width; ++c)
                    lanes[c * block + i] = frames[i * width + c];
        // Blocks end where a point falls, so that each point is at offset 0.
        for (std::int64_t start = 0; start < got;) {
            for (; next < events.size() && events[next].sample == done + start; ++next)
                queue(events[next]);
            std::int64_t end = got;
            // With done = 1024, got = 512 and a point at 1200, the first piece covers offsets 0 to
            // 176; the point is then queued and the second piece covers 176 to 512. Events at the
            // current position are already consumed, so `end` lies beyond `start` and the loop
            // advances.
            if (next < events.size() && events[next].sample < done + got) end = events[next].sample - done;
            for (std::size_t c = 0; c < width; ++c) {
                float* lane = lane0 + c * block + static_cast<std::size_t>(start);
                pluginRunProcess(&runs[c], lane, lane, static_cast<int32>(end - start));
            }
            start = end;
        }
        if (channels > 1)
            for (std::size_t i = 0; i < count; ++i)
                for (std::size_t c = 0; c < width; ++c)
                    frames[i * width + c] = lanes[c * block + i];
        // A failed write ends the loop through `ok`, and the runs are still closed below.
        ok = write(frames.data(), static_cast<int>(got), error);
        done += got;
        progress.update(done, length);
    }
    progress.finish();
    closeAll();
    return ok; // points past the end were never reached; the caller says so
}
