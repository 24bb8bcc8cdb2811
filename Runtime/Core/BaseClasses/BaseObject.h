#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/ObjectArena.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"

class BinaryStreamWriter;
class BinaryStreamReader;
class ReferenceRemapper;
class TypeTreeBuilder;
struct EventListNode;

// The root of every engine object: an instance id that names it in the
// object table, one word of packed bits (memory label, heap flag, hide
// flags, persistent flag, class id), its event-callback list and its link
// to a managed counterpart.
class Object
{
public:
    static int GetClassIDStatic() { return 0; }
    static const char* GetClassStringStatic() { return "Object"; }
    static bool IsAbstractStatic() { return true; }
    static const char* GetTypeString() { return "Object"; }
    static void RegisterClassInfo();

    explicit Object(MemLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    virtual ~Object();

    // Objects live in labelled memory or in a load's arena; a plain delete
    // frees an arena slot to its arena and anything else through the
    // router, which finds the owning allocator.
    static void operator delete(void* p);

    virtual bool UnloadRuntimeData() { return false; }
    virtual void PostLoad(int mode) {}
    virtual void PostLoadOnLoadingThread(int mode) {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ResetWithDefaults() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual bool SkipReferenceWalk() const { return false; }
    virtual void SetHideFlags(int flags);
    virtual size_t GetRuntimeMemorySize() const { return 0; }
    virtual int GetClassID() const { return 0; }
    virtual bool IsScriptBehaviour() const { return false; }
    virtual void WriteBinary(BinaryStreamWriter& writer) {}
    virtual void ReadBinary(BinaryStreamReader& reader) {}
    virtual void RemapReferences(ReferenceRemapper& remapper) {}
    virtual void DescribeFields(TypeTreeBuilder& builder) {}

    // Object has no serialised fields in the player.
    template <class TransferFunction> void Transfer(TransferFunction&) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t id) { m_InstanceID = id; }
    MemLabel GetMemoryLabel() const { return MemLabel(m_Bits & kLabelMask); }
    bool IsHeapAllocated() const { return (m_Bits & kHeapBit) != 0; }
    // Whether the object lives in a slot of a load's arena (ObjectArena.h)
    // rather than in a block of its label's allocator.
    bool IsPlacedInArena() const { return (m_Bits & kArenaBit) != 0; }
    void MarkPlacedInArena() { m_Bits |= kArenaBit; }
    int GetHideFlags() const { return int((m_Bits >> kHideFlagsShift) & kHideFlagsMask); }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetPersistentFlag(bool persistent)
    {
        if (persistent)
            m_Bits |= kPersistentBit;
        else
            m_Bits &= ~kPersistentBit;
    }
    // The class id recorded in the bits word when the object was registered.
    int GetCachedClassID() const { return int(m_Bits >> kClassIDShift); }
    void SetCachedClassID(int classID)
    {
        m_Bits = (m_Bits & ((1u << kClassIDShift) - 1)) | (uint32_t(classID) << kClassIDShift);
    }
    const char* GetClassName() const;
    bool IsDerivedFrom(int baseClassID) const { return ::IsDerivedFrom(GetCachedClassID(), baseClassID); }

    EventListNode*& GetEventListHead() { return m_EventIndex; }

    // The object's place in the object table's list of its class, kept by
    // the table while the object is registered.
    uint32_t GetClassListSlot() const { return m_ClassListSlot; }
    void SetClassListSlot(uint32_t slot) { m_ClassListSlot = slot; }

    // Links (or with null unlinks) the managed counterpart through the
    // scripting layer's hooks.
    void SetManagedObject(void* managedObject);
    void* GetManagedObject() const { return m_ManagedObject; }

    // Ids and registration.
    static void AssignNewInstanceID(Object* object);
    static void AssignNewInstanceIDUnlocked(Object* object);
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDUnlocked(Object* object);
    static void RegisterLoadedObject(Object* object);
    // Destructs and frees an object that was never registered.
    static void DestroyAndFree(Object* object);

private:
    // Whether `memory`, made under `label`, is a block of a heap allocator.
    __attribute__((noinline)) static bool IsInHeapBlock(MemLabel label, void* memory);

    static const uint32_t kLabelMask = 0x1FFF;
    static const uint32_t kHeapBit = 1u << 13;
    static const uint32_t kArenaBit = 1u << 14;
    static const uint32_t kHideFlagsShift = 15;
    static const uint32_t kPersistentBit = 1u << 19;
    static const uint32_t kClassIDShift = 20;

    int32_t m_InstanceID;
    uint32_t m_Bits;
    EventListNode* m_EventIndex;
    uint32_t m_ManagedHandle;
    // In the four bytes m_ManagedObject's alignment leaves after the handle.
    uint32_t m_ClassListSlot = 0;
    void* m_ManagedObject;
};

// Inline, so a class's constructor has no call in it: a file's run read
// then makes its objects in a loop that keeps its state in registers across
// them. An arena places objects only for labels a default heap serves.
inline Object::Object(MemLabel label, ObjectCreationMode)
    : m_InstanceID(0), m_Bits(uint32_t(label) & kLabelMask), m_EventIndex(nullptr), m_ManagedHandle(0),
      m_ManagedObject(nullptr)
{
    if (this == ObjectArena::t_SlotBeingFilled || IsInHeapBlock(label, this))
        m_Bits |= kHeapBit;
}

// Hooks through which the scripting layer pins and releases the managed
// counterpart of an engine object; empty until the scripting layer starts.
struct ManagedObjectLinkHooks
{
    uint32_t (*pinObject)(void* managedObject);
    void (*releaseHandle)(uint32_t handle);
    void (*clearCachedNativePointer)(void* managedObject);
};
void SetManagedObjectLinkHooks(const ManagedObjectLinkHooks* hooks);

// Object-table state: created by the registry's start-up function and freed
// by its shutdown function (the class registry containers live alongside).
void InitializeBaseObjectRegistry();
void CleanupBaseObjectRegistry();

// The runtime id counter and the table.
void LowerRuntimeInstanceIDCounter();
// Erases an id from the table without touching its object (the caller holds
// the lock); deletion does this as part of unregistering.
void UnregisterInstanceIDUnlocked(int32_t instanceID);
void LockObjectTable();
void UnlockObjectTable();

Object* CreateObjectFromClassID(int classID, int32_t instanceID, MemLabel label, ObjectCreationMode mode);
// The same, with the object placed in `arena` when the arena can hold it
// (ObjectArena::Place) and made by its class's factory otherwise.
class ObjectArena;
Object* CreateObjectFromClassID(int classID, int32_t instanceID, MemLabel label, ObjectCreationMode mode,
                                ObjectArena* arena);
void DeleteObject(Object* object);
void DeleteObjectUnlocked(Object* object);
void DeleteObjectLocked(Object* object);
void DeleteObjectByInstanceID(int32_t instanceID);

void SetImmediateDestroyForbidden(bool forbidden);
bool IsImmediateDestroyForbidden();

Object* FindObjectUnlocked(int32_t instanceID);
Object* FindObjectLocked(int32_t instanceID);
Object* LoadPersistentObject(int32_t instanceID);
Object* ObjectFromInstanceID(int32_t instanceID);
Object* ObjectFromInstanceIDAnyThread(int32_t instanceID);
bool IsInstanceIDResolvable(int32_t instanceID);
LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int32_t instanceID);
int32_t FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID);
void ClearKnownInstanceIDs(int32_t* ids, size_t count);
size_t FindObjectIDsOfClass(int classID, dynamic_array<int32_t>* out, bool sort);
size_t FindObjectsOfClass(int classID, dynamic_array<Object*>* out, bool sort);
// Number of live entries in the table.
size_t GetObjectTableSize();
// Number of buckets of the table's map (live, deleted and empty).
size_t GetObjectTableBucketCount();

// Casts by the derivation matrix: null when the object is not of the class.
template <class T> T* CastToClass(Object* object)
{
    return object && object->IsDerivedFrom(T::GetClassIDStatic()) ? static_cast<T*>(object) : nullptr;
}

// Factory and register-class helpers for a class T with base Base.
template <class T> Object* ProduceObject(MemLabel label, ObjectCreationMode mode)
{
    void* memory = AllocateObjectMemory(sizeof(T), label, 1, 16, "", __LINE__);
    return memory ? new (memory) T(label, mode) : nullptr;
}

// Constructs a T in memory of sizeof(T) bytes that the caller provides.
template <class T> Object* ConstructObjectIn(void* memory, MemLabel label, ObjectCreationMode mode)
{
    return new (memory) T(label, mode);
}

template <class T, class Base> void RegisterClassWithBase()
{
    if (!FindClassRecord(Base::GetClassIDStatic()))
        Base::RegisterClassInfo();
    RegisterObjectClass(T::GetClassIDStatic(), Base::GetClassIDStatic(), T::GetClassStringStatic(), int(sizeof(T)),
                        T::IsAbstractStatic() ? nullptr : &ProduceObject<T>, T::IsAbstractStatic(),
                        T::IsAbstractStatic() ? nullptr : &ConstructObjectIn<T>);
}

// Class boilerplate: static identity, the class-id query and the factory.
#define DECLARE_OBJECT_CLASS(Class, Base, ClassID, Name, Abstract)                                                     \
public:                                                                                                                \
    typedef Base Super;                                                                                                \
    static int GetClassIDStatic()                                                                                      \
    {                                                                                                                  \
        return ClassID;                                                                                                \
    }                                                                                                                  \
    static const char* GetClassStringStatic()                                                                          \
    {                                                                                                                  \
        return Name;                                                                                                   \
    }                                                                                                                  \
    static const char* GetTypeString()                                                                                 \
    {                                                                                                                  \
        return Name;                                                                                                   \
    }                                                                                                                  \
    static bool IsAbstractStatic()                                                                                     \
    {                                                                                                                  \
        return Abstract;                                                                                               \
    }                                                                                                                  \
    static void RegisterClassInfo()                                                                                    \
    {                                                                                                                  \
        RegisterClassWithBase<Class, Base>();                                                                          \
    }                                                                                                                  \
    int GetClassID() const override                                                                                    \
    {                                                                                                                  \
        return ClassID;                                                                                                \
    }

// The four serialisation passes of a class, each running its Transfer.
#define DECLARE_OBJECT_SERIALIZE()                                                                                     \
    void WriteBinary(BinaryStreamWriter& writer) override;                                                             \
    void ReadBinary(BinaryStreamReader& reader) override;                                                              \
    void RemapReferences(ReferenceRemapper& remapper) override;                                                        \
    void DescribeFields(TypeTreeBuilder& builder) override;                                                            \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

#define IMPLEMENT_OBJECT_SERIALIZE(Class)                                                                              \
    void Class::WriteBinary(BinaryStreamWriter& writer)                                                                \
    {                                                                                                                  \
        Transfer(writer);                                                                                              \
    }                                                                                                                  \
    void Class::ReadBinary(BinaryStreamReader& reader)                                                                 \
    {                                                                                                                  \
        Transfer(reader);                                                                                              \
    }                                                                                                                  \
    void Class::RemapReferences(ReferenceRemapper& remapper)                                                           \
    {                                                                                                                  \
        Transfer(remapper);                                                                                            \
    }                                                                                                                  \
    void Class::DescribeFields(TypeTreeBuilder& builder)                                                               \
    {                                                                                                                  \
        const char* typeName = ClassIDToName(GetClassID()).c_str();                                                    \
        builder.BeginNode("Base", *typeName ? typeName : Class::GetClassStringStatic(), this, 0);                      \
        Transfer(builder);                                                                                             \
        builder.EndNode();                                                                                             \
    }
