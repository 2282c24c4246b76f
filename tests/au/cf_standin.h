// A small CoreFoundation and AudioToolbox of the tests' own, a shared
// library that the Linux test module and the test host both link: the
// functions abi/au_abi.h declares, over objects that count themselves.
//
// Every object lives until its count of references reaches zero; then it is
// dead but kept (marked), so that a release or a use too many is counted as
// a fault instead of touching freed memory.  A test that ends with live
// objects it did not expect has found a leak.
//
// AudioUnitRender and AudioUnitGetProperty call a unit through its
// component instance record: the interface its factory returned, whose
// Lookup gives each method in its own prototype.
#pragma once

#include "abi/au_abi.h"

struct ComponentInstanceRecord {
    AudioComponentPlugInInterface* plugin;
};

extern "C" {
// Objects whose count has not reached zero.
long cfStandinLiveObjects(void);
// Releases, retains and uses of dead objects or of null, and calls with
// arguments real CoreFoundation would crash on.
long cfStandinFaults(void);
// The count of references an object holds now (0 when dead).
long cfStandinRetainCount(CFTypeRef object);
}
