#pragma once

#include <cstring>
#include <string>
#include <type_traits>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/BlobWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/KinvoraTypes.h"

// The serialisation of kinvora constants. Each structure lists its members
// once in a template Transfer(c) through c.Field / c.Array; the same list
// serves the four passes of the engine (describe, write, read, remap) and the
// blob copy. Pointees and arrays that a pass creates come from the allocator
// the owner hands over.
namespace kinvora
{
// The visitor of a blob copy: the engine's blob writer, plus the cursor of
// every open structure so that members land at their natural offsets.
class BlobVisitor
{
public:
    explicit BlobVisitor(BlobWriter& writer) : m_Writer(writer) {}
    BlobWriter& Writer() { return m_Writer; }
    void Push(uint32_t size, const void* source, uint32_t alignment)
    {
        m_Writer.Push(size, source, alignment);
        m_Cursors.push_back(0);
    }
    void Pop()
    {
        m_Writer.Pop();
        m_Cursors.pop_back();
    }
    uint32_t Cursor() const { return m_Cursors.back(); }
    void PadTo(uint32_t position)
    {
        static const uint8_t kZeros[16] = {};
        while (Cursor() < position)
        {
            uint32_t n = position - Cursor() > 16 ? 16 : position - Cursor();
            Write(kZeros, n);
        }
    }
    void AlignTo(uint32_t alignment) { PadTo((Cursor() + alignment - 1) & ~(alignment - 1)); }
    void Write(const void* data, uint32_t size)
    {
        m_Writer.WriteBytes(data, size);
        m_Cursors.back() += size;
    }
    void Link(bool nonNull, uint32_t alignment)
    {
        AlignTo(4);
        m_Writer.WriteLink(nonNull, alignment);
        m_Cursors.back() += 8;
    }

private:
    BlobWriter& m_Writer;
    dynamic_array<uint32_t> m_Cursors{kMemTempAlloc};
};

template <class T> constexpr uint32_t ConstantAlignment()
{
    return alignof(T) >= 16 ? 16u : 4u;
}

template <class T> struct IsOffsetLink : std::false_type
{
};
template <class T> struct IsOffsetLink<OffsetPtr<T>> : std::true_type
{
};

template <class T> struct IsConstantScalar
{
    static const bool value = std::is_same<T, int32_t>::value || std::is_same<T, uint32_t>::value ||
                              std::is_same<T, float>::value || std::is_same<T, bool>::value;
};

template <class TF> class ConstantTransfer
{
public:
    enum Kind
    {
        kDescribe,
        kWrite,
        kRead,
        kRemap,
        kBlob
    };
    static constexpr Kind kKind = std::is_same<TF, TypeTreeBuilder>::value      ? kDescribe
                                  : std::is_same<TF, BinaryStreamWriter>::value ? kWrite
                                  : std::is_same<TF, BinaryStreamReader>::value ? kRead
                                  : std::is_same<TF, BlobVisitor>::value        ? kBlob
                                                                                : kRemap;

    ConstantTransfer(TF& visitor, memory::Allocator* allocator) : m_Visitor(visitor), m_Allocator(allocator) {}
    TF& Visitor() { return m_Visitor; }
    memory::Allocator* GetAllocator() { return m_Allocator; }
    bool IsReading() const { return kKind == kRead; }
    bool IsWriting() const { return kKind == kWrite; }
    // False once a read met data that does not fit its stream.
    bool Failed() const
    {
        if constexpr (kKind == kRead)
            return const_cast<TF&>(m_Visitor).HasFailed();
        return false;
    }

    // A whole structure as a named node (the root and structure members).
    template <class T> void Struct(T& value, const char* name)
    {
        if constexpr (kKind == kDescribe)
        {
            m_Visitor.BeginNode(name, T::TypeName(), &value, 0);
            value.Transfer(*this);
            m_Visitor.EndNode();
        }
        else if constexpr (kKind == kBlob)
        {
            m_Visitor.AlignTo(alignof(T));
            uint32_t start = m_Visitor.Cursor();
            value.Transfer(*this);
            m_Visitor.PadTo(start + uint32_t(sizeof(T)));
        }
        else if constexpr (kKind != kRemap)
            value.Transfer(*this);
    }

    template <class T> void Field(T& value, const char* name)
    {
        if constexpr (IsConstantScalar<T>::value)
            Scalar(value, name);
        else
            Struct(value, name);
    }

    void Field(float4& value, const char* name) { Float4(value, name); }
    void Field(xform& value, const char* name)
    {
        if constexpr (kKind == kDescribe)
        {
            m_Visitor.BeginNode(name, "xform", &value, 0);
            Float4(value.t, "t");
            Float4(value.q, "q");
            Float4(value.s, "s");
            m_Visitor.EndNode();
        }
        else if constexpr (kKind == kBlob)
        {
            m_Visitor.AlignTo(16);
            m_Visitor.Write(&value, sizeof(xform));
        }
        else if constexpr (kKind != kRemap)
        {
            Float4(value.t, "t");
            Float4(value.q, "q");
            Float4(value.s, "s");
        }
    }

    // A link to one structure: a missing pointee is created from the
    // allocator before a write or read, so a stream always holds it.
    template <class T> void Field(OffsetPtr<T>& link, const char* name)
    {
        if constexpr (kKind == kDescribe)
        {
            m_Visitor.BeginNode(name, "OffsetPtr", &link, 0);
            T prototype{};
            Struct(prototype, "data");
            m_Visitor.EndNode();
        }
        else if constexpr (kKind == kBlob)
        {
            T* target = link.Get();
            m_Visitor.Link(target != nullptr, alignof(T));
            if (target)
            {
                m_Visitor.Push(uint32_t(sizeof(T)), target, alignof(T));
                target->Transfer(*this);
                m_Visitor.PadTo(uint32_t(sizeof(T)));
                m_Visitor.Pop();
            }
        }
        else if constexpr (kKind == kWrite || kKind == kRead)
        {
            T* target = link.Get();
            if (!target && m_Allocator)
            {
                target = memory::Construct<T>(*m_Allocator, ConstantAlignment<T>());
                if (target && !link.Set(target))
                    target = nullptr;
            }
            if (target)
                target->Transfer(*this);
            else
            {
                // No memory for the pointee: the stream is still consumed (or
                // a default written) so the fields after it stay in place.
                T scratch{};
                scratch.Transfer(*this);
            }
        }
    }

    // A counted array: a 32-bit count member and the link to its elements.
    template <class T> void Array(uint32_t& count, OffsetPtr<T>& link, const char* name)
    {
        if constexpr (kKind == kDescribe)
        {
            m_Visitor.BeginNode(name, "vector", &link, 0);
            m_Visitor.BeginArray("Array", "Array", &count, 0);
            T prototype{};
            Field(prototype, "data");
            m_Visitor.EndArray();
            m_Visitor.EndNode();
        }
        else if constexpr (kKind == kBlob)
        {
            Scalar(count, "count");
            BlobElements(count, link);
        }
        else if constexpr (kKind == kWrite)
        {
            T* elements = link.Get();
            uint32_t n = elements ? count : 0;
            m_Visitor.WriteArraySize(int32_t(n));
            for (uint32_t i = 0; i < n; ++i)
                Field(elements[i], "data");
        }
        else if constexpr (kKind == kRead)
        {
            CachedReader& cache = m_Visitor.GetCachedReader();
            if (cache.IsResourceImagePending())
            {
                // The elements live in the resource image; the member is left
                // as it was.
                uint32_t imageCount = cache.ReadUInt32();
                uint32_t offset = cache.ReadUInt32();
                m_Visitor.GetResourceImageData(offset, imageCount);
                cache.ClearActiveResourceImage();
                return;
            }
            int32_t stored = cache.ReadInt32();
            if (!CheckCount(stored, MinimumElementStreamSize<T>(), name))
            {
                count = 0;
                link.Set(nullptr);
                return;
            }
            count = uint32_t(stored);
            T* elements =
                m_Allocator ? memory::ConstructArray<T>(*m_Allocator, count, ConstantAlignment<T>()) : nullptr;
            if (count && (!elements || !link.Set(elements)))
            {
                ErrorString(std::string("Kinvora constant: no memory for array '") + name + "'");
                cache.MarkFailed();
                count = 0;
                link.Set(nullptr);
                return;
            }
            if (!count)
            {
                link.Set(nullptr);
                return;
            }
            if constexpr (IsConstantScalar<T>::value && sizeof(T) == 4)
                cache.Read(elements, size_t(count) * 4);
            else
                for (uint32_t i = 0; i < count && !cache.HasFailed(); ++i)
                    Field(elements[i], "data");
        }
    }

    // A second array that uses the count member of an earlier one (the
    // animator memory's per-layer arrays). Working memory is only ever
    // blob-copied, never stored, so no other pass takes it.
    template <class T> void SharedCountArray(uint32_t count, OffsetPtr<T>& link, const char* name)
    {
        static_assert(kKind == kBlob || kKind == kDescribe, "shared-count arrays are only blob-copied");
        if constexpr (kKind == kDescribe)
        {
            m_Visitor.BeginNode(name, "vector", &link, 0);
            m_Visitor.BeginArray("Array", "Array", nullptr, 0);
            T prototype{};
            Field(prototype, "data");
            m_Visitor.EndArray();
            m_Visitor.EndNode();
        }
        else
            BlobElements(count, link);
    }

    template <class T, uint32_t N> void Field(staticvector<T, N>& vector, const char* name)
    {
        if constexpr (kKind == kDescribe)
        {
            m_Visitor.BeginNode(name, "staticvector", &vector, 0);
            m_Visitor.BeginArray("Array", "Array", nullptr, 0);
            T prototype{};
            Field(prototype, "data");
            m_Visitor.EndArray();
            m_Visitor.EndNode();
        }
        else if constexpr (kKind == kBlob)
        {
            m_Visitor.AlignTo(alignof(T) > 4 ? alignof(T) : (sizeof(T) == 1 ? 1 : 4));
            uint32_t start = m_Visitor.Cursor();
            for (uint32_t i = 0; i < N; ++i)
            {
                m_Visitor.PadTo(start + uint32_t(sizeof(T) * i));
                ElementContent(vector.data[i]);
            }
            m_Visitor.PadTo(start + uint32_t(sizeof(T) * N));
        }
        else if constexpr (kKind == kWrite)
        {
            m_Visitor.WriteArraySize(int32_t(N));
            for (uint32_t i = 0; i < N; ++i)
                Field(vector.data[i], "data");
        }
        else if constexpr (kKind == kRead)
        {
            CachedReader& cache = m_Visitor.GetCachedReader();
            int32_t stored = cache.ReadInt32();
            if (!CheckCount(stored, MinimumElementStreamSize<T>(), name))
                return;
            // At most N elements are kept; the surplus is read past and
            // dropped.
            for (int32_t i = 0; i < stored && !cache.HasFailed(); ++i)
            {
                if (uint32_t(i) < N)
                    Field(vector.data[i], "data");
                else
                {
                    T surplus{};
                    Field(surplus, "data");
                }
            }
        }
    }

    // The type-tree version of the structure being described.
    void Version(int version)
    {
        if constexpr (kKind == kDescribe)
            m_Visitor.SetVersion(version);
    }

    // Pads the stream to 4 bytes (after structures that end in bools and at
    // the end of a root constant).
    void AlignStream()
    {
        if constexpr (kKind == kDescribe || kKind == kWrite || kKind == kRead)
            m_Visitor.Align();
    }

private:
    template <class T> void Scalar(T& value, const char* name)
    {
        if constexpr (kKind == kBlob)
        {
            m_Visitor.AlignTo(alignof(T));
            m_Visitor.Write(&value, sizeof(T));
        }
        else if constexpr (kKind != kRemap)
            m_Visitor.Transfer(value, name);
    }

    void Float4(float4& value, const char* name)
    {
        if constexpr (kKind == kDescribe)
        {
            m_Visitor.BeginNode(name, "float4", &value, 0);
            m_Visitor.Transfer(value.x, "x");
            m_Visitor.Transfer(value.y, "y");
            m_Visitor.Transfer(value.z, "z");
            m_Visitor.Transfer(value.w, "w");
            m_Visitor.EndNode();
        }
        else if constexpr (kKind == kBlob)
        {
            m_Visitor.AlignTo(16);
            m_Visitor.Write(&value, sizeof(float4));
        }
        else if constexpr (kKind != kRemap)
        {
            m_Visitor.Transfer(value.x, "x");
            m_Visitor.Transfer(value.y, "y");
            m_Visitor.Transfer(value.z, "z");
            m_Visitor.Transfer(value.w, "w");
        }
    }

    // The link of a counted array and, when it has elements, the elements
    // appended at their alignment.
    template <class T> void BlobElements(uint32_t count, OffsetPtr<T>& link)
    {
        T* elements = link.Get();
        bool nonNull = elements && count > 0;
        m_Visitor.Link(nonNull, alignof(T));
        if (nonNull)
        {
            m_Visitor.Push(uint32_t(sizeof(T) * count), elements, alignof(T));
            for (uint32_t i = 0; i < count; ++i)
            {
                m_Visitor.PadTo(uint32_t(sizeof(T) * i));
                ElementContent(elements[i]);
            }
            m_Visitor.PadTo(uint32_t(sizeof(T) * count));
            m_Visitor.Pop();
        }
    }

    // An array element in a blob: its members at their offsets from the
    // element's own start (a link element carries its pointee along).
    template <class T> void ElementContent(T& element)
    {
        if constexpr (IsConstantScalar<T>::value)
            Scalar(element, "data");
        else if constexpr (std::is_same<T, float4>::value || std::is_same<T, xform>::value || IsOffsetLink<T>::value)
            Field(element, "data");
        else
        {
            uint32_t start = m_Visitor.Cursor();
            element.Transfer(*this);
            m_Visitor.PadTo(start + uint32_t(sizeof(T)));
        }
    }

    template <class T> static constexpr size_t MinimumElementStreamSize()
    {
        if constexpr (std::is_same<T, bool>::value)
            return 1;
        else
            return 4;
    }

    // A stored count must be non-negative and fit the bytes that remain at
    // the element's smallest stored size (which also keeps count x size
    // within 32 bits for every stream the engine can hold).
    bool CheckCount(int32_t stored, size_t minimumElementSize, const char* name)
    {
        CachedReader& cache = m_Visitor.GetCachedReader();
        if (stored >= 0 && uint64_t(stored) * minimumElementSize <= cache.GetRemaining())
            return true;
        ErrorString(std::string("Kinvora constant: the count ") + std::to_string(stored) + " of '" + name +
                    "' does not fit the stream");
        cache.MarkFailed();
        return false;
    }

    TF& m_Visitor;
    memory::Allocator* m_Allocator;
};

// Reserves one block of the size a stored constant recorded for itself, so
// that the whole constant is read into it; a recorded size far beyond what
// the stream still holds (damaged data) reserves nothing and the constant
// takes ordinary blocks.
template <class TF> void ReserveRecordedConstant(TF& visitor, memory::ChainedAllocator& allocator, uint32_t size)
{
    if (!size)
        return;
    if constexpr (std::is_same<TF, BinaryStreamReader>::value)
        if (uint64_t(size) > uint64_t(visitor.GetCachedReader().GetRemaining()) * 4 + 16384)
            return;
    allocator.Reserve(size);
}

// Runs a constant's members through one engine pass, with its pointees
// coming from `allocator`.
template <class T, class TF> void TransferConstant(T& root, const char* name, TF& visitor, memory::Allocator* allocator)
{
    ConstantTransfer<TF> transfer(visitor, allocator);
    transfer.Struct(root, name);
}

// Copies a constant into one contiguous relocatable block: the root at 0, then
// depth-first every pointee at its alignment after what was written before.
// The block comes from `allocator` (alignment 16); its size is returned.
template <class T> T* BlobCopy(T& root, memory::Allocator& allocator, uint32_t* size)
{
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    BlobWriter writer(bytes, BlobWriter::kNativeTarget);
    BlobVisitor visitor(writer);
    visitor.Push(uint32_t(sizeof(T)), &root, alignof(T));
    ConstantTransfer<BlobVisitor> transfer(visitor, nullptr);
    root.Transfer(transfer);
    visitor.PadTo(uint32_t(sizeof(T)));
    visitor.Pop();
    if (size)
        *size = uint32_t(bytes.size());
    void* block = allocator.Allocate(uint32_t(bytes.size()), 16);
    if (!block)
        return nullptr;
    std::memcpy(block, bytes.data(), bytes.size());
    return static_cast<T*>(block);
}

// The bytes of a blob copy, for writers and tests.
template <class T> void BlobBytes(T& root, dynamic_array<uint8_t>& bytes)
{
    BlobWriter writer(bytes, BlobWriter::kNativeTarget);
    BlobVisitor visitor(writer);
    visitor.Push(uint32_t(sizeof(T)), &root, alignof(T));
    ConstantTransfer<BlobVisitor> transfer(visitor, nullptr);
    root.Transfer(transfer);
    visitor.PadTo(uint32_t(sizeof(T)));
    visitor.Pop();
}
} // namespace kinvora
