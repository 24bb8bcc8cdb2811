/*
 * Cooks triangle meshes for cloth, lists the live cloths of each scene, and moves each cloth as
 * particles joined by distance edges. KitCreateCloth checks the descriptor, builds particles and
 * edges and lists the cloth; KitStepSceneCloths then steps that scene's cloths one after another.
 * A step predicts positions, corrects them over several passes for edges, attachments, skin limits
 * and collisions, takes velocities from the distance really moved, and copies the result into the
 * caller's buffers. One mutex guards the shared map but not the cloths in it, so releasing a cloth
 * or forgetting a shape must not overlap a step that uses it.
 */
#include "Platform/Physics/KitCloth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace
{
// The cloths of each scene. Creation and release run on the main thread;
// a scene's step (one job per scene) reads only its own entry.
std::mutex s_ClothSceneMutex;
// An entry exists only while its scene has a cloth: KitCreateCloth adds it with the first one and
// KitReleaseCloth erases it with the last.
std::map<const KitScene*, std::vector<KitCloth*>> s_ClothsOfScene;

// Stands in when the descriptor's sleep velocity is negative; a value of 0 is taken as given.
const float kClothDefaultSleepVelocity = 0.15f;

bool ClothFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3f ClothInverseRotate(const Quaternionf& q, const Vector3f& v)
{
    // The conjugate undoes the rotation only for a unit quaternion, so shape poses must be
    // normalized.
    return RotateVectorByQuat(Conjugate(q), v);
}

// How deep the point is inside the shape grown by margin, and the way out
// (a unit direction in world space); false when it is outside. Spheres,
// boxes and capsules; other shapes are not collided with.
bool ClothPenetration(const KitShape& shape, const Vector3f& point, float margin, Vector3f& outward, float& depth)
{
    // The test runs in the shape's own space, where a box is axis-aligned and a capsule lies along
    // y; only the way out is turned back to world space.
    const KitPose pose = shape.GetGlobalPose();
    const Vector3f local = ClothInverseRotate(pose.rotation, point - pose.position);
    Vector3f localOut(0, 0, 0);
    switch (shape.GetType())
    {
    case kKitShapeSphere:
    case kKitShapeCapsule:
    {
        // For a sphere the nearest core point is the origin. For a capsule it is the nearest point
        // of its middle segment: with a height of 2, a local y of 1.4 is clamped to 1.
        Vector3f centre(0, 0, 0);
        if (shape.GetType() == kKitShapeCapsule)
        {
            const float half = shape.GetHeight() * 0.5f;
            centre.y = std::max(-half, std::min(half, local.y));
        }
        const Vector3f d = local - centre;
        const float length = Magnitude(d);
        const float r = shape.GetRadius() + margin;
        if (length >= r)
            return false;
        // A point on the core itself has no direction out, so local up is taken instead of
        // dividing by zero.
        localOut = length > 1e-6f ? d / length : Vector3f(0, 1, 0);
        depth = r - length;
        break;
    }
    case kKitShapeBox:
    {
        // The dimensions act as half extents, measured from the centre. With h = 1.1 on each axis
        // and the point at (0.9, 0, 0), the distances left are 0.2, 1.1 and 1.1, so the way out is
        // +x with a depth of 0.2.
        const Vector3f h = shape.GetBoxDimensions() + Vector3f(margin, margin, margin);
        // The largest float, so the first axis tested always becomes the best so far.
        float best = 3.4028235e38f;
        for (int i = 0; i < 3; ++i)
        {
            const float inside = h[i] - std::fabs(local[i]);
            // Being outside along one axis is enough to be outside the box.
            if (inside <= 0)
                return false;
            if (inside < best)
            {
                best = inside;
                localOut = Vector3f(0, 0, 0);
                localOut[i] = local[i] >= 0 ? 1.0f : -1.0f;
            }
        }
        depth = best;
        break;
    }
    default:
        return false;
    }
    outward = RotateVectorByQuat(pose.rotation, localOut);
    return true;
}

// Reads element i of an array whose elements lie strideBytes apart, such as positions interleaved
// with other vertex data: with a stride of 24, element 2 starts at byte 48. The stride is in
// bytes, not elements, and nothing checks the buffer's length.
template <class T> const T& ClothStrided(const T* base, uint32_t strideBytes, size_t i)
{
    return *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(base) + i * strideBytes);
}
} // namespace

KitClothMesh* KitCookClothMesh(const Vector3f* points, uint32_t pointCount, const uint16_t* indices,
                               uint32_t triangleCount, uint32_t flags)
{
    // Indices are 16 bits wide, so the point count is capped to keep every particle addressable,
    // and a mesh not flagged as having 16-bit indices is refused.
    if (!points || !indices || pointCount == 0 || pointCount > 65535 || triangleCount == 0 ||
        !(flags & kKitClothMesh16BitIndices))
        return nullptr;
    KitClothMesh* mesh = new KitClothMesh;
    mesh->points.assign(points, points + pointCount);
    mesh->indices.assign(indices, indices + size_t(triangleCount) * 3);
    mesh->tearable = (flags & kKitClothMeshTearable) != 0;
    for (const Vector3f& p : mesh->points)
        if (!ClothFinite(p))
        {
            delete mesh;
            return nullptr;
        }
    // Later code indexes the particle arrays with these values unchecked, so one index out of
    // range rejects the whole mesh.
    for (uint16_t i : mesh->indices)
        if (i >= pointCount)
        {
            delete mesh;
            return nullptr;
        }
    return mesh;
}

void KitReleaseClothMesh(KitClothMesh* mesh)
{
    // Cloths keep a pointer to their mesh and Step can still read its tearable flag, so release
    // the cloths first.
    delete mesh;
}

bool KitClothDesc::IsValid() const
{
    // The output buffers must hold at least the untorn mesh. Room beyond that in maxVertices is
    // what Tear may use for new particles.
    if (!clothMesh || !meshData.positions || !meshData.indices || meshData.maxVertices < clothMesh->points.size() ||
        meshData.maxIndices < clothMesh->indices.size())
        return false;
    if (!ClothFinite(globalPose.position) || !ClothFinite(externalAcceleration))
        return false;
    const auto unit = [](float v) { return v >= 0 && v <= 1; };
    const float values[] = {density, thickness, selfCollisionThickness, pressure, tearFactor, attachmentTearFactor,
                            collisionResponseCoefficient};
    // NaN would fail the comparisons below anyway, but infinity would pass the one-sided ones such
    // as density > 0.
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    // Tear factors must exceed 1, or an edge at its rest length would already be at the limit. The
    // collision group is tested against a 32-bit layer mask, hence the bound of 32.
    return stretchingStiffness > 0 && stretchingStiffness <= 1 && unit(bendingStiffness) && unit(dampingCoefficient) &&
           unit(friction) && unit(attachmentResponseCoefficient) && density > 0 && thickness > 0 &&
           selfCollisionThickness >= 0 && pressure >= 0 && tearFactor > 1 && attachmentTearFactor > 1 &&
           collisionResponseCoefficient >= 0 && solverIterations >= 1 && collisionGroup < 32 &&
           hardStretchLimitationFactor >= 1;
}

KitCloth* KitCreateCloth(KitScene& scene, const KitClothDesc& desc)
{
    if (!desc.IsValid())
        return nullptr;
    // Built before the lock is taken, so the list only ever receives a finished cloth.
    KitCloth* cloth = new KitCloth(scene, desc);
    std::lock_guard<std::mutex> lock(s_ClothSceneMutex);
    s_ClothsOfScene[&scene].push_back(cloth);
    return cloth;
}

void KitReleaseCloth(KitCloth& cloth)
{
    {
        // The cloth leaves the list before it is deleted, so no later copy of the list can hold a
        // dangling pointer. The braces end the lock before the delete.
        std::lock_guard<std::mutex> lock(s_ClothSceneMutex);
        auto it = s_ClothsOfScene.find(cloth.m_Scene);
        if (it != s_ClothsOfScene.end())
        {
            it->second.erase(std::remove(it->second.begin(), it->second.end(), &cloth), it->second.end());
            if (it->second.empty())
                s_ClothsOfScene.erase(it);
        }
    }
    delete &cloth;
}

namespace
{
// A copy of the scene's cloth list, taken under the lock.
std::vector<KitCloth*> ClothsOfScene(const KitScene& scene)
{
    std::lock_guard<std::mutex> lock(s_ClothSceneMutex);
    auto it = s_ClothsOfScene.find(&scene);
    // Callers get a copy because they work without the lock: KitReleaseCloth takes the same
    // non-recursive mutex and edits the very list that KitReleaseSceneCloths walks.
    return it == s_ClothsOfScene.end() ? std::vector<KitCloth*>() : it->second;
}
} // namespace

void KitStepSceneCloths(KitScene& scene, float dt)
{
    const std::vector<KitCloth*> cloths = ClothsOfScene(scene);
    if (cloths.empty())
        return;
    // Read once, so all cloths of the scene use the same gravity in this step.
    const Vector3f gravity = scene.GetGravity();
    for (KitCloth* cloth : cloths)
        cloth->Step(dt, gravity);
}

void KitReleaseSceneCloths(KitScene& scene)
{
    for (KitCloth* cloth : ClothsOfScene(scene))
        KitReleaseCloth(*cloth);
}

int KitGetClothCount(const KitScene& scene)
{
    return int(ClothsOfScene(scene).size());
}

void KitForgetClothShape(KitShape& shape)
{
    // Call this before the shape is destroyed, because Step follows each attachment's shape
    // pointer. It searches the cloths of all scenes, and particles whose last attachment goes are
    // free again at the cloth's next active step.
    std::lock_guard<std::mutex> lock(s_ClothSceneMutex);
    for (auto& entry : s_ClothsOfScene)
        for (KitCloth* cloth : entry.second)
            cloth->m_Attachments.erase(std::remove_if(cloth->m_Attachments.begin(), cloth->m_Attachments.end(),
                                                      [&](const KitCloth::Attachment& a) { return a.shape == &shape; }),
                                       cloth->m_Attachments.end());
}

// Expects a descriptor that passed IsValid, which KitCreateCloth sees to. The descriptor is
// copied, but the buffers it points to remain the caller's and must live as long as the cloth.
KitCloth::KitCloth(KitScene& scene, const KitClothDesc& desc)
    : userData(desc.userData), m_Scene(&scene), m_Desc(desc), m_WakeCounter(desc.wakeUpCounter)
{
    const KitClothMesh& mesh = *desc.clothMesh;
    m_Position.resize(mesh.points.size());
    // The mesh is placed in the world once, rotated and then moved; from here on all particle
    // positions are in world space.
    for (size_t i = 0; i < mesh.points.size(); ++i)
        m_Position[i] = desc.globalPose.position + RotateVectorByQuat(desc.globalPose.rotation, mesh.points[i]);
    m_Velocity.assign(m_Position.size(), Vector3f(0, 0, 0));
    m_Impulse.assign(m_Position.size(), Vector3f(0, 0, 0));
    m_Acceleration.assign(m_Position.size(), Vector3f(0, 0, 0));
    m_Indices = mesh.indices;
    m_Parents.resize(m_Position.size());
    // An original particle is its own parent; only particles made by Tear name another one.
    for (size_t i = 0; i < m_Parents.size(); ++i)
        m_Parents[i] = uint16_t(i);
    // Each particle carries a third of the area of its triangles times the
    // density; a particle of no triangle weighs as if it had the mean share.
    std::vector<float> mass(m_Position.size(), 0.0f);
    float total = 0;
    for (size_t t = 0; t + 2 < m_Indices.size(); t += 3)
    {
        const Vector3f& a = m_Position[m_Indices[t]];
        // Half the cross product's length is the triangle's area. Legs of 2 and 1 at a right angle
        // give an area of 1, so with a density of 3 each corner gains a mass of 1.
        const float area = 0.5f * Magnitude(Cross(m_Position[m_Indices[t + 1]] - a, m_Position[m_Indices[t + 2]] - a));
        for (int k = 0; k < 3; ++k)
            mass[m_Indices[t + k]] += desc.density * area / 3.0f;
        total += desc.density * area;
    }
    const float mean = total > 0 ? total / float(m_Position.size()) : desc.density;
    m_InverseMass.resize(m_Position.size());
    // The fallbacks keep a particle without area, or a mesh that is wholly degenerate, from
    // dividing by zero.
    for (size_t i = 0; i < mass.size(); ++i)
        m_InverseMass[i] = 1.0f / (mass[i] > 1e-9f ? mass[i] : mean > 1e-9f ? mean : 1.0f);
    // Edges take the placed mesh as their rest shape, and the buffers are filled at once so the
    // caller has a valid pose before the first step.
    BuildConstraints();
    WriteResults();
}

// The stretch edges (every triangle edge once) and the bending pairs (the
// two far corners of each pair of triangles that share an edge), at their
// current lengths.
void KitCloth::BuildConstraints()
{
    // Cleared first because Tear calls this again after it changes the triangles.
    m_Stretch.clear();
    m_Bend.clear();
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> firstOpposite;
    std::set<std::pair<uint16_t, uint16_t>> bendPairs;
    for (size_t t = 0; t + 2 < m_Indices.size(); t += 3)
        for (int k = 0; k < 3; ++k)
        {
            // The edge runs from a to b and c is the corner facing it. Triangles (0,1,2) and
            // (2,1,3) share edge 1-2: the first records 0 as its opposite corner, the second finds
            // it there and adds the bending pair 0-3.
            uint16_t a = m_Indices[t + k], b = m_Indices[t + (k + 1) % 3];
            const uint16_t c = m_Indices[t + (k + 2) % 3];
            // A triangle that repeats a corner has an edge of no length, which could not be
            // solved.
            if (a == b)
                continue;
            // Neighbouring triangles usually run along a shared edge in opposite directions;
            // sorting the ends gives both the same key.
            if (a > b)
                std::swap(a, b);
            auto it = firstOpposite.find({a, b});
            if (it == firstOpposite.end())
            {
                firstOpposite[{a, b}] = c;
                m_Stretch.push_back(Edge{a, b, Magnitude(m_Position[a] - m_Position[b])});
            }
            else if (it->second != c)
            {
                const uint16_t p = std::min(it->second, c), q = std::max(it->second, c);
                // The same two corners can face each other across more than one edge; adding the
                // pair once keeps its bending from counting double.
                if (bendPairs.insert({p, q}).second)
                    m_Bend.push_back(Edge{p, q, Magnitude(m_Position[p] - m_Position[q])});
            }
        }
    // The enclosed volume pressure inflates towards (0 for an open sheet's
    // nothing worth inflating, whatever the flags say now).
    float volume = 0;
    for (size_t t = 0; t + 2 < m_Indices.size(); t += 3)
        volume += Dot(m_Position[m_Indices[t]], Cross(m_Position[m_Indices[t + 1]], m_Position[m_Indices[t + 2]]));
    // The sum is six times the signed volume of the tetrahedra from the origin to each triangle.
    // Dropping the sign makes the winding of the mesh irrelevant here.
    m_RestVolume = std::fabs(volume) / 6.0f;
}

void KitCloth::PutToSleep()
{
    m_Sleeping = true;
    // Clearing the speeds stops old motion from resuming on waking. Queued impulses and
    // accelerations stay, so a push given before this call still wakes the cloth at its next step.
    std::fill(m_Velocity.begin(), m_Velocity.end(), Vector3f(0, 0, 0));
}

void KitCloth::WakeUp(float wakeCounter)
{
    m_Sleeping = false;
    // The counter is the time the cloth may stay slow before it sleeps; Step sets it back to the
    // descriptor's value whenever a particle is fast enough.
    m_WakeCounter = wakeCounter;
}

void KitCloth::AddForceAroundPoint(const Vector3f& position, const Vector3f& force, float radius, int mode)
{
    // Written as !(radius > 0) so that a NaN radius is refused too.
    if (!ClothFinite(position) || !ClothFinite(force) || !(radius > 0))
        return;
    for (size_t i = 0; i < m_Position.size(); ++i)
    {
        const float d = Magnitude(m_Position[i] - position);
        if (d >= radius)
            continue;
        // The push fades linearly with distance: with a radius of 2, a particle 0.5 away gets 0.75
        // of the force. Nothing moves here; the sums wait for Step, which wakes the cloth when it
        // finds them and then clears them.
        const Vector3f f = force * (1.0f - d / radius);
        // Forces and accelerations wait for the step's length; impulses and
        // velocity changes act whole.
        switch (mode)
        {
        case 1:
        case 3:
            // Scaled by the inverse mass, so a heavier particle gains less speed; the modes
            // without this factor give every particle the same change at equal distance.
            m_Impulse[i] += f * m_InverseMass[i];
            break;
        case 2:
        case 4:
            m_Impulse[i] += f;
            break;
        case 5:
            m_Acceleration[i] += f;
            break;
        default:
            m_Acceleration[i] += f * m_InverseMass[i];
            break;
        }
    }
}

void KitCloth::AttachToShape(KitShape& shape, uint32_t flags)
{
    const KitPose pose = shape.GetGlobalPose();
    for (size_t i = 0; i < m_Position.size(); ++i)
    {
        Vector3f out;
        float depth;
        // Only particles inside the shape, or within the cloth's thickness of it, are attached;
        // the others stay free.
        if (!ClothPenetration(shape, m_Position[i], m_Desc.thickness, out, depth))
            continue;
        // Stored in the shape's space, so Step can carry the particle along as the shape moves and
        // turns.
        const Vector3f local = ClothInverseRotate(pose.rotation, m_Position[i] - pose.position);
        bool replaced = false;
        // Attaching again to the same shape renews the flags and the anchor instead of adding a
        // second attachment. A particle may still be attached to several shapes.
        for (Attachment& a : m_Attachments)
            if (a.particle == i && a.shape == &shape)
            {
                a.flags = flags;
                a.local = local;
                replaced = true;
            }
        if (!replaced)
            m_Attachments.push_back(Attachment{&shape, flags, uint16_t(i), local});
    }
}

void KitCloth::DetachFromShape(KitShape& shape)
{
    // Step works out the pinned particles afresh each time, so nothing else needs resetting. A
    // sleeping cloth is not woken by this.
    m_Attachments.erase(std::remove_if(m_Attachments.begin(), m_Attachments.end(),
                                       [&](const Attachment& a) { return a.shape == &shape; }),
                        m_Attachments.end());
}

size_t KitCloth::GetAttachmentCount() const
{
    return m_Attachments.size();
}

void KitCloth::SetParticlePositions(const Vector3f* positions, uint32_t strideBytes)
{
    // The source must hold one position for each current particle, including those added by
    // tearing. Rest lengths do not change, so edges pull moved particles back towards their old
    // spacing.
    for (size_t i = 0; i < m_Position.size(); ++i)
    {
        m_Position[i] = ClothStrided(positions, strideBytes, i);
        m_Velocity[i] = Vector3f(0, 0, 0);
    }
}

void KitCloth::SetConstrainPositions(const Vector3f* positions, uint32_t strideBytes)
{
    // A non-empty array is what Step takes as the sign of a skinned cloth.
    m_ConstrainPosition.resize(m_Position.size());
    bool moved = false;
    for (size_t i = 0; i < m_Position.size(); ++i)
    {
        // The source needs an entry for each current particle. Any difference from the last skin
        // counts as movement, however small.
        const Vector3f& p = ClothStrided(positions, strideBytes, i);
        moved = moved || p != m_ConstrainPosition[i];
        m_ConstrainPosition[i] = p;
    }
    // A moving skin wakes its cloth.
    if (moved && m_Sleeping)
        WakeUp(m_Desc.wakeUpCounter);
}

void KitCloth::SetConstrainNormals(const Vector3f* normals, uint32_t strideBytes)
{
    // Normals alone do not wake the cloth. They should have unit length, since Step multiplies
    // them by distances.
    m_ConstrainNormal.resize(m_Position.size());
    for (size_t i = 0; i < m_Position.size(); ++i)
        m_ConstrainNormal[i] = ClothStrided(normals, strideBytes, i);
}

void KitCloth::SetConstrainCoefficients(const KitClothConstrainCoefficients* coefficients, uint32_t strideBytes)
{
    // Until this is called, Step uses default-constructed coefficients for each skinned particle.
    m_Coefficients.resize(m_Position.size());
    for (size_t i = 0; i < m_Position.size(); ++i)
        m_Coefficients[i] = ClothStrided(coefficients, strideBytes, i);
}

// Pushes the predicted positions out of the shapes (grown by the
// thickness), taking friction off the particles' sliding; with two-way
// collision the particle's push goes back into a dynamic body, scaled by
// the collision response.
void KitCloth::Collide(std::vector<Vector3f>& predicted, const std::vector<KitShape*>& shapes,
                       const std::vector<float>& inverseMass)
{
    // Shapes are handled in turn on the same positions, so a later shape sees, and may partly
    // undo, the push of an earlier one.
    for (KitShape* shape : shapes)
        for (size_t i = 0; i < predicted.size(); ++i)
        {
            // Pinned particles follow their attachment only.
            if (inverseMass[i] == 0)
                continue;
            Vector3f out;
            float depth;
            if (!ClothPenetration(*shape, predicted[i], m_Desc.thickness, out, depth))
            {
                // Meshes and convex hulls: the step's motion as a ray; a
                // particle that would pass the surface stops on it, the
                // thickness off it.
                const int type = shape->GetType();
                if (type != kKitShapeMesh && type != kKitShapeConvex)
                    continue;
                // The ray starts from the position at the start of the step, not from the last
                // correction, so it covers the whole path of the particle.
                const Vector3f motion = predicted[i] - m_Position[i];
                const float length = Magnitude(motion);
                KitRaycastHit hit;
                // The ray reaches one thickness past the motion, to catch a particle that stops
                // just short of the surface. A hit whose normal points along the motion is
                // ignored, so a particle can leave through a surface from behind.
                if (length < 1e-7f || !shape->Raycast(m_Position[i], motion / length, length + m_Desc.thickness, hit) ||
                    Dot(hit.normal, motion) >= 0)
                    continue;
                out = hit.normal;
                // The distance along the normal to a point one thickness off the surface. With the
                // surface at y = 0, a thickness of 0.1 and a particle predicted at y = -0.2, the
                // depth is 0.3 and the particle ends at y = 0.1.
                depth = Dot(hit.point + hit.normal * m_Desc.thickness - predicted[i], hit.normal);
                if (depth <= 0)
                    continue;
            }
            predicted[i] += out * depth;
            // Friction: the step's sliding along the surface shrinks.
            const Vector3f moved = predicted[i] - m_Position[i];
            // Only the part of the motion along the surface is reduced: a slide of 0.3 with a
            // friction of 0.5 loses 0.15. This happens in each solver pass that finds a contact,
            // so friction can add up within a step.
            const Vector3f tangential = moved - out * Dot(moved, out);
            predicted[i] -= tangential * m_Desc.friction;
            // The push on the body runs against the way out. Dividing by the inverse mass is
            // possible because pinned particles, whose weight is 0, were skipped above.
            if ((m_Desc.flags & kKitClothCollisionTwoWay) && shape->GetActor().IsDynamic() &&
                !shape->GetActor().IsKinematic())
                shape->GetActor().AddForceAtPosition(
                    out * (-depth * m_Desc.collisionResponseCoefficient / inverseMass[i]), predicted[i], 1);
        }
}

// Tearing: an edge stretched past the tear factor splits at one end, which
// gets a new particle (its parent recorded) for the triangles on one side,
// while room for particles remains.
void KitCloth::Tear()
{
    // New particles must fit the caller's position buffer, so its capacity limits how far the
    // cloth can tear; the limit of 65535 keeps indices within 16 bits.
    const uint32_t capacity = m_Desc.meshData.maxVertices;
    bool torn = false;
    for (const Edge& e : m_Stretch)
    {
        if (m_Position.size() >= capacity || m_Position.size() >= 65535)
            break;
        // With a rest length of 0.1 and a factor of 1.5, the edge tears once it is longer than
        // 0.15. Edges without a rest length never tear.
        if (!(e.rest > 0) || Magnitude(m_Position[e.a] - m_Position[e.b]) <= e.rest * m_Desc.tearFactor)
            continue;
        // The first triangle holding the edge keeps the old particle; the
        // others take the new one.
        const uint16_t split = e.a;
        // The index the new particle will get; it holds because m_Position does not grow until the
        // triangles have been changed.
        const uint16_t fresh = uint16_t(m_Position.size());
        bool first = true, moved = false;
        for (size_t t = 0; t + 2 < m_Indices.size(); t += 3)
        {
            bool hasA = false, hasB = false;
            for (int k = 0; k < 3; ++k)
            {
                hasA = hasA || m_Indices[t + k] == e.a;
                hasB = hasB || m_Indices[t + k] == e.b;
            }
            if (!hasA)
                continue;
            if (hasB && first)
            {
                first = false;
                continue;
            }
            if (!hasB && !moved)
                continue;
            for (int k = 0; k < 3; ++k)
                if (m_Indices[t + k] == split)
                    m_Indices[t + k] = fresh;
            moved = true;
        }
        // An edge held by a single triangle has nothing to move to a new particle, so the search
        // goes on with the next edge.
        if (!moved)
            continue;
        // Every per-particle array grows together, as they share one index. The skin arrays do
        // not: Step checks their length and leaves a new particle without skin limits.
        m_Position.push_back(m_Position[split]);
        m_Velocity.push_back(m_Velocity[split]);
        m_Impulse.push_back(Vector3f(0, 0, 0));
        m_Acceleration.push_back(Vector3f(0, 0, 0));
        // Doubling both inverse masses halves the mass of each, so the total stays the same: a
        // mass of 0.2 becomes two of 0.1.
        m_InverseMass.push_back(m_InverseMass[split] * 2.0f);
        m_InverseMass[split] *= 2.0f;
        m_Parents.push_back(split);
        torn = true;
        // At most one edge tears per call, because the edge list still describes the old triangles
        // until it is rebuilt below.
        break;
    }
    if (torn)
        BuildConstraints();
}

// Corrections work on the predicted positions while m_Position keeps the start of the step, which
// friction, ray casts, self-collision and the final velocities all measure against.
void KitCloth::Step(float dt, const Vector3f& gravity)
{
    // Also refuses a NaN time step, which would otherwise spoil every position.
    if (!(dt > 0) || m_Position.empty())
        return;
    bool pushed = false;
    for (size_t i = 0; i < m_Position.size() && !pushed; ++i)
        pushed = SqrMagnitude(m_Impulse[i]) > 0 || SqrMagnitude(m_Acceleration[i]) > 0;
    // Comes before the sleep test, so a push on a sleeping cloth takes effect in this same step.
    if (pushed)
        WakeUp(m_Desc.wakeUpCounter);
    if (m_Sleeping || (m_Desc.flags & kKitClothStatic))
    {
        // A skinned cloth's owner overwrites the result buffers with the
        // skin each frame: a resting cloth still hands its positions back.
        if (!m_ConstrainPosition.empty())
            WriteResults();
        return;
    }
    const size_t n = m_Position.size();
    const Vector3f g = (m_Desc.flags & kKitClothGravity) ? gravity : Vector3f(0, 0, 0);
    const Vector3f a = g + m_Desc.externalAcceleration;
    // Damping takes the given share of the speed off per tenth of a second.
    const float keep =
        (m_Desc.flags & kKitClothDamping) ? std::pow(1.0f - 0.999f * m_Desc.dampingCoefficient, dt * 10) : 1.0f;
    std::vector<bool> pinned(n, false), twoWay(n, false);
    for (const Attachment& at : m_Attachments)
    {
        pinned[at.particle] = true;
        twoWay[at.particle] = twoWay[at.particle] || (at.flags & kKitClothAttachTwoWay) != 0;
    }
    // What the cloth pulls on each two-way pinned particle, as the edge
    // passes would have moved it had it been free.
    std::vector<Vector3f> pull(n, Vector3f(0, 0, 0));
    std::vector<Vector3f> predicted(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Accelerations are scaled by the time step, impulses are added whole, and damping acts on
        // the sum. A damping of 0.5 with a step of 0.02 keeps 0.5005 to the power 0.2, about 87%
        // of the speed. Pinned particles take no forces.
        if (!pinned[i])
            m_Velocity[i] = (m_Velocity[i] + (a + m_Acceleration[i]) * dt + m_Impulse[i]) * keep;
        // Cleared for pinned particles too, so a push on one is dropped rather than saved until it
        // comes free.
        m_Impulse[i] = m_Acceleration[i] = Vector3f(0, 0, 0);
        predicted[i] = m_Position[i] + m_Velocity[i] * dt;
    }
    // Pressure: a closed cloth is pushed out along its vertex normals until
    // its volume is the rest volume times the pressure.
    if ((m_Desc.flags & kKitClothPressure) && m_RestVolume > 0)
    {
        float volume = 0, area = 0;
        std::vector<Vector3f> normal(n, Vector3f(0, 0, 0));
        for (size_t t = 0; t + 2 < m_Indices.size(); t += 3)
        {
            const Vector3f &p0 = predicted[m_Indices[t]], &p1 = predicted[m_Indices[t + 1]],
                           &p2 = predicted[m_Indices[t + 2]];
            volume += Dot(p0, Cross(p1, p2)) / 6.0f;
            // The cross product's length is twice the triangle's area, so larger triangles weigh
            // more in the corner normals.
            const Vector3f c = Cross(p1 - p0, p2 - p0);
            area += 0.5f * Magnitude(c);
            for (int k = 0; k < 3; ++k)
                normal[m_Indices[t + k]] += c;
        }
        // If the triangles are wound inward the volume is negative and the normals point in; the
        // sign turns the push around.
        const float sign = volume < 0 ? -1.0f : 1.0f;
        // With a rest volume of 1, a pressure of 1.2 and a current volume of 1, the gap is 0.2.
        // Over an area of 6 each free particle moves 0.5 * 0.2 / 6, about 0.017, which closes
        // roughly half the gap per step. A negative gap pulls the cloth in.
        const float gap = m_RestVolume * m_Desc.pressure - std::fabs(volume);
        if (area > 0)
            for (size_t i = 0; i < n; ++i)
                if (!pinned[i] && SqrMagnitude(normal[i]) > 0)
                    predicted[i] += Normalize(normal[i]) * (sign * 0.5f * gap / area);
    }
    std::vector<KitShape*> shapes;
    if (!(m_Desc.flags & kKitClothNoCollision))
    {
        // The shapes are looked up once per step around the predicted cloth, grown by the
        // thickness, and the same list serves all solver passes.
        Vector3f lo = predicted[0], hi = predicted[0];
        for (const Vector3f& p : predicted)
        {
            lo = Min(lo, p);
            hi = Max(hi, p);
        }
        const Vector3f margin(m_Desc.thickness, m_Desc.thickness, m_Desc.thickness);
        // One bit for each layer the cloth's group collides with: layers 0 and 5 give 1 + 32 = 33.
        uint32_t mask = 0;
        for (uint32_t layer = 0; layer < 32; ++layer)
            if (m_Scene->GetGroupCollisionFlag(m_Desc.collisionGroup, layer))
                mask |= 1u << layer;
        m_Scene->OverlapBounds(lo - margin, hi + margin, mask, false, 256, shapes);
        // Triggers are dropped so that the cloth passes through them.
        shapes.erase(std::remove_if(shapes.begin(), shapes.end(), [](KitShape* s) { return s->IsTrigger(); }),
                     shapes.end());
    }
    // A stiffness reached over the passes: each pass takes the share that
    // compounds to the whole.
    const uint32_t passes = std::max(1u, m_Desc.solverIterations);
    // With a stiffness of 0.9 over 2 passes, each pass takes 1 - sqrt(0.1), about 0.68, and leaves
    // 0.32 of the error; twice that leaves 0.1. So changing the number of passes hardly changes
    // how stiff the cloth feels.
    const auto perPass = [&](float k)
    { return 1.0f - std::pow(1.0f - std::min(1.0f, std::max(0.0f, k)), 1.0f / passes); };
    const float stretch = perPass(m_Desc.stretchingStiffness);
    const float bend = (m_Desc.flags & kKitClothBending) ? perPass(m_Desc.bendingStiffness) : 0.0f;
    // A copy, so a pinned particle can weigh 0 in the solver while its true mass stays available
    // for the pull on its body.
    std::vector<float> w = m_InverseMass;
    for (size_t i = 0; i < n; ++i)
        if (pinned[i])
            w[i] = 0;
    // Edges are solved one after another on the same positions, so each sees the corrections of
    // those before it and their order affects the result.
    const auto solve = [&](const std::vector<Edge>& edges, float k)
    {
        for (const Edge& e : edges)
        {
            // Two pinned ends cannot move, and their weight sum of 0 would be divided by below.
            const float ws = w[e.a] + w[e.b];
            if (ws == 0)
                continue;
            const Vector3f d = predicted[e.b] - predicted[e.a];
            const float length = Magnitude(d);
            if (length < 1e-9f)
                continue;
            // The error is shared by inverse mass, so the lighter end moves further. An edge of
            // length 1.2 and rest 1, at k = 1 with equal weights, moves each end by 0.1.
            const Vector3f c = d * ((length - e.rest) / length * k / ws);
            predicted[e.a] += c * w[e.a];
            predicted[e.b] -= c * w[e.b];
            if (w[e.a] == 0 && twoWay[e.a])
                pull[e.a] += d * ((length - e.rest) / length * k * m_InverseMass[e.a] / (m_InverseMass[e.a] + w[e.b]));
            if (w[e.b] == 0 && twoWay[e.b])
                pull[e.b] -= d * ((length - e.rest) / length * k * m_InverseMass[e.b] / (m_InverseMass[e.b] + w[e.a]));
        }
    };
    const bool skinned = !m_ConstrainPosition.empty();
    // The order sets which rule wins: edges first, then attachments, skin limits, shapes and
    // self-collision, each able to override the one before.
    for (uint32_t pass = 0; pass < passes; ++pass)
    {
        solve(m_Stretch, stretch);
        if (bend > 0)
            solve(m_Bend, bend);
        for (const Attachment& at : m_Attachments)
        {
            const KitPose pose = at.shape->GetGlobalPose();
            // The anchor is put where the shape is now, whatever the prediction said. If a
            // particle has several attachments, the last in the list decides.
            predicted[at.particle] = pose.position + RotateVectorByQuat(pose.rotation, at.local);
        }
        if (skinned)
            for (size_t i = 0; i < n && i < m_ConstrainPosition.size(); ++i)
            {
                const KitClothConstrainCoefficients c =
                    i < m_Coefficients.size() ? m_Coefficients[i] : KitClothConstrainCoefficients();
                const Vector3f normal = i < m_ConstrainNormal.size() ? m_ConstrainNormal[i] : Vector3f(0, 0, 0);
                // A maximum distance of 0 holds the particle exactly at the centre; negative
                // values count as 0.
                const float reach = std::max(0.0f, c.maxDistance);
                // The bias moves the centre of the allowed sphere behind the skin: a distance of
                // 0.2 with a bias of 0.5 puts it 0.1 against the normal.
                const Vector3f centre = m_ConstrainPosition[i] - normal * (c.maxDistanceBias * reach);
                const Vector3f d = predicted[i] - centre;
                const float length = Magnitude(d);
                if (length > reach)
                    predicted[i] = length > 1e-9f ? centre + d * (reach / length) : centre;
                if (c.collisionSphereRadius > 0 && SqrMagnitude(normal) > 0)
                {
                    // A sphere behind the skin that keeps the particle from sinking in. With a
                    // distance of 0.05 and a radius of 0.5 its centre lies 0.55 behind the skin,
                    // so its surface begins 0.05 behind it.
                    const Vector3f sphere =
                        m_ConstrainPosition[i] - normal * (c.collisionSphereDistance + c.collisionSphereRadius);
                    const Vector3f e = predicted[i] - sphere;
                    const float el = Magnitude(e);
                    // A particle exactly at the sphere's centre has no direction out and is left
                    // alone.
                    if (el < c.collisionSphereRadius && el > 1e-9f)
                        predicted[i] = sphere + e * (c.collisionSphereRadius / el);
                }
            }
        if (!shapes.empty())
            Collide(predicted, shapes, w);
        if (m_Desc.flags & kKitClothSelfCollision)
        {
            const float gap = m_Desc.selfCollisionThickness;
            // Every pair is tested in every pass, so the cost grows with the square of the
            // particle count: 1000 particles make 499500 pairs per pass.
            for (size_t i = 0; i < n; ++i)
                for (size_t j = i + 1; j < n; ++j)
                {
                    const Vector3f d = predicted[j] - predicted[i];
                    const float length = Magnitude(d);
                    const float rest = Magnitude(m_Position[j] - m_Position[i]);
                    // Particles that start close are neighbours, not a fold.
                    if (length >= gap || rest < gap || length < 1e-9f || w[i] + w[j] == 0)
                        continue;
                    // The length is below the gap, so the factor is negative and pushes the two
                    // apart. With a gap of 0.1, a length of 0.06 and equal weights, each moves
                    // 0.02.
                    const Vector3f c = d * ((length - gap) / length / (w[i] + w[j]));
                    predicted[i] += c * w[i];
                    predicted[j] -= c * w[j];
                }
        }
    }
    // Two-way attachments hand the pull back to the body they are pinned to
    // as an impulse at the particle, scaled by the attachment response.
    for (const Attachment& at : m_Attachments)
    {
        if (!(at.flags & kKitClothAttachTwoWay) || SqrMagnitude(pull[at.particle]) == 0)
            continue;
        KitActor& actor = at.shape->GetActor();
        // Mass times displacement over time gives an impulse: a mass of 0.1 pulled by 0.02 in a
        // step of 0.02 gives 0.1 at full response.
        if (actor.IsDynamic() && !actor.IsKinematic())
            actor.AddForceAtPosition(pull[at.particle] *
                                         (m_Desc.attachmentResponseCoefficient / (m_InverseMass[at.particle] * dt)),
                                     predicted[at.particle], 1);
        // Cleared so that a second two-way attachment of the same particle does not pass on the
        // same pull again.
        pull[at.particle] = Vector3f(0, 0, 0);
    }
    float fastest = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // Taking the velocity from the real displacement carries every correction, from edges to
        // collisions, into the next step's motion.
        const Vector3f velocity = (predicted[i] - m_Position[i]) / dt;
        // A step that overflows (a pressure or force far beyond the float
        // range) leaves the particle where it was, at rest, instead of
        // spreading NaN through the cloth.
        if (!ClothFinite(velocity))
        {
            m_Velocity[i] = Vector3f(0, 0, 0);
            continue;
        }
        m_Velocity[i] = velocity;
        m_Position[i] = predicted[i];
        // Kept squared, which saves a root per particle; the sleep test squares its limit to
        // match.
        fastest = std::max(fastest, SqrMagnitude(m_Velocity[i]));
    }
    // Tearable attachments let go when an edge from their particle is
    // stretched past the attachment tear factor.
    for (size_t k = 0; k < m_Attachments.size();)
    {
        // No step in the loop header: after an erase the next attachment moves into slot k and
        // must be looked at there.
        const Attachment& at = m_Attachments[k];
        bool release = false;
        if (at.flags & kKitClothAttachTearable)
            for (const Edge& e : m_Stretch)
                if ((e.a == at.particle || e.b == at.particle) && e.rest > 0 &&
                    Magnitude(m_Position[e.a] - m_Position[e.b]) > e.rest * m_Desc.attachmentTearFactor)
                    release = true;
        if (release)
            m_Attachments.erase(m_Attachments.begin() + long(k));
        else
            ++k;
    }
    // Both the cloth's flag and the mesh's cooking flag must allow tearing. It runs on the final
    // positions and before WriteResults, so the caller gets the new particles and triangles in the
    // same step.
    if ((m_Desc.flags & kKitClothTearable) && m_Desc.clothMesh->tearable)
        Tear();
    // Asleep after the wake counter's time below the sleep speed.
    const float sleepSpeed = m_Desc.sleepLinearVelocity >= 0 ? m_Desc.sleepLinearVelocity : kClothDefaultSleepVelocity;
    // One particle above the sleep speed keeps the whole cloth awake. With a wake counter of 0.4
    // and steps of 0.02, it takes about 20 slow steps in a row to fall asleep.
    if (fastest > sleepSpeed * sleepSpeed)
        m_WakeCounter = m_Desc.wakeUpCounter;
    else
    {
        m_WakeCounter -= dt;
        if (m_WakeCounter <= 0)
            PutToSleep();
    }
    WriteResults();
}

// The positions, area-weighted normals, triangles and parents into the
// descriptor's buffers, each within its capacity.
void KitCloth::WriteResults()
{
    KitClothMeshData& out = m_Desc.meshData;
    // IsValid requires the position and index buffers, so they are written without a null check;
    // normals, parents and the counts are optional.
    const size_t n = std::min<size_t>(m_Position.size(), out.maxVertices);
    std::copy(m_Position.begin(), m_Position.begin() + long(n), out.positions);
    if (out.normals)
    {
        std::vector<Vector3f> normal(m_Position.size(), Vector3f(0, 0, 0));
        for (size_t t = 0; t + 2 < m_Indices.size(); t += 3)
        {
            const Vector3f& p0 = m_Position[m_Indices[t]];
            const Vector3f c = Cross(m_Position[m_Indices[t + 1]] - p0, m_Position[m_Indices[t + 2]] - p0);
            for (int k = 0; k < 3; ++k)
                normal[m_Indices[t + k]] += c;
        }
        for (size_t i = 0; i < n; ++i)
        {
            const float length = Magnitude(normal[i]);
            // A particle without triangles, or whose triangle normals cancel out, gets a zero
            // normal instead of a division by zero.
            out.normals[i] = length > 1e-12f ? normal[i] / length : Vector3f(0, 0, 0);
        }
    }
    if (out.vertexCount)
        *out.vertexCount = uint32_t(n);
    const size_t m = std::min<size_t>(m_Indices.size(), out.maxIndices);
    std::copy(m_Indices.begin(), m_Indices.begin() + long(m), out.indices);
    if (out.indexCount)
        *out.indexCount = uint32_t(m);
    if (out.parentIndices)
    {
        // IsValid does not compare this capacity with the mesh, so a short parent buffer receives
        // only the first entries and the count says how many.
        const size_t p = std::min<size_t>(m_Parents.size(), out.maxParentIndices);
        std::copy(m_Parents.begin(), m_Parents.begin() + long(p), out.parentIndices);
        if (out.parentIndexCount)
            *out.parentIndexCount = uint32_t(p);
    }
}
