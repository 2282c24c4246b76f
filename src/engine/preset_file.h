// .vstpreset files, as hosts save and load them: a 48-byte header ('VST3',
// the format version 1 as int32, the processor's class identifier as 32
// ASCII hex digits of its four words, the int64 offset of the chunk list),
// the chunks, and the chunk list ('List', an int32 count, then per chunk its
// four-letter id, int64 offset and int64 size), all little-endian.  The
// processor's own state is the chunk 'Comp', which lies between the header
// and the chunk list; other chunks are passed over.
//
// The reading rules, written once for every reader (the CLAP plug-in, the
// tools): bytes in, where the 'Comp' chunk lies or why there is none.  Only
// the structure is checked here; whether the state in 'Comp' is one the
// plug-in takes is for the plug-in to say.
#pragma once

#include "abi/scalars.h"
#include "engine/identity.h"

inline constexpr int64 presetHeaderSize = 48;
inline constexpr int64 presetClassIdSize = 32;
// Far beyond a state of this plug-in and a list of chunks: a larger file is
// refused before any of it is read.
inline constexpr int64 presetMaxSize = 1 << 20;

// Why bytes are not a preset of the class asked for.
enum class PresetRefusal : uint8 {
    none,
    tooShort,       // less than the header
    notVst3,        // no 'VST3' at the start
    version,        // a format version other than 1 (in `version`)
    otherClass,     // another processor class (the header's bytes 8 to 40)
    listOutOfRange, // the chunk list offset (`list`) is not inside the file
    noList,         // no 'List' where the header points
    negativeCount,  // the list's count (`count`) is below 0
    listPastEnd,    // `count` entries do not fit before the end
    stateOutside,   // 'Comp' (`stateOffset`, `stateSize`) is not between the header and the list
    noState,        // no 'Comp' entry in the list
};

// What a check found: the refusal and the figures it names; with none, the
// 'Comp' chunk's place in the file.
struct PresetCheck {
    PresetRefusal refusal = PresetRefusal::none;
    int64 version = 0;
    int64 list = 0;
    int64 count = 0;
    int64 stateOffset = 0;
    int64 stateSize = 0;
};

// The 32 hex digits (and a zero) of a processor class as a preset holds it:
// its four words, most significant digit first, on every platform.
struct PresetClassId {
    char text[presetClassIdSize + 1];
};

constexpr PresetClassId presetClassIdOf(const identityClassWords& c) {
    constexpr char digits[] = "0123456789ABCDEF";
    PresetClassId id{};
    for (int w = 0; w < 4; ++w)
        for (int d = 0; d < 8; ++d)
            id.text[8 * w + d] = digits[(c.words[w] >> (28 - 4 * d)) & 0xF];
    id.text[presetClassIdSize] = 0;
    return id;
}

// The checks of the header alone, on the first `available` bytes of a file
// of `total` bytes: its size, magic, version and class (`classId`, 32 hex
// digits compared without case).
PresetCheck presetCheckHeader(const uint8* bytes, int64 available, int64 total, const char* classId);

// All checks on the whole file: the header's, then the chunk list and the
// 'Comp' entry in it (the first one).
PresetCheck presetCheck(const uint8* bytes, int64 size, const char* classId);
