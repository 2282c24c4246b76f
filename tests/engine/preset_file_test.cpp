// The .vstpreset reading rules at each of their edges: a field exactly at a
// boundary is taken, one byte beyond it is refused, with the reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/preset_file.h"

namespace {

using Bytes = std::vector<uint8>;

void putLittle(Bytes& b, std::size_t at, uint64 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<uint8>(value >> (8 * i));
}

const PresetClassId ours = presetClassIdOf(identityProcessorClass);

// A file: the header, a 12-byte 'Comp' chunk, `gap` bytes, the list with its
// entries (the 'Comp' one at `compOffset`/`compSize`), then `tail` bytes.
struct Layout {
    int64 compOffset = presetHeaderSize;
    int64 compSize = 12;
    int64 gap = 0;
    int32 count = 1;
    int64 entries = 1; // entries actually written
    int64 tail = 0;
};

Bytes fileOf(const Layout& l) {
    int64 list = presetHeaderSize + 12 + l.gap;
    Bytes b(static_cast<std::size_t>(list + 8 + 20 * l.entries + l.tail), 0);
    std::memcpy(b.data(), "VST3", 4);
    putLittle(b, 4, 1, 4);
    std::memcpy(b.data() + 8, ours.text, presetClassIdSize);
    putLittle(b, 40, static_cast<uint64>(list), 8);
    std::memcpy(b.data() + list, "List", 4);
    putLittle(b, static_cast<std::size_t>(list + 4), static_cast<uint32>(l.count), 4);
    for (int64 e = 0; e < l.entries; ++e) {
        auto at = static_cast<std::size_t>(list + 8 + 20 * e);
        std::memcpy(b.data() + at, "Comp", 4);
        putLittle(b, at + 4, static_cast<uint64>(l.compOffset), 8);
        putLittle(b, at + 12, static_cast<uint64>(l.compSize), 8);
    }
    return b;
}

TEST(PresetFile, EachBoundaryIsTakenExactlyAndRefusedOneBeyond) {
    const struct {
        const char* name;
        Layout layout;
        PresetRefusal want;
    } cases[] = {
        {"state ends exactly at the list", {}, PresetRefusal::none},
        {"state ends one byte into the list", {.compSize = 13}, PresetRefusal::stateOutside},
        {"state ends before the list", {.compSize = 11, .gap = 4}, PresetRefusal::none},
        {"state starts exactly after the header",
         {.compOffset = presetHeaderSize, .compSize = 12},
         PresetRefusal::none},
        {"state starts one byte inside the header", {.compOffset = presetHeaderSize - 1}, PresetRefusal::stateOutside},
        {"entries end exactly at the end of the file", {.count = 1, .entries = 1}, PresetRefusal::none},
        {"one entry more than the file holds", {.count = 2, .entries = 1}, PresetRefusal::listPastEnd},
        {"a negative count", {.count = -1, .entries = 1}, PresetRefusal::negativeCount},
        {"bytes after the list", {.tail = 7}, PresetRefusal::none},
    };
    for (const auto& c : cases) {
        Bytes b = fileOf(c.layout);
        PresetCheck check = presetCheck(b.data(), static_cast<int64>(b.size()), ours.text);
        EXPECT_EQ(check.refusal, c.want) << c.name;
        if (c.want == PresetRefusal::none) {
            EXPECT_EQ(check.stateOffset, c.layout.compOffset) << c.name;
            EXPECT_EQ(check.stateSize, c.layout.compSize) << c.name;
        }
    }
}

TEST(PresetFile, TheListMustLieWhollyInsideTheFile) {
    Bytes b = fileOf({});
    const int64 list = presetHeaderSize + 12;
    // The list header exactly at the end of the file, with no entries.
    Bytes bare(b.begin(), b.begin() + list + 8);
    putLittle(bare, static_cast<std::size_t>(list + 4), 0, 4);
    EXPECT_EQ(presetCheck(bare.data(), static_cast<int64>(bare.size()), ours.text).refusal, PresetRefusal::noState);
    // One byte short of the list header.
    Bytes cut(b.begin(), b.begin() + list + 7);
    EXPECT_EQ(presetCheck(cut.data(), static_cast<int64>(cut.size()), ours.text).refusal,
              PresetRefusal::listOutOfRange);
}

// The class digits of a file, as hosts write them, against ours: compared
// without case.
TEST(PresetFile, TheClassDigitsCompareWithoutCase) {
    const struct {
        const char* digits;
        PresetRefusal want;
    } cases[] = {
        {"5E3A9C1742B84D069F7EB21C8D4A6F93", PresetRefusal::none},
        {"5e3a9c1742b84d069f7eb21c8d4a6f93", PresetRefusal::none},
        {"5e3A9c1742B84d069F7eb21C8d4a6F93", PresetRefusal::none},
        {"5E3A9C1742B84D069F7EB21C8D4A6F94", PresetRefusal::otherClass},
        {"5E3A9C1742B84D069F7EB21C8D4A6F9", PresetRefusal::otherClass}, // and a zero in the header
    };
    for (const auto& c : cases) {
        Bytes b = fileOf({});
        std::memset(b.data() + 8, 0, presetClassIdSize);
        std::memcpy(b.data() + 8, c.digits, std::strlen(c.digits));
        EXPECT_EQ(presetCheck(b.data(), static_cast<int64>(b.size()), ours.text).refusal, c.want) << c.digits;
        EXPECT_EQ(presetCheckHeader(b.data(), presetHeaderSize, static_cast<int64>(b.size()), ours.text).refusal,
                  c.want)
            << c.digits;
    }
}

TEST(PresetFile, TheClassIdIsTheFourWordsInHexOnEveryPlatform) {
    EXPECT_STREQ(ours.text, "5E3A9C1742B84D069F7EB21C8D4A6F93");
}

} // namespace
