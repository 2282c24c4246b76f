// The CLAP value text: what a CLAP host shows for a plain value and takes
// back from what its user typed.  The digits, sign and range rules of the
// format-neutral value text, but rounded to the nearest hundredth, so that
// text -> value -> text gives the same text again; and typed text that is
// not a number is refused.
#pragma once

// Writes the text of `plain` into `text` (valueTextUnits units): "-" for a
// value that rounds to a negative hundredth, the integer digits ("0" below
// 1), "." and two decimals, from the exact value rounded to the nearest
// hundredth, ties away from zero; valueTextNoDigits for NaN, the infinities
// and values whose text does not fit.  Returns the length without the zero.
int clapValueTextWrite(double plain, char* text);

// The format-neutral parse of `text` when the whole of it is one number: an
// optional "-", then digits with an optional "." and fraction, or "." and a
// fraction.  False, with nothing stored, for any other text and for a number
// too large to be finite.
bool clapValueTextParse(const char* text, double* value);
