/*
 * Prints the 16 identifier bytes in text order, using an index table chosen at build time to undo
 * the platform's layout.
 */
#include "host/uid_hex.h"

#include <cstdio>

std::string uidHex(const char8* bytes) {
    // Through unsigned char first, or a negative char would print as eight digits.
    auto byte = [bytes](int i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
#if defined(_WIN32)
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
    const int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
    std::string out;
    char hex[3];
    for (int i : order) {
        std::snprintf(hex, sizeof hex, "%02X", byte(i));
        out += hex;
    }
    return out;
}
