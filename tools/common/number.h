// Numbers from the command line.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

// A finite number that fills all of `text`; false otherwise.
inline bool parseNumber(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}
