#pragma once

#include <cstddef>
#include <cstdint>

// The value and link types of kinvora constants. Every structure keeps its
// natural layout (each member at a multiple of its alignment: 4 for 32-bit
// values and links, 1 for bools, 16 for float4 and xform), so the bytes of a
// constant are the same wherever it is built or copied.
namespace kinvora
{
// A self-relative link: the signed distance from the offset word to the
// target, 0 for none, and a second word that completes the 8-byte link.
// That word is written 0 and never read: resolving always recomputes the
// target from the offset, so a constant moved with one byte copy stays valid
// and no address is ever stored in it.
template <class T> class OffsetPtr
{
public:
    OffsetPtr() = default;
    // A copy keeps the distance, not the target: copying a link alone makes it
    // point the same distance from its new place.
    OffsetPtr(const OffsetPtr&) = default;
    OffsetPtr& operator=(const OffsetPtr&) = default;

    T* Get() const
    {
        return m_Offset ? reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + m_Offset)
                        : nullptr;
    }
    // False when the distance does not fit the 32-bit offset (the link then
    // stays as it was).
    bool Set(const T* target)
    {
        if (!target)
        {
            m_Offset = 0;
            return true;
        }
        ptrdiff_t distance = reinterpret_cast<const char*>(target) - reinterpret_cast<const char*>(this);
        if (distance > INT32_MAX || distance < INT32_MIN || distance == 0)
            return false;
        m_Offset = int32_t(distance);
        return true;
    }
    bool IsNull() const { return m_Offset == 0; }
    int32_t GetOffset() const { return m_Offset; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

private:
    int32_t m_Offset = 0;
    uint32_t m_Reserved = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 8 && alignof(OffsetPtr<int>) == 4, "links are two 32-bit words");

struct alignas(16) float4
{
    float x = 0, y = 0, z = 0, w = 0;
    float4() = default;
    float4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    static const char* TypeName() { return "float4"; }
};
static_assert(sizeof(float4) == 16 && alignof(float4) == 16, "float4 layout");

// Translation (w 0), rotation quaternion and scale (w 1); identity by
// default.
struct alignas(16) xform
{
    float4 t{0, 0, 0, 0};
    float4 q{0, 0, 0, 1};
    float4 s{1, 1, 1, 1};
    static const char* TypeName() { return "xform"; }
};
static_assert(sizeof(xform) == 48 && alignof(xform) == 16, "xform layout");

// N elements stored inside the structure; the stream carries N first.
template <class T, uint32_t N> struct staticvector
{
    T data[N];
    static const uint32_t kCapacity = N;
    T& operator[](size_t i) { return data[i]; }
    const T& operator[](size_t i) const { return data[i]; }
    uint32_t size() const { return N; }
};

// A record's plain fixed array seen as the staticvector it is stored as (the
// same bytes: N elements and nothing else).
template <class T, size_t N> staticvector<T, uint32_t(N)>& AsStaticVector(T (&array)[N])
{
    static_assert(sizeof(staticvector<T, uint32_t(N)>) == sizeof(T) * N, "same bytes");
    return reinterpret_cast<staticvector<T, uint32_t(N)>&>(array);
}
} // namespace kinvora
