#pragma once

#include <cstdint>

// How CreateObjectFromClassID enters a new object in the object table.
enum ObjectCreationMode
{
    // Registered under the object-table lock.
    kCreateObjectDefault = 0,
    // Not registered: the caller registers the object later.
    kCreateObjectDontRegister = 1,
    // Registered without taking the lock, by code that already holds it
    // (the loading thread).
    kCreateObjectLockHeld = 2
};

// Code sent to an object's event callbacks when the object is destroyed.
enum
{
    kDidDeleteMainObject = 2
};

// Number of class ids the class registry and its derivation matrix cover.
enum
{
    kClassIDCount = 235
};

// Hide flags: four bits stored in the object's bits word.
enum
{
    kHideFlagsMask = 15
};

// A reference as it is stored in a serialised file.
struct LocalSerializedObjectIdentifier
{
    int32_t fileID = 0;
    int32_t pathID = 0;
};
