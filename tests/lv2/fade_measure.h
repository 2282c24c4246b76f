// Where a switch of the enable port shows in a render, and how steep the
// output gets there, against the two signals it goes between: the one
// before the switch (`from`) and the one it ends on (`to`), each rendered
// on its own.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// How much larger than the signals' own a fade's largest step may be.  Going
// from the louder of two signals of one frequency towards the other, out of
// phase with it, the output leaves the louder one's slope a little faster
// than its amplitude falls, however smooth the fade: its step then passes
// the signals' own by a fraction of a percent (at the onset, a few tenths).
// A click is many times the signal's step: a hard switch on a 200 Hz sine,
// about eighteen times.
inline constexpr float smoothness = 1.01f;

struct Fade {
    std::size_t start;  // the first sample that is not `from`'s
    std::size_t length; // samples from there to the first of the `to` samples that last to the window's end
    float step;         // the output's largest step |y[i] - y[i-1]| from the last `from` sample to the first `to` one
    float ownStep;      // the larger of the two signals' own largest steps over the same samples
};

// The fade in samples [begin, end) of `out` (begin >= 1); none when the
// output is `from` throughout or never settles on `to`.
std::optional<Fade> findFade(const std::vector<float>& out, const std::vector<float>& from,
                             const std::vector<float>& to, std::size_t begin, std::size_t end);
