/*
 * Moves a cloth's simulated vertices into one interleaved vertex buffer and draws it.
 * UpdateFromCloth takes new data and recomputes the bounds, and is reached from both
 * UpdateTransformInfo and Render. Render then compares the channels a draw asks for with those
 * last written or found missing, and calls FillVertexBuffer when the buffer doesn't serve. The
 * buffer comes from PostLoad, so without a graphics device there is none and Render draws nothing.
 * The visibility callbacks keep the cloth's pause count balanced.
 */
#include "Runtime/Physics/ClothRenderer.h"

#include <cstring>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Graphics/VertexChannels.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Physics/Cloth.h"

IMPLEMENT_OBJECT_SERIALIZE(ClothRenderer)

ClothRenderer::ClothRenderer(MemLabel label, ObjectCreationMode mode) : Renderer(kRendererCloth, label, mode) {}

ClothRenderer::~ClothRenderer()
{
    // The device is the one that deletes the buffer, so this step is skipped when no device
    // exists.
    if (m_VBO && IsGfxDevice())
        GetGfxDevice().DeleteVBO(m_VBO);
    m_VBO = nullptr;
}

void ClothRenderer::Reset()
{
    Renderer::Reset();
    m_PauseWhenNotVisible = true;
}

void ClothRenderer::PostLoad(int mode)
{
    Renderer::PostLoad(mode);
    if (!m_VBO && IsGfxDevice())
    {
        m_VBO = GetGfxDevice().CreateVBO();
        if (m_VBO)
        {
            m_VBO->SetVertexStreamMode(0, kVertexStreamDynamicMode);
            m_VBO->SetIndicesDynamic(true);
        }
    }
    // Zero written channels makes the next Render fill the buffer whatever it asks for.
    m_WrittenChannels = m_MissingChannels = 0;
}

// Without an interactive cloth on its game object the renderer does
// nothing at all.
Korva::InteractiveCloth* ClothRenderer::GetCloth() const
{
    Korva::GameObject* go = GetGameObjectPtr();
    return go ? static_cast<Korva::InteractiveCloth*>(
                    go->FindComponentDerivedFrom(Korva::InteractiveCloth::GetClassIDStatic()))
              : nullptr;
}

void ClothRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    Korva::InteractiveCloth* cloth = GetCloth();
    // The flag lets one hidden spell add one pause at most, so BecameVisible has exactly one to
    // give back.
    if (m_PauseWhenNotVisible && cloth && !m_PausedByVisibility)
    {
        m_PausedByVisibility = true;
        cloth->ChangePauseCount(true);
    }
}

void ClothRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    Korva::InteractiveCloth* cloth = GetCloth();
    // Tests the flag and not m_PauseWhenNotVisible: if the option is turned off while the cloth is
    // hidden, its pause is still given back.
    if (m_PausedByVisibility && cloth)
    {
        m_PausedByVisibility = false;
        cloth->ChangePauseCount(false);
    }
}

void ClothRenderer::UpdateFromCloth()
{
    Korva::InteractiveCloth* cloth = GetCloth();
    if (!cloth)
        return;
    cloth->UpdateRenderData();
    cloth->MarkKitDataTaken();
    const std::vector<Vector3f>& positions = cloth->GetRenderPositions();
    // The count the cloth reports is capped by the array's real size, so the loop below can't read
    // past the end.
    const size_t count = std::min<size_t>(cloth->GetRenderVertexCount(), positions.size());
    if (count == 0)
        m_LocalBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    else
    {
        Vector3f lo = positions[0], hi = positions[0];
        for (size_t i = 1; i < count; ++i)
        {
            lo = Min(lo, positions[i]);
            hi = Max(hi, positions[i]);
        }
        // AABB takes a centre and half extents: corners (0,0,0) and (2,4,6) give centre (1,2,3)
        // and extents (1,2,3).
        m_LocalBounds = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }
    BoundsChanged();
    m_ClothBoundsDirty = false;
}

// The cloth's vertices are already in world space: the world matrix is the
// identity and the world bounds are the cloth's own.
void ClothRenderer::UpdateTransformInfo()
{
    m_TransformInfo.worldMatrix = Matrix4x4f();
    m_TransformInfo.invScale = 1.0f;
    m_TransformInfo.transformType = 0;
    Korva::InteractiveCloth* cloth = GetCloth();
    // The dirty flag starts out true, so the first call computes bounds even when the kit has
    // delivered no vertices yet.
    if (cloth && (m_ClothBoundsDirty || cloth->GetKitVertexCount() != 0))
        UpdateFromCloth();
    m_TransformInfo.worldAABB = m_LocalBounds;
    Transform* t = GetGameObjectPtr() ? static_cast<Transform*>(GetGameObject().GetTransformPtr()) : nullptr;
    m_TransformInfo.localAABB =
        t ? InverseTransformAABB(m_LocalBounds, t->GetPosition(), t->GetRotation()) : m_LocalBounds;
}

bool ClothRenderer::FillVertexBuffer(Korva::InteractiveCloth& cloth, uint32_t requested)
{
    const std::vector<Vector3f>& positions = cloth.GetRenderPositions();
    const std::vector<Vector3f>& normals = cloth.GetRenderNormals();
    const size_t size = positions.size();
    std::vector<ColorRGBA32>& colors = cloth.GetColors();
    // The array is the cloth's own, taken by reference: vertices without a colour get opaque white
    // there, and FillVertexBuffer can then count colour as available.
    if (colors.size() != size)
        colors.resize(size, ColorRGBA32(255, 255, 255, 255));
    uint32_t available = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor);
    // An optional channel counts as available when it has one entry per position; an array of any
    // other size is treated as absent.
    if (cloth.GetUV().size() == size)
        available |= 1u << kShaderChannelTexCoord0;
    if (cloth.GetUV2().size() == size)
        available |= 1u << kShaderChannelTexCoord1;
    if (cloth.GetTangents().size() == size)
        available |= 1u << kShaderChannelTangent;
    // Positions are written even if not requested. With vertex, normal and a second UV set
    // requested but no matching UV2 array, written is vertex and normal, and missing is the second
    // UV set.
    const uint32_t written = (requested | (1u << kShaderChannelVertex)) & available;
    // Remembered so that Render doesn't refill the buffer on every draw for a channel the cloth
    // can't supply.
    m_MissingChannels = requested & ~available;

    const uint32_t count = std::min<uint32_t>(cloth.GetRenderVertexCount(), uint32_t(size));
    const int stride = VertexStrideForChannels(written);
    // Vertices are interleaved, one stride each: with a stride of 24, vertex 2 starts at byte 48.
    m_Vertices.assign(size_t(stride) * count, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t* v = m_Vertices.data() + size_t(i) * size_t(stride);
        const auto put = [&](int channel, const void* data)
        {
            if (written & (1u << channel))
                std::memcpy(v + VertexChannelOffset(written, channel), data, size_t(VertexChannelByteSize(channel)));
        };
        put(kShaderChannelVertex, &positions[i]);
        put(kShaderChannelNormal, &normals[i]);
        put(kShaderChannelColor, &colors[i]);
        // The test is needed although put repeats it: the argument is evaluated first and would
        // index an array that may be empty.
        if (written & (1u << kShaderChannelTexCoord0))
            put(kShaderChannelTexCoord0, &cloth.GetUV()[i]);
        if (written & (1u << kShaderChannelTexCoord1))
            put(kShaderChannelTexCoord1, &cloth.GetUV2()[i]);
        if (written & (1u << kShaderChannelTangent))
            put(kShaderChannelTangent, &cloth.GetTangents()[i]);
    }
    VertexBufferData data;
    // Channels that aren't written keep an all-zero description.
    std::memset(&data, 0, sizeof(data));
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (written & (1u << c))
            data.channels[c] = VertexChannelInfo{0, uint8_t(VertexChannelOffset(written, c)),
                                                 uint8_t(VertexChannelFormat(c)), uint8_t(VertexChannelDimension(c))};
    data.source.data = m_Vertices.data();
    data.source.vertexCount = count;
    data.source.streams[0].channelMask = written;
    data.source.streams[0].offset = 0;
    data.source.streams[0].stride = uint32_t(stride);
    m_VBO->SetVertexStreamMode(0, kVertexStreamMappable);
    m_VBO->UpdateVertexData(data);
    IndexBufferData indices;
    indices.indices = cloth.GetRenderIndices().data();
    indices.count = std::min<uint32_t>(cloth.GetRenderIndexCount(), uint32_t(cloth.GetRenderIndices().size()));
    m_VBO->UpdateIndexData(indices);
    m_WrittenChannels = written;
    return true;
}

void ClothRenderer::Render(int, const VertexChannelMap& channels)
{
    Korva::InteractiveCloth* cloth = GetCloth();
    if (!cloth || !m_VBO || (cloth->GetSimulationVertexCount() == 0 && cloth->GetKitVertexCount() == 0))
        return;
    const uint32_t requested = channels.sourceMask;
    // Read before UpdateFromCloth, which marks the kit's data as taken.
    const bool fresh = cloth->GetKitVertexCount() != 0;
    // Refills for a requested channel neither written nor known to be missing, for new cloth data,
    // for lost buffer contents, or when nothing has been written yet.
    if ((requested & ~m_WrittenChannels & ~m_MissingChannels) || fresh || m_VBO->IsVertexBufferLost() ||
        m_WrittenChannels == 0)
    {
        // Must come before the fill, which copies from the render arrays refreshed here.
        if (fresh)
            UpdateFromCloth();
        if (!FillVertexBuffer(*cloth, requested))
            return;
    }
    if (const MaterialPropertyBlock* block = GetCustomProperties())
        GetGfxDevice().SetCustomProperties(*block);
    const uint32_t indexCount =
        std::min<uint32_t>(cloth->GetRenderIndexCount(), uint32_t(cloth->GetRenderIndices().size()));
    if (indexCount == 0)
        return;
    m_VBO->DrawVBO(channels, 0, indexCount, kPrimitiveTriangles, 0, cloth->GetRenderVertexCount());
}
