/*
 * Lets tests run a value type's own Transfer method against three interchangeable targets. Each
 * target passes numbers through directly, walks the elements of a dynamic_array, and hands itself
 * to the Transfer method of other types, which calls back for each member. Because one method
 * drives both writing and reading, the fields keep the same order in both directions.
 */
#pragma once

// Small transfer functions for the tests of persistent value types: one
// records the field tree (names, type names, meta flags, alignment), the
// other two write and read a little-endian byte stream the way the binary
// passes do (arrays as an int32 count and their elements, Align pads the
// stream to 4 bytes).

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"

namespace TransferTest
{
// The pointer only selects the overload and is never read. A number type without an overload here,
// such as double, does not compile in Recorder.
inline const char* PrimitiveTypeName(const float*)
{
    return "float";
}
inline const char* PrimitiveTypeName(const int32_t*)
{
    return "int";
}
inline const char* PrimitiveTypeName(const uint32_t*)
{
    return "unsigned int";
}
inline const char* PrimitiveTypeName(const uint16_t*)
{
    return "UInt16";
}
inline const char* PrimitiveTypeName(const uint8_t*)
{
    return "UInt8";
}

// Only the specialization has Element, so it may be named only in code compiled for arrays.
template <class T> struct IsDynamicArray : std::false_type
{
};
template <class T, size_t A> struct IsDynamicArray<dynamic_array<T, A>> : std::true_type
{
    typedef T Element;
};

// Fields form a flat list, parents before their children; depth alone carries the tree, with 0 for
// the outermost value.
struct Field
{
    int depth;
    std::string name; // "<align>" for an alignment request
    std::string type;
    int metaFlags;
};

class Recorder
{
public:
    std::vector<Field> fields;

    bool IsReading() const { return false; }
    void SetVersion(int) {}
    void Align() { fields.push_back(Field{m_Depth, "<align>", "", 0}); }

    template <class T> void Transfer(T& value, const char* name, int metaFlags = 0)
    {
        // if constexpr discards the other branches for each T, so a float does not need
        // GetTypeString or a Transfer method.
        if constexpr (std::is_arithmetic_v<T>)
            fields.push_back(Field{m_Depth, name, PrimitiveTypeName(&value), metaFlags});
        else if constexpr (IsDynamicArray<T>::value)
        {
            fields.push_back(Field{m_Depth, name, "vector", metaFlags});
            ++m_Depth;
            // One default-constructed element describes the element type, so the record is the
            // same for an empty array as for a long one.
            typename IsDynamicArray<T>::Element element;
            Transfer(element, "data");
            --m_Depth;
        }
        else
        {
            fields.push_back(Field{m_Depth, name, T::GetTypeString(), metaFlags});
            ++m_Depth;
            value.Transfer(*this);
            --m_Depth;
        }
    }

    // The field names at one depth, in order, alignment marks included.
    std::vector<std::string> NamesAtDepth(int depth) const
    {
        // Children of different parents at this depth end up in one list.
        std::vector<std::string> names;
        for (const Field& f : fields)
            if (f.depth == depth)
                names.push_back(f.name);
        return names;
    }

private:
    int m_Depth = 0;
};

class Writer
{
public:
    std::vector<uint8_t> bytes;

    bool IsReading() const { return false; }
    void SetVersion(int) {}
    void Align()
    {
        // Five bytes grow to eight; a size that is already a multiple of 4 stays.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }

    template <class T> void Transfer(T& value, const char*, int = 0)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            // Copies the value as it lies in memory, so the byte order is that of the machine
            // running the test.
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
            bytes.insert(bytes.end(), p, p + sizeof(T));
        }
        else if constexpr (IsDynamicArray<T>::value)
        {
            // The count goes first because Reader must size its array before the elements arrive.
            // Three uint16_t values take 4 + 6 = 10 bytes, or 12 after Align.
            int32_t count = int32_t(value.size());
            Transfer(count, "size");
            for (size_t i = 0; i < value.size(); ++i)
                Transfer(value[i], "data");
        }
        else
            value.Transfer(*this);
    }
};

class Reader
{
public:
    // Keeps a reference, not a copy, so the byte vector must outlive the reader.
    explicit Reader(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}

    bool IsReading() const { return true; }
    void SetVersion(int) {}
    size_t Position() const { return m_Pos; }
    // Rounds up to the next multiple of 4, 5 to 8 and 8 to 8, and so skips exactly the padding
    // that Writer adds.
    void Align() { m_Pos = (m_Pos + 3) & ~size_t(3); }

    template <class T> void Transfer(T& value, const char*, int = 0)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            // The position need not be aligned for T, hence memcpy. The stream must still hold
            // sizeof(T) bytes from here on.
            std::memcpy(&value, m_Bytes.data() + m_Pos, sizeof(T));
            m_Pos += sizeof(T);
        }
        else if constexpr (IsDynamicArray<T>::value)
        {
            int32_t count = 0;
            Transfer(count, "size");
            value.resize(size_t(count));
            for (size_t i = 0; i < value.size(); ++i)
                Transfer(value[i], "data");
        }
        else
            value.Transfer(*this);
    }

private:
    const std::vector<uint8_t>& m_Bytes;
    size_t m_Pos = 0;
};
} // namespace TransferTest
