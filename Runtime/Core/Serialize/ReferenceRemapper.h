#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Serialize/SerializeTraits.h"
#include "Runtime/Core/Serialize/TransferFlags.h"

// What the remap pass does with each reference it visits.
class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() {}
    virtual int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) = 0;
};

// The remap pass: every reference field is handed to the functor, with the
// union of the meta flags of its enclosing fields; the answer is stored back
// only when write-back is on.
class ReferenceRemapper
{
public:
    ReferenceRemapper(uint32_t options, bool writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    uint32_t GetFlags() const { return m_Options; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapping() const { return true; }
    bool IsDescribing() const { return false; }
    bool IsWriteBack() const { return m_WriteBack; }
    void SetVersion(int) {}
    void Align() {}

    void PushMetaFlags(uint32_t flags);
    void PopMetaFlags();
    uint32_t GetMetaFlags() const { return m_MetaFlags; }

    template <class T> void Transfer(T& data, const char*, uint32_t metaFlags = 0)
    {
        if (SerializeTraits<T>::kIsBasicType)
            return;
        if (metaFlags)
            PushMetaFlags(metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        if (metaFlags)
            PopMetaFlags();
    }

    template <class T> void TransferBasicData(T&) {}

    template <class S> void TransferString(S&) {}

    template <class C> void TransferSTLStyleArray(C& c)
    {
        if (SerializeTraits<typename C::value_type>::kIsBasicType)
            return;
        for (auto& element : c)
            Transfer(element, "data");
    }

    void TransferPPtr(int32_t& instanceID);
    // Bytes without a type hold no references.
    void VisitTypelessData(uint32_t, const void*) {}

private:
    uint32_t m_Options;
    GenerateIDFunctor* m_Functor = nullptr;
    dynamic_array<uint32_t> m_MetaFlagStack;
    uint32_t m_MetaFlags = 0;
    bool m_WriteBack;
};
