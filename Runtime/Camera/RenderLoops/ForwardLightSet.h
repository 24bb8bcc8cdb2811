#pragma once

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

typedef std::vector<uint8_t> LightSetBuffer;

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
