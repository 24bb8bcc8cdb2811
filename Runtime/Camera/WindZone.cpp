/*
 * Computes the wind on a bounding box by summing what the linked zones contribute. The list node
 * is a member of its zone, so linking allocates nothing, but the zone must leave the list before
 * its memory goes. AddToManager links a zone, RemoveFromManager and the destructor unlink it, and
 * the manager walks the list and asks each node's owner.
 */
#include "Runtime/Camera/WindZone.h"

#include <cmath>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Player/Time/TimeManager.h"

IMPLEMENT_OBJECT_SERIALIZE(WindZone)

namespace
{
// A zero-length direction stays zero instead of becoming NaN: a spherical
// zone sampled exactly at its own position blows in no direction.
Vector3f SafeNormalize(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}
} // namespace

WindZone::WindZone(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_Node.owner = this;
}

WindZone::~WindZone()
{
    // Unlinking a node that is in no list just rewrites its own pointers, so this may follow
    // RemoveFromManager.
    m_Node.Unlink();
}

void WindZone::AddToManager()
{
    GetWindManager().Add(m_Node);
}

void WindZone::RemoveFromManager()
{
    m_Node.Unlink();
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time) const
{
    const Vector3f& c = bounds.m_Center;
    const float pi = 3.14159265358979f;
    // The position terms put boxes out of step: 10 units along x shift the phase by 1 radian. At
    // the default frequency of 0.01 the fastest cosine repeats after 200 seconds.
    const float phase = time * pi * m_WindPulseFrequency + c.x * 0.1f + c.z * 0.1f;
    // The cosines sum to at most 3, so a magnitude of 0.5 keeps the pulse between about 0.5 and
    // 1.5.
    const float pulse =
        1.0f + m_WindPulseMagnitude * 0.333f * (std::cos(phase) + std::cos(phase * 0.375f) + std::cos(phase * 0.05f));
    Korva::GameObject* go = GetGameObjectPtr();
    Transform* transform = go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    if (m_Mode == kWindDirectional)
    {
        const Vector3f forward =
            SafeNormalize(transform ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1));
        const Vector3f force = forward * (m_WindMain * pulse);
        return Vector4f(force.x, force.y, force.z, m_WindTurbulence * pulse);
    }
    const Vector3f position = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    // Strength falls with the squared distance: radius 20 and distance 10 give 1 - 100 / 400 =
    // 0.75.
    const float a = 1.0f - SqrDistancePointAABB(position, bounds) / (m_Radius * m_Radius);
    // The negated test also catches NaN, which 0 / 0 gives for a zero radius at distance 0.
    if (!(a > 0.0f))
        return Vector4f(0, 0, 0, 0);
    const Vector3f target(c.x, c.y + bounds.m_Extent.y * 0.5f, c.z);
    const Vector3f force = SafeNormalize(target - position) * (m_WindMain * a * pulse);
    return Vector4f(force.x, force.y, force.z, m_WindTurbulence * a * pulse);
}

void WindManager::Add(WindZoneNode& node)
{
    if (node.IsLinked())
        node.Unlink();
    // In a circular list, inserting before the head appends at the tail, which keeps the order of
    // enabling.
    node.prev = m_Head.prev;
    node.next = &m_Head;
    m_Head.prev->next = &node;
    m_Head.prev = &node;
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds, float time) const
{
    Vector4f sum;
    // The head has no owner, so the walk starts past it and stops on reaching it.
    for (const WindZoneNode* node = m_Head.next; node != &m_Head; node = node->next)
    {
        const Vector4f wind = node->owner->ComputeWindForce(bounds, time);
        sum.x += wind.x;
        sum.y += wind.y;
        sum.z += wind.z;
        sum.w += wind.w;
    }
    return sum;
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds) const
{
    TimeManager* time = GetTimeManagerPtr();
    return ComputeWindForce(bounds, time ? float(time->GetTimeSinceLevelLoad()) : 0.0f);
}

WindManager& GetWindManager()
{
    static WindManager manager;
    return manager;
}
