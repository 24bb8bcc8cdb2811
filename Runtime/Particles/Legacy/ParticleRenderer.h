#pragma once

#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Particles/Legacy/LegacyParticleTypes.h"

class ParticleEmitter;

// The render modes of the legacy renderer.
enum LegacyParticleRenderMode
{
    kLegacyBillboard = 0,
    kLegacyStretched = 1,
    kLegacySortedBillboard = 2,
    kLegacyStretchedBehind = 3,
    kLegacyHorizontalBillboard = 4,
    kLegacyVerticalBillboard = 5
};

// The vertex the renderer writes, already in camera space.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LegacyParticleVertex) == 36, "a legacy particle vertex is 36 bytes");

// Everything the quad builder needs of one draw, computed once per draw.
struct LegacyQuadSettings
{
    Matrix4x4f toCamera;                         // M: particle space to camera space
    Vector3f cameraVelocity = Vector3f(0, 0, 0); // in particle space
    int mode = kLegacyBillboard;                 // after mode 2 → 0 and 5 → 4
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;
    float cameraVelocityScale = 0.0f;
    // Perspective: the size limit at view depth z is z × sizeLimit;
    // orthographic: it is sizeLimit at every depth (by default no limit).
    bool orthographic = true;
    float sizeLimit = 1e30f;
    Vector3f axisU = Vector3f(1, 0, 0);
    Vector3f axisV = Vector3f(0, 0, 1);
    const Rectf* tiles = nullptr;
    int tileCount = 0;
    float flipbookLength = 0.0f;
};

// Writes four vertices per particle, top-left, top-right, bottom-right,
// bottom-left, into out (room for 4 × count).
void BuildLegacyParticleQuads(const Particle* particles, size_t count, const LegacyQuadSettings& settings,
                              LegacyParticleVertex* out);
// Sorts the particles farthest first by the depth row of the matrix
// (without translation), reusing a process-wide key array.
void SortLegacyParticlesByDepth(ParticleArray& particles, const Matrix4x4f& toCamera);

// Draws the particles of the emitter beside it: one camera-space quad per
// particle in one of six layouts, clamped to a largest on-screen size, with
// a flip-book tile by age, in one dynamic-buffer draw.
class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, 26, "ParticleRenderer", false)
public:
    ParticleRenderer(MemLabel label, ObjectCreationMode mode);
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    void UpdateTransformInfo() override;
    void UpdateSceneMembership() override;
    void Render(int subsetIndex, const VertexChannelMap& channels) override;

    void ParticlesChanged();
    void GenerateUVTiles();
    void SetUVTiles(const Rectf* rects, size_t count);
    const std::vector<Rectf>& GetUVTiles() const { return m_Tiles; }
    int GetTileCount() const { return m_TileCount; }
    void SetUVAnimationXTile(int n);
    void SetUVAnimationYTile(int n);
    void SetUVAnimationCycles(float c);
    int GetUVAnimationXTile() const { return m_UVAnimation.xTile; }
    int GetUVAnimationYTile() const { return m_UVAnimation.yTile; }
    float GetUVAnimationCycles() const { return m_UVAnimation.cycles; }

    // Fills the draw settings from a view matrix and camera figures; the
    // draw uses the device's view and the current camera.
    LegacyQuadSettings MakeQuadSettings(const Matrix4x4f& view, const Vector3f& cameraVelocity,
                                        const Vector3f& cameraForward, float farPlaneWidth, float farClip,
                                        bool orthographic) const;
    ParticleEmitter* FindEmitter() const;

    struct UVAnimation
    {
        int32_t xTile = 1;
        int32_t yTile = 1;
        float cycles = 1.0f;
        static const char* GetTypeString() { return "UVAnimation"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(xTile, "x Tile");
            transfer.Transfer(yTile, "y Tile");
            transfer.Transfer(cycles, "cycles");
        }
    };

    int32_t m_StretchParticles = 0;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f;
    float m_CameraVelocityScale = 0.0f;
    UVAnimation m_UVAnimation;

private:
    int32_t m_TileCount = 0;
    std::vector<Rectf> m_Tiles;
};

template <class TransferFunction> void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_UVAnimation, "UV Animation");
}
