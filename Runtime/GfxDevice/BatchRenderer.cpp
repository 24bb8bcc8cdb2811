/*
 * Gathers consecutive draws into runs that share one channel map and one renderer kind, then hands
 * a run to the routine installed for that kind. Add closes the current run when either key
 * changes, then queues the draw if it qualifies or draws it at once; Flush draws what is queued
 * and forgets the keys. Both reach the renderer classes through the function table in s_Services,
 * a single copy for the whole process, so the table has to be installed before draws are added.
 */
#include "Runtime/GfxDevice/BatchRenderer.h"

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
BatchRendererServices s_Services;

void DrawDirect(BaseRenderer* renderer, int subsetIndex, const VertexChannelMap& channels, const Matrix4x4f& world,
                int transformType)
{
    // The render callback is not passed the matrix, so the device must hold it before the call.
    GetGfxDevice().SetWorldMatrixAndType(world, transformType);
    if (s_Services.render)
        s_Services.render(renderer, subsetIndex, channels);
}

BatchDrawFunction BatchRoutineFor(int kind)
{
    switch (kind)
    {
    case kBatchKindMesh:
        return s_Services.drawMeshBatch;
    case kBatchKindSprite:
        return s_Services.drawSpriteBatch;
    case kBatchKindParticleSystem:
        return s_Services.drawParticleBatch;
    default:
        return nullptr;
    }
}
} // namespace

void SetBatchRendererServices(const BatchRendererServices& services)
{
    s_Services = services;
}

const BatchRendererServices& GetBatchRendererServices()
{
    return s_Services;
}

BatchRenderer::BatchRenderer()
{
    m_Entries.reserve(128);
}

void BatchRenderer::Add(BaseRenderer* renderer, int subsetIndex, const VertexChannelMap* channels,
                        const Matrix4x4f& world, int transformType)
{
    if (!renderer || !channels)
        return;
    // Without the callback the kind is 0, which matches no batchable kind, and the draw goes
    // direct.
    const int kind = s_Services.rendererKind ? s_Services.rendererKind(renderer) : 0;
    // Has to come before the two keys are overwritten: Flush still needs the old channel map and
    // kind to draw the queued entries. Maps are compared by address, not by content.
    if (channels != m_Channels || kind != m_RunRendererKind)
        Flush();
    m_Channels = channels;
    m_RunRendererKind = uint8_t(kind);

    // Batched vertices are moved to world space, so coordinate generation
    // from positions or normals would see the wrong values.
    GfxDevice& device = GetGfxDevice();
    const bool texGenAllows = !device.AnyPositionTexGen() && !device.AnyNormalTexGen();
    const bool bindsPosition = (channels->targetMask & (1u << 1)) != 0;
    const bool kindAllows =
        kind == kBatchKindMesh || kind == kBatchKindSprite ||
        (kind == kBatchKindParticleSystem &&
         (s_Services.renderMode ? s_Services.renderMode(renderer) : 0) != kBatchExcludedParticleRenderMode);
    if (texGenAllows && bindsPosition && kindAllows)
    {
        BatchEntry entry;
        entry.matrix = world;
        entry.renderer = renderer;
        entry.subsetIndex = subsetIndex;
        entry.transformType = transformType;
        m_Entries.push_back(entry);
        return;
    }
    DrawDirect(renderer, subsetIndex, *channels, world, transformType);
}

void BatchRenderer::Flush()
{
    if (m_Entries.empty())
    {
        // A draw that went direct leaves the keys set with nothing queued, so they are reset here
        // too.
        m_Channels = nullptr;
        m_RunRendererKind = 0;
        return;
    }
    if (m_Entries.size() == 1)
    {
        // A run of one uses the renderer's own callback even if its kind has a batch routine.
        const BatchEntry& e = m_Entries[0];
        DrawDirect(e.renderer, e.subsetIndex, *m_Channels, e.matrix, e.transformType);
    }
    else if (BatchDrawFunction draw = BatchRoutineFor(m_RunRendererKind))
        draw(m_Entries.data(), int(m_Entries.size()), m_Channels);
    else if (m_RunRendererKind == kBatchKindMesh || m_RunRendererKind == kBatchKindSprite ||
             m_RunRendererKind == kBatchKindParticleSystem)
    {
        // A kind whose batch routine is not installed still draws its
        // entries, one by one, rather than losing them.
        for (const BatchEntry& e : m_Entries)
            DrawDirect(e.renderer, e.subsetIndex, *m_Channels, e.matrix, e.transformType);
    }
    // Clearing keeps the vector's capacity, so later runs reuse the storage.
    m_Entries.clear();
    m_Channels = nullptr;
    m_RunRendererKind = 0;
}
