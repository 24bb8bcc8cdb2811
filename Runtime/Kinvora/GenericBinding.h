#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/MuscleClip.h"
#include "Runtime/Mono/ScriptPropertyBinding.h"

class Object;
class Transform;

// The hashes of the animator's curve targets: zlib's CRC-32 over the text,
// continued from a parent's running value for nested names ("/" between
// transform names, "." between field names; none before the first).
uint32_t GenericBindingHash(const char* text);
uint32_t GenericBindingHashAppend(uint32_t parentHash, bool hasParent, char separator, const char* name);

enum GenericBindType
{
    kGenericUnbound = 0,
    kGenericFloatField = 5,
    kGenericBoolField = 6,
    kGenericGameObjectActive = 7,
    kGenericFirstCustomBinding = 20
};

// Value type codes of a binding: plain values; a reference curve answers
// with the class id of the referenced class instead.
enum
{
    kGenericIntValueType = 100000,
    kGenericBoolValueType = 100001,
    kGenericFloatValueType = 100002
};

// One curve of an animator bound to its target. A native field is an
// address inside the target object; a script field is an offset into the
// script's managed instance, resolved at each read and write because the
// collector moves managed objects.
struct GenericBoundCurve
{
    void* targetPtr = nullptr;
    uint32_t managedOffset = 0;
    bool managedField = false;
    int bindType = kGenericUnbound;
    IAnimationBinding* binding = nullptr;
    Object* targetObject = nullptr;
    // What a custom binding generated and bound (its attribute code and
    // index on the target).
    BoundCurve custom;
};

// Resolves bindings of clip curves to the components below an animator.
// Field layouts are read once per native class and once per script class
// and kept until shutdown.
class GenericAnimationBindingCache
{
public:
    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();
    GenericAnimationBindingCache(const GenericAnimationBindingCache&) = delete;
    GenericAnimationBindingCache& operator=(const GenericAnimationBindingCache&) = delete;

    // A float curve; `transform` is the transform found for the binding's
    // path. The value type code, or -1 (the curve stays unbound).
    int BindGeneric(const GenericBinding& binding, Transform& transform, GenericBoundCurve& bound);
    // A reference curve: only custom bindings take them.
    int BindPPtrGeneric(const GenericBinding& binding, Transform& transform, GenericBoundCurve& bound);

    struct FieldEntry
    {
        uint32_t hash;
        int32_t offset;
        int32_t kind;
    };
    struct FieldTable
    {
        const void* scriptClass = nullptr;
        int classID = 0;
        std::vector<FieldEntry> entries; // by hash, ascending
    };
    // The first entry with that hash, or null.
    static const FieldEntry* FindField(const FieldTable& table, uint32_t hash);
    // The animatable float and bool fields of the object's stored layout
    // (`managedBase` non-null: offsets are taken from the managed instance
    // and must lie inside `managedSize` bytes).
    static void BuildFieldTable(Object& object, const void* managedBase, size_t managedSize, FieldTable& table);

private:
    Object* FindCustomTarget(const GenericBinding& binding, Transform& transform);
    int BindCustom(const GenericBinding& binding, Transform& transform, GenericBoundCurve& bound);

    std::vector<FieldTable*> m_ClassTables;
    std::vector<FieldTable*> m_ScriptTables;
    uint32_t m_IsActiveHash;
};

GenericAnimationBindingCache& GetAnimationBindingRegistry();
void CleanupAnimationBindingRegistry();

float GetGenericCurveFloatValue(const GenericBoundCurve& bound);
void SetGenericCurveFloatValue(const GenericBoundCurve& bound, float value);
int32_t GetGenericCurvePPtrValue(const GenericBoundCurve& bound);
void SetGenericCurvePPtrValue(const GenericBoundCurve& bound, int32_t instanceID);
// Fields written directly: their owner is told once per run of writes.
inline bool IsFieldBoundCurve(const GenericBoundCurve& bound)
{
    return bound.bindType == kGenericFloatField || bound.bindType == kGenericBoolField;
}
