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
float Importance(const VisibleLight& record, const Vector3f& point)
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

// The set under construction: the header lives in the buffer, whose storage
// moves as pointers are appended, so it is reached through its offset.
struct SetWriter
{
    LightSetBuffer& buffer;
    size_t offset;
    ForwardLightSet& Set() { return *reinterpret_cast<ForwardLightSet*>(buffer.data() + offset); }
    const VisibleLight** Lights()
    {
        return reinterpret_cast<const VisibleLight**>(buffer.data() + offset + sizeof(ForwardLightSet));
    }
    void Append(const VisibleLight* light)
    {
        const size_t at = buffer.size();
        if (buffer.capacity() < at + sizeof(light))
            buffer.reserve(std::max(buffer.capacity() * 2, at + sizeof(light)));
        buffer.resize(at + sizeof(light));
        std::memcpy(buffer.data() + at, &light, sizeof(light));
    }
    void AddPixel(const VisibleLight* light)
    {
        // Pixel lights come before the vertex lights: insert at their end.
        Append(nullptr);
        ForwardLightSet& s = Set();
        const VisibleLight** lights = Lights();
        std::memmove(lights + s.pixelLightCount + 1, lights + s.pixelLightCount,
                     sizeof(void*) * size_t(s.vertexLightCount));
        lights[s.pixelLightCount] = light;
        ++s.pixelLightCount;
    }
    void AddVertex(const VisibleLight* light)
    {
        Append(light);
        ++Set().vertexLightCount;
    }
};
} // namespace

void ComputeLightImportance(const int32_t* lightIndices, int count, const VisibleLightSet& lights,
                            const Vector3f& point, LightImportanceList& out)
{
    out.clear();
    for (int i = 0; i < count; ++i)
        out.push_back(std::make_pair(lightIndices[i], Importance(lights.lights[size_t(lightIndices[i])], point)));
    std::sort(out.begin(), out.end(),
              [](const std::pair<int, float>& a, const std::pair<int, float>& b) { return a.second > b.second; });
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
    const int bands = (x == 0.0f && y == 0.0f && z == 0.0f) ? 1 : 9;
    for (int b = 0; b < bands; ++b)
        for (int ch = 0; ch < 3; ++ch)
            sh[3 * b + ch] += color[ch] * basis[b];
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
    // One scratch list for every renderer of the thread: no allocation per
    // object once it has grown to the light count.
    static thread_local LightImportanceList sorted;
    ComputeLightImportance(lightIndices, used, lights, node.worldAABB.m_Center, sorted);

    const size_t offset = buffer.size();
    buffer.resize(offset + sizeof(ForwardLightSet));
    SetWriter w{buffer, offset};
    {
        ForwardLightSet& s = w.Set();
        std::fill(s.sh, s.sh + 27, 0.0f);
        s.mainLight = nullptr;
        s.pixelLightCount = s.vertexLightCount = 0;
        s.lastPixelLightFade = s.lastVertexLightFade = 1.0f;
    }
    if (vertexLitOnly)
    {
        const int n = std::min(std::min(deviceMaxLights, 8), int(sorted.size()));
        for (int i = 0; i < n; ++i)
            w.AddVertex(&lights.lights[size_t(sorted[size_t(i)].first)]);
        return offset;
    }
    const uint32_t layerBit = node.renderer && node.renderer->GetLayer() >= 0 && node.renderer->GetLayer() < 32
                                  ? 1u << node.renderer->GetLayer()
                                  : 0u;
    const VisibleLight* first = lights.lights.empty() ? nullptr : &lights.lights[0];
    if (lights.hasMainLight && first && (uint32_t(first->cullingMask) & layerBit) && !first->hasCookie &&
        !(usesProbes && !dualLightmaps && first->lightmapping == kLightmappingAuto))
        w.Set().mainLight = first;
    {
        float* sh = w.Set().sh;
        sh[0] = ambient.r * 3.5449078f;
        sh[1] = ambient.g * 3.5449078f;
        sh[2] = ambient.b * 3.5449078f;
    }
    int fadeIndex = -1;
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const VisibleLight* rec = &lights.lights[size_t(sorted[i].first)];
        const bool rtOnBaked = objectLightmapped && rec->lightmapping == kLightmappingRealtimeOnly;
        ForwardLightSet& s = w.Set();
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
            w.AddPixel(rec);
            if (w.Set().pixelLightCount == pixelLightLimit && rec->renderMode != kLightRenderImportant)
                fadeIndex = int(i);
            continue;
        }
        if (objectLightmapped)
            continue;
        if (rec->type == kLightDirectional || s.vertexLightCount >= 4)
            AddLightToSH(node, *rec, s.sh, 1.0f);
        else
            w.AddVertex(rec);
    }

    const int total = int(sorted.size());
    auto imp = [&](int i) { return sorted[size_t(i)].second; };
    int lastVertex = w.Set().pixelLightCount + w.Set().vertexLightCount - 1;
    if (fadeIndex >= 1 && fadeIndex < total - 1 && imp(fadeIndex - 1) - imp(fadeIndex + 1) < 1000.0f)
    {
        const float fade = std::min(1.0f, std::max(0.0f, (imp(fadeIndex) - imp(fadeIndex + 1)) /
                                                             (imp(fadeIndex - 1) - imp(fadeIndex + 1) + 0.001f)));
        w.Set().lastPixelLightFade = fade;
        if (!objectLightmapped)
        {
            const VisibleLight* rec = &lights.lights[size_t(sorted[size_t(fadeIndex)].first)];
            if (rec->type == kLightDirectional)
                AddLightToSH(node, *rec, w.Set().sh, 1.0f - fade);
            else
            {
                // The faded pixel light also becomes the first vertex light.
                w.Append(nullptr);
                ForwardLightSet& s = w.Set();
                const VisibleLight** all = w.Lights();
                std::memmove(all + s.pixelLightCount + 1, all + s.pixelLightCount,
                             sizeof(void*) * size_t(s.vertexLightCount));
                all[s.pixelLightCount] = rec;
                ++s.vertexLightCount;
                if (s.vertexLightCount > 4)
                {
                    s.vertexLightCount = 4;
                    buffer.resize(buffer.size() - sizeof(void*));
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
            float* sh = w.Set().sh;
            for (int i = 0; i < 27; ++i)
                sh[i] += probeSH[i];
        }
    ForwardLightSet& s = w.Set();
    if (s.vertexLightCount >= 1)
    {
        s.lastVertexLightFade = 1.0f;
        const int L = lastVertex;
        if (L >= 1 && L < total - 1 && imp(L - 1) - imp(L + 1) < 1000.0f)
            s.lastVertexLightFade =
                std::min(1.0f, std::max(0.0f, (imp(L) - imp(L + 1)) / (imp(L - 1) - imp(L + 1) + 0.001f)));
    }
    return offset;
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
