// Identifiers in the platform's byte layout and the FUnknown entries written
// once for every interface position, on a record made by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "abi/funknown.h"

namespace {

TEST(Identifiers, FourWordsBecomeThePlatformsByteLayout) {
    const Uid uid = uidFromWords(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10);
#if defined(_WIN32)
    const unsigned char expected[16] = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16};
#else
    const unsigned char expected[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
#endif
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<unsigned char>(uid.bytes[i]), expected[i]) << "byte " << i;
    EXPECT_TRUE(uidEquals(uid.bytes, uid));
    Uid other = uid;
    other.bytes[15] ^= 1;
    EXPECT_FALSE(uidEquals(other.bytes, uid));
}

// A record with two interfaces, as the module's objects are laid out.
struct TestIface {
    const void* vtbl;
};
struct TestRecord {
    const void* first;
    const void* second;
    int32 refCount;
};

const Uid firstIid = uidFromWords(1, 2, 3, 4);
const Uid secondIid = uidFromWords(5, 6, 7, 8);
const InterfaceEntry testQueries[] = {{&Steinberg_FUnknown_iid, 0}, {&firstIid, 0}, {&secondIid, 1}};

tresult testQuery(TestRecord* record, const char8* iid, void** obj) {
    return queryRecord(record, testQueries, iid, obj);
}

using First = FUnknownEntries<TestRecord, TestIface, 0, testQuery>;
using Second = FUnknownEntries<TestRecord, TestIface, 1, testQuery>;

TEST(FUnknownEntries, EveryPositionFindsTheRecordAndSharesOneCount) {
    auto* record = static_cast<TestRecord*>(std::malloc(sizeof(TestRecord)));
    ASSERT_NE(record, nullptr);
    *record = {nullptr, nullptr, 1};
    auto* first = reinterpret_cast<TestIface*>(&record->first);
    auto* second = reinterpret_cast<TestIface*>(&record->second);

    EXPECT_EQ(First::record(first), record);
    EXPECT_EQ(Second::record(second), record);

    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(First::queryInterface(first, secondIid.bytes, &obj), kResultOk);
    EXPECT_EQ(obj, second);
    EXPECT_EQ(Second::queryInterface(second, Steinberg_FUnknown_iid.bytes, &obj), kResultOk);
    EXPECT_EQ(obj, first);
    EXPECT_EQ(record->refCount, 3);

    const Uid unknown = uidFromWords(9, 9, 9, 9);
    obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(Second::queryInterface(second, unknown.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(record->refCount, 3);

    EXPECT_EQ(Second::addRef(second), 4u);
    EXPECT_EQ(First::release(first), 3u);
    EXPECT_EQ(Second::release(second), 2u);
    EXPECT_EQ(First::release(first), 1u);
    // The last release frees the record; the sanitizer and valgrind suites
    // see a leak or a double free if it does not, or does so twice.
    EXPECT_EQ(Second::release(second), 0u);
}

} // namespace
