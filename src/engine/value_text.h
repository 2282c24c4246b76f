// Value text, format-neutral: a plain value as a bare number with two
// decimals, and typed text back to a number.  The text is ASCII, one unit a
// character; each binding carries it into its host's text (UTF-16 for
// VST 3, UTF-8 for CLAP), where every one of these characters is one unit.
#pragma once

// Units a value text may hold, the terminating zero included.
inline constexpr int valueTextUnits = 128;

// Text for a plain value that has no digits in 128 units: NaN, the
// infinities and values whose integer part does not fit.
inline constexpr char valueTextNoDigits[] = "--.--";

// Writes the text of `plain` into `text` (valueTextUnits units): an optional
// "-", the integer digits ("0" below 1), "." and two truncated decimals, and
// the terminating zero.  Returns the length without the zero.
int valueTextWrite(double plain, char* text);

// Parses an optional leading "-", decimal digits and an optional fraction
// after "."; stops at the first unit that does not fit and gives the number
// (0 when there is none).
double valueTextParse(const char* text);
double valueTextParse(const char16_t* text);
