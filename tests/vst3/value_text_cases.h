// The value text cases both the white-box and the bundle tests run.
#pragma once

#include <cstdint>
#include <limits>

// Normalized value on a 0..100 row and the text, code unit by code unit.
struct FormatCase {
    double normalized;
    const char16_t* text;
};

inline constexpr FormatCase formatCases[] = {
    {0.0, u"0.00"},        {0.05, u"5.00"},      {0.5, u"50.00"},     {1.0, u"100.00"},
    {0.005, u"0.50"},      {0.003, u"0.29"},  // plain 0.3 lies below three tenths: not "0.30"
    {0.0001, u"0.00"},     {0.0325, u"3.24"}, // the repeated subtraction comes out one hundredth low
    {0.1234, u"12.33"},    {0.123456, u"12.34"}, {0.29, u"28.99"}, // plain 28.999999999999996
    {1.0 / 3.0, u"33.33"}, {0.9999, u"99.98"},   {-0.0325, u"-3.24"}, {1.7, u"170.00"},
    {-0.0, u"0.00"},       {0.8, u"80.00"},      {-2.5, u"-250.00"},
};

// Text and the exact double TCharToD gives, as a bit pattern.
struct ParseCase {
    const char16_t* text;
    uint64_t bits;
    double value; // for the reader
};

inline constexpr ParseCase parseCases[] = {
    {u"50", 0x4049000000000000, 50.0},
    {u"50.00", 0x4049000000000000, 50.0},
    {u"50 %", 0x4049000000000000, 50.0},
    {u"50%", 0x4049000000000000, 50.0},
    {u"12.34", 0x4028AE147AE147AE, 12.34},
    {u"0.01", 0x3F847AE147AE147C, 0.010000000000000002}, // 0.1 * 0.1, not the double nearest 0.01
    {u"5.", 0x4014000000000000, 5.0},
    {u".5", 0x3FE0000000000000, 0.5},
    {u"-.5", 0xBFE0000000000000, -0.5},
    {u"12.34.5", 0x4028AE147AE147AE, 12.34},
    {u"-20", 0xC034000000000000, -20.0},
    {u"150", 0x4062C00000000000, 150.0},
    {u"", 0x0000000000000000, 0.0},
    {u"abc", 0x0000000000000000, 0.0},
    {u"+5", 0x0000000000000000, 0.0},
    {u" 5", 0x0000000000000000, 0.0},
    {u"e3", 0x0000000000000000, 0.0},
    {u"1e3", 0x3FF0000000000000, 1.0},
    {u"-", 0x8000000000000000, -0.0},
    {u"1,5", 0x3FF0000000000000, 1.0},
    {u"--5", 0x8000000000000000, -0.0},
    {u"0.00001", 0x3EE4F8B588E368F3,
     1.0000000000000004e-05}, // 0.1 multiplied by itself five times, above 1e-05 (0x3EE4F8B588E368F1)
};
