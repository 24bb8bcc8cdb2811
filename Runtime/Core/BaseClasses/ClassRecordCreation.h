#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ObjectArena.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

struct ClassRecord;

// CreateObjectFromClassID for a class whose record the caller holds (null:
// none is made), as a file's read does that makes many objects of a class
// one after another and keeps the record of the last.
Object* CreateObjectFromClassRecord(const ClassRecord* record, int32_t instanceID, MemLabel label,
                                    ObjectCreationMode mode, ObjectArena* arena);

// Constructs an object in an arena slot (Place's, or a run's next): the
// constructor runs with the slot marked as being filled, so the object sets
// its heap flag without asking the router, and the object is marked as
// placed, so its destruction gives the slot back. `construct(slot)` makes
// the object in the slot.
template <class Construct> inline Object* ConstructInArenaSlot(void* slot, Construct construct)
{
    ObjectArena::t_SlotBeingFilled = slot;
    Object* object = construct(slot);
    ObjectArena::t_SlotBeingFilled = nullptr;
    object->MarkPlacedInArena();
    return object;
}

// Counts the class registry's tear-downs: a record kept from before one is
// gone (a kept record is valid while the count it was taken at holds).
extern std::atomic<uint32_t> g_ClassRegistryTearDowns;
