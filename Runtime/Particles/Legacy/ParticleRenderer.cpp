/*
 * Draws the particles of a legacy emitter on the same game object as camera-space quads. Particle
 * changes queue a scene update, which sets visibility from the particle count and refreshes
 * bounds. At draw time the camera, the emitter's space and the renderer's fields are folded into
 * one settings record; the emitter's array is sorted if the mode asks for it, and four vertices
 * per particle go into a dynamic vertex chunk drawn with the view matrix replaced. The flip-book
 * tile table is built ahead, whenever tile counts load or change, and is only read while drawing.
 */
#include "Runtime/Particles/Legacy/ParticleRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Graphics/DynamicVBO.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

namespace
{
// Flip-book rows and columns are capped: a table of more than 256 × 256
// tiles has no use, and a file's tile counts must not make one draw
// allocate without bound.
const int kMaxLegacyTilesPerAxis = 256;

// These channels must match what LegacyWriteVertex fills in: position, normal, colour and one
// texture coordinate. Changing one without the other makes the chunk's layout disagree with
// LegacyParticleVertex.
const uint32_t kLegacyParticleChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                         (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// Evaluates just the third row of the matrix, giving camera-space z without transforming the whole
// point. Points in front of the camera have negative z.
inline float LegacyDepth(const Matrix4x4f& m, const Vector3f& p)
{
    return m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
}

inline float LegacySizeLimitAt(const LegacyQuadSettings& s, float depth)
{
    // In perspective the limit is a negative slope, so multiplying by a negative depth gives a
    // positive size that grows with distance. With a slope of -0.25, a particle at z = -10 may be
    // at most 2.5 units wide.
    return s.orthographic ? s.sizeLimit : depth * s.sizeLimit;
}

inline void LegacyWriteVertex(LegacyParticleVertex& v, const Vector3f& position, const ColorRGBA32& color, float u,
                              float t)
{
    v.position = position;
    // The corners are in camera space, so this constant normal points back towards the viewer
    // whatever way the quad is turned.
    v.normal = Vector3f(0, 0, 1);
    v.color = color;
    v.uv.x = u;
    v.uv.y = t;
}

// The stretch factor k of modes 1 and 3 for velocity v′.
inline float LegacyStretch(const LegacyQuadSettings& s, const Vector3f& v, float size)
{
    // Multiplying v by the result gives a streak of speed * velocityScale + lengthScale * size.
    // With size 0.5, speed 4, lengthScale 2 and velocityScale 0, k is 0.25 and the streak is 1
    // unit long. Near-zero or NaN speeds return 0, which avoids the division and leaves no streak.
    const float speedSq = SqrMagnitude(v);
    if (!(speedSq > 1e-5f))
        return 0.0f;
    return s.velocityScale + s.lengthScale * size / std::sqrt(speedSq);
}

// One scratch buffer shared by every renderer; it grows to the largest sort so far and is never
// shrunk, so repeated sorts don't allocate. Sorts must therefore not overlap, and entries past the
// current particle count are stale.
std::vector<float>& LegacySortKeys()
{
    static std::vector<float> keys;
    return keys;
}
} // namespace

// Writes exactly four vertices per particle, so out must have room for count * 4. Positions,
// velocities and the U and V axes are taken in the particles' simulation space, and toCamera
// carries them to camera space.
void BuildLegacyParticleQuads(const Particle* particles, size_t count, const LegacyQuadSettings& s,
                              LegacyParticleVertex* out)
{
    const Matrix4x4f& M = s.toCamera;
    for (size_t i = 0; i < count; ++i, out += 4)
    {
        const Particle& p = particles[i];
        // Texture corners, top-left first.
        float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
        if (s.tileCount >= 1 && s.tiles)
        {
            // Age runs from 0 at birth to 1 when the energy is spent. The ratio is clamped, so
            // energy above the start value counts as newborn and negative energy as fully aged; a
            // NaN ratio falls to the last branch and gives age 0.
            const float ratio = p.energy / p.startEnergy;
            float age = 1.0f - (ratio >= 0.0f ? std::min(ratio, 1.0f) : (ratio < 0.0f ? 0.0f : 1.0f));
            // A start energy of 0 (0/0 or x/0) shows the first tile.
            if (!(p.startEnergy != 0.0f))
                age = 0.0f;
            // An endless flip-book (infinite cycles from a file) shows the
            // first tile rather than converting a non-finite step.
            const float steps = std::floor(age * s.flipbookLength);
            // The modulo repeats the table over several cycles and keeps the index in range. With
            // 4 tiles and a flip-book length of 8, a particle with a quarter of its energy left
            // has age 0.75, step 6 and tile 2; at age 1, step 8 wraps to tile 0.
            const uint32_t tile = steps > 0.0f && std::isfinite(steps)
                                      ? uint32_t(std::fmod(double(steps), double(uint32_t(s.tileCount))))
                                      : 0u;
            const Rectf& r = s.tiles[tile];
            u0 = r.x;
            v0 = r.y;
            u1 = r.x + r.width;
            v1 = r.y + r.height;
        }
        Vector3f c0(0, 0, 0), c1(0, 0, 0), c2(0, 0, 0), c3(0, 0, 0);
        switch (s.mode)
        {
        case kLegacyBillboard:
        {
            const Vector3f c = M.MultiplyPoint3(p.position);
            const float h = std::min(p.size, LegacySizeLimitAt(s, c.z)) * 0.5f;
            // Unrotated particles skip the sine and cosine. The other branch gives the same
            // corners at angle 0 and turns them clockwise on screen for positive angles, in
            // radians: at a quarter turn a is 0 and b is h, so the top-left corner lands at top
            // right.
            if (p.rotation == 0.0f)
            {
                c0 = Vector3f(c.x - h, c.y + h, c.z);
                c1 = Vector3f(c.x + h, c.y + h, c.z);
                c2 = Vector3f(c.x + h, c.y - h, c.z);
                c3 = Vector3f(c.x - h, c.y - h, c.z);
            }
            else
            {
                const float a = h * std::cos(p.rotation);
                const float b = h * std::sin(p.rotation);
                c0 = Vector3f(c.x - a + b, c.y + a + b, c.z);
                c1 = Vector3f(c.x + a + b, c.y + a - b, c.z);
                c2 = Vector3f(c.x + a - b, c.y - a - b, c.z);
                c3 = Vector3f(c.x - a - b, c.y - a + b, c.z);
            }
            break;
        }
        case kLegacyHorizontalBillboard:
        {
            // 0.7071 * size is half the diagonal of the square, so the size limit is taken at the
            // farthest depth a corner could reach rather than at the centre.
            const float depth = LegacyDepth(M, p.position) - 0.70710677f * p.size;
            const float h = std::min(p.size, LegacySizeLimitAt(s, depth)) * 0.5f;
            Vector3f U = s.axisU, V = s.axisV;
            if (p.rotation != 0.0f)
            {
                // Turns both axes within their own plane. They keep their lengths and right angle,
                // so the quad spins without leaving the plane.
                const float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
                const Vector3f ru = U * cs + V * sn;
                const Vector3f rv = V * cs - U * sn;
                U = ru;
                V = rv;
            }
            c0 = M.MultiplyPoint3(p.position - U * h + V * h);
            c1 = M.MultiplyPoint3(p.position + U * h + V * h);
            c2 = M.MultiplyPoint3(p.position + U * h - V * h);
            c3 = M.MultiplyPoint3(p.position - U * h - V * h);
            break;
        }
        case kLegacyStretchedBehind:
        {
            const Vector3f v = p.velocity - s.cameraVelocity * s.cameraVelocityScale;
            const float k = LegacyStretch(s, v, p.size);
            const Vector3f P = M.MultiplyPoint3(p.position);
            const Vector3f Q = M.MultiplyPoint3(p.position - v * k);
            const float h = std::min(p.size, LegacySizeLimitAt(s, Q.z)) * 0.5f;
            // This is the x and y part of the cross product of Q and P, the normal of the plane
            // through the eye and the streak. Widening along it turns the ribbon's flat side to
            // the viewer.
            float px = P.z * Q.y - P.y * Q.z;
            float py = P.x * Q.z - P.z * Q.x;
            const float length = std::sqrt(px * px + py * py);
            if (length > 0.0f)
            {
                px = px / length * h;
                py = py / length * h;
            }
            else
                px = py = 0.0f;
            c0 = Vector3f(P.x + px, P.y + py, P.z);
            c1 = Vector3f(Q.x + px, Q.y + py, Q.z);
            c2 = Vector3f(Q.x - px, Q.y - py, Q.z);
            c3 = Vector3f(P.x - px, P.y - py, P.z);
            break;
        }
        case kLegacyStretched:
        {
            const Vector3f v = p.velocity - s.cameraVelocity * s.cameraVelocityScale;
            const float k = LegacyStretch(s, v, p.size);
            const Vector3f S = M.MultiplyPoint3(p.position);
            const Vector3f E = M.MultiplyPoint3(p.position + v * k);
            const float h = std::min(p.size, LegacySizeLimitAt(s, E.z)) * 0.5f;
            float dx = E.x - S.x, dy = E.y - S.y;
            // A streak that is almost a point on screen has no usable direction, so it is treated
            // as horizontal. The side offset becomes (0, h) and the division below stays finite.
            if (dx * dx + dy * dy < 1e-5f)
            {
                dx = 1.0f;
                dy = 0.0f;
            }
            const float length = std::sqrt(dx * dx + dy * dy);
            const float qx = -dy / length * h, qy = dx / length * h;
            c0 = Vector3f(S.x + qx, S.y + qy, S.z);
            c1 = Vector3f(E.x + qx, E.y + qy, E.z);
            c2 = Vector3f(E.x - qx, E.y - qy, E.z);
            c3 = Vector3f(S.x - qx, S.y - qy, S.z);
            break;
        }
        // An unknown mode leaves all four corners at the origin. The empty quad is still written,
        // so the vertex count stays at four per particle.
        default:
            break;
        }
        LegacyWriteVertex(out[0], c0, p.color, u0, v1);
        LegacyWriteVertex(out[1], c1, p.color, u1, v1);
        LegacyWriteVertex(out[2], c2, p.color, u1, v0);
        LegacyWriteVertex(out[3], c3, p.color, u0, v0);
    }
}

// Orders the array itself by ascending camera z, so the farthest particles come first and nearer
// ones blend over them. Because the emitter's array keeps the new order, the next sort starts
// almost sorted and takes close to a single pass; a badly shuffled array costs quadratic time.
void SortLegacyParticlesByDepth(ParticleArray& particles, const Matrix4x4f& toCamera)
{
    const size_t n = particles.size();
    std::vector<float>& keys = LegacySortKeys();
    if (keys.size() < n)
        keys.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& q = particles[i].position;
        // The translation term is left out because it adds the same amount to every key and can't
        // change the order.
        keys[i] = toCamera.Get(2, 0) * q.x + toCamera.Get(2, 1) * q.y + toCamera.Get(2, 2) * q.z;
    }
    size_t i = 0;
    while (i + 1 < n)
    {
        // After a swap the walk steps back to recheck the pair before, and goes forward again once
        // a pair is in order. Keys -2, -5, -3 become -5, -2, -3 and then -5, -3, -2. Equal keys
        // are not swapped, so ties keep their order. Each key must move with its particle.
        if (keys[i] > keys[i + 1])
        {
            std::swap(keys[i], keys[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            if (i > 0)
                --i;
            else
                ++i;
        }
        else
            ++i;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

ParticleRenderer::ParticleRenderer(MemLabel label, ObjectCreationMode mode)
    : Renderer(kRendererLegacyParticle, label, mode)
{
    // Starts hidden; UpdateSceneMembership shows it once the emitter has particles.
    SetVisible(false);
}

void ParticleRenderer::Reset()
{
    Super::Reset();
    m_StretchParticles = 0;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_CameraVelocityScale = 0.0f;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxParticleSize = std::max(m_MaxParticleSize, 0.0f);
    // Zero and negative counts also become 1, which means no split along that axis. The upper cap
    // is applied in GenerateUVTiles.
    if (m_UVAnimation.xTile < 2)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile < 2)
        m_UVAnimation.yTile = 1;
    m_UVAnimation.cycles = std::max(m_UVAnimation.cycles, 0.0f);
}

void ParticleRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    GenerateUVTiles();
}

// Rebuilds the table from the tile counts, replacing rectangles given through SetUVTiles. Tiles
// run left to right, with the first row at the highest v. For 2 by 2, tile 1 starts at (0.5, 0.5)
// and tile 2 at (0, 0).
void ParticleRenderer::GenerateUVTiles()
{
    m_UVAnimation.xTile = std::min(std::max(m_UVAnimation.xTile, 1), kMaxLegacyTilesPerAxis);
    m_UVAnimation.yTile = std::min(std::max(m_UVAnimation.yTile, 1), kMaxLegacyTilesPerAxis);
    m_Tiles.clear();
    const int x = m_UVAnimation.xTile, y = m_UVAnimation.yTile;
    m_TileCount = x * y;
    if (m_TileCount == 1)
    {
        // A count of 0 with an empty table stands for the whole texture, so the quad builder skips
        // the flip-book work.
        m_TileCount = 0;
        return;
    }
    m_Tiles.resize(size_t(m_TileCount));
    for (int i = 0; i < m_TileCount; ++i)
    {
        const int row = i / x;
        const int column = i - row * x;
        Rectf& r = m_Tiles[size_t(i)];
        r.x = float(column) / float(x);
        r.y = 1.0f - 1.0f / float(y) - float(row) / float(y);
        r.width = 1.0f / float(x);
        r.height = 1.0f / float(y);
    }
}

void ParticleRenderer::SetUVTiles(const Rectf* rects, size_t count)
{
    m_Tiles.clear();
    m_TileCount = 0;
    // Null or empty input leaves the table cleared, which shows the whole texture. The byte limit
    // also keeps the count within int32_t.
    if (!rects || count == 0 || count * sizeof(Rectf) > 0xFFFFFFFFu)
        return;
    m_Tiles.assign(rects, rects + count);
    m_TileCount = int32_t(count);
}

void ParticleRenderer::SetUVAnimationXTile(int n)
{
    n = std::max(n, 1);
    // An unchanged count returns early, so rectangles set through SetUVTiles survive; a changed
    // one replaces them.
    if (n == m_UVAnimation.xTile)
        return;
    m_UVAnimation.xTile = n;
    GenerateUVTiles();
}

void ParticleRenderer::SetUVAnimationYTile(int n)
{
    n = std::max(n, 1);
    if (n == m_UVAnimation.yTile)
        return;
    m_UVAnimation.yTile = n;
    GenerateUVTiles();
}

void ParticleRenderer::SetUVAnimationCycles(float c)
{
    // With 0 as the first argument, std::max turns a NaN into 0. The tiles needn't be rebuilt,
    // since the flip-book length is worked out anew for each draw.
    c = std::max(0.0f, c);
    if (c != m_UVAnimation.cycles)
        m_UVAnimation.cycles = c;
}

ParticleEmitter* ParticleRenderer::FindEmitter() const
{
    Korva::GameObject* go = GetGameObjectPtr();
    return go ? static_cast<ParticleEmitter*>(go->FindComponentDerivedFrom(ParticleEmitter::GetClassIDStatic()))
              : nullptr;
}

void ParticleRenderer::ParticlesChanged()
{
    QueueSceneUpdate(true);
}

void ParticleRenderer::UpdateSceneMembership()
{
    ParticleEmitter* emitter = FindEmitter();
    if (!emitter)
    {
        QueueSceneUpdate(false);
        return;
    }
    const bool hasParticles = emitter->GetParticleCount() > 0;
    // Visibility is set before the base class step at the end, so that step runs with the current
    // state.
    SetVisible(hasParticles);
    QueueSceneUpdate(false);
    if (hasParticles)
        BoundsChanged();
    Renderer::UpdateSceneMembership();
}

void ParticleRenderer::UpdateTransformInfo()
{
    Transform* t = GetRenderTransform();
    if (!t)
        return;
    if (m_TransformDirty)
    {
        m_TransformInfo.transformType = int(t->ComputeWorldMatrix(m_TransformInfo.worldMatrix));
        m_TransformInfo.invScale = 1.0f;
    }
    if (!m_BoundsDirty)
        return;
    ParticleEmitter* emitter = FindEmitter();
    if (!emitter)
    {
        m_TransformInfo.localAABB = m_TransformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    const ParticleEmitterInfo& info = emitter->GetInfo();
    Vector3f lo = info.boundsMin, hi = info.boundsMax;
    // These streaks trail behind the particle's position, so the tails are added to the emitter's
    // point bounds. The speed threshold matches LegacyStretch, where slower particles have no
    // tail.
    if (m_StretchParticles == kLegacyStretchedBehind)
    {
        for (const Particle& p : emitter->GetParticles())
        {
            const float speedSq = SqrMagnitude(p.velocity);
            if (speedSq <= 1e-5f)
                continue;
            const float k = m_VelocityScale + m_LengthScale * p.size / std::sqrt(speedSq);
            const Vector3f tail = p.position - p.velocity * k;
            lo = Min(lo, tail);
            hi = Max(hi, tail);
        }
    }
    // The emitter's bounds enclose particle centres only. Half the diagonal of the largest quad
    // covers any rotation: a size of 2 widens each side by about 1.41.
    const float widen = info.maxParticleSize * 0.70710677f;
    lo = lo - Vector3f(widen, widen, widen);
    hi = hi + Vector3f(widen, widen, widen);
    const AABB box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    Vector3f position;
    Quaternionf rotation;
    t->GetPositionAndRotation(position, rotation);
    // The box is in the space the particles are simulated in, and the other box is derived from
    // it. Only position and rotation are used, as in MakeQuadSettings, so the transform's scale
    // doesn't affect particles.
    if (emitter->GetUseWorldSpace())
    {
        m_TransformInfo.worldAABB = box;
        m_TransformInfo.localAABB = InverseTransformAABB(box, position, rotation);
    }
    else
    {
        m_TransformInfo.localAABB = box;
        m_TransformInfo.worldAABB = TransformAABB(box, position, rotation);
    }
}

LegacyQuadSettings ParticleRenderer::MakeQuadSettings(const Matrix4x4f& view, const Vector3f& cameraVelocity,
                                                      const Vector3f& cameraForward, float farPlaneWidth, float farClip,
                                                      bool orthographic) const
{
    LegacyQuadSettings s;
    ParticleEmitter* emitter = FindEmitter();
    Transform* t = GetRenderTransform();
    int mode = m_StretchParticles;
    if (mode == kLegacyVerticalBillboard)
    {
        s.axisV = Vector3f(0, 1, 0);
        // Up crossed with the camera's forward gives a horizontal right axis: forward (0, 0, 1)
        // yields (1, 0, 0). Looking straight up or down leaves no such axis, and the zero U
        // collapses the quads.
        const Vector3f u = Cross(Vector3f(0, 1, 0), cameraForward);
        const float length = Magnitude(u);
        s.axisU = length > 1e-5f ? u / length : Vector3f(0, 0, 0);
        mode = kLegacyHorizontalBillboard;
    }
    else if (mode == kLegacyHorizontalBillboard)
    {
        s.axisU = Vector3f(1, 0, 0);
        s.axisV = Vector3f(0, 0, 1);
    }
    else if (mode == kLegacySortedBillboard)
        mode = kLegacyBillboard;
    s.mode = mode;
    if (!emitter || emitter->GetUseWorldSpace() || !t)
    {
        s.toCamera = view;
        s.cameraVelocity = cameraVelocity;
    }
    else
    {
        Vector3f position;
        Quaternionf rotation;
        t->GetPositionAndRotation(position, rotation);
        Matrix4x4f local;
        local.SetTR(position, rotation);
        s.toCamera = view;
        s.toCamera *= local;
        // Particle velocities are in the emitter's space here, so the camera velocity is rotated
        // into it before the two are subtracted.
        s.cameraVelocity = RotateVectorByQuat(Conjugate(rotation), cameraVelocity);
    }
    s.lengthScale = m_LengthScale;
    s.velocityScale = m_VelocityScale;
    s.cameraVelocityScale = m_CameraVelocityScale;
    s.orthographic = orthographic;
    // In perspective this is the allowed fraction of the view width per unit of depth, negated
    // because visible depths are negative. A far plane 1000 wide at distance 1000 with a maximum
    // of 0.25 gives -0.25. A far distance of 0 gives a limit of 0 instead of a division by zero.
    s.sizeLimit = orthographic ? farPlaneWidth * m_MaxParticleSize
                               : (farClip != 0.0f ? -farPlaneWidth * m_MaxParticleSize / farClip : 0.0f);
    s.tiles = m_Tiles.empty() ? nullptr : m_Tiles.data();
    s.tileCount = m_Tiles.empty() ? 0 : m_TileCount;
    // Counts whole tile steps over a lifetime: 4 tiles at 1.6 cycles give 6.
    s.flipbookLength = std::trunc(float(s.tileCount) * m_UVAnimation.cycles);
    return s;
}

void ParticleRenderer::Render(int, const VertexChannelMap& channels)
{
    ParticleEmitter* emitter = FindEmitter();
    if (!emitter || emitter->GetParticleCount() == 0 || !IsGfxDevice())
        return;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (!camera)
        return;
    GfxDevice& device = GetGfxDevice();
    Vector3f forward(0, 0, 1);
    if (Korva::GameObject* cameraObject = camera->GetGameObjectPtr())
        if (Transform* ct = static_cast<Transform*>(cameraObject->GetTransformPtr()))
            forward = RotateVectorByQuat(ct->GetRotation(), Vector3f(0, 0, 1));
    const Matrix4x4f view = device.GetViewMatrix();
    const LegacyQuadSettings settings =
        MakeQuadSettings(view, camera->GetVelocity(), forward, camera->GetFarPlaneWorldWidth(), camera->GetFar(),
                         camera->GetOrthographic());
    ParticleArray& particles = emitter->GetParticles();
    // Tests the renderer's own mode because the settings already hold the sorted mode as a plain
    // billboard. This has to run before the vertices are built, which follow the array order.
    if (m_StretchParticles == kLegacySortedBillboard)
        SortLegacyParticlesByDepth(particles, settings.toCamera);

    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t vertexCount = uint32_t(particles.size()) * 4u;
    void* memory = nullptr;
    // If no chunk is available the particles are skipped for this draw. The device matrices are
    // still untouched here, so there is nothing to restore.
    if (!vbo.GetChunk(kLegacyParticleChannels, vertexCount, 0, DynamicVBO::kDrawQuads, &memory, nullptr) || !memory)
        return;
    BuildLegacyParticleQuads(particles.data(), particles.size(), settings, static_cast<LegacyParticleVertex*>(memory));
    vbo.ReleaseChunk(vertexCount, 0);
    // The vertices are in camera space already.
    const Matrix4x4f savedView = view;
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    if (const MaterialPropertyBlock* block = GetCustomProperties())
        device.SetCustomProperties(*block);
    vbo.DrawChunk(channels);
    // Later draws rely on the camera's view matrix, so it is put back after the chunk is drawn.
    device.SetViewMatrix(savedView);
}
