/*
 * Checks a preset front to back: presetCheck first runs presetCheckHeader, then follows the
 * header's offset to the chunk list and walks its entries to the first 'Comp'. Each offset or
 * count taken from the file is tested against the file's size before anything is read through it,
 * so the order of the tests matters. The refusal is set ahead of each test, so an early return
 * carries its reason along with the figures read so far.
 */
#include "engine/preset_file.h"

#include <cstring>

namespace {

constexpr int64 listHeaderSize = 8; // 'List', count
constexpr int64 entrySize = 20;     // id, offset, size

int64 getLittle(const uint8* in, int64 at, int bytes) {
    uint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64>(in[at + i]) << (8 * i);
    // Goes through int32 to keep the sign: FF FF FF FF gives -1, not 4294967295, which is what
    // lets a negative count be noticed.
    if (bytes == 4) return static_cast<int32>(static_cast<uint32>(value));
    return static_cast<int64>(value);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `a` has no terminating zero, so exactly 32 bytes of it are read; `b` must end right after its
// 32nd digit, and a shorter or longer one does not match.
bool sameHex(const uint8* a, const char* b) {
    for (int64 i = 0; i < presetClassIdSize; ++i)
        if (!b[i] || upper(static_cast<char>(a[i])) != upper(b[i])) return false;
    return b[presetClassIdSize] == 0;
}

// [offset, offset + size) lies inside `total` bytes (no overflow).
bool inside(int64 offset, int64 size, int64 total) {
    return offset >= 0 && size >= 0 && offset <= total && size <= total - offset;
}

PresetCheck refused(PresetRefusal why) {
    PresetCheck check{};
    check.refusal = why;
    return check;
}

} // namespace

PresetCheck presetCheckHeader(const uint8* bytes, int64 available, int64 total, const char* classId) {
    if (total < presetHeaderSize || available < presetHeaderSize) return refused(PresetRefusal::tooShort);
    if (std::memcmp(bytes, "VST3", 4) != 0) return refused(PresetRefusal::notVst3);
    PresetCheck check = refused(PresetRefusal::version);
    check.version = getLittle(bytes, 4, 4);
    if (check.version != 1) return check;
    if (!sameHex(bytes + 8, classId)) return refused(PresetRefusal::otherClass);
    check.refusal = PresetRefusal::none;
    return check;
}

PresetCheck presetCheck(const uint8* bytes, int64 total, const char* classId) {
    PresetCheck check = presetCheckHeader(bytes, total, total, classId);
    if (check.refusal != PresetRefusal::none) return check;
    check.list = getLittle(bytes, 40, 8);
    check.refusal = PresetRefusal::listOutOfRange;
    if (check.list < presetHeaderSize || !inside(check.list, listHeaderSize, total)) return check;
    check.refusal = PresetRefusal::noList;
    if (std::memcmp(bytes + check.list, "List", 4) != 0) return check;
    check.count = getLittle(bytes, check.list + 4, 4);
    check.refusal = PresetRefusal::negativeCount;
    if (check.count < 0) return check;
    check.refusal = PresetRefusal::listPastEnd;
    // Dividing the room left avoids a product that could overflow. With the list at 60 in an
    // 88-byte file, (88 - 60 - 8) / 20 = 1, so a count of 2 is refused.
    if (check.count > (total - check.list - listHeaderSize) / entrySize) return check;
    for (int64 i = 0; i < check.count; ++i) {
        int64 entry = check.list + listHeaderSize + i * entrySize;
        if (std::memcmp(bytes + entry, "Comp", 4) != 0) continue;
        check.stateOffset = getLittle(bytes, entry + 4, 8);
        check.stateSize = getLittle(bytes, entry + 12, 8);
        // The chunks lie between the header and the chunk list.
        bool between = check.stateOffset >= presetHeaderSize && inside(check.stateOffset, check.stateSize, check.list);
        check.refusal = between ? PresetRefusal::none : PresetRefusal::stateOutside;
        return check;
    }
    check.refusal = PresetRefusal::noState;
    return check;
}
