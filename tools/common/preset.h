// .vstpreset files for the tools: the bytes of a preset, and its state read
// from bytes or a file with a one-line reason for a refusal.  The format and
// its reading rules are the plug-ins' own (params/preset_file.h); only the
// words of the refusals are the tools'.
#pragma once

#include <string>

// A preset of the processor class `classId` (32 hex digits) whose one chunk,
// 'Comp', holds `componentState`.
std::string presetBytes(const std::string& classId, const std::string& componentState);

// The 'Comp' chunk of `bytes` in `componentState`, if `bytes` is a preset of
// the class `classId` (hex digits compared without case); otherwise false
// and a short reason in `error` ("too short for a preset", ...).  The
// format version must be 1.
bool presetComponentState(const std::string& bytes, const std::string& classId, std::string* componentState,
                          std::string* error);

// presetComponentState of the file at `path`; `error` starts with the path.
// A file larger than any preset (1 MiB) is refused without being read, and
// one whose header does not fit with only its header read.
bool readPresetFile(const std::string& path, const std::string& classId, std::string* componentState,
                    std::string* error);
