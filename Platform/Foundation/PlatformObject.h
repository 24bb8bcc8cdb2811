#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

// Reference-counted platform objects. Scripts receive them as opaque integer
// handles; every live object is recorded so that a handle coming back from a
// script can be checked before it is used.
class PlatformObject
{
public:
    enum Kind
    {
        kKindObject,
        kKindError,
        kKindNotification,
        kKindDictionary,
        kKindData,
        kKindURL,
        kKindLocalNotification,
        kKindPropertyList
    };

    explicit PlatformObject(Kind kind);
    PlatformObject(const PlatformObject&) = delete;
    PlatformObject& operator=(const PlatformObject&) = delete;

    Kind GetKind() const { return m_Kind; }
    void Retain();
    // Drops one reference; the last one deletes the object.
    void Release();
    int RetainCount() const { return m_RefCount.load(); }

    // The live object behind a handle when it has the wanted kind (or any kind
    // for kKindObject), else null.
    static PlatformObject* FromHandle(intptr_t handle, Kind wanted);
    static bool IsLive(const PlatformObject* object);
    static size_t LiveCount();

protected:
    virtual ~PlatformObject();

private:
    Kind m_Kind;
    std::atomic<int> m_RefCount{1};
};

// An error as the platform reports it: a code, a localised description and an
// optional failure reason.
class PlatformError : public PlatformObject
{
public:
    PlatformError(long code, std::string description, std::string reason, bool hasReason);
    long Code() const { return m_Code; }
    const std::string& Description() const { return m_Description; }
    const char* Reason() const { return m_HasReason ? m_Reason.c_str() : nullptr; }

private:
    long m_Code;
    std::string m_Description;
    std::string m_Reason;
    bool m_HasReason;
};

// A text-to-text dictionary (user info of the open-URL event and similar).
class PlatformDictionary : public PlatformObject
{
public:
    PlatformDictionary() : PlatformObject(kKindDictionary) {}
    std::map<std::string, std::string> values;
};

// A byte buffer (device tokens).
class PlatformData : public PlatformObject
{
public:
    explicit PlatformData(std::string bytes) : PlatformObject(kKindData), bytes(std::move(bytes)) {}
    std::string bytes;
};

// Holds one reference and drops it when it goes out of scope.
template <class T> class PlatformRef
{
public:
    PlatformRef() = default;
    // Adopts the reference the caller owns.
    explicit PlatformRef(T* adopt) : m_Object(adopt) {}
    PlatformRef(const PlatformRef& other) : m_Object(other.m_Object)
    {
        if (m_Object)
            m_Object->Retain();
    }
    PlatformRef& operator=(const PlatformRef& other)
    {
        if (other.m_Object)
            other.m_Object->Retain();
        if (m_Object)
            m_Object->Release();
        m_Object = other.m_Object;
        return *this;
    }
    ~PlatformRef()
    {
        if (m_Object)
            m_Object->Release();
    }
    static PlatformRef Retaining(T* object)
    {
        if (object)
            object->Retain();
        return PlatformRef(object);
    }
    T* get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

private:
    T* m_Object = nullptr;
};
