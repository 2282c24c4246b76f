/*
 * Builds the table of plug-in states that the loading tests share. Each row pairs the bytes of a
 * state with the way a stream hands them over, and with the outcome a loader must come to. The
 * rows use one good state, whole, cut short or lengthened, and states made of out-of-range,
 * infinite or NaN floats. The table is a static built on the first call, so callers share the same
 * rows and the reference stays good afterwards.
 */
#include "host/state_cases.h"

#include <bit>
#include <limits>

#include "host/stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Works on its own copy, so the state passed in stays as it is for later rows; `fill` goes into
// the added bytes alone.
Bytes withTail(Bytes bytes, std::size_t extra, std::uint8_t fill) {
    bytes.resize(bytes.size() + extra, fill);
    return bytes;
}

// `n` must not exceed bytes.size(), since the copy ends at begin() + n; the rows ask for 1, 8 and
// 11 of twelve bytes.
Bytes firstBytes(const Bytes& bytes, std::size_t n) { return Bytes(bytes.begin(), bytes.begin() + n); }

} // namespace

const std::vector<StateCase>& stateCases() {
    using enum StateOutcome;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Exponent bits all set, fraction nonzero with its top bit clear: a signalling NaN. The
    // bit_cast keeps this pattern, where converting the integer would give an ordinary number.
    const float signalling = std::bit_cast<float>(std::uint32_t{0x7F800001});
    const float allOnes = std::bit_cast<float>(std::uint32_t{0xFFFFFFFF});
    // 40's third byte is below 0x80: a reader that took the first 11 bytes
    // of it and whatever came after could never make a NaN of them, and
    // would be seen to take them.
    const Bytes good = stateBytes(10.0f, 20.0f, 40.0f);
    // With a chunk of 5, twelve bytes arrive as 5, 5 and 2, so a loader has to gather several
    // reads. With stopsAfter 5 as well, the first read brings five bytes and the next finds
    // nothing. A refused row's empty `values` become zeros and are no expectation: what must be
    // found then is what was held before the load.
    static const std::vector<StateCase> cases = {
        {"twelve bytes in one read", good, 0, -1, false, taken, {10.0f, 20.0f, 40.0f}},
        {"twelve bytes, one a read", good, 1, -1, false, taken, {10.0f, 20.0f, 40.0f}},
        {"twelve bytes, five a read", good, 5, -1, false, taken, {10.0f, 20.0f, 40.0f}},
        {"twelve bytes, eleven a read", good, 11, -1, false, taken, {10.0f, 20.0f, 40.0f}},
        // 00 00 C8 42 00 00 00 00 00 00 2A 42
        {"1000000, -5, 42.5 clamped", stateBytes(1000000.0f, -5.0f, 42.5f), 0, -1, false, taken, {100.0f, 0.0f, 42.5f}},
        {"150, -3, 50 clamped", stateBytes(150.0f, -3.0f, 50.0f), 0, -1, false, taken, {100.0f, 0.0f, 50.0f}},
        {"infinities clamped", stateBytes(inf, -inf, 25.0f), 0, -1, false, taken, {100.0f, 0.0f, 25.0f}},
        {"the smallest and the largest", stateBytes(0.0f, 100.0f, 1e-45f), 0, -1, false, taken, {0.0f, 100.0f, 1e-45f}},

        {"empty", {}, 0, -1, false, refused, {}},
        {"one byte", firstBytes(good, 1), 0, -1, false, refused, {}},
        {"eight bytes", firstBytes(good, 8), 0, -1, false, refused, {}},
        {"eleven bytes", firstBytes(good, 11), 0, -1, false, refused, {}},
        {"eleven bytes, one a read", firstBytes(good, 11), 1, -1, false, refused, {}},

        {"not a number first", stateBytes(nan, 20.0f, 30.0f), 0, -1, false, refused, {}},
        {"not a number second", stateBytes(10.0f, nan, 30.0f), 0, -1, false, refused, {}},
        {"not a number third", stateBytes(10.0f, 20.0f, nan), 0, -1, false, refused, {}},
        {"negative not a number", stateBytes(10.0f, -nan, 30.0f), 0, -1, false, refused, {}},
        {"signalling not a number", stateBytes(10.0f, 20.0f, signalling), 0, -1, false, refused, {}},
        {"not a number, all bits set", stateBytes(allOnes, 20.0f, 30.0f), 0, -1, false, refused, {}},
        {"not a number, one a read", stateBytes(10.0f, 20.0f, nan), 1, -1, false, refused, {}},

        {"thirteen bytes", withTail(good, 1, 0), 0, -1, false, tooLong, {10.0f, 20.0f, 40.0f}},
        {"thirteen bytes, one a read", withTail(good, 1, 0), 1, -1, false, tooLong, {10.0f, 20.0f, 40.0f}},
        // The tail is the image of a NaN: past the twelfth byte it is no value.
        {"sixteen bytes, five a read", withTail(good, 4, 0xFF), 5, -1, false, tooLong, {10.0f, 20.0f, 40.0f}},
        {"sixteen bytes, not a number in the first twelve",
         withTail(stateBytes(10.0f, nan, 30.0f), 4, 0),
         0,
         -1,
         false,
         refused,
         {}},

        {"the stream ends at once", good, 0, 0, false, refused, {}},
        {"the stream ends after five bytes", good, 5, 5, false, refused, {}},
        {"the stream ends after eleven bytes", good, 0, 11, false, refused, {}},
        {"a read error at once", good, 0, 0, true, refused, {}},
        {"a read error after five bytes", good, 5, 5, true, refused, {}},
        {"a read error after eleven bytes, one a read", good, 1, 11, true, refused, {}},
    };
    return cases;
}
