#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Serialize/SerializeTraits.h"

// A reference to an engine object of class T, held as its instance id.
// Resolving goes through the object table (and the persistent manager for
// positive ids); an object of another class resolves to null.
template <class T> class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t id) { m_InstanceID = id; }
    bool IsNull() const { return m_InstanceID == 0; }

    T* Dereference() const { return CastToClass<T>(ObjectFromInstanceID(m_InstanceID)); }
    operator T*() const { return Dereference(); }
    T* operator->() const { return Dereference(); }

    static const char* GetTypeString()
    {
        static const std::string name = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return name.c_str();
    }

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }

private:
    int32_t m_InstanceID = 0;
};

// An in-memory reference that holds either the object's address or its
// instance id with bit 0 set (instance ids are even); the first read
// resolves the id through the object table and keeps the address.
template <class T> class CachedPPtr
{
public:
    CachedPPtr() = default;
    CachedPPtr(T* object) : m_Value(reinterpret_cast<intptr_t>(object)) {}

    T* Get() const
    {
        if (m_Value & 1)
            m_Value = reinterpret_cast<intptr_t>(CastToClass<T>(ObjectFromInstanceID(GetTaggedID())));
        return reinterpret_cast<T*>(m_Value);
    }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }

    int32_t GetInstanceID() const
    {
        if (m_Value & 1)
            return GetTaggedID();
        T* object = reinterpret_cast<T*>(m_Value);
        return object ? object->GetInstanceID() : 0;
    }
    // Stores an id to resolve on first use (0 stores null).
    void SetInstanceID(int32_t id) { m_Value = id == 0 ? 0 : (intptr_t(id) | 1); }
    void Set(T* object) { m_Value = reinterpret_cast<intptr_t>(object); }
    bool IsResolved() const { return (m_Value & 1) == 0; }
    bool IsNull() const { return m_Value == 0; }

private:
    int32_t GetTaggedID() const { return int32_t(m_Value & ~intptr_t(1)); }
    mutable intptr_t m_Value = 0;
};
