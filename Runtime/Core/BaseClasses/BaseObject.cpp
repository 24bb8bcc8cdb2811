/*
 * Holds the parts of Object that reach outside the object: the scripting layer's hooks, the
 * allocators and the class registry. Construction asks which kind of memory the object sits in,
 * the managed link is set and dropped through one shared hook table, and destruction drops the
 * link before operator delete hands the memory back to its owner.
 */
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ObjectArena.h"
#include "Runtime/Core/BaseClasses/ObjectLinkEpoch.h"

#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Core/Memory/BaseAllocator.h"

namespace
{
const ManagedObjectLinkHooks* g_ManagedLinkHooks = nullptr;
}

void SetManagedObjectLinkHooks(const ManagedObjectLinkHooks* hooks)
{
    g_ManagedLinkHooks = hooks;
}

void Object::RegisterClassInfo()
{
    RegisterObjectClass(0, -1, "Object", int(sizeof(Object)), nullptr, true);
}

// Only the heap allocators know a block start; an object made under a label
// they serve is marked as living on the heap. The default heaps answer with
// the block itself, without being asked.
bool Object::IsInHeapBlock(MemLabel label, void* memory)
{
    AllocatorRouter& router = GetAllocatorRouter();
    if (router.IsServedByDefaultHeap(label))
        return true;
    BaseAllocator* allocator = router.GetAllocatorForLabel(label);
    return allocator && allocator->GetBlockStart(memory);
}

void Object::operator delete(void* p)
{
    // The destructor has already run, so the arena flag in the object's bits can't be read here;
    // the address alone decides who gets the memory.
    if (p && ObjectArena::IsPlaced(p))
        ObjectArena::Free(p);
    else
        FreeMemory(p, kMemNewDelete);
}

Object::~Object()
{
    if (m_ManagedObject)
        SetManagedObject(nullptr);
}

void Object::SetHideFlags(int flags)
{
    // Masking the argument keeps surplus flag bits out of the neighbouring fields of the word.
    m_Bits = (m_Bits & ~(uint32_t(kHideFlagsMask) << kHideFlagsShift)) |
             ((uint32_t(flags) & kHideFlagsMask) << kHideFlagsShift);
}

const char* Object::GetClassName() const
{
    return ClassIDToName(GetCachedClassID()).c_str();
}

void Object::SetManagedObject(void* managedObject)
{
    if (managedObject)
    {
        // Linking the same counterpart again must not pin it a second time, since just one handle
        // is kept.
        if (m_ManagedObject == managedObject)
            return;
        // Releases the previous counterpart's handle before the field is overwritten; with no
        // previous one this returns at once.
        SetManagedObject(nullptr);
        m_ManagedHandle =
            g_ManagedLinkHooks && g_ManagedLinkHooks->pinObject ? g_ManagedLinkHooks->pinObject(managedObject) : 0;
        m_ManagedObject = managedObject;
        ObjectLinksChanged();
        return;
    }
    if (!m_ManagedObject)
        return;
    if (g_ManagedLinkHooks)
    {
        // Runs before the handle is released, while the counterpart is still pinned.
        if (g_ManagedLinkHooks->clearCachedNativePointer)
            g_ManagedLinkHooks->clearCachedNativePointer(m_ManagedObject);
        if (g_ManagedLinkHooks->releaseHandle && m_ManagedHandle)
            g_ManagedLinkHooks->releaseHandle(m_ManagedHandle);
    }
    m_ManagedHandle = 0;
    m_ManagedObject = nullptr;
    ObjectLinksChanged();
}
