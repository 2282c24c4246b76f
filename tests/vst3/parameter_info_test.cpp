// The ParameterInfo records the controller hands out, as made from the
// engine's rows: the published table, field by field, and the two class
// identifiers in the platform's layout.
#include <gtest/gtest.h>

#include <string_view>

#include "vst3/tables.h"

namespace {

// The text, then zeros to the end of the field.
bool holdsText(const String128& field, std::u16string_view text) {
    if (std::u16string_view(field, text.size()) != text) return false;
    for (std::size_t i = text.size(); i < 128; i++)
        if (field[i] != 0) return false;
    return true;
}

TEST(ParameterInfo, DescribesTheThreeAutomatablePercentages) {
    const struct {
        ParamID id;
        std::u16string_view title;
    } rows[] = {{0x2F749FE2, u"Cutoff low"}, {0x1075B514, u"Cutoff high"}, {0x4C2D6AF2, u"Tone"}};
    for (std::size_t i = 0; i < parameterCount; i++) {
        SCOPED_TRACE(i);
        const ParameterInfo& info = parameterInfo[i];
        EXPECT_EQ(info.id, rows[i].id);
        EXPECT_TRUE(holdsText(info.title, rows[i].title));
        EXPECT_TRUE(holdsText(info.shortTitle, rows[i].title));
        EXPECT_TRUE(holdsText(info.units, u"%"));
        EXPECT_EQ(info.stepCount, 0);
        EXPECT_EQ(info.defaultNormalizedValue, 0.5);
        EXPECT_EQ(info.unitId, 0);
        EXPECT_EQ(info.flags, kCanAutomate);
    }
}

TEST(ClassIds, AreTheFourWordsInThePlatformsLayout) {
    const struct {
        const Uid& uid;
        uint32 words[4];
    } cases[] = {{dataPluginCID, {0x5E3A9C17, 0x42B84D06, 0x9F7EB21C, 0x8D4A6F93}},
                 {dataControllerCID, {0x8B61F2D4, 0x0C7E4A95, 0xA3D86E40, 0xB95C17F2}}};
    for (const auto& c : cases) {
        Uid want = uidFromWords(c.words[0], c.words[1], c.words[2], c.words[3]);
        EXPECT_EQ(std::memcmp(c.uid.bytes, want.bytes, 16), 0);
    }
#if defined(_WIN32)
    // COM order: the first three fields little-endian.
    EXPECT_EQ(static_cast<uint8>(dataPluginCID.bytes[0]), 0x17);
#else
    EXPECT_EQ(static_cast<uint8>(dataPluginCID.bytes[0]), 0x5E);
#endif
}

} // namespace
