/*
 * Keeps a process-wide set of the addresses of constructed objects, guarded by one mutex. The
 * constructor adds an address, the destructor erases it, and lookups search the set before reading
 * the memory behind a handle. Reference counts are atomic and change outside that mutex.
 */
#include "Platform/Foundation/PlatformObject.h"

#include <mutex>
#include <unordered_set>

namespace
{
std::mutex& RegistryLock()
{
    // Built on first use, so objects created during static initialisation find it ready.
    static std::mutex s_Lock;
    return s_Lock;
}

std::unordered_set<const PlatformObject*>& Registry()
{
    static std::unordered_set<const PlatformObject*> s_Live;
    return s_Live;
}
} // namespace

PlatformObject::PlatformObject(Kind kind) : m_Kind(kind)
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    Registry().insert(this);
}

PlatformObject::~PlatformObject()
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    Registry().erase(this);
}

void PlatformObject::Retain()
{
    m_RefCount.fetch_add(1);
}

void PlatformObject::Release()
{
    // fetch_sub returns the count before the drop: 2 leaves one reference, 1 means this was the
    // last.
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

PlatformObject* PlatformObject::FromHandle(intptr_t handle, Kind wanted)
{
    if (handle == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(RegistryLock());
    // The pointer is only compared until it is known to be live.
    auto it = Registry().find(reinterpret_cast<const PlatformObject*>(handle));
    if (it == Registry().end())
        return nullptr;
    PlatformObject* object = const_cast<PlatformObject*>(*it);
    if (wanted != kKindObject && object->m_Kind != wanted)
        return nullptr;
    // A count of zero is possible here: the last Release has happened, but the destructor is still
    // waiting for this lock to erase the entry.
    if (object->m_RefCount.load() <= 0)
        return nullptr;
    // No reference is added for the caller.
    return object;
}

bool PlatformObject::IsLive(const PlatformObject* object)
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    return Registry().count(object) != 0;
}

size_t PlatformObject::LiveCount()
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    return Registry().size();
}

PlatformError::PlatformError(long code, std::string description, std::string reason, bool hasReason)
    : PlatformObject(kKindError), m_Code(code), m_Description(std::move(description)), m_Reason(std::move(reason)),
      m_HasReason(hasReason)
{
}
