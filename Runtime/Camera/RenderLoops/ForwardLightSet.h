#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Math/Color.h"

// One renderer's lighting in the forward loop: a main directional light,
// spherical-harmonics and vertex lights for the base pass, and additive
// per-pixel lights. Sets are appended back to back to a byte buffer that
// the loop owns for the frame; the light pointers follow the header
// (pixel lights first, then vertex lights).
struct ForwardLightSet
{
    float sh[27];
    const VisibleLight* mainLight;
    int pixelLightCount;
    int vertexLightCount;
    float lastPixelLightFade;
    float lastVertexLightFade;

    const VisibleLight* const* GetLights() const { return reinterpret_cast<const VisibleLight* const*>(this + 1); }
    const VisibleLight* GetPixelLight(int i) const { return GetLights()[i]; }
    const VisibleLight* GetVertexLight(int i) const { return GetLights()[pixelLightCount + i]; }
    size_t GetByteSize() const { return sizeof(*this) + sizeof(void*) * size_t(pixelLightCount + vertexLightCount); }
};

// The bytes the light selection appends its sets to, back to back. The
// room is kept apart from the size: growing the size within the room
// writes nothing (each set is copied over its bytes whole), where a byte
// vector would zero the new bytes first and take a call to do it; clearing
// keeps the room for the next frame. Bytes past the size hold whatever
// was there.
class LightSetBuffer
{
public:
    LightSetBuffer() = default;
    LightSetBuffer(size_t size, uint8_t value) : m_Room(size, value), m_Size(size) {}

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    uint8_t* data() { return m_Room.data(); }
    const uint8_t* data() const { return m_Room.data(); }
    void clear() { m_Size = 0; }
    void reserve(size_t size)
    {
        if (size > m_Room.size())
            m_Room.resize(size);
    }
    // A larger size leaves the new bytes as they were: the caller writes them.
    void resize(size_t size)
    {
        if (size > m_Room.size())
            Grow(size);
        m_Size = size;
    }
    // Adds `count` bytes at the end, to be written by the caller, and returns them.
    uint8_t* Extend(size_t count)
    {
        const size_t offset = m_Size;
        resize(offset + count);
        return m_Room.data() + offset;
    }

private:
    __attribute__((noinline)) void Grow(size_t size) { m_Room.resize(std::max(size, 2 * m_Room.size())); }

    std::vector<uint8_t> m_Room;
    size_t m_Size = 0;
};

// Takes what the light selection reads of the record's light into the
// record (its selection fields), once its type and render mode are set;
// the record of a light whose values change is taken again.
void CacheLightSelection(VisibleLight& record);

// (position in the visible set, importance), most important first.
typedef std::vector<std::pair<int, float>> LightImportanceList;
void ComputeLightImportance(const int32_t* lightIndices, int count, const VisibleLightSet& lights,
                            const Vector3f& point, LightImportanceList& out);

// Appends one set to the buffer and returns its offset there.
size_t BuildForwardLightSet(LightSetBuffer& buffer, const int32_t* lightIndices, int count,
                            const VisibleLightSet& lights, const VisibleNode& node, bool objectLightmapped,
                            bool dualLightmaps, bool vertexLitOnly, int pixelLightLimit, bool noAddPass,
                            const ColorRGBAf& ambient, int deviceMaxLights = 4);
inline const ForwardLightSet& GetForwardLightSet(const LightSetBuffer& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightSet*>(buffer.data() + offset);
}

// Appends the count and the most important lights, off-screen ones
// included, for the vertex-lit loop; returns the offset of the count.
size_t SelectVertexLitLights(LightSetBuffer& buffer, const int32_t* lightIndices, int count,
                             const VisibleLightSet& lights, const VisibleNode& node, int deviceMaxLights = 4);

// Adds one light's contribution, with a weight, to 27 SH floats.
void AddLightToSH(const VisibleNode& node, const VisibleLight& light, float sh[27], float weight);
