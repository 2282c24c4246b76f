// The VST 3 forms of what the engine writes once: the two class
// identifiers in the platform's byte layout, and the parameters as the
// ParameterInfo records the controller hands out.
#pragma once

#include "abi/vst3_abi.h"
#include "engine/identity.h"
#include "engine/params.h"

constexpr Uid uidFromClassWords(const identityClassWords& c) {
    return uidFromWords(c.words[0], c.words[1], c.words[2], c.words[3]);
}

// The module's two classes: the processor and its edit controller.
inline constexpr Uid dataPluginCID = uidFromClassWords(identityProcessorClass);
inline constexpr Uid dataControllerCID = uidFromClassWords(identityControllerClass);

// Row i describes parameterRows[i], in UTF-16.
extern const ParameterInfo parameterInfo[parameterCount];
