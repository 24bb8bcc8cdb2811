/*
 * Sweeps a ray along the path each particle covered in the step and, on a hit, reflects its
 * velocity, moves it off the surface and charges it energy. The ray test and the reflection run in
 * world space, so particles kept in the object's space are converted first and converted back
 * before they are stored. Collider ids are queued during the walk and their messages sent after
 * it, because a message handler may change the particle array being walked.
 */
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"

#include <cmath>

#include "Runtime/Core/BaseClasses/IRaycast.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"

IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_MinKillVelocity = 0.0f;
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
}

void WorldParticleCollider::Update(ParticleArray& particles, ParticleEmitterInfo& info, float dt)
{
    IRaycast* raycast = GetRaycastInterface();
    Korva::GameObject* go = GetGameObjectPtr();
    if (!raycast || !go)
        return;
    Transform* t = static_cast<Transform*>(go->GetTransformPtr());
    Vector3f position(0, 0, 0);
    Quaternionf rotation = Quaternionf::identity();
    if (t)
        t->GetPositionAndRotation(position, rotation);
    // Without a transform there is nothing to convert by, so positions are then taken as world
    // space.
    const bool local = !info.useWorldSpace && t;
    const Quaternionf inverse = Conjugate(rotation);

    m_PendingMessages.clear();
    size_t i = 0;
    while (i < particles.size())
    {
        Particle& p = particles[i];
        Vector3f pos = p.position;
        Vector3f vel = p.velocity;
        if (local)
        {
            pos = RotateVectorByQuat(rotation, pos) + position;
            vel = RotateVectorByQuat(rotation, vel);
        }
        const Vector3f step = vel * dt;
        const float length = Magnitude(step);
        // Written as a negated test so that a NaN length is skipped too; it also keeps the
        // division below away from zero.
        if (!(length >= 1e-5f))
        {
            ++i;
            continue;
        }
        Ray ray;
        // The ray starts one step behind the current position and ends half a size past it. With
        // speed 10, dt 0.02 and size 0.1 it is 0.2 + 0.05 = 0.25 long.
        ray.origin = pos - step;
        ray.direction = step / length;
        IRaycast::Hit hit;
        if (!raycast->Raycast(ray, length + p.size * 0.5f, m_CollidesWith.m_Bits, hit))
        {
            ++i;
            continue;
        }
        const Vector3f& n = hit.normal;
        const Vector3f b = vel * m_BounceFactor;
        // The factor damps the whole velocity, not just the part along the normal. Velocity (3,
        // -4, 0), factor 0.5 and normal (0, 1, 0) give b = (1.5, -2, 0) and a result of (1.5, 2,
        // 0).
        Vector3f newVelocity = b - n * (2.0f * Dot(n, b));
        Vector3f newPosition = hit.point + n * (p.size * 0.51f);
        if (m_SendCollisionMessage)
            m_PendingMessages.push_back(hit.colliderInstanceID);
        const float speedSq = SqrMagnitude(newVelocity);
        if (local)
        {
            newVelocity = RotateVectorByQuat(inverse, newVelocity);
            newPosition = RotateVectorByQuat(inverse, newPosition - position);
        }
        p.velocity = newVelocity;
        p.position = newPosition;
        p.energy -= m_CollisionEnergyLoss;
        // The speed test is strict, so a minimum of 0 removes nothing for being slow. The last
        // particle fills the gap, which changes the order, and i stays put so that the moved
        // particle is tested as well.
        if (!(p.energy > 0.0f) || speedSq < m_MinKillVelocity * m_MinKillVelocity)
        {
            p = particles.back();
            particles.pop_back();
            continue;
        }
        info.GrowBounds(p.position);
        ++i;
    }

    // The messages run scripts, which may change or clear the particles or
    // destroy either object: they go out after the walk, with immediate
    // destruction forbidden, and each object is looked up again by id.
    if (m_PendingMessages.empty())
        return;
    // Swapped into a local so that a handler that runs Update again cannot clear or extend the
    // list during the loop.
    std::vector<int32_t> pending;
    pending.swap(m_PendingMessages);
    const int32_t selfID = go->GetInstanceID();
    const bool wasForbidden = IsImmediateDestroyForbidden();
    SetImmediateDestroyForbidden(true);
    for (int32_t colliderID : pending)
    {
        Korva::GameObject* self = CastToClass<Korva::GameObject>(FindObjectLocked(selfID));
        Korva::Component* collider = CastToClass<Korva::Component>(FindObjectLocked(colliderID));
        Korva::GameObject* other = collider ? collider->GetGameObjectPtr() : nullptr;
        if (!self || !other)
            continue;
        MessageArgument toSelf = MessageArgument::FromObject(other, Korva::GameObject::GetClassIDStatic());
        self->SendMessageToComponents(kParticleCollisionEvent, toSelf);
        // The first handler may have destroyed either object, so both pointers are fetched anew.
        self = CastToClass<Korva::GameObject>(FindObjectLocked(selfID));
        collider = CastToClass<Korva::Component>(FindObjectLocked(colliderID));
        other = collider ? collider->GetGameObjectPtr() : nullptr;
        if (!self || !other)
            continue;
        MessageArgument toOther = MessageArgument::FromObject(self, Korva::GameObject::GetClassIDStatic());
        other->SendMessageToComponents(kParticleCollisionEvent, toOther);
    }
    // Puts back the earlier value rather than false, so that a caller's own ban stays in force.
    SetImmediateDestroyForbidden(wasForbidden);
}
