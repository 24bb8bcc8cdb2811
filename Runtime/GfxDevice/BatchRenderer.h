#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"

class BaseRenderer;
struct VertexChannelMap;

// One queued draw: a renderer's subset placed by its world matrix.
struct BatchEntry
{
    Matrix4x4f matrix;
    BaseRenderer* renderer;
    int32_t subsetIndex;
    int32_t transformType;
};

// Renderer kinds that have a batch routine of their own.
enum BatchRendererKind
{
    kBatchKindMesh = 1,
    kBatchKindSprite = 4,
    kBatchKindParticleSystem = 8
};

// The render mode of a particle system renderer that keeps it out of
// batches.
const int kBatchExcludedParticleRenderMode = 4;

typedef void (*BatchDrawFunction)(const BatchEntry* entries, int count, const VertexChannelMap* channels);

// What the collector needs of the renderer classes, which sit above the
// device: a renderer's kind byte and render mode, its own render operation,
// and the batch routine of each kind. The renderer modules install them at
// start-up.
struct BatchRendererServices
{
    int (*rendererKind)(const BaseRenderer* renderer) = nullptr;
    int (*renderMode)(const BaseRenderer* renderer) = nullptr;
    void (*render)(BaseRenderer* renderer, int subsetIndex, const VertexChannelMap& channels) = nullptr;
    BatchDrawFunction drawMeshBatch = nullptr;
    BatchDrawFunction drawSpriteBatch = nullptr;
    BatchDrawFunction drawParticleBatch = nullptr;
};
void SetBatchRendererServices(const BatchRendererServices& services);
const BatchRendererServices& GetBatchRendererServices();

// Collects consecutive draws that may share one batched draw: the render
// loops add their draws and flush when their pass changes. A run holds one
// channel map and one renderer kind; a draw that cannot be batched is drawn
// at once.
class BatchRenderer
{
public:
    BatchRenderer();
    void Add(BaseRenderer* renderer, int subsetIndex, const VertexChannelMap* channels, const Matrix4x4f& world,
             int transformType);
    void Flush();

    int GetEntryCount() const { return int(m_Entries.size()); }

private:
    std::vector<BatchEntry> m_Entries;
    const VertexChannelMap* m_Channels = nullptr;
    uint8_t m_RunRendererKind = 0;
};
