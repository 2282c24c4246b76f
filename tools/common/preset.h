// .vstpreset files, as hosts save and load them: a 48-byte header ('VST3',
// the format version 1 as int32, the processor's class identifier as 32 ASCII
// hex digits of its four words, the int64 offset of the chunk list), the
// chunks, and the chunk list ('List', an int32 count, then per chunk its
// four-letter id, int64 offset and int64 size), all little-endian.  The
// processor's own state is the chunk 'Comp', which lies between the header
// and the chunk list; other chunks are passed over.
// Only the structure is checked here: whether the state in 'Comp' is one the
// plug-in takes is for the plug-in to say.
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
