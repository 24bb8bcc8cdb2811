#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Particles/ParticleSystemModules.h"

class ParticleSystem;
struct ParticleDrawValues;

enum ParticleRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4
};

// The most particles one dynamic-buffer chunk of quads holds.
const int kParticleQuadChunk = 5333;

// One quad corner: 52 bytes, channel mask 47.
struct ParticleQuadVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
    float tangent[4];
};
static_assert(sizeof(ParticleQuadVertex) == 52, "quad vertex layout");

// The sort record of one particle: its index and its key.
struct ParticleSortKey
{
    int32_t index;
    int32_t key;
};

// Values fixed once per draw.
struct ParticleDrawContext
{
    Matrix4x4f view;
    Matrix4x4f inverseView;
    Vector3f cameraVelocity;
    int renderMode = 0;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    int tilesX = 1, tilesY = 1;
    float sizeSlope = 0.0f, sizeConstant = 1e30f;
    float tileCount = 1.0f;
    float invTilesX = 1.0f, invTilesY = 1.0f;
    Vector3f axisA, axisB;
    bool hasFrames = false;
    float cornerWeight = 0.0f;
    Vector3f baseNormal;
};

// The per-draw context from the camera, the view matrix and the renderer's
// fields; far-plane width W and perspective choose the size limit.
void BuildParticleDrawContext(ParticleDrawContext& ctx, const Matrix4x4f& view, int renderMode, float maxParticleSize,
                              float normalDirection, bool orthographic, float farWidth, float farClip,
                              const Vector3f& cameraVelocity, int tilesX, int tilesY, bool hasFrames);
// Writes 4 vertices per particle of [first, end); MV is view × simulation.
void WriteParticleQuads(ParticleQuadVertex* out, const ParticleDrawContext& ctx, const Matrix4x4f& MV,
                        const ParticleArrays& particles, const ParticleDrawValues& values, uint32_t first,
                        uint32_t end);

// Draws the particles of the particle system on its game object (and of its
// descendants without a renderer of their own) as quads or mesh copies.
class ParticleSystemRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer, 199, "ParticleSystemRenderer", false)
public:
    ParticleSystemRenderer(MemLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    // The sort keys of a mode; a mode outside 1..3 writes none and returns false.
    static bool MakeSortKeys(ParticleSortKey* keys, const Matrix4x4f& M, const ParticleArrays& particles, int mode);
    // Sorts the particles (and the values, when given) by the mode's keys.
    static void SortParticles(const Matrix4x4f& M, ParticleArrays& particles, int mode, ParticleDrawValues* values);

    void Reset() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateLocalAABB() override;
    void UpdateSceneMembership() override;
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const VertexChannelMap& channels) override;
    float GetSortingFudge() const override { return m_SortingFudge; }

    // Draws several renderers grouped by the batch renderer: groups of at
    // most 5,333 particles share one chunk.
    static void RenderBatch(ParticleSystemRenderer* const* renderers, int count, const VertexChannelMap& channels);
    static void DrawGroup(ParticleSystemRenderer* const* renderers, int first, int k, int t,
                          const VertexChannelMap& channels);

    void SetLocalAABB(const AABB& bounds);
    const AABB& GetLocalAABB() const { return m_LocalBounds; }
    AABB GetWorldAABB() override;
    void CombineBounds(ParticleSystem& system, Vector3f& boxMin, Vector3f& boxMax, bool isRoot);
    void EnableMeshAxes(ParticleSystem& system);
    int CountParticles(ParticleSystem& system);
    void RefreshMeshCache();
    void OnMeshUnloaded(Mesh* mesh);
    // Draws the family; with an output buffer the quads go there (a batched
    // chunk), else into chunks of the device's dynamic buffer. Returns the
    // number of chunks drawn.
    int DrawParticles(ParticleSystem& system, const VertexChannelMap& channels, ParticleQuadVertex* output, int n);

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    Mesh* GetMesh() const;
    void SetMesh(Mesh* mesh);

    int32_t m_RenderMode = 0;
    int32_t m_SortMode = 0;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    Mesh* m_CachedMeshes[4] = {nullptr, nullptr, nullptr, nullptr};
    std::vector<uint16_t> m_TriangleLists[4];
    ParticleMeshRef m_Meshes[4];

private:
    // Leaves the user lists of the cached meshes and clears the slots.
    void ForgetCachedMeshes();
    void GatherParticles(ParticleSystem& system, ParticleArrays& into, ParticleDrawValues& values, uint32_t& offset,
                         bool isRoot, bool meshMode);
    int DrawMeshParticles(const ParticleArrays& particles, const ParticleDrawValues& values, const Matrix4x4f& view,
                          const Matrix4x4f& simulation, const VertexChannelMap& channels);
    AABB m_LocalBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
};

template <class TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Meshes[0], "m_Mesh");
    transfer.Transfer(m_Meshes[1], "m_Mesh1");
    transfer.Transfer(m_Meshes[2], "m_Mesh2");
    transfer.Transfer(m_Meshes[3], "m_Mesh3");
}
