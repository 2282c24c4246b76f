// The states a host may hand over, each with the stream that brings it, and
// what loading it must come to in every format: the VST 3 processor's
// setState, the VST 3 controller's setComponentState and CLAP's state.load
// run the whole table (LV2 keeps no state).  What only one format can meet
// stays in its own tests: a VST 3 stream's failing seek or tell, the length
// it tells, CLAP's read error after the twelfth byte.
#pragma once

#include <cstdint>
#include <vector>

enum class StateOutcome {
    taken,   // loaded: the values afterwards are the case's `values`
    refused, // refused: every value stays as it was
    // Longer than 12 bytes: refused where a state is exactly 12 bytes (the
    // processor, CLAP); the controller takes the first 12.
    tooLong,
};

struct StateCase {
    const char* what;
    std::vector<std::uint8_t> bytes; // what the stream holds (VST 3: and the length it tells)
    int chunk;                       // most bytes one read delivers; 0: all that is asked for
    int stopsAfter;                  // the stream delivers this many bytes, then nothing; -1: all
    bool stopsWithError;             // the read that finds nothing more fails (CLAP: -1, VST 3: an error code)
    StateOutcome outcome;
    float values[3]; // taken (or taken by the controller): the values afterwards
};

const std::vector<StateCase>& stateCases();

// What each case is loaded over: no case leaves these in place unless it is
// refused.
inline constexpr float stateCaseBefore[3] = {1.0f, 2.0f, 3.0f};
