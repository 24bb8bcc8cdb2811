#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class Object;
class ObjectArena;
struct ClassRecord;

// CreateObjectFromClassID for a class whose record the caller holds (null:
// none is made), as a file's read does that makes many objects of a class
// one after another and keeps the record of the last.
Object* CreateObjectFromClassRecord(const ClassRecord* record, int32_t instanceID, MemLabel label,
                                    ObjectCreationMode mode, ObjectArena* arena);

// Counts the class registry's tear-downs: a record kept from before one is
// gone (a kept record is valid while the count it was taken at holds).
extern std::atomic<uint32_t> g_ClassRegistryTearDowns;
