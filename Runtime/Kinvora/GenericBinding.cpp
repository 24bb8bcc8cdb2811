/*
 * Binds animation curves to component fields by hash, then reads and writes those fields. A bind
 * call picks a route from the class id and custom type: the active state of a game object, a
 * custom binding, or a field found in a table built from the object's type tree. The tables live
 * in one shared cache, created at first use and dropped by the cleanup function. The result is a
 * GenericBoundCurve whose bindType steers the read and write functions, so these need no further
 * hash lookup. Bound curves hold raw target pointers and must not be used once the target is gone.
 */
#include "Runtime/Kinvora/GenericBinding.h"

#include <algorithm>
#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <zlib.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/TransferUtility.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
const int kGbGameObjectClass = 1;
const int kGbAnimatorClass = 95;
const int kGbScriptClass = 114;
const uint32_t kGbNotAnimatable = 0x800000;
const uint32_t kGbByteIsBool = 0x100;
const int kGbClassCount = 235;
const int kGbBindingCount = 25;

GenericAnimationBindingCache* s_GbCache = nullptr;

// A game object can carry several script components, so the class id alone is not enough; the
// script's instance id picks one, and the first match wins.
MonoBehaviour* GbScriptComponent(Korva::GameObject& go, int32_t scriptInstanceID)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (go.GetComponentClassIDAtIndex(i) != kGbScriptClass)
            continue;
        auto* behaviour = CastToClass<MonoBehaviour>(go.GetComponentPtrAtIndex(i));
        if (behaviour && behaviour->GetScriptInstanceID() == scriptInstanceID)
            return behaviour;
    }
    return nullptr;
}

// Walks the type tree depth first and records each float or bool leaf under the hash of its dotted
// path. The root adds nothing to the hash: its children start without a separator and deeper
// levels put a '.' before their name, so x inside m_Pos is hashed as "m_Pos.x".
void GbCollect(const TypeTree& node, uint32_t hash, bool hasParent, const char* objectBase, const void* managedBase,
               size_t managedSize, std::vector<GenericAnimationBindingCache::FieldEntry>& out)
{
    for (const TypeTree& child : node.m_Children)
    {
        const uint32_t childHash = GenericBindingHashAppend(hash, hasParent, '.', child.m_Name.c_str());
        int32_t offset = -1;
        if (managedBase)
        {
            // Managed fields only: their address lies inside the instance.
            if (child.m_ByteOffset == -1 && child.m_DirectPtr)
            {
                // The offset is the distance from the instance's start. Only a distance within the
                // instance is kept, because it is later added to whatever address the instance has
                // then.
                const ptrdiff_t d = static_cast<const char*>(child.m_DirectPtr) - static_cast<const char*>(managedBase);
                if (d >= 0 && size_t(d) < managedSize)
                    offset = int32_t(d);
            }
        }
        else
            offset = child.m_ByteOffset;
        // An offset of -1 means the node has no usable place in the object. The flag skips this
        // node alone.
        if (offset != -1 && !(child.m_MetaFlag & kGbNotAnimatable))
        {
            const char* type = child.m_Type.c_str();
            if (std::strcmp(type, "float") == 0)
                out.push_back({childHash, offset, kGenericFloatField});
            else if (std::strcmp(type, "bool") == 0 ||
                     (std::strcmp(type, "UInt8") == 0 && (child.m_MetaFlag & kGbByteIsBool)))
                out.push_back({childHash, offset, kGenericBoolField});
        }
        // The descent also goes through nodes that gave no entry, since a struct is not recorded
        // itself but may hold floats.
        GbCollect(child, childHash, true, objectBase, managedBase, managedSize, out);
    }
}

// The address of a bound field now: a script field is found again in the
// managed instance, which the collector may have moved.
void* GbFieldAddress(const GenericBoundCurve& bound)
{
    if (!bound.managedField)
        return bound.targetPtr;
    // The instance is fetched anew on each access and may be missing by now; null then tells the
    // caller to skip the access.
    auto* behaviour = CastToClass<MonoBehaviour>(bound.targetObject);
    ScriptingObjectPtr instance = behaviour ? behaviour->GetInstance() : nullptr;
    if (!instance)
        return nullptr;
    MonoClass* klass = mono_object_get_class(reinterpret_cast<MonoObject*>(instance));
    // The instance may not be the one seen at bind time, so the offset is checked against the size
    // of its present class.
    if (bound.managedOffset >= uint32_t(mono_class_instance_size(klass)))
        return nullptr;
    return reinterpret_cast<char*>(instance) + bound.managedOffset;
}

bool GbTruth(float value)
{
    return value > 0.001f || value < -0.001f;
}
} // namespace

uint32_t GenericBindingHash(const char* text)
{
    if (!text)
        return 0;
    // zlib's crc32 does the initial and final inversion itself, which is why 0 is the start value
    // and why a finished hash can be passed back in to continue it.
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}

// Appending gives the same hash as the joined text: the hash of "a" continued with '.' and "b"
// equals that of "a.b". Unlike the text of GenericBindingHash, the name must not be null.
uint32_t GenericBindingHashAppend(uint32_t parentHash, bool hasParent, char separator, const char* name)
{
    uLong crc = parentHash;
    if (hasParent)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(&separator), 1);
    return uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name))));
}

GenericAnimationBindingCache::GenericAnimationBindingCache()
    : m_ClassTables(kGbClassCount, nullptr), m_IsActiveHash(GenericBindingHash("m_IsActive"))
{
}

GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    for (FieldTable* table : m_ClassTables)
        delete table;
    for (FieldTable* table : m_ScriptTables)
        delete table;
}

// Creates the cache on the first call, and a fresh empty one if called again after cleanup.
GenericAnimationBindingCache& GetAnimationBindingRegistry()
{
    if (!s_GbCache)
        s_GbCache = new GenericAnimationBindingCache();
    return *s_GbCache;
}

void CleanupAnimationBindingRegistry()
{
    delete s_GbCache;
    s_GbCache = nullptr;
}

void GenericAnimationBindingCache::BuildFieldTable(Object& object, const void* managedBase, size_t managedSize,
                                                   FieldTable& table)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    table.entries.clear();
    GbCollect(tree, 0, false, reinterpret_cast<const char*>(&object), managedBase, managedSize, table.entries);
    // FindField's binary search needs ascending hashes. The stable sort keeps fields with equal
    // hashes in tree order, so the first one in the tree is the one found.
    std::stable_sort(table.entries.begin(), table.entries.end(),
                     [](const FieldEntry& a, const FieldEntry& b) { return a.hash < b.hash; });
}

const GenericAnimationBindingCache::FieldEntry* GenericAnimationBindingCache::FindField(const FieldTable& table,
                                                                                        uint32_t hash)
{
    auto it = std::lower_bound(table.entries.begin(), table.entries.end(), hash,
                               [](const FieldEntry& e, uint32_t h) { return e.hash < h; });
    return it != table.entries.end() && it->hash == hash ? &*it : nullptr;
}

Object* GenericAnimationBindingCache::FindCustomTarget(const GenericBinding& binding, Transform& transform)
{
    Korva::GameObject& go = transform.GetGameObject();
    if (binding.classID == kGbScriptClass)
        return GbScriptComponent(go, binding.script.GetInstanceID());
    return go.FindComponentDerivedFrom(binding.classID);
}

// Works on a local curve and copies it out only on success, so a failed bind leaves the caller's
// curve as it was. The copy also resets the managed-field members of a curve that is bound again.
int GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& transform,
                                             GenericBoundCurve& bound)
{
    Object* target = FindCustomTarget(binding, transform);
    // The custom type is checked against the binding count before it is used for the lookup.
    IAnimationBinding* custom =
        binding.customType < kGbBindingCount ? GetAnimationBinding(binding.customType) : nullptr;
    if (!target || !custom)
        return -1;
    GenericBoundCurve prepared;
    prepared.bindType = binding.customType;
    prepared.binding = custom;
    prepared.targetObject = target;
    prepared.custom.targetObject = target;
    prepared.custom.attribute = binding.attribute;
    // Target and attribute are filled in first, because the binding receives the struct that holds
    // them; the index on the target goes into that same struct.
    const int type = custom->BindValue(*target, prepared.custom, prepared.custom.boundIndex);
    if (type == -1)
        return -1;
    bound = prepared;
    return type;
}

int GenericAnimationBindingCache::BindGeneric(const GenericBinding& binding, Transform& transform,
                                              GenericBoundCurve& bound)
{
    // Animator curves report a float type but get no target here; the curve is left untouched.
    if (binding.classID == kGbAnimatorClass)
        return kGenericFloatValueType;
    if (binding.classID == kGbGameObjectClass)
    {
        // The active state is the only game object property bound here, and a binding with path 0
        // is refused.
        if (binding.attribute != m_IsActiveHash || binding.path == 0)
            return -1;
        bound.targetPtr = nullptr;
        bound.bindType = kGenericGameObjectActive;
        bound.targetObject = &transform.GetGameObject();
        return kGenericBoolValueType;
    }
    // Tested after the two classes above, so a custom type on those has no effect.
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);

    Korva::GameObject& go = transform.GetGameObject();
    const FieldEntry* field = nullptr;
    if (binding.classID == kGbScriptClass)
    {
        MonoBehaviour* behaviour = GbScriptComponent(go, binding.script.GetInstanceID());
        ScriptingObjectPtr instance = behaviour ? behaviour->GetInstance() : nullptr;
        if (!instance)
        {
            // A failed script or field lookup marks the curve unbound, so a curve used before does
            // not go on writing to its old field.
            bound.bindType = kGenericUnbound;
            return -1;
        }
        MonoClass* klass = mono_object_get_class(reinterpret_cast<MonoObject*>(instance));
        FieldTable* table = nullptr;
        // Script tables are keyed by the managed class, so all instances of one class share a
        // table; its offsets are relative to the instance and fit each of them.
        for (FieldTable* t : m_ScriptTables)
            if (t->scriptClass == klass)
                table = t;
        if (!table)
        {
            table = new FieldTable();
            table->scriptClass = klass;
            table->classID = kGbScriptClass;
            BuildFieldTable(*behaviour, instance, size_t(mono_class_instance_size(klass)), *table);
            // Stored before the field is looked up, so an unknown attribute does not cause another
            // type tree walk next time.
            m_ScriptTables.push_back(table);
        }
        field = FindField(*table, binding.attribute);
        if (!field)
        {
            bound.bindType = kGenericUnbound;
            return -1;
        }
        bound.targetPtr = nullptr;
        // An offset is stored in place of an address, and targetPtr is cleared so that no stale
        // pointer remains.
        bound.managedField = true;
        bound.managedOffset = uint32_t(field->offset);
        bound.targetObject = behaviour;
    }
    else
    {
        // Class ids index m_ClassTables directly, so they must stay below its size: 234 is the
        // last valid one.
        if (binding.classID >= kGbClassCount)
            return -1;
        Object* component = go.FindComponentDerivedFrom(binding.classID);
        if (!component)
            return -1;
        // A reference to the slot, so that the new table is stored in the cache by the assignment
        // below.
        FieldTable*& table = m_ClassTables[binding.classID];
        if (!table)
        {
            table = new FieldTable();
            table->classID = binding.classID;
            BuildFieldTable(*component, nullptr, 0, *table);
        }
        field = FindField(*table, binding.attribute);
        if (!field)
        {
            bound.bindType = kGenericUnbound;
            return -1;
        }
        // Native objects are addressed directly; managedField must be cleared because the curve
        // may have held a script field before.
        bound.targetPtr = reinterpret_cast<char*>(component) + field->offset;
        bound.managedField = false;
        bound.targetObject = component;
    }
    bound.bindType = field->kind;
    return field->kind == kGenericBoolField ? kGenericBoolValueType : kGenericFloatValueType;
}

int GenericAnimationBindingCache::BindPPtrGeneric(const GenericBinding& binding, Transform& transform,
                                                  GenericBoundCurve& bound)
{
    // Field tables hold only floats and bools, so a reference curve without a custom type has
    // nothing to bind to.
    if (binding.customType == 0)
        return -1;
    return BindCustom(binding, transform, bound);
}

// Yields 0 when the field can't be reached now, and also for an unbound curve, which falls to the
// default case with a null binding. Since bindType holds either a field kind or a custom type, the
// two sets of codes must not overlap.
float GetGenericCurveFloatValue(const GenericBoundCurve& bound)
{
    switch (bound.bindType)
    {
    case kGenericFloatField:
        if (const void* at = GbFieldAddress(bound))
        {
            float value;
            // Copied bytewise, so the field's address needs no particular alignment or type.
            std::memcpy(&value, at, sizeof(value));
            return value;
        }
        return 0;
    case kGenericBoolField:
        if (const void* at = GbFieldAddress(bound))
            return *static_cast<const uint8_t*>(at) != 0 ? 1.0f : 0.0f;
        return 0;
    case kGenericGameObjectActive:
        return static_cast<Korva::GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
    default:
        return bound.binding ? bound.binding->GetFloatValue(bound.custom) : 0.0f;
    }
}

void SetGenericCurveFloatValue(const GenericBoundCurve& bound, float value)
{
    switch (bound.bindType)
    {
    case kGenericGameObjectActive:
        static_cast<Korva::GameObject*>(bound.targetObject)->SetActive(GbTruth(value));
        return;
    case kGenericBoolField:
        // Writes exactly 0 or 1, whatever the curve's value; a field that can't be reached drops
        // the write.
        if (void* at = GbFieldAddress(bound))
            *static_cast<uint8_t*>(at) = GbTruth(value) ? 1 : 0;
        return;
    case kGenericFloatField:
        if (void* at = GbFieldAddress(bound))
            std::memcpy(at, &value, sizeof(value));
        return;
    default:
        if (bound.binding)
            bound.binding->SetFloatValue(bound.custom, value);
    }
}

int32_t GetGenericCurvePPtrValue(const GenericBoundCurve& bound)
{
    return bound.binding ? bound.binding->GetPPtrValue(bound.custom) : 0;
}

void SetGenericCurvePPtrValue(const GenericBoundCurve& bound, int32_t instanceID)
{
    if (bound.binding)
        bound.binding->SetPPtrValue(bound.custom, instanceID);
}
