/*
 * Turns a baked tile blob into a runtime mesh, a query object and an optional height query, and
 * answers path, ray, nearest-point, edge and triangle-dump requests through them. Loading a
 * NavMesh builds those objects; loading the level's settings builds them again and hands mesh and
 * height query to the navigation manager. The spatial queries first snap the given point to a
 * polygon within a search box, then work from the snapped point, and report failure when no
 * polygon is found. The runtime pointers change on each rebuild, so code that keeps one must drop
 * it when the manager is told of the destruction.
 */
#include "Runtime/Navigation/NavMesh.h"

#include <cmath>
#include <limits>

#include "Runtime/Core/BaseClasses/ITerrainManager.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"

IMPLEMENT_OBJECT_SERIALIZE(NavMesh)
IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)

namespace
{
// Node budget handed to the query object when it is created in NavMesh::Create.
const int kNavMeshSearchNodes = 2048;
// A path search runs to its end in one blocking call, so this is the iteration budget of the whole
// search and not of one frame's slice.
const int kNavMeshPathIterations = 65535;

float NavMeshInfinity()
{
    return std::numeric_limits<float>::infinity();
}

float NavMeshDistance(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
} // namespace

// The infinite distance makes a miss compare as farther than a real hit, so code that keeps the
// nearest of several results needs no special case for it. The NavMeshHit constructor uses the
// same state.
void NavMeshHit::SetNoHit()
{
    const float inf = NavMeshInfinity();
    position = Vector3f(inf, inf, inf);
    normal = Vector3f(0, 0, 0);
    distance = inf;
    mask = 0;
    hit = 0;
}

// ---- Height query ----------------------------------------------------------

void HeightMeshQuery::Init(const std::vector<HeightmapData>* heightmaps, float verticalRange)
{
    // The list is kept by pointer, not copied, so it has to outlive this object. NavMesh passes
    // its own member and deletes the query in Cleanup.
    m_Heightmaps = heightmaps;
    m_VerticalRange = verticalRange;
}

// Both sources are judged against a point raised by the vertical range, so ground a little above
// the given position can still win. With position y 1.0 and range 0.5 the sample is at 1.5: of
// surfaces at 0.9 and 1.4 the second is chosen, being 0.1 away and not 0.6.
NavStatus HeightMeshQuery::GetHeight(const NavMeshTile* tile, const NavMeshPoly* poly, const float* position,
                                     float* height) const
{
    const float sample[3] = {position[0], position[1] + m_VerticalRange, position[2]};
    // Starting from infinity lets the first triangle under the point win, since its finite
    // distance is below infinity.
    float best = NavMeshInfinity();
    bool found = false;
    // The index comes from pointer subtraction, so poly has to point into this tile's own polygon
    // array. Polygons without a detail mesh fall outside the range test and leave the answer to
    // the terrains.
    const int polyIndex = int(poly - tile->polygons);
    if (tile->header && polyIndex >= 0 && polyIndex < tile->header->detailMeshCount)
    {
        const DetailSubMesh& dm = tile->detailMeshes[polyIndex];
        for (int t = 0; t < dm.triangleCount; ++t)
        {
            // Detail triangles take four values each, of which the first three are corner indices.
            // An index below the polygon's vertex count names one of its own corners, a higher one
            // a detail vertex: with 4 corners, firstVertex 10 and index 6, the detail vertex is 10
            // + 6 - 4 = 12.
            const uint16_t* tri = &tile->detailTriangles[(dm.firstTriangle + uint32_t(t)) * 4];
            const float* v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = tri[k] < poly->vertexCount ? &tile->vertices[poly->vertices[tri[k]] * 3]
                                                  : &tile->detailVertices[(dm.firstVertex + tri[k] - poly->vertexCount) * 3];
            float h;
            if (HeightOnTriangle(sample, v[0], v[1], v[2], h) && std::fabs(sample[1] - h) < std::fabs(sample[1] - best))
            {
                best = h;
                found = true;
            }
        }
    }
    // The terrains the mesh was baked over: the highest ground strictly
    // below the raised sample point. The crowd asks from its worker threads,
    // so the terrain data is looked up with the table lock and, when it is
    // not in memory yet, read the way a loading thread reads it (the main
    // thread awakens it later).
    float terrainBest = -NavMeshInfinity();
    bool terrainFound = false;
    ITerrainManager* terrains = GetTerrainManagerInterface();
    if (m_Heightmaps && terrains)
        for (const HeightmapData& map : *m_Heightmaps)
        {
            Object* data = ObjectFromInstanceIDAnyThread(map.terrainData.GetInstanceID());
            float h;
            if (data && terrains->GetInterpolatedHeight(data, map.position, Vector3f(sample[0], sample[1], sample[2]), h) &&
                h < sample[1] && h > terrainBest)
            {
                terrainBest = h;
                terrainFound = true;
            }
        }
    // On equal distance the terrain wins. Unlike a detail triangle, which may lie above the raised
    // sample, a terrain height got here only by being strictly below it.
    if (terrainFound && (!found || std::fabs(sample[1] - terrainBest) <= std::fabs(sample[1] - best)))
    {
        best = terrainBest;
        found = true;
    }
    // The output is written on both paths: without any ground found the caller gets its own y back
    // together with the failure status.
    if (found)
    {
        *height = best;
        return kNavSuccess;
    }
    *height = position[1];
    return kNavFailure;
}

// ---- NavMesh ---------------------------------------------------------------

NavMesh::~NavMesh()
{
    Cleanup();
}

// When the mesh loads before its settings, the check below finds no match and
// NavMeshSettings::PostLoad does the handover later. A mesh that the settings do not name is built
// but never handed to the manager here.
void NavMesh::PostLoad(int mode)
{
    NamedObject::PostLoad(mode);
    Create();
    // Re-creating the level's mesh after its settings handed it over took
    // the crowd away with the old runtime mesh: hand the new one over.
    NavMeshSettings* settings = GetNavMeshSettings();
    NavMeshManager* manager = GetNavMeshManager();
    if (settings && manager && settings->GetNavMesh() == this && m_Mesh)
        manager->LoadNavMesh(m_Mesh, m_HeightQuery);
}

// The manager is told first, while the runtime mesh still exists, and the query goes before the
// mesh it was created on. Nulling the pointers allows repeated calls, which happen because Create
// starts with this and the destructor ends with it.
void NavMesh::Cleanup()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->OnNavMeshDestroyed(m_Mesh);
    if (m_Query)
        NavQuery::Destroy(m_Query);
    if (m_Mesh)
        RuntimeNavMesh::Destroy(m_Mesh);
    delete m_HeightQuery;
    m_Query = nullptr;
    m_Mesh = nullptr;
    m_HeightQuery = nullptr;
}

// Ends either with mesh and query both present or with everything null. An empty blob or a tile
// set without live tiles counts as having no mesh and is not logged; a load or query creation that
// fails is.
void NavMesh::Create()
{
    Cleanup();
    if (m_MeshData.empty())
        return;
    m_Mesh = RuntimeNavMesh::Create();
    if (!m_Mesh || NavStatusFailed(m_Mesh->LoadTileSet(m_MeshData.data(), int64_t(m_MeshData.size()))))
    {
        ErrorString("Creating NavMesh failed");
        Cleanup();
        return;
    }
    if (m_Mesh->GetLiveTileCount() == 0)
    {
        Cleanup();
        return;
    }
    m_Query = NavQuery::Create(m_Mesh, kNavMeshSearchNodes);
    if (!m_Query)
    {
        ErrorString("Creating NavMesh failed");
        Cleanup();
        return;
    }
    // The first tile's agent size stands for the whole mesh: it sets the half-size of the box in
    // which later queries look for a nearby polygon. Without a header there, a unit box is used
    // and no height query is attached.
    const NavMeshTile* first = m_Mesh->GetTileSlot(0);
    if (!first->header)
    {
        m_QueryExtents = Vector3f(1, 1, 1);
        return;
    }
    const NavMeshTileHeader& h = *first->header;
    m_QueryExtents = Vector3f(h.agentRadius, h.agentHeight, h.agentRadius);
    // Height refinement needs either tiles flagged with a polygon surface or terrains to sample;
    // with neither, the query runs without a height query.
    if (!(h.flags & kNavTileFlagPolygonSurface) && m_Heightmaps.empty())
    {
        delete m_HeightQuery;
        m_HeightQuery = nullptr;
        m_Query->SetHeightQuery(nullptr);
        return;
    }
    if (!m_HeightQuery)
        m_HeightQuery = new HeightMeshQuery();
    // The range is slightly more than the climb height. For a climb of 0.4 it is 0.42, so terrain
    // a full step above the position still lies strictly below the raised sample, as GetHeight
    // requires.
    m_HeightQuery->Init(&m_Heightmaps, h.agentClimb * 1.05f);
    m_Query->SetHeightQuery(m_HeightQuery);
}

// Returns the number of polygons written, or 0 on failure. Without a query, or when either end
// finds no polygon, path is left as it was passed in, so the return value has to be checked before
// the record is used.
int NavMesh::CalculatePolygonPath(NavMeshPath& path, const Vector3f& source, const Vector3f& target,
                                  const NavQueryFilter& filter)
{
    if (!m_Query)
        return 0;
    float endPoint[3], startPoint[3];
    const PolygonRef end = m_Query->LocateNearestPolygon(&target.x, &m_QueryExtents.x, filter, endPoint);
    if (!end)
        return 0;
    const PolygonRef start = m_Query->LocateNearestPolygon(&source.x, &m_QueryExtents.x, filter, startPoint);
    if (!start)
        return 0;
    // The search works on a copy whose area costs are replaced by the current layer costs. The two
    // lookups above use the caller's filter unchanged.
    NavQueryFilter costed = filter;
    for (int i = 0; i < kNavAreaCount; ++i)
        costed.areaCosts[i] = GetNavMeshLayerCostOrDefault(i);
    int count = 0;
    NavStatus status = m_Query->BeginPathSearch(start, end, startPoint, endPoint, &costed);
    if (!NavStatusFailed(status))
        status = m_Query->ContinuePathSearch(kNavMeshPathIterations, nullptr);
    if (!NavStatusFailed(status))
        status = m_Query->FinishPathSearch(path.polygons, &count, NavMeshPath::kMaxPolygons);
    // The stamp records the state of the mesh for which these polygon references were found.
    path.stamp = m_Mesh->GetChangeStamp();
    path.polygonCount = count;
    path.source = Vector3f(startPoint[0], startPoint[1], startPoint[2]);
    path.target = Vector3f(endPoint[0], endPoint[1], endPoint[2]);
    if (NavStatusFailed(status) || count == 0)
    {
        path.status = kPathInvalid;
        return 0;
    }
    // A partial corridor ends short of the target's polygon. The target is therefore pulled to the
    // closest point on the last polygon reached, so that corners built from this path end inside
    // the corridor.
    if (NavStatusHas(status, kNavPartialResult))
    {
        float closest[3];
        if (NavStatusFailed(m_Query->ClosestPointOnPolygon(path.polygons[count - 1], endPoint, closest)))
        {
            path.status = kPathInvalid;
            return 0;
        }
        path.status = kPathPartial;
        path.target = Vector3f(closest[0], closest[1], closest[2]);
        return count;
    }
    path.status = kPathComplete;
    return count;
}

// The corners are written as consecutive floats straight into the Vector3f array, so capacity must
// be at least 1. The status has to equal plain success: a result that carries extra status bits
// gives 0 corners.
int NavMesh::CalculatePathCorners(Vector3f* corners, int capacity, const NavMeshPath& path) const
{
    if (!m_Query || path.polygonCount <= 0)
        return 0;
    int count = 0;
    const int polygons = path.polygonCount < NavMeshPath::kMaxPolygons ? path.polygonCount : NavMeshPath::kMaxPolygons;
    const NavStatus status = m_Query->BuildStraightPath(&path.source.x, &path.target.x, path.polygons, polygons,
                                                        &corners[0].x, nullptr, nullptr, &count, capacity);
    return status == kNavSuccess ? count : 0;
}

// Returns true when the ray is blocked before the target, and false both for a clear ray and for a
// failed one. The two false cases differ in the record: a clear ray has a finite position, a
// failure the infinite no-hit values.
bool NavMesh::Raycast(NavMeshHit& hit, const Vector3f& source, const Vector3f& target,
                      const NavQueryFilter& filter) const
{
    float startPoint[3];
    const PolygonRef start = m_Query ? m_Query->LocateNearestPolygon(&source.x, &m_QueryExtents.x, filter, startPoint) : 0;
    if (!start)
    {
        hit.SetNoHit();
        return false;
    }
    float t = 1.0f, normal[3] = {0, 0, 0}, endHeight = target.y;
    uint32_t flags = 0;
    const NavStatus status =
        m_Query->CastRay(start, startPoint, &target.x, filter, &t, normal, &flags, nullptr, &endHeight);
    if (NavStatusFailed(status))
    {
        hit.SetNoHit();
        return false;
    }
    // t is the fraction travelled from the snapped start, with 1 meaning unobstructed. From x 0 to
    // x 8 with t 0.25 the hit lies at x 2.
    if (t < 1.0f)
    {
        hit.mask = flags;
        hit.hit = 1;
        hit.position = Vector3f((1 - t) * startPoint[0] + t * target.x, (1 - t) * startPoint[1] + t * target.y,
                                (1 - t) * startPoint[2] + t * target.z);
    }
    else
    {
        hit.mask = 0;
        hit.hit = 0;
        hit.position = target;
    }
    // The interpolated y follows the straight line and not the ground, so the height from the ray
    // cast replaces it. This must precede the distance, which is measured from the caller's
    // unsnapped source.
    hit.position.y = endHeight;
    hit.distance = NavMeshDistance(source, hit.position);
    hit.normal = Vector3f(normal[0], normal[1], normal[2]);
    return hit.hit != 0;
}

bool NavMesh::SamplePosition(NavMeshHit& hit, const Vector3f& position, const NavQueryFilter& filter,
                             float maxDistance) const
{
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    float nearest[3];
    const PolygonRef found = m_Query ? m_Query->LocateNearestPolygon(&position.x, extents, filter, nearest) : 0;
    if (!found)
    {
        hit.SetNoHit();
        return false;
    }
    const Vector3f point(nearest[0], nearest[1], nearest[2]);
    const float distance = NavMeshDistance(position, point);
    // The search box is a cube, so its corners reach beyond maxDistance. With maxDistance 2, a
    // point offset by (2, 2, 0) is inside the box but about 2.83 away, and is rejected here.
    if (distance > maxDistance)
    {
        hit.SetNoHit();
        return false;
    }
    hit.position = point;
    hit.distance = distance;
    hit.mask = m_Query->GetPolygonFlags(found);
    hit.hit = 1;
    hit.normal = Vector3f(0, 0, 0);
    return true;
}

bool NavMesh::DistanceToEdge(NavMeshHit& hit, const Vector3f& position, const NavQueryFilter& filter) const
{
    float nearest[3];
    const PolygonRef start = m_Query ? m_Query->LocateNearestPolygon(&position.x, &m_QueryExtents.x, filter, nearest) : 0;
    if (!start)
    {
        hit.SetNoHit();
        return false;
    }
    uint32_t mask = 0;
    float normal[3] = {0, 0, 0}, point[3] = {0, 0, 0};
    if (NavStatusFailed(m_Query->FindClosestEdge(start, nearest, filter, &mask, normal, point)))
    {
        hit.SetNoHit();
        return false;
    }
    hit.position = Vector3f(point[0], point[1], point[2]);
    hit.normal = Vector3f(normal[0], normal[1], normal[2]);
    hit.mask = mask;
    // Measured from the position passed in, not from the snapped point where the edge search
    // started, so an offset from the surface adds to the result.
    hit.distance = NavMeshDistance(position, hit.position);
    hit.hit = 1;
    return true;
}

void NavMesh::Triangulate(NavMeshTriangulation& result) const
{
    result.indices.clear();
    result.vertices.clear();
    if (!m_Mesh || !m_Query)
        return;
    for (int s = 0; s < m_Mesh->GetLiveTileCount() && s < m_Mesh->GetSlotCount(); ++s)
    {
        const NavMeshTile* tile = m_Mesh->GetTileSlot(s);
        if (!tile->header)
            continue;
        // A polygon's reference is its tile's reference with the polygon index ORed in.
        const PolygonRef base = m_Mesh->GetTileReference(tile);
        for (int p = 0; p < tile->header->polygonCount; ++p)
        {
            const NavMeshPoly& poly = tile->polygons[p];
            if (poly.vertexCount < 3)
                continue;
            // Vertices are appended per polygon and not shared with neighbours, so indices are
            // offset by the list size at this point.
            const int first = int(result.vertices.size());
            for (int k = 0; k < poly.vertexCount; ++k)
            {
                const float* v = &tile->vertices[poly.vertices[k] * 3];
                // Seeded with the corner's own height, which is what gets pushed if the height
                // call leaves h alone.
                float h = v[1];
                m_Query->GetPolygonHeight(base | PolygonRef(p), v, &h);
                result.vertices.push_back(Vector3f(v[0], h, v[2]));
            }
            // The polygon is cut into a fan around its first corner: four corners give the
            // triangles 0,1,2 and 0,2,3, and n corners give n - 2 triangles.
            for (int k = 0; k + 2 < poly.vertexCount; ++k)
            {
                result.indices.push_back(first);
                result.indices.push_back(first + k + 1);
                result.indices.push_back(first + k + 2);
                result.areas.push_back(poly.GetArea());
            }
        }
    }
}

// ---- NavMeshSettings -------------------------------------------------------

NavMeshSettings::~NavMeshSettings()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->CleanupMeshDependencies();
}

// The mesh is rebuilt here even if its own PostLoad has already built it, and the handover follows
// because the rebuild replaces the runtime pointers.
void NavMeshSettings::PostLoad(int mode)
{
    LevelGameManager::PostLoad(mode);
    NavMeshManager* manager = GetNavMeshManager();
    if (NavMesh* mesh = GetNavMesh())
    {
        mesh->Create();
        if (manager)
            manager->LoadNavMesh(mesh->GetRuntimeMesh(), mesh->GetHeightQuery());
        return;
    }
    // A null reference is a valid level without navigation and stays silent; a reference that is
    // set but does not resolve is logged. Both then go on to clear the manager.
    if (!m_NavMesh.IsNull())
        ErrorString("The level's navigation mesh reference does not name a navigation mesh");
    // Loading null keeps a previously loaded mesh from staying in use.
    if (manager)
    {
        manager->CleanupMeshDependencies();
        manager->LoadNavMesh(nullptr, nullptr);
    }
}

// The pointer is good only until the mesh is next rebuilt or cleaned up, so fetch it for each use.
RuntimeNavMesh* NavMeshSettings::GetRuntimeNavMesh() const
{
    NavMesh* mesh = GetNavMesh();
    return mesh ? mesh->GetRuntimeMesh() : nullptr;
}

// False covers both a level without a mesh and a link the mesh does not accept. The two setters
// below do nothing when there is no mesh.
bool NavMeshSettings::SetOffMeshLinkUserId(PolygonRef link, uint32_t userId)
{
    RuntimeNavMesh* mesh = GetRuntimeNavMesh();
    return mesh && mesh->SetOffMeshLinkUserId(link, userId) == kNavSuccess;
}

void NavMeshSettings::SetOffMeshLinkCostOverride(PolygonRef link, float cost)
{
    if (RuntimeNavMesh* mesh = GetRuntimeNavMesh())
        mesh->SetOffMeshLinkCostOverride(link, cost);
}

void NavMeshSettings::SetOffMeshLinkActivated(PolygonRef link, bool activated)
{
    if (RuntimeNavMesh* mesh = GetRuntimeNavMesh())
        mesh->SetOffMeshLinkActive(link, activated ? 1 : 0);
}

NavMeshSettings* GetNavMeshSettings()
{
    return static_cast<NavMeshSettings*>(GetGameManagerOrNull(kNavMeshSettings));
}

NavMesh* GetLevelNavMesh()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    return settings ? settings->GetNavMesh() : nullptr;
}
