#pragma once

#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class Object;

// Makes a new object of one class under a memory label; abstract classes
// have none.
typedef Object* (*ObjectFactoryFunction)(MemLabel label, ObjectCreationMode mode);
// Constructs the class's object in memory of the class's size.
typedef Object* (*ObjectConstructFunction)(void* memory, MemLabel label, ObjectCreationMode mode);
typedef void (*ClassCallbackFunction)();

struct ClassRecord
{
    const ClassRecord* base = nullptr;
    ObjectFactoryFunction factory = nullptr;
    ObjectConstructFunction construct = nullptr; // null: only the factory makes the class
    int classID = 0;
    EngineString className;
    int size = 0;
    bool isAbstract = false;
};

// Records a class in the class map and the name map. The first registration
// of an id stays; an unregistered base id gives a class without base. Ids
// outside the registry's range are refused with an error.
void RegisterObjectClass(int classID, int baseClassID, const char* name, int size, ObjectFactoryFunction factory,
                         bool isAbstract, ObjectConstructFunction construct = nullptr);

// Stores the four start-up callbacks of a class id.
void RegisterClassCallbacks(int classID, ClassCallbackFunction registerClass, ClassCallbackFunction init,
                            ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup);

// Runs every register-class callback in class-id order, then builds the
// registered-class vector and the derivation matrix.
void InitializeClassRegistry();
void InitializeClasses();
void PostInitializeClasses();
// Runs every cleanup callback in class-id order, then frees the callbacks.
void CleanupClasses();

// The registered classes' records by class id, null where none is: a
// look-up, made for every object a file creates, is one index inlined at
// the call.
extern const ClassRecord* g_RecordsByID[kClassIDCount];
inline const ClassRecord* FindClassRecord(int classID)
{
    return classID >= 0 && classID < kClassIDCount ? g_RecordsByID[classID] : nullptr;
}
const EngineString& ClassIDToName(int classID);
int ClassIDFromName(const EngineString& name);
int ClassIDFromCString(const char* name);
int BaseClassIDOf(int classID);
// Whether classID is baseClassID or descends from it; ids outside the
// registry's range answer false.
bool IsDerivedFrom(int classID, int baseClassID);
void FindDerivedClassIDs(int baseClassID, std::vector<int>& out, bool onlyConcrete);

// The class-map and callback containers, made by the registry's start-up
// function; the object table is made by the same pair (BaseObject.h).
void CreateClassRegistryContainers();
void DestroyClassRegistryContainers();
