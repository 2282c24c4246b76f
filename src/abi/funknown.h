// FUnknown for the module's heap objects, written once.
//
// An object record starts with one table pointer per interface, followed by
// `int32 refCount`.  The host holds the address of the k-th table pointer;
// the record start is found by stepping back k pointer-sized members.
#pragma once

#include <atomic>
#include <cstdlib>

#include "vst3_abi.h"

// One row of an object's queryInterface table: an identifier and the
// position of the interface pointer handed back for it.
struct InterfaceEntry {
    const Uid* iid;
    int position;
};

// Position of the interface that `iid` names in `table`, or -1.
template <std::size_t N>
int interfacePosition(const InterfaceEntry (&table)[N], const char8* iid) {
    for (const InterfaceEntry& entry : table)
        if (uidEquals(iid, *entry.iid)) return entry.position;
    return -1;
}

template <class Record>
void** interfacePointer(Record* record, int position) {
    return reinterpret_cast<void**>(record) + position;
}

// The object-level query: on a match the interface pointer goes to `obj` and
// the count rises directly, without going through addRef.
template <class Record, std::size_t N>
tresult queryRecord(Record* record, const InterfaceEntry (&table)[N], const char8* iid, void** obj) {
    int position = interfacePosition(table, iid);
    if (position < 0) {
        *obj = nullptr;
        return kNoInterface;
    }
    *obj = interfacePointer(record, position);
    std::atomic_ref<int32>(record->refCount).fetch_add(1);
    return kResultOk;
}

// The three FUnknown entries of the interface at `Position` of `Record`,
// whose object-level query is `Query`.
template <class Record, class Iface, int Position, tresult (*Query)(Record*, const char8*, void**)>
struct FUnknownEntries {
    static Record* record(Iface* self) {
        return reinterpret_cast<Record*>(reinterpret_cast<void**>(self) - Position);
    }

    static tresult queryInterface(Iface* self, const char8* iid, void** obj) { return Query(record(self), iid, obj); }

    static uint32 addRef(Iface* self) {
        return static_cast<uint32>(std::atomic_ref<int32>(record(self)->refCount).fetch_add(1) + 1);
    }

    static uint32 release(Iface* self) {
        Record* r = record(self);
        int32 count = std::atomic_ref<int32>(r->refCount).fetch_sub(1) - 1;
        if (count == 0) std::free(r);
        return static_cast<uint32>(count);
    }
};
