#include "Runtime/Camera/RenderLoops/ForwardLightSet.h"

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Light.h"

namespace
{
inline __attribute__((always_inline)) float Importance(const VisibleLight& record, const Vector3f& point)
{
    const Light& light = *record.light;
    const ColorRGBAf& c = light.GetColor();
    float importance = light.GetIntensity() * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
    if (record.type == kLightDirectional)
    {
        if (light.GetShadows() != 0)
            importance *= 16.0f;
    }
    else
        importance *= light.AttenuationAt(SqrMagnitude(point - light.GetWorldPosition()));
    if (record.renderMode == kLightRenderImportant)
        importance += 1000.0f;
    else if (record.renderMode == kLightRenderNotImportant)
        importance -= 1000.0f;
    return importance;
}

// The importances of the lights, most important first. A light list is
// mostly a handful: up to 16 it is sorted by insertion in the very steps
// the library's sort takes for so few (a value before the first goes to
// the front, any other moves left past those it comes before), so the
// order, ties and all, is the one the library's sort gives; longer lists
// take the library's sort.
template <class Entry> void SortByImportance(Entry* begin, Entry* end)
{
    auto before = [](const Entry& a, const Entry& b) { return a.second > b.second; };
    if (end - begin > 16)
    {
        std::sort(begin, end, before);
        return;
    }
    if (begin == end)
        return;
    for (Entry* i = begin + 1; i < end; ++i)
    {
        const Entry value = *i;
        if (before(value, *begin))
        {
            std::move_backward(begin, i, i + 1);
            *begin = value;
            continue;
        }
        Entry* j = i;
        for (; before(value, *(j - 1)); --j)
            *j = *(j - 1);
        *j = value;
    }
}

template <class Entry>
void FillImportance(const int32_t* lightIndices, int count, const VisibleLightSet& lights, const Vector3f& point,
                    Entry* out)
{
    for (int i = 0; i < count; ++i)
    {
        out[i].first = lightIndices[i];
        out[i].second = Importance(lights.lights[size_t(lightIndices[i])], point);
    }
    SortByImportance(out, out + count);
}

// An importance list entry on the stack, left uninitialised until filled.
struct LocalImportance
{
    int first;
    float second;
};

// Room on the stack for the light lists of this many lights; longer lists
// take a thread's scratch vectors.
constexpr int kLocalLights = 32;
} // namespace

void ComputeLightImportance(const int32_t* lightIndices, int count, const VisibleLightSet& lights,
                            const Vector3f& point, LightImportanceList& out)
{
    out.resize(size_t(std::max(count, 0)));
    FillImportance(lightIndices, count, lights, point, out.data());
}

void AddLightToSH(const VisibleNode& node, const VisibleLight& record, float sh[27], float weight)
{
    const Light& light = *record.light;
    const Vector3f center = node.worldAABB.m_Center;
    Vector3f direction;
    float k = light.GetIntensity();
    if (record.type == kLightDirectional)
        direction = -light.GetWorldDirection();
    else
    {
        const Vector3f offset = light.GetWorldPosition() - center;
        const float length = Magnitude(offset);
        direction = length > 1e-5f ? offset / length : Vector3f(0, 0, 0);
        const float scale = node.invScale != 0.0f ? 1.0f / node.invScale : 1.0f;
        const float r2 = SqrMagnitude(node.localAABB.m_Extent * scale);
        const float range2 = light.GetRange() * light.GetRange();
        if (r2 > range2)
            k *= range2 / r2;
        const float d2 = std::max(SqrMagnitude(offset), r2);
        k *= light.AttenuationAt(d2);
    }
    const ColorRGBAf c = GammaToActiveColorSpace(light.GetColor());
    const float f = k * 2.0f * weight * 2.956793f;
    const float color[3] = {c.r * f, c.g * f, c.b * f};
    const float x = direction.x, y = direction.y, z = direction.z;
    const float basis[9] = {0.2820948f,
                            -0.4886025f * y,
                            0.4886025f * z,
                            -0.4886025f * x,
                            1.0925485f * x * y,
                            -1.0925485f * y * z,
                            0.9461747f * (z * z - 1.0f / 3.0f),
                            -1.0925485f * x * z,
                            0.5462742f * (x * x - y * y)};
    // A light without a direction (at the object's centre) is pure ambient:
    // it adds to the constant coefficient only.
    if (x == 0.0f && y == 0.0f && z == 0.0f)
    {
        for (int ch = 0; ch < 3; ++ch)
            sh[ch] += color[ch] * basis[0];
        return;
    }
    // Each coefficient on its own line: the 27 sums are independent.
    for (int b = 0; b < 9; ++b)
    {
        sh[3 * b + 0] += color[0] * basis[b];
        sh[3 * b + 1] += color[1] * basis[b];
        sh[3 * b + 2] += color[2] * basis[b];
    }
}

size_t BuildForwardLightSet(LightSetBuffer& buffer, const int32_t* lightIndices, int count,
                            const VisibleLightSet& lights, const VisibleNode& node, bool objectLightmapped,
                            bool dualLightmaps, bool vertexLitOnly, int pixelLightLimit, bool noAddPass,
                            const ColorRGBAf& ambient, int deviceMaxLights)
{
    LightProbes* probes = node.renderer && !node.renderer->IsIntermediateRenderer() && node.renderer->UsesLightProbes()
                              ? GetLightProbes()
                              : nullptr;
    const bool usesProbes = probes && probes->GetProbeCount() > 0;
    int used = count;
    if (!vertexLitOnly)
        for (int i = 0; i < count; ++i)
            if (lights.lights[size_t(lightIndices[i])].offScreen)
            {
                used = i;
                break;
            }
    used = std::max(used, 0);

    // The importances and the pixel lights are kept on the stack (or, for
    // long lists, in the thread's scratch vectors, grown once to the light
    // count); the set is written to the buffer once, complete. Vertex lights
    // are at most four, plus the faded pixel light before the list is cut.
    LocalImportance localSorted[kLocalLights];
    const VisibleLight* localPixel[kLocalLights];
    LocalImportance* sorted = localSorted;
    const VisibleLight** pixel = localPixel;
    if (used > kLocalLights)
    {
        static thread_local std::vector<LocalImportance> longSorted;
        static thread_local std::vector<const VisibleLight*> longPixel;
        longSorted.resize(size_t(used));
        longPixel.resize(size_t(used));
        sorted = longSorted.data();
        pixel = longPixel.data();
    }
    FillImportance(lightIndices, used, lights, node.worldAABB.m_Center, sorted);
    const VisibleLight* vertex[8];

    // Every field is set (the buffer's copy keeps its padding zero).
    ForwardLightSet s;
    for (float& coefficient : s.sh)
        coefficient = 0.0f;
    s.mainLight = nullptr;
    s.pixelLightCount = s.vertexLightCount = 0;
    s.lastPixelLightFade = s.lastVertexLightFade = 1.0f;

    auto write = [&]() {
        const size_t offset = buffer.size();
        const size_t lightBytes = sizeof(void*) * size_t(s.pixelLightCount + s.vertexLightCount);
        buffer.resize(offset + sizeof(ForwardLightSet) + lightBytes);
        uint8_t* at = buffer.data() + offset;
        ForwardLightSet& out = *reinterpret_cast<ForwardLightSet*>(at);
        std::memcpy(out.sh, s.sh, sizeof(s.sh));
        out.mainLight = s.mainLight;
        out.pixelLightCount = s.pixelLightCount;
        out.vertexLightCount = s.vertexLightCount;
        out.lastPixelLightFade = s.lastPixelLightFade;
        out.lastVertexLightFade = s.lastVertexLightFade;
        // A few pointers each: copied one by one rather than by calls.
        const VisibleLight** lightsOut = reinterpret_cast<const VisibleLight**>(at + sizeof(s));
        for (int i = 0; i < s.pixelLightCount; ++i)
            lightsOut[i] = pixel[i];
        for (int i = 0; i < s.vertexLightCount; ++i)
            lightsOut[s.pixelLightCount + i] = vertex[i];
        return offset;
    };

    if (vertexLitOnly)
    {
        const int n = std::min(std::min(deviceMaxLights, 8), used);
        for (int i = 0; i < n; ++i)
            vertex[i] = &lights.lights[size_t(sorted[i].first)];
        s.vertexLightCount = std::max(n, 0);
        return write();
    }
    const uint32_t layerBit = node.renderer && node.renderer->GetLayer() >= 0 && node.renderer->GetLayer() < 32
                                  ? 1u << node.renderer->GetLayer()
                                  : 0u;
    const VisibleLight* first = lights.lights.empty() ? nullptr : &lights.lights[0];
    if (lights.hasMainLight && first && (uint32_t(first->cullingMask) & layerBit) && !first->hasCookie &&
        !(usesProbes && !dualLightmaps && first->lightmapping == kLightmappingAuto))
        s.mainLight = first;
    s.sh[0] = ambient.r * 3.5449078f;
    s.sh[1] = ambient.g * 3.5449078f;
    s.sh[2] = ambient.b * 3.5449078f;
    int fadeIndex = -1;
    for (int i = 0; i < used; ++i)
    {
        const VisibleLight* rec = &lights.lights[size_t(sorted[i].first)];
        const bool rtOnBaked = objectLightmapped && rec->lightmapping == kLightmappingRealtimeOnly;
        if (rec == first && s.mainLight && !rtOnBaked)
            continue;
        if (!s.mainLight && rec->type == kLightDirectional && rec->renderMode != kLightRenderNotImportant &&
            !rec->hasCookie && !rtOnBaked)
        {
            s.mainLight = rec;
            continue;
        }
        const bool pixelCandidate = rec->renderMode == kLightRenderImportant ||
                                    (rec->renderMode == kLightRenderAuto && s.pixelLightCount < pixelLightLimit);
        if (pixelCandidate && !noAddPass)
        {
            pixel[s.pixelLightCount++] = rec;
            if (s.pixelLightCount == pixelLightLimit && rec->renderMode != kLightRenderImportant)
                fadeIndex = i;
            continue;
        }
        if (objectLightmapped)
            continue;
        if (rec->type == kLightDirectional || s.vertexLightCount >= 4)
            AddLightToSH(node, *rec, s.sh, 1.0f);
        else
            vertex[s.vertexLightCount++] = rec;
    }

    const int total = used;
    auto imp = [&](int i) { return sorted[i].second; };
    int lastVertex = s.pixelLightCount + s.vertexLightCount - 1;
    if (fadeIndex >= 1 && fadeIndex < total - 1 && imp(fadeIndex - 1) - imp(fadeIndex + 1) < 1000.0f)
    {
        const float fade = std::min(1.0f, std::max(0.0f, (imp(fadeIndex) - imp(fadeIndex + 1)) /
                                                             (imp(fadeIndex - 1) - imp(fadeIndex + 1) + 0.001f)));
        s.lastPixelLightFade = fade;
        if (!objectLightmapped)
        {
            const VisibleLight* rec = &lights.lights[size_t(sorted[fadeIndex].first)];
            if (rec->type == kLightDirectional)
                AddLightToSH(node, *rec, s.sh, 1.0f - fade);
            else
            {
                // The faded pixel light also becomes the first vertex light;
                // the list keeps its first four.
                std::memmove(vertex + 1, vertex, sizeof(void*) * size_t(s.vertexLightCount));
                vertex[0] = rec;
                ++s.vertexLightCount;
                if (s.vertexLightCount > 4)
                {
                    s.vertexLightCount = 4;
                    lastVertex -= 1;
                }
            }
        }
    }
    if (usesProbes)
        if (Renderer* renderer = dynamic_cast<Renderer*>(node.renderer))
        {
            float probeSH[27];
            int cell = -1;
            probes->GetInterpolatedLightProbe(renderer->GetLightProbeSamplePosition(node.worldAABB.m_Center), renderer,
                                              probeSH, cell);
            for (int i = 0; i < 27; ++i)
                s.sh[i] += probeSH[i];
        }
    if (s.vertexLightCount >= 1)
    {
        s.lastVertexLightFade = 1.0f;
        const int L = lastVertex;
        if (L >= 1 && L < total - 1 && imp(L - 1) - imp(L + 1) < 1000.0f)
            s.lastVertexLightFade =
                std::min(1.0f, std::max(0.0f, (imp(L) - imp(L + 1)) / (imp(L - 1) - imp(L + 1) + 0.001f)));
    }
    return write();
}

size_t SelectVertexLitLights(LightSetBuffer& buffer, const int32_t* lightIndices, int count,
                             const VisibleLightSet& lights, const VisibleNode& node, int deviceMaxLights)
{
    LightImportanceList sorted;
    ComputeLightImportance(lightIndices, count, lights, node.worldAABB.m_Center, sorted);
    const int n = std::min(std::min(deviceMaxLights, 8), int(sorted.size()));
    const size_t offset = buffer.size();
    buffer.resize(offset + sizeof(int) + sizeof(void*) * size_t(n));
    std::memcpy(buffer.data() + offset, &n, sizeof(int));
    for (int i = 0; i < n; ++i)
    {
        const VisibleLight* light = &lights.lights[size_t(sorted[size_t(i)].first)];
        std::memcpy(buffer.data() + offset + sizeof(int) + sizeof(void*) * size_t(i), &light, sizeof(light));
    }
    return offset;
}
