/*
 * Fills new particles from a mesh. SetupParticles gathers one Source per call, checks the mesh
 * data once, and then picks a mode: vertices in order, random points on triangles, or random
 * vertices. Each mode ends in InitParticleAtVertexAfterEnergy, which places the particle and gives
 * it velocity, spin, colour and size through the base class helpers. The random values come from
 * the mesh generator, so the order of the draws matters.
 */
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"

#include <cstring>

#include "Runtime/Camera/CallbackArray.h"
#include "Runtime/Core/Graphics/VertexChannels.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

namespace
{
void ReseedMeshRand()
{
    ReseedLegacyRand(kLegacyRandMesh);
}

// Copies through memcpy because vertex data may sit at a stride that does not suit Vector3f's
// alignment. The caller must keep index below the vertex count; nothing is checked here.
Vector3f ReadVector(const uint8_t* base, int stride, uint32_t index)
{
    Vector3f v;
    std::memcpy(&v, base + size_t(index) * size_t(stride), sizeof(v));
    return v;
}

// Strips repeat an index to join separate pieces, and the triangles this makes have no area. k
// must be at least 2.
bool StripTriangleIsDegenerate(const uint16_t* idx, uint32_t k)
{
    return idx[k - 2] == idx[k - 1] || idx[k - 1] == idx[k] || idx[k - 2] == idx[k];
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

void MeshParticleEmitter::InitializeClass()
{
    ReseedMeshRand();
    // The sequence restarts at each level load. CleanupClass has to pass the same function to undo
    // this.
    GetGlobalCallbacks().levelLoaded.Register(&ReseedMeshRand);
}

void MeshParticleEmitter::CleanupClass()
{
    GetGlobalCallbacks().levelLoaded.Unregister(&ReseedMeshRand);
}

void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = m_Systematic = false;
    m_MinNormalVelocity = m_MaxNormalVelocity = 0.0f;
}

Vector3f MeshParticleEmitter::VertexPosition(const Source& s, uint32_t v) const
{
    return s.positions ? ReadVector(s.positions, s.positionStride, v) : Vector3f(0, 0, 0);
}

void MeshParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                                         int firstIndex)
{
    Source s;
    s.velocity = velocity;
    s.rotation = rotation;
    s.dt = FrameDeltaTime();
    s.scale.SetIdentity();
    if (Transform* t = GetEmitterTransform())
        t->CalculateScaleOnlyMatrix(s.scale);
    Matrix3x3f rs = rotation;
    rs *= Matrix3x3f(s.scale);
    // The inverse transpose keeps normals at right angles to the surface under uneven scale: with
    // a scale of (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0) before rotation. Its length
    // changes, so it is normalised later.
    s.normalMatrix = rs;
    s.normalMatrix.InvertTranspose();

    // Only float positions and normals, and indices that stay inside the
    // mesh's index buffer and vertex count, are read: anything else counts
    // as no usable mesh.
    Mesh* mesh = m_Mesh.Dereference();
    bool usable = false;
    if (mesh && mesh->GetSubMeshCount() > 0 && mesh->GetVertexCount() > 0)
    {
        const SubMesh& sub = mesh->GetSubMesh(0);
        const VertexData& data = mesh->GetVertexData();
        const ChannelInfo& pos = data.GetChannel(kShaderChannelVertex);
        // Sixteen-bit indices take two bytes each, and the 64-bit sum cannot wrap for large
        // values.
        const uint64_t indexEnd = uint64_t(sub.firstByte) + uint64_t(sub.indexCount) * 2u;
        const uint16_t* indices = mesh->GetSubMeshIndexPointer(0);
        if (sub.indexCount > 0 && indices && indexEnd <= mesh->GetIndexBuffer().size() && pos.IsValid() &&
            pos.format == kChannelFormatFloat && pos.dimension >= 3)
        {
            StrideIterator pa = data.GetChannelAccess(kShaderChannelVertex);
            s.positions = pa.begin;
            s.positionStride = pa.stride;
            const ChannelInfo& nrm = data.GetChannel(kShaderChannelNormal);
            if (nrm.IsValid() && nrm.format == kChannelFormatFloat && nrm.dimension >= 3)
            {
                StrideIterator na = data.GetChannelAccess(kShaderChannelNormal);
                s.normals = na.begin;
                s.normalStride = na.stride;
            }
            s.indices = indices;
            s.indexCount = sub.indexCount;
            s.vertexCount = mesh->GetVertexCount();
            usable = s.positions != nullptr;
            // One index out of range rejects the whole mesh, whichever mode is set.
            for (uint32_t i = 0; usable && i < s.indexCount; ++i)
                usable = s.indices[i] < s.vertexCount;
        }
    }

    const size_t end = particles.size();
    if (!usable)
    {
        // No mesh: every particle starts at the emitter.
        for (size_t i = size_t(firstIndex); i < end; ++i)
        {
            InitParticleAtVertex(particles[i], s, Vector3f(0, 0, 0), nullptr);
            m_Info.GrowBounds(particles[i].position);
        }
        return;
    }
    LegacyRand& rand = GetLegacyRand(kLegacyRandMesh);
    const uint32_t V = s.vertexCount;
    if (m_Systematic)
    {
        // The counter lives on between calls, and the mesh may have been swapped for a smaller one
        // since, so it is checked before use.
        if (m_VertexIndex < 0 || uint32_t(m_VertexIndex) >= V)
            m_VertexIndex = 0;
        for (size_t i = size_t(firstIndex); i < end; ++i)
        {
            const uint32_t v = uint32_t(m_VertexIndex);
            const Vector3f n = s.normals ? ReadVector(s.normals, s.normalStride, v) : Vector3f(0, 0, 0);
            InitParticleAtVertex(particles[i], s, VertexPosition(s, v), s.normals ? &n : nullptr);
            m_VertexIndex = v + 1 >= V ? 0 : int32_t(v + 1);
            m_Info.GrowBounds(particles[i].position);
        }
    }
    else if (m_InterpolateTriangles)
    {
        const int topology = mesh->GetSubMesh(0).topology;
        // Other topologies have no triangles to sample here, so the new slots stay as the zero
        // records Emit made.
        if (topology != kPrimitiveTriangles && topology != kPrimitiveTriangleStrip)
            return;
        // Tested once per call, since InitParticleOnStrip would search for ever on a strip of
        // degenerate triangles.
        bool stripHasTriangle = false;
        if (topology == kPrimitiveTriangleStrip)
            for (uint32_t k = 2; k < s.indexCount && !stripHasTriangle; ++k)
                stripHasTriangle = !StripTriangleIsDegenerate(s.indices, k);
        for (size_t i = size_t(firstIndex); i < end; ++i)
        {
            if (topology == kPrimitiveTriangles)
            {
                if (s.indexCount / 3 == 0)
                    return;
                InitParticleOnTriangles(particles[i], s, s.indexCount / 3);
            }
            else
            {
                // A strip without a single real triangle leaves the new
                // particles as zero records.
                if (!stripHasTriangle)
                    return;
                InitParticleOnStrip(particles[i], s);
            }
            m_Info.GrowBounds(particles[i].position);
        }
    }
    else
    {
        for (size_t i = size_t(firstIndex); i < end; ++i)
        {
            const uint32_t v = rand.Get() % V;
            const Vector3f n = s.normals ? ReadVector(s.normals, s.normalStride, v) : Vector3f(0, 0, 0);
            InitParticleAtVertex(particles[i], s, VertexPosition(s, v), s.normals ? &n : nullptr);
            m_Info.GrowBounds(particles[i].position);
        }
    }
}

void MeshParticleEmitter::InitParticleAtVertex(Particle& p, const Source& s, const Vector3f& point,
                                               const Vector3f* normal)
{
    InitParticleEnergy(GetLegacyRand(kLegacyRandMesh), p, s.dt);
    InitParticleAtVertexAfterEnergy(p, s, point, normal);
}

// Shared last stage of the modes. The energy must already be set, as the triangle modes draw it
// before they choose a triangle.
void MeshParticleEmitter::InitParticleAtVertexAfterEnergy(Particle& p, const Source& s, const Vector3f& point,
                                                          const Vector3f* normal)
{
    LegacyRand& rand = GetLegacyRand(kLegacyRandMesh);
    const Vector3f scaled = s.scale.MultiplyPoint3(point);
    Vector3f n(0, 0, 0);
    if (normal)
    {
        n = s.normalMatrix.MultiplyVector3(*normal);
        // A zero normal stays zero and adds no speed, instead of dividing by zero.
        const float lengthSq = SqrMagnitude(n);
        if (lengthSq != 0.0f)
            n = n / std::sqrt(lengthSq);
    }
    // ApplyPositionHistory assigns the position, so the mesh point is added after it; likewise the
    // velocity is assigned before ApplyRandomVelocity adds to it.
    ApplyPositionHistory(rand, p, s.velocity, s.dt);
    p.position = p.position + s.rotation.MultiplyVector3(scaled);
    p.velocity = s.velocity + n * RandomBetween(rand, m_MinNormalVelocity, m_MaxNormalVelocity);
    ApplyRandomVelocity(rand, p, s.rotation);
    ApplyRotationAndSpin(rand, p);
    ApplyColourAndSize(rand, p);
}

void MeshParticleEmitter::SampleTriangle(Particle& p, const Source& s, uint32_t i0, uint32_t i1, uint32_t i2)
{
    LegacyRand& rand = GetLegacyRand(kLegacyRandMesh);
    float a = rand.GetFloat();
    float b = rand.GetFloat();
    // Folds the unit square of draws onto the triangle, which keeps points even over its area: 0.7
    // and 0.6 become 0.3 and 0.4, leaving c at 0.3. Without the fold c could be negative and the
    // point would lie outside.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const float c = 1.0f - a - b;
    // i0, i1 and i2 are positions in the index buffer, not vertex numbers.
    const uint32_t v0 = s.indices[i0], v1 = s.indices[i1], v2 = s.indices[i2];
    const Vector3f point = VertexPosition(s, v0) * a + VertexPosition(s, v1) * b + VertexPosition(s, v2) * c;
    if (s.normals)
    {
        const Vector3f n = ReadVector(s.normals, s.normalStride, v0) * a +
                           ReadVector(s.normals, s.normalStride, v1) * b +
                           ReadVector(s.normals, s.normalStride, v2) * c;
        InitParticleAtVertexAfterEnergy(p, s, point, &n);
    }
    else
        InitParticleAtVertexAfterEnergy(p, s, point, nullptr);
}

void MeshParticleEmitter::InitParticleOnTriangles(Particle& p, const Source& s, uint32_t triangleCount)
{
    LegacyRand& rand = GetLegacyRand(kLegacyRandMesh);
    InitParticleEnergy(rand, p, s.dt);
    // Triangles are chosen by number, not by size, so finely divided parts of the mesh get more
    // particles. Triangle 4 uses index positions 12, 13 and 14.
    const uint32_t t = triangleCount ? rand.Get() % triangleCount : 0;
    SampleTriangle(p, s, 3 * t, 3 * t + 1, 3 * t + 2);
}

bool MeshParticleEmitter::InitParticleOnStrip(Particle& p, const Source& s)
{
    LegacyRand& rand = GetLegacyRand(kLegacyRandMesh);
    InitParticleEnergy(rand, p, s.dt);
    const uint32_t n = s.indexCount;
    if (n < 3)
        return false;
    // The caller has made sure the strip holds a real triangle. A few
    // fresh draws look for one at or after a random index; after that the
    // search starts from the strip's first triangle, so a strip whose only
    // real triangles come first cannot keep one frame redrawing.
    const int kStripRedraws = 8;
    for (int attempt = 0;; ++attempt)
    {
        // k is the last corner of a strip triangle, so it starts at 2: with n = 5 the draw gives
        // 2, 3 or 4. The scan goes forward past degenerate triangles and, if it runs off the end,
        // another attempt begins.
        uint32_t k = attempt < kStripRedraws ? 2 + rand.Get() % (n - 2) : 2;
        while (k < n && StripTriangleIsDegenerate(s.indices, k))
            ++k;
        if (k < n)
        {
            SampleTriangle(p, s, k - 2, k - 1, k);
            return true;
        }
    }
}
