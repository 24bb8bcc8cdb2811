#pragma once

#include <cstdint>

// A shader property name turned into a 32-bit id once, so that every later
// lookup compares integers. The two top bits say whether the value is one of
// the engine's built-in vectors, matrices or textures (then the low 30 bits
// index that table) or an ordinary property, numbered in the order names are
// first seen. -1 is unset.
struct FastPropertyName
{
    static constexpr int32_t kBuiltinVectorGroup = 0x40000000;
    static constexpr int32_t kBuiltinMatrixGroup = static_cast<int32_t>(0x80000000u);
    static constexpr int32_t kBuiltinTextureGroup = static_cast<int32_t>(0xC0000000u);
    static constexpr int32_t kGroupMask = static_cast<int32_t>(0xC0000000u);

    int32_t index = -1;

    // Sets this id from the name (registering the name on first sight) and
    // returns it. Names are case-sensitive.
    int32_t SetFromString(const char* name);
    // The name of this id: the primary name of a built-in, the registered
    // name of an ordinary id, "<noninit>" for -1 or an ordinary id no name has.
    const char* GetName() const;
    // The id of a registered name whose 28-bit hash is `hash` (the last such
    // name in name order), or -1. Only names already seen can be found.
    void SetFromHash(uint32_t hash);

    bool IsBuiltin() const { return index != -1 && (index & kGroupMask) != 0; }
};

// CRC-32 (reflected 0x04C11DB7) of the name's bytes, and-ed with 0x0FFFFFFF.
uint32_t ComputePropertyNameHash(const char* name);

// Frees the name registry and the built-in lists. Ordinary ids handed out
// before keep their numbers (the counter is never reset) but lose their names.
void CleanupFastPropertyNames();

// Lookups in the built-in name lists: 1 and the index when the list holds the
// name (aliases included), else 0 with `index` untouched.
int FindBuiltinVectorParam(const char* name, int& index);
int FindBuiltinMatrixParam(const char* name, int& index);
int FindBuiltinTextureParam(const char* name, int& index);
int FindStateMatrixParam(const char* name, int& index);
int FindStateVectorParam(const char* name, int& index);
// Primary names by position; the index must be below the table's length.
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTextureParamName(int index);
const char* GetStateMatrixParamName(int index);

enum
{
    kBuiltinVectorParamCount = 118,
    kBuiltinMatrixParamCount = 15,
    kBuiltinTextureParamCount = 14,
    kStateMatrixParamCount = 15,
    kStateVectorParamCount = 1
};
