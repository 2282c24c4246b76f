// FUnknown for the module's heap objects, written once.
//
// An object record starts with one table pointer per interface, followed by
// `int32 refCount`.  The host holds the address of the k-th table pointer;
// the record start is found by stepping back k pointer-sized members.  The
// count changes by sequentially consistent atomic additions on the plain
// field: the compiler's __atomic builtins, because not every C++ library the
// module is built with has std::atomic_ref (the one for macOS does not).
#pragma once

#include <cstdlib>

#include "vst3_abi.h"

// One row of an object's queryInterface table: an identifier and the
// position of the interface pointer handed back for it.
struct InterfaceEntry {
    const Uid* iid;
    int position;
};

// Position of the interface that `iid` names in `table`, or -1.
template <std::size_t N> int interfacePosition(const InterfaceEntry (&table)[N], const char8* iid) {
    for (const InterfaceEntry& entry : table)
        if (uidEquals(iid, *entry.iid)) return entry.position;
    return -1;
}

template <class Record> void** interfacePointer(Record* record, int position) {
    return reinterpret_cast<void**>(record) + position;
}

// The object-level query: on a match the interface pointer goes to `obj` and
// the count rises directly, without going through addRef.  Without a place
// for the answer nothing is looked up or counted.
template <class Record, std::size_t N>
tresult queryRecord(Record* record, const InterfaceEntry (&table)[N], const char8* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    int position = interfacePosition(table, iid);
    if (position < 0) {
        *obj = nullptr;
        return kNoInterface;
    }
    *obj = interfacePointer(record, position);
    __atomic_fetch_add(&record->refCount, 1, __ATOMIC_SEQ_CST);
    return kResultOk;
}

// The three FUnknown entries of the interface at `Position` of `Record`,
// whose object-level query is `Query`.
template <class Record, class Iface, int Position, tresult (*Query)(Record*, const char8*, void**)>
struct FUnknownEntries {
    static Record* record(Iface* self) { return reinterpret_cast<Record*>(reinterpret_cast<void**>(self) - Position); }

    static tresult queryInterface(Iface* self, const char8* iid, void** obj) { return Query(record(self), iid, obj); }

    static uint32 addRef(Iface* self) {
        return static_cast<uint32>(__atomic_add_fetch(&record(self)->refCount, 1, __ATOMIC_SEQ_CST));
    }

    static uint32 release(Iface* self) {
        Record* r = record(self);
        int32 count = __atomic_sub_fetch(&r->refCount, 1, __ATOMIC_SEQ_CST);
        if (count == 0) std::free(r);
        return static_cast<uint32>(count);
    }
};
