#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/SerializeTraits.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

// The fewest stream bytes a value described by `node` takes: its byte size
// when that is fixed, else the sum over its fields, with 4 (the count) for
// each array or string in it.
size_t MinimumStreamSize(const TypeTree& node);

// The fewest stream bytes one element of type T takes, at least 1. Basic
// values are their size; other types are described once and the result
// kept.
template <class T> size_t MinimumStreamSizeOf()
{
    if (SerializeTraits<T>::kIsBasicType)
        return sizeof(T);
    static const size_t size = []
    {
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        T element{};
        builder.Transfer(element, "data");
        size_t bytes = MinimumStreamSize(tree);
        return bytes ? bytes : size_t(1);
    }();
    return size;
}

// The read pass, the mirror of BinaryStreamWriter. Counts read from the
// stream are checked against the bytes that remain before anything is
// allocated: a corrupt count is logged, the stream is marked bad and the
// container is left empty.
class BinaryStreamReader
{
public:
    BinaryStreamReader(CachedReader& cache, uint32_t options) : m_Cache(cache), m_Options(options) {}

    uint32_t GetFlags() const { return m_Options; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsRemapping() const { return false; }
    bool IsDescribing() const { return false; }
    void SetVersion(int) {}
    CachedReader& GetCachedReader() { return m_Cache; }
    bool HasFailed() const { return m_Cache.HasFailed(); }

    template <class T> void Transfer(T& data, const char*, uint32_t = 0) { SerializeTraits<T>::Transfer(data, *this); }

    // Read into a value of the field's own type and stored typed: unlike a
    // byte copy into the field, the typed store cannot change the cursor,
    // so a run of fields keeps the cursor's position in a register instead
    // of reloading it after every field. Every read fills all its bytes
    // (a failed one with zeros), so the field gets what a copy would give.
    template <class T> void TransferBasicData(T& data) { data = m_Cache.ReadValue<T>(); }
    // A stored bool is one byte of which bit 0 counts; any other byte value
    // must not reach a bool's storage.
    void TransferBasicData(bool& data) { data = (m_Cache.ReadUInt8() & 1) != 0; }

    template <class S> void TransferString(S& s)
    {
        int32_t length = m_Cache.ReadInt32();
        if (!CheckCount(length, 1, "string"))
        {
            s.clear();
            return;
        }
        s.resize(size_t(length));
        if (length)
            m_Cache.Read(&s[0], size_t(length));
        Align();
    }

    template <class C> void TransferSTLStyleArray(C& c)
    {
        typedef typename C::value_type Element;
        if (m_Cache.IsResourceImagePending())
        {
            ReadResourceImageArray(c);
            return;
        }
        int32_t count = m_Cache.ReadInt32();
        // The count must fit the bytes left at the element's smallest stored
        // size, so a corrupt count never makes the container larger than the
        // stream could fill.
        if (!CheckCount(count, MinimumStreamSizeOf<Element>(), "array"))
        {
            c.clear();
            return;
        }
        c.clear();
        c.resize(size_t(count));
        for (auto& element : c)
        {
            Transfer(element, "data");
            if (m_Cache.HasFailed())
                break;
        }
        if (IsByteSizedBasicType<Element>::value)
            Align();
    }

    // An array of plain fixed-size records (curve keys) read as one block of
    // count x record size, the count checked against the bytes left first.
    // In a resource image the block is copied from the image.
    template <class C> void TransferRawBlockArray(C& c)
    {
        typedef typename C::value_type Element;
        static_assert(std::is_trivially_copyable<Element>::value, "records are copied as raw bytes");
        if (m_Cache.IsResourceImagePending())
        {
            uint32_t byteSize = m_Cache.ReadUInt32();
            uint32_t offset = m_Cache.ReadUInt32();
            const uint8_t* data = GetResourceImageData(offset, byteSize);
            m_Cache.ClearActiveResourceImage();
            c.clear();
            if (data && byteSize / sizeof(Element))
            {
                c.resize(byteSize / sizeof(Element));
                std::memcpy((void*)&c[0], data, c.size() * sizeof(Element));
            }
            return;
        }
        int32_t count = m_Cache.ReadInt32();
        c.clear();
        if (!CheckCount(count, sizeof(Element), "array"))
            return;
        c.resize(size_t(count));
        if (count)
            m_Cache.Read((void*)&c[0], size_t(count) * sizeof(Element));
    }

    // A reference is stored as (file id, path id); in a file's stream the
    // pair is translated to an instance id, a null path id to none. Inline:
    // objects hold many references, most of them null.
    void TransferPPtr(int32_t& instanceID)
    {
        int32_t fileID, pathID;
        m_Cache.ReadValuePair(fileID, pathID);
        instanceID = StoredReferenceInstanceID(fileID, pathID, m_Options);
    }
    // The instance id a stored reference reads as under `options`: the
    // file id itself without file references, none for a null path id, else
    // the object's id as the persistent manager knows it. Every reader of
    // stored references translates them here.
    static int32_t StoredReferenceInstanceID(int32_t fileID, int32_t pathID, uint32_t options)
    {
        if (!(options & kTransferFileRefs))
            return fileID;
        if (pathID == 0)
            return 0;
        return TranslateFileReference(fileID, pathID);
    }
    void ReadRaw(void* dst, size_t size) { m_Cache.Read(dst, size); }
    // Bytes without a type (their count read before with ReadArraySize):
    // read into dst, or skipped when dst is null, then aligned. Nothing at
    // all for a length of 0.
    void VisitTypelessData(uint32_t length, void* dst)
    {
        if (length == 0)
            return;
        m_Cache.Read(dst, length);
        Align();
    }
    int32_t ReadArraySize() { return m_Cache.ReadInt32(); }
    // Moves to the next multiple of 4 of the absolute stream position.
    void Align() { m_Cache.Skip((4 - (m_Cache.GetPosition() & 3)) & 3); }

    // Bulk data kept beside the stream: (offset, size) inside the active
    // resource image, or null with the error logged when no image is loaded
    // or the range lies outside it.
    const uint8_t* GetResourceImageData(uint32_t offset, uint32_t size);

private:
    bool CheckCount(int32_t count, size_t minElementSize, const char* what);
    static int32_t TranslateFileReference(int32_t fileID, int32_t pathID);

    // An array stored in the resource image: the stream holds (byte size,
    // offset). Plain byte-copyable elements are taken from the image; the
    // containers of engine objects are left as they were.
    template <class C> void ReadResourceImageArray(C& c)
    {
        typedef typename C::value_type Element;
        uint32_t byteSize = m_Cache.ReadUInt32();
        uint32_t offset = m_Cache.ReadUInt32();
        const uint8_t* data = GetResourceImageData(offset, byteSize);
        m_Cache.ClearActiveResourceImage();
        if (data && SerializeTraits<Element>::kIsBasicType)
        {
            size_t count = byteSize / sizeof(Element);
            c.resize(count);
            if (count)
                std::memcpy((void*)&c[0], data, count * sizeof(Element));
        }
    }

    CachedReader& m_Cache;
    uint32_t m_Options;
};
