/*
 * Starts legacy particles at random points inside an ellipsoid and gives them their first
 * velocity. SetupParticles runs InitParticle on the newly added particles and then grows the
 * bounds by their final positions. All draws come from one generator shared by the emitters of
 * this class and reseeded when a level loads, so their order affects every later particle.
 */
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CallbackArray.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

namespace
{
void ReseedEllipsoidRand()
{
    ReseedLegacyRand(kLegacyRandEllipsoid);
}

// v / |v| on the given components, or zero when that length is at most 1e-5.
Vector3f EllipsoidTangent(float a, float b, float c, float lengthSq)
{
    const float length = std::sqrt(lengthSq);
    if (length <= 1e-5f)
        return Vector3f(0, 0, 0);
    return Vector3f(a, b, c) / length;
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

void EllipsoidParticleEmitter::InitializeClass()
{
    ReseedEllipsoidRand();
    GetGlobalCallbacks().levelLoaded.Register(&ReseedEllipsoidRand);
}

void EllipsoidParticleEmitter::CleanupClass()
{
    GetGlobalCallbacks().levelLoaded.Unregister(&ReseedEllipsoidRand);
}

void EllipsoidParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocity,
                                              const Matrix3x3f& rotation, int firstIndex)
{
    const float dt = FrameDeltaTime();
    for (size_t i = size_t(firstIndex); i < particles.size(); ++i)
    {
        InitParticle(particles[i], velocity, rotation, dt);
        m_Info.GrowBounds(particles[i].position);
    }
}

void EllipsoidParticleEmitter::InitParticle(Particle& p, const Vector3f& velocity, const Matrix3x3f& rotation, float dt)
{
    LegacyRand& rand = GetLegacyRand(kLegacyRandEllipsoid);
    InitParticleEnergy(rand, p, dt);
    // Must come before the ellipsoid offset, which is added to the position already in p.
    ApplyPositionHistory(rand, p, velocity, dt);

    const float z = 1.0f - 2.0f * rand.GetFloat();
    const float theta = RandomBetween(rand, 0.0f, 2.0f * kLegacyPi);
    // The cube root makes the minimum range a share of the volume, not of the radius: 0.125 keeps
    // the inner half of the radius empty.
    const float rho = std::cbrt(RandomBetween(rand, m_MinEmitterRange, 1.0f));
    const float planar = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const Vector3f o(std::cos(theta) * planar * rho * m_Ellipsoid.x, std::sin(theta) * planar * rho * m_Ellipsoid.y,
                     z * rho * m_Ellipsoid.z);
    p.position = p.position + rotation.MultiplyVector3(o);

    // Assigned, not added, so the random and tangent velocities have to follow it.
    p.velocity = velocity;
    ApplyRandomVelocity(rand, p, rotation);
    ApplyRotationAndSpin(rand, p);

    // Directions are worked out from the unrotated offset and turned together afterwards. t1 is at
    // right angles to the offset in the xz plane, and t3 points straight outwards.
    const Vector3f t1 = EllipsoidTangent(o.z, 0.0f, -o.x, o.x * o.x + o.z * o.z);
    const Vector3f t2 = EllipsoidTangent(o.x, 0.0f, -o.y, o.x * o.x + o.y * o.y);
    const Vector3f t3 = EllipsoidTangent(o.x, o.y, o.z, SqrMagnitude(o));
    p.velocity = p.velocity + rotation.MultiplyVector3(t1 * m_TangentVelocity.x + t2 * m_TangentVelocity.y +
                                                       t3 * m_TangentVelocity.z);
    ApplyColourAndSize(rand, p);
}
