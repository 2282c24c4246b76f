// .vstpreset files on disk, for the preset-load extension and the discovery
// provider alike, on the host's main or indexing thread (never the audio
// thread): a file read to its state under the size bound of every preset
// reader, and the preset files of a folder.
#pragma once

#include "abi/scalars.h"
#include "engine/params.h"

// How a read ended: no message when it went well; otherwise why not, and
// the system's error number if the system said so (0 otherwise).
struct clapPresetOutcome {
    const char* message;
    int32 osError;
};

inline constexpr clapPresetOutcome clapPresetWell = {nullptr, 0};

// The values of the state in the .vstpreset file at `path` (UTF-8), when
// it is one of this plug-in's: a regular file of at most presetMaxSize
// bytes, its header checked before the rest is read, the 12-byte state at
// the chunk list's 'Comp' entry holding three numbers.
clapPresetOutcome clapReadPresetFile(const char* path, float values[parameterCount]);

// Whether `path` names a folder (after following links).
bool clapIsFolder(const char* path);

// `folder` and a file name in it, joined with the system's separator: a
// new string to be freed, or null for a name that is not a plain file name
// (empty, "." or "..", holding a separator) or when the heap has nothing
// to give.
char* clapFileInFolder(const char* folder, const char* name);

// Calls `each` with the name of every entry of `folder` whose name ends in
// ".vstpreset" (in any case), in the order the system lists them, until
// `each` answers false.  False when the folder cannot be listed.
bool clapEachPresetFileName(const char* folder, bool (*each)(const char* name, void* context), void* context);
