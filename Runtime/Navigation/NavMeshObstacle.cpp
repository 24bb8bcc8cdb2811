/*
 * Turns obstacle components into either crowd obstacles or holes in the mesh. Transform and
 * velocity messages update the crowd slot at once, while carving waits: the component just raises
 * change flags, and NavMeshCarving::Update later collects the new shapes, restores the touched
 * tiles from the stored mesh data and carves them again. The carving list holds a pointer to each
 * component and the component holds its index, so both sides must change together. The old bounds
 * of a moved or removed obstacle are kept as dirty regions until the tiles below them are
 * restored.
 */
#include "Runtime/Navigation/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Physics/Collider.h"

IMPLEMENT_OBJECT_SERIALIZE(NavMeshObstacle)

namespace
{
const float kObstacleMinSize = 1e-5f;
// Squared this is 1e30, well below the float limit of about 3.4e38; a size of 1e20 would overflow
// to infinity when squared.
const float kObstacleMaxSize = 1e15f;

// A size from a script or a file: at least the minimum (not-a-number too)
// and at most a ceiling whose squares the crowd can still hold.
float NavMeshObstacleSize(float value)
{
    // The form of the test matters: any comparison with not-a-number is false, so such a value
    // ends at the minimum, whereas std::max(value, kObstacleMinSize) would return it unchanged. A
    // size of -3 also becomes 1e-5.
    return value > kObstacleMinSize ? std::min(value, kObstacleMaxSize) : kObstacleMinSize;
}

void NavMeshObstacleTransformChanged(Object* receiver, int, MessageArgument& data)
{
    // The message value itself is the change mask, not a pointer to it.
    static_cast<NavMeshObstacle*>(receiver)->OnTransformChanged(int(data.value));
}

void NavMeshObstacleVelocityChanged(Object* receiver, int, MessageArgument& data)
{
    // Here the value is the address of a vector; zero means there is none and the message is
    // ignored.
    if (data.value)
        static_cast<NavMeshObstacle*>(receiver)->SetVelocity(*reinterpret_cast<const Vector3f*>(data.value));
}

// Null both before the manager exists and while no mesh is loaded, so each caller tests the
// result.
CrowdManager* ObstacleCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetCrowd() : nullptr;
}

// Strict overlap of two boxes on every axis.
bool ObstacleBoxesOverlap(const Vector3f& aMin, const Vector3f& aMax, const Vector3f& bMin, const Vector3f& bMax)
{
    // Boxes that merely share a face do not count: x ranges 0 to 1 and 1 to 2 fail at 1 < 1.
    return aMin.x < bMax.x && bMin.x < aMax.x && aMin.y < bMax.y && bMin.y < aMax.y && aMin.z < bMax.z &&
           bMin.z < aMax.z;
}
} // namespace

// ---- Carving state -----------------------------------------------------------

int NavMeshCarving::AddObstacle(NavMeshObstacle& obstacle)
{
    NavMeshCarveObstacle record;
    std::memset(&record.shape, 0, sizeof(record.shape));
    // An empty box: the first update dirties only what the new shape covers.
    record.boundsMin = Vector3f(0, 0, 0);
    record.boundsMax = Vector3f(0, 0, 0);
    record.obstacle = &obstacle;
    m_Obstacles.push_back(record);
    return int(m_Obstacles.size()) - 1;
}

void NavMeshCarving::RemoveObstacle(int& index)
{
    if (index < 0 || index >= int(m_Obstacles.size()))
    {
        index = -1;
        return;
    }
    const NavMeshCarveObstacle& record = m_Obstacles[size_t(index)];
    // Saved before the swap below, because record is a reference into the slot about to be
    // overwritten. The dirty box makes the next update close the hole this obstacle leaves.
    m_Dirty.push_back(Bounds{record.boundsMin, record.boundsMax});
    if (size_t(index) + 1 != m_Obstacles.size())
    {
        m_Obstacles[size_t(index)] = m_Obstacles.back();
        // The moved record's component has to learn its new position, or its later removal would
        // take out the wrong record.
        m_Obstacles[size_t(index)].obstacle->SetCarvingIndex(index);
    }
    m_Obstacles.pop_back();
    index = -1;
}

// Refreshes the records whose component asks for it and returns how many there were. The old
// bounds go to the dirty list; the new ones need no entry there, since ClassifyTile tests the
// current bounds of all records.
int NavMeshCarving::UpdateObstacleShapes()
{
    int updated = 0;
    for (NavMeshCarveObstacle& record : m_Obstacles)
    {
        if (!record.obstacle->NeedsCarveUpdate())
            continue;
        m_Dirty.push_back(Bounds{record.boundsMin, record.boundsMax});
        // Also clears the component's change flags and notes its position, so NeedsCarveUpdate has
        // to be asked before this.
        record.obstacle->GetCarveData(record.shape);
        const Vector3f& e = record.shape.extents;
        Vector3f lo(0, 0, 0), hi(0, 0, 0);
        // The three bits of the counter pick the sign on each axis: corner 5 is binary 101, so +x,
        // -y, +z. All eight are needed because a rotated box can reach its extreme at any of them.
        // Extents (0.5, 1, 0.5) moved to x = 10 without rotation give bounds from (9.5, -1, -0.5)
        // to (10.5, 1, 0.5).
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f local((corner & 1) ? e.x : -e.x, (corner & 2) ? e.y : -e.y, (corner & 4) ? e.z : -e.z);
            const Vector3f p = record.shape.matrix.MultiplyPoint3(local);
            // Corner 0 replaces the zero start values; otherwise the box would always stretch to
            // the world origin.
            lo = corner == 0 ? p : Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = corner == 0 ? p : Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        record.boundsMin = lo;
        record.boundsMax = hi;
        ++updated;
    }
    return updated;
}

// Returns 2 with the shapes in hits if an obstacle overlaps the tile now, 1 if only a dirty region
// does, and 0 if the tile can stay as it is. Current obstacles are tested first because a tile
// that gets carved is restored beforehand anyway.
int NavMeshCarving::ClassifyTile(const Vector3f& tileMin, const Vector3f& tileMax,
                                 std::vector<CarveObstacleShape>& hits) const
{
    hits.clear();
    for (const NavMeshCarveObstacle& record : m_Obstacles)
    {
        if (!ObstacleBoxesOverlap(record.boundsMin, record.boundsMax, tileMin, tileMax))
            continue;
        CarveObstacleShape shape;
        // These copies need the matrix and the vectors to store their floats contiguously, in the
        // order the carving arrays expect.
        std::memcpy(shape.matrix, record.shape.matrix.m_Data, sizeof(shape.matrix));
        std::memcpy(shape.extents, &record.shape.extents.x, sizeof(shape.extents));
        std::memcpy(shape.boundsMin, &record.boundsMin.x, sizeof(shape.boundsMin));
        std::memcpy(shape.boundsMax, &record.boundsMax.x, sizeof(shape.boundsMax));
        hits.push_back(shape);
    }
    if (!hits.empty())
        return 2;
    for (const Bounds& dirty : m_Dirty)
        if (ObstacleBoxesOverlap(dirty.min, dirty.max, tileMin, tileMax))
            return 1;
    return 0;
}

// Walks the tiles and returns whether at least one was reloaded. Tiles under an obstacle that has
// not moved are rebuilt too, since they classify as 2 whenever a pass runs.
bool NavMeshCarving::UpdateTiles(RuntimeNavMesh& mesh, const std::vector<uint8_t>& blob)
{
    bool restored = false;
    std::vector<CarveObstacleShape> hits;
    const int live = mesh.GetLiveTileCount();
    for (int s = 0; s < live && s < mesh.GetSlotCount(); ++s)
    {
        const NavMeshTile* tile = mesh.GetTileSlot(s);
        if (!tile->header)
            continue;
        const NavMeshTileHeader& h = *tile->header;
        const float r = h.agentRadius;
        // The tile is widened by the agent radius at its sides and top, so an obstacle just
        // outside still counts. With a radius of 0.5 a tile from x = 0 to 10 is tested as -0.5 to
        // 10.5, and an obstacle starting at 10.2 touches it.
        const Vector3f tileMin(h.boundsMin[0] - r, h.boundsMin[1], h.boundsMin[2] - r);
        const Vector3f tileMax(h.boundsMax[0] + r, h.boundsMax[1] + r, h.boundsMax[2] + r);
        const int kind = ClassifyTile(tileMin, tileMax, hits);
        if (kind == 0)
            continue;
        // Restoring comes before carving: the holes of the previous pass vanish, and the new ones
        // are cut into the tile as stored.
        mesh.ReloadTile(blob.data(), int64_t(blob.size()), s);
        restored = true;
        if (kind == 2)
            CarveTile(mesh, s, int(hits.size()), hits.data());
    }
    return restored;
}

// Returns true if tiles were reloaded, which tells the manager to reset links and notify agents.
// Without a level mesh it returns early and leaves flags and dirty regions in place for a later
// call.
bool NavMeshCarving::Update()
{
    NavMesh* navMesh = GetLevelNavMesh();
    if (!navMesh || !navMesh->GetRuntimeMesh())
        return false;
    // Shapes first: this step adds the dirty regions and bounds that UpdateTiles classifies by.
    const int updated = UpdateObstacleShapes();
    if (updated == 0 && m_Dirty.empty())
        return false;
    const bool restored = UpdateTiles(*navMesh->GetRuntimeMesh(), navMesh->GetMeshData());
    m_Dirty.clear();
    return restored;
}

// ---- Component ----------------------------------------------------------------

void NavMeshObstacle::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &NavMeshObstacleTransformChanged,
                           kTransformChanged.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kDidVelocityChange, &NavMeshObstacleVelocityChanged,
                           kDidVelocityChange.parameterClassID);
}

Transform& NavMeshObstacle::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr());
}

// Returns radius, height and radius again in world scale, and callers pass x and y on as the crowd
// shape. The larger horizontal scale wins so the cylinder stays round: radius 0.5, height 2 and
// scale (2, 3, -4) give (2, 6, 2).
Vector3f NavMeshObstacle::GetScaledDimensions() const
{
    const Vector3f s = GetTransform().GetApproximateWorldScale();
    const float sxz = std::max(std::fabs(s.x), std::fabs(s.z));
    return Vector3f(m_Radius * sxz, m_Height * std::fabs(s.y), m_Radius * sxz);
}

void NavMeshObstacle::Reset()
{
    Behaviour::Reset();
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_MoveThreshold = 0.0f;
    m_Carve = false;
}

// Fits the size to the object's local bounds where it has any. A box centred on the origin with
// extents (0.5, 1, 0.3) gives radius 0.5 and height 2. The setters clamp the values and update the
// crowd.
void NavMeshObstacle::ResetWithDefaults()
{
    AABB box;
    if (GetGameObjectPtr() && GetLocalAABBForFitting(GetGameObject(), box))
    {
        const Vector3f& c = box.m_Center;
        const Vector3f& e = box.m_Extent;
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2.0f * (c.y + e.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}

void NavMeshObstacle::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_Radius = NavMeshObstacleSize(m_Radius);
    m_Height = NavMeshObstacleSize(m_Height);
    // The threshold is squared when compared, so a negative one would act like its positive
    // counterpart: -2 would demand a move of 2.
    m_MoveThreshold = std::max(m_MoveThreshold, 0.0f);
}

void NavMeshObstacle::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    // A component already registered may have loaded a different carve setting, so its
    // registration is matched to it. This can add or drop the crowd slot, hence the slot is tested
    // only afterwards.
    if (m_ManagerIndex != -1)
        UpdateCarveRegistration();
    CrowdManager* crowd = ObstacleCrowd();
    if (crowd && m_CrowdObstacle != -1)
    {
        const Vector3f p = GetTransform().GetPosition();
        const Vector3f d = GetScaledDimensions();
        crowd->SetObstaclePosition(m_CrowdObstacle, &p.x);
        crowd->SetObstacleShape(m_CrowdObstacle, d.x, d.y);
    }
}

void NavMeshObstacle::SetRadius(float value)
{
    m_Radius = NavMeshObstacleSize(value);
    if (CrowdManager* crowd = ObstacleCrowd())
        if (m_CrowdObstacle != -1)
        {
            const Vector3f d = GetScaledDimensions();
            crowd->SetObstacleShape(m_CrowdObstacle, d.x, d.y);
        }
}

void NavMeshObstacle::SetHeight(float value)
{
    m_Height = NavMeshObstacleSize(value);
    if (CrowdManager* crowd = ObstacleCrowd())
        if (m_CrowdObstacle != -1)
        {
            const Vector3f d = GetScaledDimensions();
            crowd->SetObstacleShape(m_CrowdObstacle, d.x, d.y);
        }
}

void NavMeshObstacle::SetVelocity(const Vector3f& velocity)
{
    // Kept even without a crowd slot, so GetVelocity still answers.
    m_Velocity = velocity;
    if (CrowdManager* crowd = ObstacleCrowd())
        if (m_CrowdObstacle != -1)
            crowd->SetObstacleVelocity(m_CrowdObstacle, &velocity.x);
}

void NavMeshObstacle::SetCarving(bool on)
{
    if (on == m_Carve)
        return;
    m_Carve = on;
    UpdateCarveRegistration();
}

void NavMeshObstacle::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterObstacle(*this, m_ManagerIndex);
    // Joins the crowd first; if carving is on and the carving state exists, the next call trades
    // the crowd slot for a carving record.
    AddToCrowd();
    UpdateCarveRegistration();
}

void NavMeshObstacle::RemoveFromManager()
{
    RemoveFromCrowd();
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager)
        return;
    if (m_ManagerIndex != -1)
        manager->UnregisterObstacle(m_ManagerIndex);
    // RemoveObstacle leaves a dirty region behind, so the hole is closed by the next carving
    // update.
    if (m_CarvingIndex != -1 && manager->GetCarving())
        manager->GetCarving()->RemoveObstacle(m_CarvingIndex);
}

// Does nothing outside play mode, without a bound query or when a slot is already held, so it can
// be called repeatedly.
void NavMeshObstacle::AddToCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (!IsPlayMode() || !manager || !manager->GetInternalQuery() || m_CrowdObstacle != -1)
        return;
    CrowdManager* crowd = manager->GetCrowd();
    if (!crowd->AddObstacle(&m_CrowdObstacle))
    {
        m_CrowdObstacle = -1;
        return;
    }
    const Vector3f p = GetTransform().GetPosition();
    const Vector3f d = GetScaledDimensions();
    crowd->SetObstaclePosition(m_CrowdObstacle, &p.x);
    crowd->SetObstacleShape(m_CrowdObstacle, d.x, d.y);
}

void NavMeshObstacle::RemoveFromCrowd()
{
    if (m_CrowdObstacle == -1)
        return;
    if (CrowdManager* crowd = ObstacleCrowd())
        crowd->RemoveObstacle(&m_CrowdObstacle);
    // Reset even if the crowd is already gone, so a stale slot number cannot be used with a later
    // crowd.
    m_CrowdObstacle = -1;
}

// Brings the registration in line with m_Carve: turning it on swaps the crowd slot for a carving
// record, turning it off does the reverse. Without carving state nothing changes.
void NavMeshObstacle::UpdateCarveRegistration()
{
    NavMeshManager* manager = GetNavMeshManager();
    NavMeshCarving* carving = manager ? manager->GetCarving() : nullptr;
    if (!carving)
        return;
    if (m_Carve && m_CarvingIndex == -1)
    {
        m_CarvingIndex = carving->AddObstacle(*this);
        RemoveFromCrowd();
    }
    else if (!m_Carve && m_CarvingIndex != -1)
    {
        carving->RemoveObstacle(m_CarvingIndex);
        AddToCrowd();
    }
    m_ChangeFlags |= 2;
}

void NavMeshObstacle::OnNavMeshChanged()
{
    if (m_CrowdObstacle == -1)
        AddToCrowd();
    // Flag 2 forces a new carve whatever the distance moved, since the changed mesh may lack this
    // obstacle's hole.
    m_ChangeFlags |= 2;
}

void NavMeshObstacle::OnTransformChanged(int mask)
{
    // Mask bit 2 forces a carve; other changes set flag 1, which leaves the decision to the
    // distance test. The flags are set before the crowd check because a carving obstacle normally
    // has no crowd slot.
    if (mask & 2)
        m_ChangeFlags = 2;
    else
        m_ChangeFlags |= 1;
    CrowdManager* crowd = ObstacleCrowd();
    if (m_CrowdObstacle == -1 || !crowd)
        return;
    if (mask & 1)
    {
        const Vector3f p = GetTransform().GetPosition();
        crowd->SetObstaclePosition(m_CrowdObstacle, &p.x);
    }
    if (mask & 8)
    {
        const Vector3f d = GetScaledDimensions();
        crowd->SetObstacleShape(m_CrowdObstacle, d.x, d.y);
    }
}

bool NavMeshObstacle::NeedsCarveUpdate() const
{
    if (m_ChangeFlags == 0)
        return false;
    if (m_ChangeFlags & 2)
        return true;
    const Vector3f p = GetTransform().GetPosition();
    const Vector3f d = p - m_CarvedPosition;
    // Distance is measured from the last carved position, so small steps add up instead of being
    // lost. With a threshold of 0.5, a move of 0.3 compares 0.09 with 0.25 and waits; 0.6 gives
    // 0.36 and carves.
    return d.x * d.x + d.y * d.y + d.z * d.z > m_MoveThreshold * m_MoveThreshold;
}

// Collecting the shape counts as carving it: position and flags are updated here, so call it only
// when the shape will be used. GetCarveShape reads the same shape without side effects.
void NavMeshObstacle::GetCarveData(NavMeshCarveShape& shape)
{
    GetCarveShape(shape);
    m_CarvedPosition = GetTransform().GetPosition();
    m_ChangeFlags = 0;
}

void NavMeshObstacle::GetCarveShape(NavMeshCarveShape& shape) const
{
    // The matrix already holds the scale, so the extents stay in local units, unlike
    // GetScaledDimensions.
    shape.matrix = GetTransform().GetLocalToWorldMatrix();
    AABB box;
    if (GetLocalAABBForFitting(GetGameObject(), box))
        shape.extents = box.m_Extent;
    else
        shape.extents = Vector3f(m_Radius, m_Height, m_Radius);
}
