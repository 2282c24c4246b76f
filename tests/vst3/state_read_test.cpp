// Reading a state from a host stream: at most 13 bytes whatever length the
// stream tells, short reads followed up to the count, and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "host/scripted_stream.h"
#include "vst3/state_read.h"

namespace {

using Bytes = std::vector<uint8>;

Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8>(i * 37 + 1);
    return b;
}

struct Read {
    int32 result;
    Bytes data; // what the buffer holds; its size is the length given back
};

Read readAll(ScriptedStream& stream) {
    uint8* data = reinterpret_cast<uint8*>(&stream); // must be overwritten
    int64 length = -7;
    Read r{stateRead(stream.get(), &data, &length), {}};
    if (r.result == 0 && length > 0) {
        EXPECT_NE(data, nullptr);
        r.data.assign(data, data + length);
    } else {
        EXPECT_EQ(data, nullptr);
    }
    std::free(data);
    return r;
}

// A stream of up to 13 bytes is read whole; a longer one, or one that only
// says it is longer, gives its first 13 bytes and no read asks for more.
TEST(StateRead, TakesAtMostThirteenBytesWhateverLengthTheStreamTells) {
    for (std::size_t n = 0; n <= 16; ++n) {
        SCOPED_TRACE(n);
        ScriptedStream stream(pattern(n));
        Read r = readAll(stream);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.data, pattern(std::min<std::size_t>(n, 13)));
        EXPECT_EQ(stream.reads, n == 0 ? 0 : 1);
    }
    for (int64 told : {int64{1} << 30, int64{1} << 32, std::numeric_limits<int64>::max()}) {
        SCOPED_TRACE(told);
        ScriptedStream stream(pattern(16), told);
        Read r = readAll(stream);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.data, pattern(13));
        EXPECT_EQ(stream.reach, 13);
    }
}

struct Case {
    const char* what;
    std::size_t holds;
    int64 told; // -1: what it holds
    std::vector<int32> caps;
    int32 result;
    std::size_t length; // of what is given back, the pattern's first bytes
    int reads;
};

// Short reads are followed by more until the count is reached; the end of
// the stream, a stream that counts more than it was asked for, or a failing
// seek or tell before it is a failure.
TEST(StateRead, FollowsShortReadsToTheCountAndRefusesWhatEndsBefore) {
    const Case cases[] = {
        {"12 in 5, 5 and 2", 12, -1, {5, 5, 2}, 0, 12, 3},
        {"12 a byte at a time", 12, -1, std::vector<int32>(12, 1), 0, 12, 12},
        {"13 in 12 and 1", 13, -1, {12}, 0, 13, 2},
        {"16 in 7 and 6", 16, -1, {7}, 0, 13, 2},
        {"5 of 12, then the end", 12, -1, {5, 0}, -1, 0, 2},
        {"tells 12, holds 5", 5, 12, {}, -1, 0, 2},
        {"tells 13, holds 12", 12, 13, {}, -1, 0, 2},
        {"tells 12, holds 13", 13, 12, {}, 0, 12, 1},
        {"tells 1 GiB, holds 12", 12, int64{1} << 30, {}, -1, 0, 2},
        {"tells a negative length", 12, -5 - (int64{1} << 40), {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedStream stream(pattern(c.holds), c.told == -1 ? static_cast<int64>(c.holds) : c.told);
        stream.caps = c.caps;
        Read r = readAll(stream);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.data, pattern(c.length));
        EXPECT_EQ(stream.reads, c.reads);
        EXPECT_LE(stream.reach, 13);
    }
}

TEST(StateRead, StreamFailuresAreRefusedWithNothingToGiveBack) {
    struct Failure {
        const char* what;
        bool seekEnd, tell, seekSet, countsOneMore;
        int reads;
    };
    for (Failure f :
         {Failure{"seek to the end", true, false, false, false, 0}, Failure{"tell", false, true, false, false, 0},
          Failure{"seek to the start", false, false, true, false, 0},
          Failure{"a count beyond what was asked", false, false, false, true, 1}}) {
        SCOPED_TRACE(f.what);
        ScriptedStream stream(pattern(12));
        stream.failSeekEnd = f.seekEnd;
        stream.failTell = f.tell;
        stream.failSeekSet = f.seekSet;
        stream.countsOneMore = f.countsOneMore;
        EXPECT_EQ(readAll(stream).result, -1);
        EXPECT_EQ(stream.reads, f.reads);
    }
}

} // namespace
