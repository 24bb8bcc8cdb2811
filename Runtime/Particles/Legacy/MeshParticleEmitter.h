/*
 * Declares the mesh emitter's settings, the Source snapshot its helpers share, and the template
 * that streams its fields after the base emitter's. SetupParticles is the entry point: it fills a
 * Source once and passes it by reference to the private helpers for each new particle.
 */
#pragma once

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

class Mesh;

// Emits particles from the vertices of a mesh (at random or in order) or
// from random points on its first submesh's triangles, with a speed along
// the surface normal.
class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter, 87, "MeshParticleEmitter", false)
public:
    MeshParticleEmitter(MemLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                        int firstIndex) override;

    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    int GetSystematicCounter() const { return m_VertexIndex; }

    // Has an effect only while m_Systematic is off, as the ordered mode is tested first.
    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    // Range of speed along the unit normal, in units per second; a negative value sends particles
    // against the normal.
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;

    // What one SetupParticles call reads of the mesh, computed once.
    struct Source
    {
        // The pointers borrow the mesh's own buffers, so a Source must not outlive the
        // SetupParticles call that filled it. Null normals mean no speed along the normal.
        const uint8_t* positions = nullptr;
        int positionStride = 0;
        const uint8_t* normals = nullptr;
        int normalStride = 0;
        const uint16_t* indices = nullptr;
        uint32_t indexCount = 0;
        uint32_t vertexCount = 0;
        Matrix4x4f scale;        // S
        Matrix3x3f rotation;     // R
        Matrix3x3f normalMatrix; // inverse transpose of R·S3
        Vector3f velocity;
        float dt = 0.0f;
    };

private:
    void InitParticleAtVertex(Particle& p, const Source& s, const Vector3f& point, const Vector3f* normal);
    void InitParticleAtVertexAfterEnergy(Particle& p, const Source& s, const Vector3f& point, const Vector3f* normal);
    void InitParticleOnTriangles(Particle& p, const Source& s, uint32_t triangleCount);
    bool InitParticleOnStrip(Particle& p, const Source& s);
    void SampleTriangle(Particle& p, const Source& s, uint32_t i0, uint32_t i1, uint32_t i2);
    Vector3f VertexPosition(const Source& s, uint32_t v) const;

    // Next vertex for the ordered mode. Transfer leaves it out, so a newly created emitter starts
    // at vertex 0.
    int32_t m_VertexIndex = 0;
    PPtr<Mesh> m_Mesh;
};

template <class TransferFunction> void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    // Two bools come before this, so the stream is aligned again ahead of the floats.
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
