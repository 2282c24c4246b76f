// One processor of the bundle driven as a DAW drives it, for the tools:
//
//   initialize (processor and controller), controller takes the processor's
//   state, mono in / mono out, both buses activated, setupProcessing
//   (offline, 32-bit, the largest block, the file's rate), setActive(true);
//   then one process call per block, parameter changes handed in with the
//   block they fall in, at their sample offset; at the end setActive(false),
//   terminate, release.
//
// Values queued before the first block reach the plug-in with it and glide
// in from the defaults, as they do when a host opens a project, unless
// pluginRunSettle hands them in first.
#pragma once

#include <string>
#include <vector>

#include "host/context.h"
#include "host/loader.h"
#include "host/param_changes.h"

struct PluginParameter {
    ParamID id;
    std::string title; // UTF-8 form of the controller's title
};

struct PluginRun {
    LoadedModule module;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    std::vector<PluginParameter> parameters; // in the controller's order
    HostContext context;                     // handed to both initialize calls
    HostParamChanges changes;                // for the next block
    int32 maxBlock = 0;
    bool active = false;
};

// Loads the bundle and brings a processor up to setActive(true) at
// `sampleRate` for blocks of at most `maxBlock` samples.  On failure
// everything is released again and `error` says why.
bool pluginRunOpen(PluginRun* run, const char* bundleDir, double sampleRate, int32 maxBlock, std::string* error);

// setActive(false), terminate, release, unload; safe on a failed open.
void pluginRunClose(PluginRun* run);

// Index into run->parameters of the parameter whose title is `title`
// (ASCII, compared without case), or -1.
int pluginRunFindParameter(const PluginRun& run, const std::string& title);

// The indices into run.parameters of "Cutoff low", "Cutoff high" and
// "Tone", in that order; false with a one-line reason if one is missing.
bool pluginRunFindControls(const PluginRun& run, int rows[3], std::string* error);

// pluginRunOpen of `bundle`, then pluginRunFindControls; on failure the run
// is closed again and `error` says why (naming the bundle if it would not
// open).
bool pluginRunOpenControls(PluginRun* run, const std::string& bundle, double sampleRate, int32 maxBlock, int rows[3],
                           std::string* error);

// Queues a plain value (percent) for parameter `index` at `offset` of the
// next block, normalized by the plug-in's own controller.
void pluginRunQueue(PluginRun* run, int index, int32 offset, double plain);

// One process call over n samples (n <= maxBlock) with the queued changes,
// which are then cleared.  `in` and `out` may be the same buffer.
void pluginRunProcess(PluginRun* run, const float* in, float* out, int32 n);

// The queued changes in a call of no samples, then pluginRunRestart: the
// plug-in starts on those values, settled, with nothing to glide.
void pluginRunSettle(PluginRun* run);

// setActive(false) then setActive(true): the plug-in clears its memory and
// takes the values it holds without gliding.  For measurements that must
// start from settled settings.
void pluginRunRestart(PluginRun* run);
