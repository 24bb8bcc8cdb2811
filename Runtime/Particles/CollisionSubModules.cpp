/*
 * Bounces particles off planes or ray-cast colliders, and feeds sub-emitters from collisions and
 * from living particles. PreUpdate builds the plane list that CollisionModule::Update reads, so it
 * has to run first. Update makes two passes: one fills m_Contacts with at most one plane per
 * particle, the other moves, slows, ages or kills the particles that have one. The ray cast cursor
 * and budget in the state carry over between calls. SubModule::Update serves the birth
 * sub-emitters and keeps a carry for each particle.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Core/BaseClasses/IRaycast.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Particles/ParticleSystem.h"

const char* const CollisionModule::kPlaneNames[6] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};

void CollisionModule::CheckConsistency()
{
    dampen = std::min(1.0f, std::max(0.0f, dampen));
    // Above 1 the particle leaves faster along the normal than it came; 2 doubles that part before
    // dampening.
    bounce = std::min(2.0f, std::max(0.0f, bounce));
    energyLossOnCollision = std::min(1.0f, std::max(0.0f, energyLossOnCollision));
    particleRadius = std::max(0.01f, particleRadius);
}

void CollisionModule::PreUpdate(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state) const
{
    state.collisionPlanes.clear();
    const Matrix4x4f W = settings.moveWithTransform ? state.worldToLocal : Matrix4x4f();
    for (const PPtr<Transform>& ref : planes)
    {
        Transform* t = ref.Dereference();
        if (!t)
            continue;
        Vector3f n = W.MultiplyVector3(RotateVectorByQuat(t->GetRotation(), Vector3f(0, 1, 0)));
        const Vector3f q = W.MultiplyPoint3(t->GetPosition());
        const float len = Magnitude(n);
        if (len <= 0.0f)
            continue;
        // Dividing both parts by len keeps Dot(normal, x) + distance a true distance when the
        // matrix scales. An upward plane through y = 2 gets distance -2, so a point at y = 5
        // measures 3.
        CollisionPlane plane;
        plane.normal = n / len;
        plane.distance = -Dot(n, q) / len;
        state.collisionPlanes.push_back(plane);
    }
}

void CollisionModule::Update(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                             ParticleArrays& p, uint32_t from, float dt)
{
    uint32_t count = p.GetCount();
    if (from >= count)
        return;
    p.SetUsesCollisionEvents(collisionMessages);
    const int cursor = state.raycastCursor;
    // Cached casting takes turns. With a budget of 100 at every call and 250 particles, calls
    // start at 0, 100 and 200; the cursor then stands at 300, out of range, and the turn restarts
    // at from.
    const uint32_t start = (cursor >= 0 && uint32_t(cursor) < count) ? std::max(uint32_t(cursor), from) : from;
    // A distance of FLT_MAX means no contact, and the second pass tests for exactly that value.
    m_Contacts.assign(count, Contact{Vector3f(0, 0, 0), FLT_MAX, 0, -1, -1});
    bool worked = false;
    int casts = 0;
    const bool local = settings.moveWithTransform;
    if (type == 0)
    {
        for (uint32_t i = from; i < count; ++i)
            for (const CollisionPlane& plane : state.collisionPlanes)
                if (Dot(plane.normal, p.position[i]) + plane.distance <= particleRadius)
                {
                    // The first plane in reach wins. Collider id 0 keeps plane contacts out of the
                    // collision events.
                    m_Contacts[i] = Contact{plane.normal, plane.distance, 1, 0, 0};
                    worked = true;
                    break;
                }
    }
    else if (IRaycast* raycast = GetRaycastInterface())
    {
        const bool cached = quality > 0;
        const uint32_t windowEnd =
            cached ? uint32_t(std::min<long long>(count, (long long)start + std::max(0, state.raycastBudget))) : count;
        const uint32_t windowStart = cached ? start : from;
        std::vector<IRaycast::Segment> segments;
        const float L = voxelSize > 0.0f ? 4.0f * voxelSize : voxelSize;
        for (uint32_t k = windowStart; k < windowEnd; ++k)
        {
            const Vector3f pos = p.position[k];
            Vector3f a = pos - (p.velocity[k] + p.animatedVelocity[k]) * dt;
            Vector3f b = pos;
            if (cached)
            {
                // A cached ray is stretched to four voxels, 2 units for a voxelSize of 0.5, so its
                // hit may lie beyond this step. Such contacts are not marked exact, and the second
                // pass checks them again.
                const float len = Magnitude(pos - a);
                b = len > 0.0f ? a + (pos - a) * (L / len) : a;
            }
            if (local)
            {
                a = state.localToWorld.MultiplyPoint3(a);
                b = state.localToWorld.MultiplyPoint3(b);
            }
            IRaycast::Segment s;
            s.userData = int32_t(k);
            s.start = a;
            s.end = b;
            segments.push_back(s);
            m_Contacts[k].exact = cached ? 0 : 1;
        }
        std::vector<IRaycast::SegmentHit> hits;
        if (!segments.empty())
        {
            raycast->Intersect(segments, hits, collidesWith.m_Bits, cached);
            casts = int(segments.size());
            worked = true;
        }
        for (const IRaycast::SegmentHit& hit : hits)
        {
            if (hit.segmentIndex < 0 || size_t(hit.segmentIndex) >= segments.size())
                continue;
            const IRaycast::Segment& seg = segments[size_t(hit.segmentIndex)];
            const uint32_t k = uint32_t(seg.userData);
            Vector3f point = hit.point, normal = hit.normal;
            if (local)
            {
                point = state.worldToLocal.MultiplyPoint3(point);
                normal = state.worldToLocal.MultiplyVector3(normal);
            }
            Contact& c = m_Contacts[k];
            c.normal = normal;
            c.distance = -Dot(normal, point);
            c.colliderID = hit.colliderInstanceID;
            c.receiverID = hit.bodyInstanceID;
            if (cached)
            {
                // The key is the world-space segment, while the stored plane is in the particles'
                // own space. The lookup below has to build its key in world space to match.
                ParticleCollisionCache::Hit h;
                h.values[0] = normal.x, h.values[1] = normal.y, h.values[2] = normal.z, h.values[3] = c.distance;
                cache.Insert(seg.start, seg.end - seg.start, h, c.colliderID, c.receiverID, voxelSize);
            }
        }
        if (cached)
            for (uint32_t k = from; k < count; ++k)
            {
                // Particles in the window had a fresh cast; the rest rely on the cache, and a miss
                // leaves them without a contact.
                if (k >= windowStart && k < windowEnd)
                    continue;
                Vector3f a = p.position[k] - (p.velocity[k] + p.animatedVelocity[k]) * dt;
                Vector3f d = p.position[k] - a;
                if (local)
                {
                    a = state.localToWorld.MultiplyPoint3(a);
                    d = state.localToWorld.MultiplyVector3(d);
                }
                ParticleCollisionCache::Hit h;
                int32_t id1 = 0, id2 = 0;
                worked = true;
                if (cache.Find(a, d, h, id1, id2, voxelSize))
                    m_Contacts[k] = Contact{Vector3f(h.values[0], h.values[1], h.values[2]), h.values[3], 0, id1, id2};
            }
    }
    // Has to come before the casts are taken off the budget: with 100 of 100 used, the cursor
    // would otherwise not move.
    state.raycastCursor = int32_t(start) + state.raycastBudget;
    state.raycastBudget = std::max(state.raycastBudget - casts, 0);
    if (!worked)
        return;
    const std::vector<SubEmitterData>& collisionSubs = state.subEmitters[kSubEmitterCollision];
    // There is no increment here because a kill puts another particle into slot i, which then
    // needs its own turn.
    for (uint32_t i = from; i < count;)
    {
        const Contact c = m_Contacts[i];
        if (c.distance == FLT_MAX)
        {
            ++i;
            continue;
        }
        const Vector3f pos = p.position[i];
        const Vector3f v = p.velocity[i] + p.animatedVelocity[i];
        const Vector3f n = c.normal;
        Vector3f P;
        if (type != 0)
        {
            const Vector3f D = v * dt;
            const float J = Dot(n, D);
            if (!c.exact && J >= 0.0f)
            {
                ++i;
                continue;
            }
            // g is the fraction of the step at which the plane is crossed: going from height 1 to
            // -1, J is -2 and g is 0.5. Contacts that are not exact count only when the crossing
            // falls within the step.
            const float g = J != 0.0f ? -(c.distance + Dot(n, pos - D)) / J : 0.0f;
            if (!c.exact && (g < 0.0f || g > 1.0f))
            {
                ++i;
                continue;
            }
            P = (pos - D) + D * g + n * 1e-5f;
        }
        else
        {
            const float e = c.distance + Dot(n, pos);
            const float nv = Dot(n, v);
            if (e > particleRadius || nv == 0.0f)
            {
                ++i;
                continue;
            }
            // Moves along v to where the height equals the radius. With radius 0.5, e 0.1 and nv
            // -2 the factor is -0.2, and P lies at height 0.1 + 0.4.
            P = pos + v * (-(e - particleRadius) / nv);
        }
        const Vector3f o = pos - P;
        // The stretch beyond P is mirrored at the plane; dampen shrinks all of it, bounce scales
        // only the part along n.
        const Vector3f o2 = (o - n * (2.0f * Dot(o, n))) * (1.0f - dampen);
        p.position[i] = P + o2 - n * ((1.0f - bounce) * Dot(o2, n));
        // Velocity is treated alike: (3, -4, 0) on an upward normal, with dampen and bounce 0.5,
        // mirrors to (3, 4, 0), dampens to (1.5, 2, 0) and ends as (1.5, 1, 0).
        const Vector3f w = (v - n * (2.0f * Dot(v, n))) * (1.0f - dampen);
        const Vector3f total = w - n * ((1.0f - bounce) * Dot(w, n));
        // The animated part is added again wherever the total is needed, so it is taken out before
        // storing.
        p.velocity[i] = total - p.animatedVelocity[i];
        for (size_t j = 0; j < collisionSubs.size(); ++j)
        {
            EmissionState fresh;
            ParticleSystem::HandOffToSubEmitter(fresh, collisionSubs[j], settings, state, p, kSubEmitterCollision,
                                                int(j), i, 0.0f, 1e-4f, 1.0f);
        }
        // The loss is a share of the start lifetime, not of what remains: 5 seconds and 0.2 cost 1
        // second per hit.
        p.lifetime[i] -= p.startLifetime[i] * energyLossOnCollision;
        if (collisionMessages && c.colliderID != 0)
        {
            ParticleCollisionEvent e;
            // Events are given in world space, with the velocity from before the bounce.
            e.intersection = local ? state.localToWorld.MultiplyPoint3(P) : P;
            e.normal = local ? state.localToWorld.MultiplyVector3(n) : n;
            e.velocity = local ? state.localToWorld.MultiplyVector3(v) : v;
            e.colliderInstanceID = c.colliderID;
            e.receiverInstanceID = c.receiverID;
            p.collisionEvents.Append(e);
        }
        const Vector3f after = p.velocity[i] + p.animatedVelocity[i];
        if (p.lifetime[i] < 0.0f || SqrMagnitude(after) < minKillSpeed * minKillSpeed)
        {
            // The last particle's contact has to follow it into slot i, and is copied while count
            // still points past it.
            m_Contacts[i] = m_Contacts[count - 1];
            ParticleSystem::KillParticle(settings, state, p, i, count);
            continue;
        }
        ++i;
    }
    p.Resize(count);
    if (collisionMessages)
        p.collisionEvents.SortWriting();
}

// ---- Sub-emitters module -------------------------------------------------

int SubModule::GetSubEmitters(ParticleSystem* systems[6]) const
{
    // Empty slots are skipped, so an index in the result is not a slot number.
    int n = 0;
    for (const ParticleSystemRef& ref : refs)
        if (ParticleSystem* s = ref.Get())
            systems[n++] = s;
    return n;
}

int SubModule::GetSubEmittersOfKind(int kind, ParticleSystem* systems[2]) const
{
    if (kind < 0 || kind >= kSubEmitterKindCount)
        return 0;
    int n = 0;
    // Each kind owns two neighbouring slots; kind 1 reads refs[2] and refs[3].
    for (int i = 0; i < 2; ++i)
        if (ParticleSystem* s = refs[kind * 2 + i].Get())
            systems[n++] = s;
    return n;
}

int SubModule::CountSubEmitters(int kind) const
{
    ParticleSystem* systems[2];
    return GetSubEmittersOfKind(kind, systems);
}

void SubModule::Update(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state, ParticleArrays& p,
                       uint32_t from, uint32_t count, float dt) const
{
    const std::vector<SubEmitterData>& births = state.subEmitters[kSubEmitterBirth];
    for (size_t j = 0; j < births.size() && int(j) < p.emitAccumulatorCount; ++j)
    {
        const SubEmitterData& data = births[j];
        for (uint32_t i = from; i < count && i < p.GetCount(); ++i)
        {
            // Age at the start of the step: start lifetime 5, lifetime 3.9 and dt 0.1 give 1.0,
            // and a delay of 0.4 makes t 0.6. The clamp covers a particle younger than dt.
            const float a0 = std::max(0.0f, p.startLifetime[i] - p.lifetime[i] - dt);
            const float t = a0 - data.startDelay;
            if (!(t >= 0.0f && t < data.duration))
                continue;
            EmissionState emission;
            emission.interval = 0.0f;
            // Kept per sub-emitter and particle and written back after the hand-off, so emission
            // resumes where the last step stopped.
            emission.carry = p.emitAccumulator[j][i];
            ParticleSystem::HandOffToSubEmitter(emission, data, settings, state, p, kSubEmitterBirth, int(j), i, t, dt,
                                                data.duration);
            p.emitAccumulator[j][i] = emission.carry;
        }
    }
}
