// exp and log of the parameter mapping, at their first versions (every
// Linux module maps parameters).
#include "abi/glibc_floor.h"

GS_GLIBC_FIRST(double, exp, (double x), (x))
GS_GLIBC_FIRST(double, log, (double x), (x))
