/*
 * Serializes visited values into a shared CachedWriter. Transfer hands each value to its
 * SerializeTraits with this writer as the visitor, and the basic, string and array methods append
 * bytes in call order. Field names are dropped and SetVersion does nothing, so a reader must visit
 * the same fields in the same order.
 */
#pragma once

#include <cstdint>

#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/SerializeTraits.h"
#include "Runtime/Core/Serialize/TransferFlags.h"

// The write pass: fields in visit order, little-endian, strings and arrays
// prefixed with their int32 count, byte runs padded to four bytes.
class BinaryStreamWriter
{
public:
    // Build target used when writing into memory rather than for a player build.
    static const int32_t kBuildTargetMemory = -2;

    BinaryStreamWriter(CachedWriter& cache, uint32_t options, int32_t buildTarget = kBuildTargetMemory)
        : m_Cache(cache), m_Options(options), m_BuildTarget(buildTarget)
    {
    }

    uint32_t GetFlags() const { return m_Options; }
    int32_t GetBuildTarget() const { return m_BuildTarget; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsRemapping() const { return false; }
    bool IsDescribing() const { return false; }
    void SetVersion(int) {}
    CachedWriter& GetCachedWriter() { return m_Cache; }

    template <class T> void Transfer(T& data, const char*, uint32_t = 0) { SerializeTraits<T>::Transfer(data, *this); }

    // Copies the value's in-memory bytes, so T must be plain data without pointers.
    template <class T> void TransferBasicData(T& data) { m_Cache.Write(&data, sizeof(T)); }

    template <class S> void TransferString(S& s)
    {
        m_Cache.WriteInt32(int32_t(s.size()));
        m_Cache.Write(s.data(), s.size());
        Align();
    }

    template <class C> void TransferSTLStyleArray(C& c)
    {
        m_Cache.WriteInt32(int32_t(c.size()));
        for (auto& element : c)
            Transfer(element, "data");
        // Byte-sized elements can end off a four-byte boundary: from an aligned start, 5 of them
        // take 4 + 5 = 9 bytes, padded to 12.
        if (IsByteSizedBasicType<typename C::value_type>::value)
            Align();
    }

    void TransferPPtr(int32_t& instanceID);
    void WriteRaw(const void* data, size_t size) { m_Cache.Write(data, size); }
    void VisitTypelessData(uint32_t length, const void* src)
    {
        // The length isn't written here; a reader must learn it elsewhere, for instance from an
        // earlier WriteArraySize.
        m_Cache.Write(src, length);
        Align();
    }
    void WriteArraySize(int32_t count) { m_Cache.WriteInt32(count); }
    void Align();

private:
    CachedWriter& m_Cache;
    uint32_t m_Options;
    int32_t m_BuildTarget;
};
