/*
 * Turns the live particles of a system, and of the child systems it draws for, into vertices and
 * submits them to the graphics device. Drawing starts at Render for one renderer or at RenderBatch
 * for a run of them, and both meet in DrawParticles. That method gathers and sorts the particles,
 * then writes camera-facing, stretched or flat quads through a ParticleDrawContext, or copies
 * whole meshes. One family walk serves counting, gathering and bounds, so those steps agree on
 * which systems belong. Pending simulation has to be completed before particles are counted,
 * because buffer sizes follow from that count. Mesh mode also relies on a cache of meshes and
 * 16-bit triangle lists, rebuilt when the mesh references change.
 */
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Graphics/DynamicVBO.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Geometry/Utilities/TriangleStripper.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Particles/ParticleSystem.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

Mesh* ParticleMeshRef::Get() const
{
    // The reference holds only an instance ID, so the object is looked up again at each call and
    // no pointer is kept here. Callers test the result for null.
    return CastToClass<Mesh>(ObjectFromInstanceID(instanceID));
}

namespace
{
// 47 is 13 | 34, the same channel bits DrawMeshParticles puts together for its widest vertex. Both
// layouts take 52 bytes per vertex, so a change to ParticleQuadVertex has to be matched here.
const uint32_t kParticleQuadChannels = 47;

Transform* ParticleRendererTransformOf(const Korva::Component& c)
{
    Korva::GameObject* go = c.GetGameObjectPtr();
    return go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
}

ParticleSystem* ParticleRendererSystemOf(Korva::GameObject* go)
{
    return go ? static_cast<ParticleSystem*>(go->FindComponentDerivedFrom(ParticleSystem::GetClassIDStatic()))
              : nullptr;
}

ParticleSystemRenderer* ParticleRendererRendererOf(Korva::GameObject* go)
{
    return go ? static_cast<ParticleSystemRenderer*>(go->FindComponentExact(ParticleSystemRenderer::GetClassIDStatic()))
              : nullptr;
}

// The shared recursion of the family walk: the system, then every child
// that carries a system and no renderer of its own, in pre-order.
template <class Visit> void ParticleRendererWalk(ParticleSystem& system, bool isRoot, Visit& visit)
{
    Korva::GameObject* go = system.GetGameObjectPtr();
    if (!isRoot && ParticleRendererRendererOf(go))
        return;
    visit(system);
    Transform* t = ParticleRendererTransformOf(system);
    if (!t)
        return;
    for (int i = 0; i < t->GetChildCount(); ++i)
    {
        Transform* child = t->GetChild(i);
        if (ParticleSystem* s = child ? ParticleRendererSystemOf(child->GetGameObjectPtr()) : nullptr)
            ParticleRendererWalk(*s, false, visit);
    }
}

// Tiles are numbered left to right from the top row, while v grows upwards, hence the subtraction
// from 1. With 4 by 2 tiles, j = 5 gives column 1 and row 1, so u runs from 0.25 to 0.5 and v from
// 0 to 0.5. The corner order is that of kParticleQuadCornerUV. An index past the last tile is not
// wrapped here: j = 8 gives row 2 and v from -0.5 to 0.
void ParticleRendererTile(int j, const ParticleDrawContext& c, float uv[4][2])
{
    const int col = j % c.tilesX, row = j / c.tilesX;
    const float u0 = float(col) * c.invTilesX, u1 = u0 + c.invTilesX;
    const float vb = (1.0f - c.invTilesY) - float(row) * c.invTilesY, vt = vb + c.invTilesY;
    uv[0][0] = u0, uv[0][1] = vt;
    uv[1][0] = u1, uv[1][1] = vt;
    uv[2][0] = u1, uv[2][1] = vb;
    uv[3][0] = u0, uv[3][1] = vb;
}

int32_t ParticleRendererKey(float value)
{
    // Out-of-range and NaN keys are clamped rather than converted with
    // undefined behaviour.
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31, as floats of that size are 128 apart. Treating
    // it as the upper limit too keeps the cast at the end within int32_t.
    if (value >= 2147483520.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int32_t(value);
}
} // namespace

// Fills what is constant over a whole draw, so that the quad writer does only per-particle work.
// It does not set cameraVelocityScale, velocityScale or lengthScale. The caller has to set those
// three before it writes stretched quads.
void BuildParticleDrawContext(ParticleDrawContext& c, const Matrix4x4f& view, int renderMode, float maxParticleSize,
                              float normalDirection, bool orthographic, float farWidth, float farClip,
                              const Vector3f& cameraVelocity, int tilesX, int tilesY, bool hasFrames)
{
    c.view = view;
    InvertMatrix4x4Affine(view, c.inverseView);
    // Kept in view space, because stretched quads subtract it from particle velocities that are
    // already in view space.
    c.cameraVelocity = view.MultiplyVector3(cameraVelocity);
    c.renderMode = renderMode;
    c.maxParticleSize = maxParticleSize;
    if (!orthographic)
    {
        // The size limit grows with distance, so it amounts to a share of the view's width. Points
        // in front of the camera have negative z, and the negative slope makes the limit positive.
        // With a far width of 200, a far clip of 100 and a maximum of 0.5 the slope is -1, so a
        // particle at z = -10 may be 10 wide, half of the 20 units visible there.
        c.sizeSlope = farClip != 0.0f ? -(farWidth * maxParticleSize) / farClip : 0.0f;
        c.sizeConstant = 0.0f;
    }
    else
    {
        c.sizeSlope = 0.0f;
        // An orthographic view is equally wide at any depth, so the limit is a constant and z
        // drops out.
        c.sizeConstant = farWidth * maxParticleSize;
    }
    // At least one tile each way keeps the divisions below from dividing by zero and lets the tile
    // lookup take a remainder.
    c.tilesX = std::max(1, tilesX);
    c.tilesY = std::max(1, tilesY);
    c.tileCount = float(c.tilesX * c.tilesY);
    c.invTilesX = 1.0f / float(c.tilesX);
    c.invTilesY = 1.0f / float(c.tilesY);
    c.hasFrames = hasFrames;
    if (renderMode == kParticleRenderVertical)
    {
        c.axisB = view.MultiplyVector3(Vector3f(0, 1, 0));
        const Vector3f cz = view.MultiplyVector3(Vector3f(0, 0, 1));
        Vector3f n(cz.z, 0, -cz.x);
        const float len = Magnitude(n);
        // The horizontal direction vanishes when the world z axis has no x or z part in view
        // space. The axis then becomes zero instead of being divided by a tiny length, and the
        // cross product further down is guarded the same way.
        n = len > 1e-5f ? n / len : Vector3f(0, 0, 0);
        c.axisA = view.MultiplyVector3(n);
    }
    else
    {
        c.axisA = view.MultiplyVector3(Vector3f(-1, 0, 0));
        c.axisB = view.MultiplyVector3(Vector3f(0, 0, 1));
    }
    // normalDirection from 0 to 1 becomes an angle from 0 to 90 degrees. At 1 the cosine is about
    // 0 and the four corners share the base normal. At 0 the sine is 0 and each normal points
    // outwards through its corner. At 0.5 both parts weigh about 0.707.
    const float a = normalDirection * 90.0f * 0.0174532924f;
    // A billboard's corner offsets have length sqrt(2), as (sn - cs)^2 + (sn + cs)^2 = 2, so
    // 0.7071 brings them back to unit length. The direction vectors of the other modes are scaled
    // to unit length already.
    c.cornerWeight = std::cos(a) * (renderMode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
    if (renderMode == kParticleRenderHorizontal || renderMode == kParticleRenderVertical)
    {
        const Vector3f ab = Cross(c.axisA, c.axisB);
        const float len = Magnitude(ab);
        c.baseNormal = len > 1e-5f ? ab * (std::sin(a) / len) : Vector3f(0, 0, 0);
    }
    else
        c.baseNormal = c.inverseView.MultiplyVector3(Vector3f(0, 0, 1)) * std::sin(a);
}

namespace
{
// The quads are written with SSE. Each lane does the single-precision
// operations of the scalar form it stands for, in the same order (the build
// contracts no multiply-adds), so every vertex keeps its bits. What changes:
// the render mode and the sheet frames are chosen once per call, the sines and
// cosines of a block of particles are taken before its corners (the call to
// the maths library had the corners' values spilled and reloaded around it
// for every particle), and a corner goes out in four 16-byte stores instead
// of thirteen.
inline __m128 ParticleQuadColumn(const Matrix4x4f& m, int column)
{
    // The matrix is stored column by column, so element (row, column) is m[column * 4 + row]. The
    // w lane is set to 0 because the stores write over it.
    return _mm_setr_ps(m[column * 4], m[column * 4 + 1], m[column * 4 + 2], 0.0f);
}

inline __m128 ParticleQuadVector(const Vector3f& v)
{
    return _mm_setr_ps(v.x, v.y, v.z, 0.0f);
}

inline float ParticleQuadBits(ColorRGBA32 color)
{
    float bits;
    static_assert(sizeof(bits) == sizeof(color), "a colour is one word");
    // The colour travels in a float lane only as a bit pattern. It must not go through arithmetic,
    // which could change bits that happen to form a NaN.
    std::memcpy(&bits, &color, sizeof(bits));
    return bits;
}

// One corner: position (x, y, z), normal (x, y, z), then the colour, the
// texture coordinates and the next frame's in `tail` (colour, u, v, next u)
// and `next` (next u, next v, blend, 0). The stores overlap by one word, each
// writing over the unused w lane of the one before, so none passes the
// corner's 52 bytes.
inline void ParticleQuadStore(ParticleQuadVertex* out, __m128 position, __m128 normal, __m128 tail, __m128 next)
{
    float* base = reinterpret_cast<float*>(out);
    // The order of these stores matters. Each later one replaces the last lane of the one before:
    // the position's w at float 3, then the normal's w at float 6. The final store covers floats 9
    // to 12, which ends exactly at 13 floats or 52 bytes.
    _mm_storeu_ps(base, position);
    _mm_storeu_ps(base + 3, normal);
    _mm_storeu_ps(base + 6, tail);
    _mm_storeu_ps(base + 9, next);
}

// Texture corners in the order in which the positions are produced: top left, top right, bottom
// right, bottom left.
const float kParticleQuadCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// Writes four vertices for each particle in [first, end), starting at out[0] and not at out[4 *
// first], so a caller can hand in a fresh chunk for any range. The buffer needs room for 4 * (end
// - first) vertices. MV takes simulation space to view space, and the positions written are in
// view space. Mode and Frames are template arguments, so their tests are settled when the code is
// built.
template <int Mode, bool Frames>
void ParticleQuadsOfMode(ParticleQuadVertex* out, const ParticleDrawContext& c, const Matrix4x4f& MV,
                         const ParticleArrays& p, const ParticleDrawValues& values, uint32_t first, uint32_t end)
{
    const __m128 m0 = ParticleQuadColumn(MV, 0), m1 = ParticleQuadColumn(MV, 1), m2 = ParticleQuadColumn(MV, 2),
                 m3 = ParticleQuadColumn(MV, 3);
    const __m128 i0 = ParticleQuadColumn(c.inverseView, 0), i1 = ParticleQuadColumn(c.inverseView, 1);
    // The inverse view's third column times the corner offset's z, which is 0.
    const __m128 i2z = _mm_mul_ps(ParticleQuadColumn(c.inverseView, 2), _mm_setzero_ps());
    const __m128 baseNormal = ParticleQuadVector(c.baseNormal);
    // x + (-0) is x for every x, -0 included: the z lane of a billboard's
    // corner offset, so the corner keeps the centre's z as it stands.
    const __m128 keepXY = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    const __m128 negativeZeroZW = _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f);
    __m128 tails[4], nexts[4];
    for (int v = 0; v < 4; ++v)
    {
        const float* uv = kParticleQuadCornerUV[v];
        // Without sheet animation the next frame equals the current one and the blend is 0, so
        // these four corners suit each particle. Only lane 0 of the tail, the colour, is filled in
        // later.
        tails[v] = _mm_setr_ps(0.0f, uv[0], uv[1], uv[0]);
        nexts[v] = _mm_setr_ps(uv[0], uv[1], 0.0f, 0.0f);
    }
    // The sines and cosines of a block of particles go first, so that the
    // corners' loop holds its values in registers across no call.
    const int kBlock = 64;
    float sines[kBlock], cosines[kBlock];
    for (uint32_t blockStart = first; blockStart < end; blockStart += kBlock)
    {
        // The last block may be short. With 150 particles the blocks hold 64, 64 and 22, and the
        // sine arrays are indexed from the start of each block.
        const uint32_t blockEnd = std::min<uint32_t>(end, blockStart + kBlock);
        if (Mode != kParticleRenderStretched)
            for (uint32_t i = blockStart; i < blockEnd; ++i)
            {
                const uint32_t b = i - blockStart;
                if (Mode == kParticleRenderBillboard)
                {
                    const float r = p.rotation[i];
                    sines[b] = std::sin(r), cosines[b] = std::cos(r);
                }
                else
                {
                    // A quarter of pi turns the first axis onto the diagonal. The corners of the
                    // flat modes are then e0, e1 and their negatives, and rotation 0 gives an
                    // upright quad.
                    const float theta = p.rotation[i] + 0.785398185f;
                    sines[b] = std::sin(theta), cosines[b] = std::cos(theta);
                }
            }
        for (uint32_t i = blockStart; i < blockEnd; ++i, out += 4)
        {
            const uint32_t b = i - blockStart;
            const Vector3f& x = p.position[i];
            const __m128 P4 =
                _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, _mm_set1_ps(x.x)), _mm_mul_ps(m1, _mm_set1_ps(x.y))),
                                      _mm_mul_ps(m2, _mm_set1_ps(x.z))),
                           m3);
            alignas(16) float lanes[4];
            // The centre is needed both as a vector for the billboard sums and as plain floats for
            // the size limit and the other modes.
            _mm_store_ps(lanes, P4);
            const Vector3f P(lanes[0], lanes[1], lanes[2]);
            const float size = values.sizes[i];
            // The limit depends on the particle's depth, which is why the clamp has to wait until
            // the centre is in view space. The unclamped size stays available, as the stretched
            // mode takes its length from it.
            const float s = std::min(size, P.z * c.sizeSlope + c.sizeConstant);
            const float h = 0.5f * s;
            const __m128 color = _mm_set_ss(ParticleQuadBits(values.colors[i]));
            __m128 tail[4], next[4];
            if (Frames)
            {
                float uv[4][2], nextUV[4][2];
                // The frame value is a fraction of the whole sheet. With 8 tiles, 0.3 gives f =
                // 2.4, so tile 2 is shown, tile 3 is the next one and the blend is 0.4. Zero,
                // negative and NaN values select tile 0, which avoids an invalid cast to unsigned.
                const float f = values.frames[i] * c.tileCount;
                const uint32_t k = f > 0.0f ? uint32_t(f) : 0u;
                const float blend = f - float(k);
                ParticleRendererTile(int(k), c, uv);
                ParticleRendererTile(int(k + 1), c, nextUV);
                for (int v = 0; v < 4; ++v)
                {
                    // Only lane 0 is replaced by the colour, so the texture coordinates stay as
                    // they are. The fourth lane repeats the next frame's u, because this store and
                    // the following one both cover that word.
                    tail[v] = _mm_move_ss(_mm_setr_ps(0.0f, uv[v][0], uv[v][1], nextUV[v][0]), color);
                    next[v] = _mm_setr_ps(nextUV[v][0], nextUV[v][1], blend, 0.0f);
                }
            }
            else
#pragma GCC unroll 4
                for (int v = 0; v < 4; ++v)
                {
                    tail[v] = _mm_move_ss(tails[v], color);
                    next[v] = nexts[v];
                }
            __m128 pos[4], nrm[4];
            if (Mode == kParticleRenderBillboard)
            {
                const float sn = sines[b], cs = cosines[b];
                // The corners of a square with half-width 1, turned by the rotation. At rotation 0
                // they are (-1, 1), (1, 1), (1, -1) and (-1, -1), in the same order as the texture
                // corners.
                const float d[4][2] = {
                    {sn - cs, sn + cs}, {sn + cs, cs - sn}, {cs - sn, -sn - cs}, {-sn - cs, sn - cs}};
                const __m128 H = _mm_set1_ps(h);
#pragma GCC unroll 4
                for (int v = 0; v < 4; ++v)
                {
                    const __m128 offset = _mm_mul_ps(H, _mm_setr_ps(d[v][0], d[v][1], 0.0f, 0.0f));
                    pos[v] = _mm_add_ps(P4, _mm_or_ps(_mm_and_ps(offset, keepXY), negativeZeroZW));
                    // The offset is a view-space direction. Multiplying by the inverse view's
                    // columns turns it into the world direction added to the base normal.
                    const __m128 side = _mm_add_ps(_mm_add_ps(_mm_mul_ps(i0, _mm_set1_ps(c.cornerWeight * d[v][0])),
                                                              _mm_mul_ps(i1, _mm_set1_ps(c.cornerWeight * d[v][1]))),
                                                   i2z);
                    nrm[v] = _mm_add_ps(baseNormal, side);
                }
            }
            else if (Mode == kParticleRenderStretched)
            {
                const Vector3f v = MV.MultiplyVector3(p.velocity[i] + p.animatedVelocity[i]);
                // The streak follows the motion relative to the camera, to the degree set by the
                // scale: 0 ignores the camera's motion and 1 subtracts all of it.
                const Vector3f d = v - c.cameraVelocity * c.cameraVelocityScale;
                Vector3f Q = P;
                // These defaults serve a particle that hardly moves. Q then equals P, so corners 0
                // and 1 coincide, as do 2 and 3, and the quad covers no area.
                float wx = 1.0f, wy = 0.0f;
                const float sq = SqrMagnitude(d);
                if (sq > 1e-5f)
                {
                    // The tail lies velocityScale * speed + lengthScale * size behind the head.
                    // With speed 4, size 1, velocityScale 0.5 and lengthScale 2, l is 0.5 + 2 / 4
                    // = 1 and the tail is 4 units back. The test on sq keeps the division away
                    // from zero.
                    const float l = c.velocityScale + c.lengthScale * size / std::sqrt(sq);
                    Q = P - d * l;
                    // These are the x and y parts of Q cross P. The eye is at the origin of view
                    // space, so that vector is perpendicular to the plane through the eye and both
                    // ends, and the width appears square to the streak on screen. For a streak
                    // pointing straight at the eye the product is zero; the length test then skips
                    // the division and the quad has no width.
                    wx = P.z * Q.y - P.y * Q.z;
                    wy = P.x * Q.z - P.z * Q.x;
                    const float len = std::sqrt(wx * wx + wy * wy);
                    if (len != 0.0f)
                    {
                        wx /= len;
                        wy /= len;
                    }
                }
                pos[0] = ParticleQuadVector(Vector3f(P.x + h * wx, P.y + h * wy, P.z));
                pos[1] = ParticleQuadVector(Vector3f(Q.x + h * wx, Q.y + h * wy, Q.z));
                pos[2] = ParticleQuadVector(Vector3f(Q.x - h * wx, Q.y - h * wy, Q.z));
                pos[3] = ParticleQuadVector(Vector3f(P.x - h * wx, P.y - h * wy, P.z));
                const Vector3f side =
                    c.inverseView.MultiplyVector3(Vector3f(c.cornerWeight * wx, c.cornerWeight * wy, 0));
                // Both ends of one long edge share a normal, so shading varies across the streak
                // and not along it.
                nrm[0] = nrm[1] = ParticleQuadVector(c.baseNormal + side);
                nrm[2] = nrm[3] = ParticleQuadVector(c.baseNormal - side);
            }
            else
            {
                const float sn = sines[b], cs = cosines[b];
                // The two axes turned by theta within the plane of the quad. The axes are
                // perpendicular, so e1 is e0 turned by another quarter, and the negatives give the
                // two opposite corners.
                const Vector3f e0 = c.axisA * cs + c.axisB * sn;
                const Vector3f e1 = c.axisB * cs - c.axisA * sn;
                pos[0] = ParticleQuadVector(P + e0 * h);
                pos[1] = ParticleQuadVector(P + e1 * h);
                pos[2] = ParticleQuadVector(P - e0 * h);
                pos[3] = ParticleQuadVector(P - e1 * h);
                const Vector3f e[4] = {e0, e1, e0 * -1.0f, e1 * -1.0f};
                for (int k = 0; k < 4; ++k)
                    nrm[k] = ParticleQuadVector(c.baseNormal + c.inverseView.MultiplyVector3(e[k] * c.cornerWeight));
            }
#pragma GCC unroll 4
            for (int v = 0; v < 4; ++v)
                ParticleQuadStore(out + v, pos[v], nrm[v], tail[v], next[v]);
        }
    }
}

template <int Mode>
void ParticleQuadsOfModeWithFrames(ParticleQuadVertex* out, const ParticleDrawContext& c, const Matrix4x4f& MV,
                                   const ParticleArrays& p, const ParticleDrawValues& values, uint32_t first,
                                   uint32_t end)
{
    // Both conditions are needed: the context says that a sheet is in use, and the pointer says
    // that this call has a value for each particle. If either is missing, the full texture is used
    // and values.frames is not read.
    if (c.hasFrames && values.frames)
        ParticleQuadsOfMode<Mode, true>(out, c, MV, p, values, first, end);
    else
        ParticleQuadsOfMode<Mode, false>(out, c, MV, p, values, first, end);
}
} // namespace

// Picks the quad writer for the context's mode. A mode that is not listed, mesh mode among them,
// writes nothing and leaves the buffer untouched.
void WriteParticleQuads(ParticleQuadVertex* out, const ParticleDrawContext& c, const Matrix4x4f& MV,
                        const ParticleArrays& p, const ParticleDrawValues& values, uint32_t first, uint32_t end)
{
    switch (c.renderMode)
    {
    case kParticleRenderBillboard:
        ParticleQuadsOfModeWithFrames<kParticleRenderBillboard>(out, c, MV, p, values, first, end);
        break;
    case kParticleRenderStretched:
        ParticleQuadsOfModeWithFrames<kParticleRenderStretched>(out, c, MV, p, values, first, end);
        break;
    case kParticleRenderHorizontal:
    case kParticleRenderVertical:
        // Vertical quads share the horizontal code. The two modes differ only in the axes and base
        // normal that BuildParticleDrawContext has already stored.
        ParticleQuadsOfModeWithFrames<kParticleRenderHorizontal>(out, c, MV, p, values, first, end);
        break;
    default:
        break;
    }
}

// Fills one key per particle, meant for ascending order, and returns false for a mode outside 1 to
// 3 without touching the array. The array needs room for p.GetCount() entries.
bool ParticleSystemRenderer::MakeSortKeys(ParticleSortKey* keys, const Matrix4x4f& M, const ParticleArrays& p, int mode)
{
    if (mode < 1 || mode > 3)
        return false;
    const uint32_t c = p.GetCount();
    for (uint32_t i = 0; i < c; ++i)
    {
        float v;
        if (mode == 1)
        {
            const Vector3f& x = p.position[i];
            // This is the view-space z without the translation M[14], which is the same for all
            // particles and cannot change their order. Farther particles have smaller z and so
            // come first, as blending needs. The factor keeps fractions apart after the cast to
            // integer: depths of 1.0 and 1.001 become 40000 and about 40040. Keys start to clamp
            // at around 53687 units.
            v = (M[2] * x.x + M[6] * x.y + M[10] * x.z) * 40000.0f;
        }
        else
            v = (p.startLifetime[i] - p.lifetime[i]) * (mode == 2 ? 40000.0f : -40000.0f);
        keys[i].index = int32_t(i);
        keys[i].key = ParticleRendererKey(v);
    }
    return true;
}

// Reorders the particle arrays in place, and the draw values with them when they are given. Pass
// null only if the values are worked out afterwards, or colours and sizes would stay with the
// wrong particles. Particles with equal keys end up in no particular order, as std::sort is not
// stable.
void ParticleSystemRenderer::SortParticles(const Matrix4x4f& M, ParticleArrays& p, int mode, ParticleDrawValues* values)
{
    const uint32_t c = p.GetCount();
    if (c < 2)
        return;
    std::vector<ParticleSortKey> keys(c);
    if (!MakeSortKeys(keys.data(), M, p, mode))
        return;
    std::sort(keys.begin(), keys.end(),
              [](const ParticleSortKey& a, const ParticleSortKey& b) { return a.key < b.key; });
    for (uint32_t i = 0; i < c; ++i)
        keys[uint32_t(keys[i].index)].key = int32_t(i);
    for (uint32_t i = 0; i < c; ++i)
        while (uint32_t(keys[i].key) != i)
        {
            const uint32_t d = uint32_t(keys[i].key);
            std::swap(keys[i], keys[d]);
            p.SwapParticles(i, d);
            if (values)
            {
                std::swap(values->colors[i], values->colors[d]);
                std::swap(values->sizes[i], values->sizes[d]);
                if (values->frames)
                    std::swap(values->frames[i], values->frames[d]);
            }
        }
}

ParticleSystemRenderer::ParticleSystemRenderer(MemLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode)
{
    // A new renderer stays hidden until UpdateSceneMembership finds a particle system on the same
    // object.
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // The meshes hold this renderer as a message user, so it has to sign off before it goes away.
    ForgetCachedMeshes();
}

void ParticleSystemRenderer::ForgetCachedMeshes()
{
    for (Mesh*& m : m_CachedMeshes)
        if (m)
        {
            m->RemoveMessageUser(this);
            m = nullptr;
        }
}

void ParticleSystemRenderer::InitializeClass()
{
    // The device's draw collector hands runs of particle system renderers
    // to the batch routine, and keeps renderers in mesh mode out of them.
    BatchRendererServices batch = GetBatchRendererServices();
    batch.renderMode = [](const BaseRenderer* renderer)
    { return static_cast<const ParticleSystemRenderer*>(renderer)->GetRenderMode(); };
    batch.drawParticleBatch = [](const BatchEntry* entries, int count, const VertexChannelMap* channels)
    {
        std::vector<ParticleSystemRenderer*> renderers(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            renderers[size_t(i)] = static_cast<ParticleSystemRenderer*>(entries[i].renderer);
        RenderBatch(renderers.data(), count, *channels);
    };
    SetBatchRendererServices(batch);
    RegisterMessageHandler(
        GetClassIDStatic(), kDidDeleteMesh,
        [](Object* receiver, int, MessageArgument& data)
        { static_cast<ParticleSystemRenderer*>(receiver)->OnMeshUnloaded(data.GetObject<Mesh>()); },
        kDidDeleteMesh.parameterClassID);
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_RenderMode = 0;
    m_SortMode = 0;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    for (ParticleMeshRef& m : m_Meshes)
        m.instanceID = 0;
    m_LocalBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void ParticleSystemRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The loaded data gives instance IDs only, so the mesh pointers and triangle lists have to be
    // built once loading is done.
    RefreshMeshCache();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a test for greater than zero so that NaN also ends up as 0.
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    // The argument order of std::min matters for NaN. The first test fails, and the comparison
    // inside std::min fails too, so the first argument, 1, is returned.
    m_NormalDirection = m_NormalDirection < 0.0f ? 0.0f : std::min(1.0f, m_NormalDirection);
}

void ParticleSystemRenderer::BecameVisible()
{
    Super::BecameVisible();
    if (ParticleSystem* s = ParticleRendererSystemOf(GetGameObjectPtr()))
        s->Uncull();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (ParticleSystem* s = ParticleRendererSystemOf(GetGameObjectPtr()))
        s->CullIfInvisible();
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    m_TransformInfo.localAABB = m_LocalBounds;
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Super::UpdateTransformInfo();
    // This has to follow the base call, so that the box computed here is the one that stays.
    m_TransformInfo.worldAABB = GetWorldAABB();
}

AABB ParticleSystemRenderer::GetWorldAABB()
{
    Transform* t = GetRenderTransform();
    if (!t)
        return m_LocalBounds;
    // Only position and rotation are applied, no scale. CombineBounds undoes exactly these two, so
    // a box it moved into local space comes back to the same place.
    return TransformAABB(m_LocalBounds, t->GetPosition(), t->GetRotation());
}

void ParticleSystemRenderer::UpdateSceneMembership()
{
    if (ParticleRendererSystemOf(GetGameObjectPtr()))
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
        QueueSceneUpdate(false);
    Super::UpdateSceneMembership();
}

void ParticleSystemRenderer::SetLocalAABB(const AABB& bounds)
{
    m_LocalBounds = bounds;
    QueueSceneUpdate(true);
    BoundsChanged();
}

// Merges the bounds of the whole family into a box in this renderer's local space. With isRoot
// true the first system overwrites the box; with false the box passed in is extended, so it has to
// hold valid values already.
void ParticleSystemRenderer::CombineBounds(ParticleSystem& root, Vector3f& boxMin, Vector3f& boxMax, bool isRoot)
{
    Transform* mine = GetRenderTransform();
    bool first = isRoot;
    auto visit = [&](ParticleSystem& s)
    {
        const ParticleSystemRuntimeState& st = s.GetState();
        Vector3f center = (st.boundsMin + st.boundsMax) * 0.5f;
        Vector3f extent = (st.boundsMax - st.boundsMin) * 0.5f;
        if (!s.GetSettings().moveWithTransform && mine)
        {
            const Quaternionf r = mine->GetRotation();
            // The conjugate of the rotation, which is its inverse as long as the quaternion has
            // unit length.
            const Quaternionf inv(-r.x, -r.y, -r.z, r.w);
            center = RotateVectorByQuat(inv, center - mine->GetPosition());
            const Vector3f ax = RotateVectorByQuat(inv, Vector3f(extent.x, 0, 0));
            const Vector3f ay = RotateVectorByQuat(inv, Vector3f(0, extent.y, 0));
            const Vector3f az = RotateVectorByQuat(inv, Vector3f(0, 0, extent.z));
            // Adding the absolute values of the three turned half-axes gives the smallest
            // axis-aligned box around the turned one. A half-size of (1, 2, 3) turned 90 degrees
            // about y becomes (3, 2, 1).
            extent = Abs(ax) + Abs(ay) + Abs(az);
        }
        if (first)
        {
            boxMin = center - extent;
            boxMax = center + extent;
            first = false;
        }
        else
        {
            boxMin = Min(boxMin, center - extent);
            boxMax = Max(boxMax, center + extent);
        }
    };
    ParticleRendererWalk(root, true, visit);
}

// Mesh drawing turns each particle about its own axis, so the axis array is switched on for the
// whole family, in both the live and the staging arrays. DrawParticles does this before gathering,
// because the combined array then carries axes as well.
void ParticleSystemRenderer::EnableMeshAxes(ParticleSystem& root)
{
    auto visit = [](ParticleSystem& s)
    {
        if (!s.GetParticles().hasAxisOfRotation)
            s.GetParticles().EnableAxisOfRotation();
        if (!s.GetStagingParticles().hasAxisOfRotation)
            s.GetStagingParticles().EnableAxisOfRotation();
    };
    ParticleRendererWalk(root, true, visit);
}

int ParticleSystemRenderer::CountParticles(ParticleSystem& root)
{
    // The sum is kept in 64 bits and clamped at the end, so a very large family cannot overflow
    // into a negative count.
    long long total = 0;
    auto visit = [&](ParticleSystem& s) { total += s.GetParticles().GetCount(); };
    ParticleRendererWalk(root, true, visit);
    return int(std::min<long long>(total, INT_MAX));
}

Mesh* ParticleSystemRenderer::GetMesh() const
{
    return m_Meshes[0].Get();
}

void ParticleSystemRenderer::SetMesh(Mesh* mesh)
{
    // Only the first of the four slots is changed. The cache has to be rebuilt at once, since
    // drawing uses the cached pointers and not the references.
    m_Meshes[0].instanceID = mesh ? mesh->GetInstanceID() : 0;
    RefreshMeshCache();
}

// Packs the usable meshes into the front of the cache: j runs over the references and k over the
// filled slots. If the first reference is null and the second is good, the mesh lands in slot 0,
// and its triangle list goes into the same slot. DrawMeshParticles depends on that pairing.
void ParticleSystemRenderer::RefreshMeshCache()
{
    int k = 0;
    // The old registrations are dropped first, while the old pointers are still known.
    ForgetCachedMeshes();
    for (int j = 0; j < 4; ++j)
    {
        Mesh* mesh = m_Meshes[j].Get();
        if (!mesh)
            continue;
        if (mesh->GetSubMeshCount() != 1)
        {
            m_TriangleLists[j].clear();
            continue;
        }
        m_CachedMeshes[k] = mesh;
        // The renderer joins the mesh's users, so its unload message clears
        // the slot before the pointer could dangle.
        mesh->AddMessageUser(this);
        std::vector<uint32_t> indices;
        mesh->GetIndices(indices, 0);
        const int topology = mesh->GetSubMesh(0).topology;
        std::vector<uint16_t>& list = m_TriangleLists[k];
        list.clear();
        // Topology 0 is taken as a triangle list and 1 as a strip, which is expanded to three
        // indices per triangle. Any other topology leaves the list empty, and DrawMeshParticles
        // does not draw from an empty list.
        if (topology == 0)
            list.assign(indices.begin(), indices.end());
        else if (topology == 1)
        {
            std::vector<uint16_t> strip(indices.begin(), indices.end());
            const int triangles = CountStripTriangles(strip.data(), int(strip.size()));
            list.resize(size_t(triangles) * 3);
            StripToTriangleList(strip.data(), int(strip.size()), list.data());
        }
        ++k;
    }
}

void ParticleSystemRenderer::OnMeshUnloaded(Mesh* mesh)
{
    for (Mesh*& m : m_CachedMeshes)
        if (m == mesh)
            m = nullptr;
    if (mesh)
        mesh->RemoveMessageUser(this);
}

// Copies the family's particles one after the other into a single array, starting at offset, and
// moves offset past them. The target has to be sized for the whole family beforehand. Systems that
// simulate in their own space are moved to world space, so one matrix then suits them all.
void ParticleSystemRenderer::GatherParticles(ParticleSystem& root, ParticleArrays& into, ParticleDrawValues& values,
                                             uint32_t& offset, bool isRoot, bool meshMode)
{
    auto visit = [&](ParticleSystem& s)
    {
        const ParticleArrays& own = s.GetParticles();
        const uint32_t count = own.GetCount();
        into.CopyRange(own, offset, meshMode, false);
        if (s.GetSettings().moveWithTransform)
            if (Transform* t = ParticleRendererTransformOf(s))
            {
                const Matrix4x4f m = t->GetWorldPoseMatrix();
                for (uint32_t i = offset; i < offset + count; ++i)
                {
                    // Positions take the full transform; velocities and axes are directions and
                    // must not pick up the translation.
                    into.position[i] = m.MultiplyPoint3(into.position[i]);
                    into.velocity[i] = m.MultiplyVector3(into.velocity[i]);
                    into.animatedVelocity[i] = m.MultiplyVector3(into.animatedVelocity[i]);
                    if (into.hasAxisOfRotation)
                        into.axisOfRotation[i] = m.MultiplyVector3(into.axisOfRotation[i]);
                }
            }
        if (s.m_UVModule->enabled && !values.frames)
        {
            // Allocated when the first system with an enabled sheet turns up, and sized for the
            // whole family. The zero fill gives frame 0 to systems without a sheet, including
            // those already gathered. The caller has to release the array with delete[].
            values.frames = new float[values.capacity];
            std::fill(values.frames, values.frames + values.capacity, 0.0f);
        }
        s.GetDrawValues(into, values, offset, offset + count);
        offset += count;
    };
    ParticleRendererWalk(root, isRoot, visit);
}

void ParticleSystemRenderer::Render(int, const VertexChannelMap& channels)
{
    // This comes before the particles are counted, because the count decides the buffer sizes for
    // the rest of the draw.
    ParticleSystem::CompletePendingUpdate();
    ParticleSystem* system = ParticleRendererSystemOf(GetGameObjectPtr());
    if (!system || !HasRenderManager() || !GetRenderManager().GetCurrentCamera())
        return;
    const int n = CountParticles(*system);
    if (n == 0)
        return;
    DrawParticles(*system, channels, nullptr, n);
}

// Draws n particles, where n has to be the result of CountParticles for this system. With an
// output buffer it only writes 4 * n vertices there, leaves the drawing to the caller and returns
// 0. Otherwise it draws by itself and returns the number of chunks submitted.
int ParticleSystemRenderer::DrawParticles(ParticleSystem& system, const VertexChannelMap& channels,
                                          ParticleQuadVertex* output, int n)
{
    if (!IsGfxDevice())
        return 0;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f V = device.GetViewMatrix();
    const bool meshMode = m_RenderMode == kParticleRenderMesh;
    if (meshMode)
        EnableMeshAxes(system);
    ParticleArrays combined;
    ParticleArrays* A = &system.GetParticles();
    uint32_t c = A->GetCount();
    // If the system holds fewer particles than the family's total, children contribute as well and
    // a combined copy is needed. Otherwise its own arrays are used directly and nothing is copied.
    if (c < uint32_t(n))
    {
        combined.hasAxisOfRotation = meshMode;
        combined.Resize(uint32_t(n));
        A = &combined;
        c = uint32_t(n);
    }
    if (c == 0)
        return 0;
    // Stays as constructed when the positions are already in world space, as they are after
    // gathering. The products below rely on that being the identity.
    Matrix4x4f L;
    if (A != &combined && system.GetSettings().moveWithTransform)
        if (Transform* t = ParticleRendererTransformOf(system))
            L = t->GetWorldPoseMatrix();
    std::vector<ColorRGBA32> colors(c);
    std::vector<float> sizes(c);
    ParticleDrawValues values;
    values.colors = colors.data();
    values.sizes = sizes.data();
    values.capacity = c;
    std::vector<float> frames;
    if (A != &combined && system.m_UVModule->enabled)
    {
        frames.assign(c, 0.0f);
        values.frames = frames.data();
    }
    if (A == &combined)
    {
        uint32_t offset = 0;
        GatherParticles(system, combined, values, offset, true, meshMode);
        if (values.frames)
        {
            // Takes over the array that GatherParticles allocated. Its content moves into the
            // local vector and the raw array is freed, so both paths end with values.frames
            // pointing at memory the vector owns.
            frames.assign(values.frames, values.frames + c);
            delete[] values.frames;
            values.frames = frames.data();
        }
        if (m_SortMode != 0)
            SortParticles(V, combined, m_SortMode, &values);
    }
    else
    {
        if (m_SortMode != 0)
        {
            Matrix4x4f VL;
            MultiplyAffine(V, L, VL);
            // This sorts the system's own particles in place, so the new order outlives the draw.
            // The colours and sizes are computed only afterwards, which is why no values are
            // passed. The matrix includes L because these positions may be in the system's own
            // space.
            SortParticles(VL, *A, m_SortMode, nullptr);
        }
        system.GetDrawValues(*A, values, 0, c);
    }
    if (meshMode)
        return DrawMeshParticles(*A, values, V, L, channels);

    Camera* camera = HasRenderManager() ? GetRenderManager().GetCurrentCamera() : nullptr;
    ParticleDrawContext ctx;
    int tx = 1, ty = 1;
    system.GetUVTiles(tx, ty);
    // Without a camera the far width is 0, which makes the size limit 0, so the quads come out
    // with no width.
    BuildParticleDrawContext(ctx, V, m_RenderMode, m_MaxParticleSize, m_NormalDirection,
                             camera ? camera->GetOrthographic() : false,
                             camera ? camera->GetFarPlaneWorldWidth() : 0.0f, camera ? camera->GetFar() : 1.0f,
                             camera ? camera->GetVelocity() : Vector3f(0, 0, 0), tx, ty, values.frames != nullptr);
    ctx.cameraVelocityScale = m_CameraVelocityScale;
    ctx.velocityScale = m_VelocityScale;
    ctx.lengthScale = m_LengthScale;
    Matrix4x4f MV;
    MultiplyAffine(V, L, MV);
    if (output)
    {
        WriteParticleQuads(output, ctx, MV, *A, values, 0, c);
        return 0;
    }
    DynamicVBO& vbo = device.GetDynamicVBO();
    int chunks = 0;
    for (uint32_t first = 0; first < c;)
    {
        // Large counts are split, and each pass writes its range from the start of a new chunk. If
        // no chunk can be had, the loop ends and the result tells how many were drawn.
        const uint32_t count = std::min<uint32_t>(c - first, kParticleQuadChunk);
        void* memory = nullptr;
        if (!vbo.GetChunk(kParticleQuadChannels, 4 * count, 0, DynamicVBO::kDrawQuads, &memory, nullptr) || !memory)
            break;
        WriteParticleQuads(static_cast<ParticleQuadVertex*>(memory), ctx, MV, *A, values, first, first + count);
        vbo.ReleaseChunk(4 * count, 0);
        // The vertices are already in view space, so the device must not apply the view again. It
        // is set back right after the draw for whatever comes next.
        device.SetViewMatrix(Matrix4x4f());
        vbo.DrawChunk(channels);
        device.SetViewMatrix(V);
        first += count;
        ++chunks;
    }
    return chunks;
}

// Copies a whole mesh for each particle into shared chunks, transformed on the CPU, and returns
// the number of chunks drawn. Each particle picks one of the cached meshes through its random
// seed.
int ParticleSystemRenderer::DrawMeshParticles(const ParticleArrays& p, const ParticleDrawValues& values,
                                              const Matrix4x4f& view, const Matrix4x4f& simulation,
                                              const VertexChannelMap& channels)
{
    struct Source
    {
        std::vector<Vector3f> positions, normals;
        std::vector<Vector4f> tangents;
        std::vector<ColorRGBA32> colors;
        std::vector<Vector2f> uvs;
        // Points into m_TriangleLists rather than copying, so the mesh cache must not be rebuilt
        // while this draw runs.
        const std::vector<uint16_t>* indices;
    };
    std::vector<Source> sources;
    for (int i = 0; i < 4; ++i)
    {
        Mesh* mesh = m_CachedMeshes[i];
        if (!mesh || m_TriangleLists[i].empty() || mesh->GetVertexCount() == 0)
            break;
        Source s;
        const uint32_t n = mesh->GetVertexCount();
        s.positions.resize(n);
        mesh->GetVertices(s.positions.data());
        // Channels a mesh lacks keep these defaults: zero normals and tangents, white vertices,
        // which leave the tint to the particle, and texture coordinates of 0.
        s.normals.assign(n, Vector3f(0, 0, 0));
        s.tangents.assign(n, Vector4f(0, 0, 0, 0));
        const VertexData& vd = mesh->GetVertexData();
        if (vd.HasChannel(kShaderChannelNormal))
        {
            const StrideIterator it = vd.GetChannelAccess(kShaderChannelNormal);
            for (uint32_t v = 0; v < n; ++v)
                std::memcpy(&s.normals[v], it.begin + size_t(v) * size_t(it.stride), sizeof(Vector3f));
        }
        if (vd.HasChannel(kShaderChannelTangent))
        {
            const StrideIterator it = vd.GetChannelAccess(kShaderChannelTangent);
            for (uint32_t v = 0; v < n; ++v)
                std::memcpy(&s.tangents[v], it.begin + size_t(v) * size_t(it.stride), sizeof(Vector4f));
        }
        s.colors.assign(n, ColorRGBA32(255, 255, 255, 255));
        if (vd.HasChannel(kShaderChannelColor))
            mesh->GetColors32(s.colors.data());
        s.uvs.assign(n, Vector2f(0, 0));
        if (vd.HasChannel(kShaderChannelTexCoord0))
            mesh->GetUV(0, s.uvs.data());
        s.indices = &m_TriangleLists[i];
        sources.push_back(std::move(s));
    }
    const int m = int(sources.size());
    if (m == 0 || !IsGfxDevice())
        return 0;
    const uint32_t needed = channels.sourceMask;
    // Tangents bring normals with them, so the result is 34 for both, 2 for normals alone or 0 for
    // neither. The strides follow: position 12, colour 4 and texture coordinates 8 make 24, a
    // normal adds 12 for 36, and a tangent adds 16 for 52.
    const int normalTangentMask = (needed & (1u << 5)) ? 34 : int(needed & (1u << 1));
    const uint32_t channelMask = 13u | uint32_t(normalTangentMask);
    const size_t stride = normalTangentMask == 34 ? 52 : normalTangentMask == 2 ? 36 : 24;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t c = p.GetCount();
    int chunks = 0;
    // Splits the range from 0 to 1 evenly between the meshes; with two of them, 0.5 still goes to
    // the first. The answer depends only on the particle's seed. That matters because it is asked
    // once when a chunk is measured and again when it is filled, and both must agree.
    auto sourceOf = [&](uint32_t k)
    {
        const float u = RandomFromSeed(p.randomSeed[k], 0xBC524E5Fu);
        for (int j = 0; j < m; ++j)
            if (float(j) * (1.0f / float(m)) <= u && u <= float(j + 1) * (1.0f / float(m)))
                return j;
        return 0;
    };
    for (uint32_t k0 = 0; k0 < c;)
    {
        uint32_t vertices = 0, indices = 0, k1 = k0;
        // Takes as many particles as one chunk can hold. Vertices may not pass 65536, the reach of
        // a 16-bit index. The index count only stops further particles, so the last one may go
        // over: with 24 vertices and 36 indices per mesh, 889 particles fit, giving 32004 indices.
        while (k1 < c && vertices < 65536 && indices < 32000)
        {
            const Source& s = sources[size_t(sourceOf(k1))];
            if (vertices + s.positions.size() > 65536)
                break;
            vertices += uint32_t(s.positions.size());
            indices += uint32_t(s.indices->size());
            ++k1;
        }
        // Not even one particle fitted, which happens when its mesh alone has more than 65536
        // vertices. Without this exit the loop would never move on.
        if (k1 == k0)
            break;
        void* vmem = nullptr;
        void* imem = nullptr;
        if (!vbo.GetChunk(channelMask, vertices, indices, DynamicVBO::kDrawTriangles, &vmem, &imem) || !vmem)
            return chunks;
        char* out = static_cast<char*>(vmem);
        uint16_t* idx = static_cast<uint16_t*>(imem);
        uint32_t base = 0;
        for (uint32_t k = k0; k < k1; ++k)
        {
            const Source& s = sources[size_t(sourceOf(k))];
            Vector3f axis = p.hasAxisOfRotation ? p.axisOfRotation[k] : Vector3f(0, 1, 0);
            const float len = Magnitude(axis);
            // A missing or nearly zero axis falls back to the y axis, so the quaternion below
            // always has unit length.
            axis = len > 1e-5f ? axis / len : Vector3f(0, 1, 0);
            const float half = p.rotation[k] * 0.5f;
            const Quaternionf q(axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half),
                                std::cos(half));
            Matrix4x4f RT;
            RT.SetTR(p.position[k], q);
            Matrix4x4f M = RT;
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 3; ++row)
                    M.Get(row, col) *= values.sizes[k];
            const ColorRGBA32 pc = values.colors[k];
            for (size_t v = 0; v < s.positions.size(); ++v, out += stride)
            {
                const Vector3f pos = M.MultiplyPoint3(s.positions[v]);
                const ColorRGBA32 col = TintColor(pc, s.colors[v]);
                // The fields are written in a fixed order: position, optional normal, colour,
                // texture coordinates, optional tangent. This has to match channelMask and the
                // stride chosen above.
                char* w = out;
                std::memcpy(w, &pos, 12);
                w += 12;
                if (normalTangentMask != 0)
                {
                    const Vector3f nn = RT.MultiplyVector3(s.normals[v]);
                    std::memcpy(w, &nn, 12);
                    w += 12;
                }
                std::memcpy(w, &col, 4);
                w += 4;
                std::memcpy(w, &s.uvs[v], 8);
                w += 8;
                if (normalTangentMask == 34)
                {
                    const Vector3f t3 = RT.MultiplyVector3(Vector3f(s.tangents[v].x, s.tangents[v].y, s.tangents[v].z));
                    // The tangent's w is copied unrotated, as it holds a sign for the bitangent
                    // and not a direction.
                    const float t4[4] = {t3.x, t3.y, t3.z, s.tangents[v].w};
                    std::memcpy(w, t4, 16);
                }
            }
            if (idx)
                for (uint16_t i : *s.indices)
                    *idx++ = uint16_t(i + base);
            base += uint32_t(s.positions.size());
        }
        vbo.ReleaseChunk(vertices, indices);
        device.SetViewMatrix(view);
        // Unlike the quads, these vertices are still in simulation space, so the device has to
        // apply both the simulation matrix and the view.
        device.SetWorldMatrix(simulation);
        vbo.DrawChunk(channels);
        ++chunks;
        k0 = k1;
    }
    return chunks;
}

// The renderers [first, first + k) of a batch, t particles in all: written
// into one quad chunk and drawn at once when t fits a chunk, else each drawn
// through its own chunked path.
void ParticleSystemRenderer::DrawGroup(ParticleSystemRenderer* const* renderers, int first, int k, int t,
                                       const VertexChannelMap& channels)
{
    GfxDevice& device = GetGfxDevice();
    // The first renderer's properties are applied for the whole group, so the renderers in a group
    // are expected to share them.
    if (k > 0)
        if (const MaterialPropertyBlock* block = renderers[first]->GetCustomProperties())
            device.SetCustomProperties(*block);
    const Matrix4x4f saved = device.GetViewMatrix();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* memory = nullptr;
    const bool chunk = t <= kParticleQuadChunk;
    if (chunk &&
        (!vbo.GetChunk(kParticleQuadChannels, uint32_t(4 * t), 0, DynamicVBO::kDrawQuads, &memory, nullptr) || !memory))
        return;
    int s = 0;
    for (int e = first; e < first + k; ++e)
    {
        ParticleSystem* system = ParticleRendererSystemOf(renderers[e]->GetGameObjectPtr());
        // Counted again here, and the sum over the group has to equal t, since the chunk was sized
        // for 4 * t vertices.
        const int m = system ? renderers[e]->CountParticles(*system) : 0;
        if (m <= 0)
            continue;
        // Each renderer writes behind the one before it: s counts particles, so the offset is s *
        // 4 vertices. With null it draws by itself and handles the view matrix on its own.
        renderers[e]->DrawParticles(*system, channels,
                                    chunk ? static_cast<ParticleQuadVertex*>(memory) + size_t(s) * 4 : nullptr, m);
        s += m;
    }
    if (chunk)
    {
        vbo.ReleaseChunk(uint32_t(4 * t), 0);
        device.SetViewMatrix(Matrix4x4f());
        vbo.DrawChunk(channels);
        if (k > 1)
            device.AddBatchingStats(2 * t, 4 * t, k);
        device.SetViewMatrix(saved);
    }
}

// Packs neighbouring renderers into groups greedily, in the order given, so that each group fits
// one quad chunk. The order is not changed to get fuller groups, which keeps the draw order
// intact.
void ParticleSystemRenderer::RenderBatch(ParticleSystemRenderer* const* renderers, int count,
                                         const VertexChannelMap& channels)
{
    ParticleSystem::CompletePendingUpdate();
    if (!IsGfxDevice())
        return;
    int first = 0, total = 0;
    for (int e = 0; e < count;)
    {
        ParticleSystem* system = ParticleRendererSystemOf(renderers[e]->GetGameObjectPtr());
        const int m = system ? renderers[e]->CountParticles(*system) : 0;
        if (total + m <= kParticleQuadChunk)
        {
            total += m;
            ++e;
            continue;
        }
        if (total > 0)
        {
            // The group so far is drawn, and e is not advanced: the same renderer is tried again
            // with a total of 0. If two renderers fill 90 percent of a chunk and the third needs
            // 50, the first two are drawn and the third starts a new group.
            DrawGroup(renderers, first, e - first, total, channels);
            first = e;
            total = 0;
            continue;
        }
        // Reached when one renderer alone exceeds a chunk. It forms its own group, and DrawGroup
        // sends it through the chunked path.
        DrawGroup(renderers, e, 1, m, channels);
        ++e;
        first = e;
        total = 0;
    }
    // The last group has no successor to trigger its draw. If nothing but empty renderers are
    // left, the total is 0 and no chunk is requested.
    if (total > 0)
        DrawGroup(renderers, first, count - first, total, channels);
}
