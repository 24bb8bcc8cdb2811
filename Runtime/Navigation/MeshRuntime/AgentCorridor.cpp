/*
 * Keeps an agent's polygon path usable while the agent and its target move, and collects the walls
 * around a point. Allocate must run first; a path then arrives through ResetTo or AssignPath.
 * FollowPosition and FollowTarget slide one end over the surface and splice the polygons crossed
 * into the front or back, while the shortcut methods replace a detour at the front. These edits
 * work in place on one array, bounded by the capacity. AgentBoundary stands apart and depends only
 * on the query.
 */
#include "Runtime/Navigation/MeshRuntime/AgentCorridor.h"

#include <cstring>

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavMemory.h"
#include "Runtime/Navigation/MeshRuntime/NavQuery.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"

// Joins the lists at the shared polygon furthest along the path, drops what lies before it and
// puts the visited polygons in front, last visited first. Path A B C with visited A E becomes E A
// B C; with visited A B it becomes B C, since A has been left behind.
int SpliceVisitedAtStart(PolygonRef* path, int count, int capacity, const PolygonRef* visited, int visitedCount)
{
    int furthestPath = -1, furthestVisited = -1;
    for (int i = count - 1; i >= 0 && furthestPath < 0; --i)
        for (int j = visitedCount - 1; j >= 0; --j)
            if (path[i] == visited[j])
            {
                furthestPath = i;
                furthestVisited = j;
            }
    if (furthestPath < 0)
        return count;
    // The shared polygon counts as part of keep, so the tail starts one past it. When both do not
    // fit, the far end of the path is cut first.
    const int keep = visitedCount - furthestVisited;
    int tail = count - (furthestPath + 1);
    if (keep + tail > capacity)
        tail = capacity - keep;
    // The tail has to move before the front is written, because both live in the same array and
    // the new front could overwrite it.
    if (tail > 0)
        std::memmove(path + keep, path + furthestPath + 1, sizeof(PolygonRef) * size_t(tail));
    else
        tail = 0;
    for (int i = 0; i < keep && i < capacity; ++i)
        path[i] = visited[visitedCount - 1 - i];
    return (keep < capacity ? keep : capacity) + tail;
}

// Works on the target end, so the scan runs from the front and furthestPath is the earliest shared
// polygon. Path A B C with visited C D becomes A B C D; with visited C B it becomes A B, as the
// target has moved back.
int SpliceVisitedAtEnd(PolygonRef* path, int count, int capacity, const PolygonRef* visited, int visitedCount)
{
    int furthestPath = -1, furthestVisited = -1;
    for (int i = 0; i < count && furthestPath < 0; ++i)
        for (int j = visitedCount - 1; j >= 0; --j)
            if (path[i] == visited[j])
            {
                furthestPath = i;
                furthestVisited = j;
            }
    if (furthestPath < 0)
        return count;
    const int start = furthestPath + 1;
    int copied = visitedCount - (furthestVisited + 1);
    // Only the slots after the shared polygon can be filled; if there are none, the path simply
    // ends at that polygon.
    if (copied > capacity - start)
        copied = capacity - start;
    if (copied > 0)
        std::memcpy(path + start, visited + furthestVisited + 1, sizeof(PolygonRef) * size_t(copied));
    else
        copied = 0;
    return start + copied;
}

// Replaces the stretch before the furthest shared polygon with the shortcut's way to it. Path A B
// C D with shortcut A E D becomes A E D: shift is 2 and the tail is D alone.
int SpliceShortcutAtStart(PolygonRef* path, int count, int capacity, const PolygonRef* shortcut, int shortcutCount)
{
    int furthestPath = -1, furthestShortcut = -1;
    for (int i = count - 1; i >= 0 && furthestPath < 0; --i)
        for (int j = shortcutCount - 1; j >= 0; --j)
            if (path[i] == shortcut[j])
            {
                furthestPath = i;
                furthestShortcut = j;
            }
    // A match at shortcut index 0 has nothing to put ahead of the shared polygon, so the path is
    // left alone, as with no match.
    if (furthestPath < 0 || furthestShortcut <= 0)
        return count;
    const int shift = furthestShortcut;
    int tail = count - furthestPath;
    if (shift + tail > capacity)
        tail = capacity - shift;
    if (tail > 0)
        std::memmove(path + shift, path + furthestPath, sizeof(PolygonRef) * size_t(tail));
    else
        tail = 0;
    std::memcpy(path, shortcut, sizeof(PolygonRef) * size_t(shift));
    return shift + tail;
}

bool AgentCorridor::Allocate(const RuntimeNavMesh* navmesh, int capacity)
{
    ReleasePath();
    m_NavMesh = navmesh;
    // At least one entry is requested even for capacity 0, so a null result can be read as an
    // allocation failure.
    m_Polygons = static_cast<PolygonRef*>(NavMemAlloc(sizeof(PolygonRef) * size_t(capacity > 0 ? capacity : 1)));
    if (!m_Polygons)
        return false;
    m_Capacity = capacity;
    m_Count = 0;
    m_Flags = kCorridorValid;
    m_Stamp = navmesh ? navmesh->GetChangeStamp() : 0;
    return true;
}

// Count and capacity drop to 0 with the pointer, which makes the path methods return early or copy
// nothing instead of using the freed array.
void AgentCorridor::ReleasePath()
{
    NavMemFree(m_Polygons);
    m_Polygons = nullptr;
    m_Count = m_Capacity = 0;
}

void AgentCorridor::ResetTo(PolygonRef polygon, const float* point)
{
    NavVecCopy(m_Position, point);
    NavVecCopy(m_Target, point);
    if (m_Capacity > 0)
    {
        m_Polygons[0] = polygon;
        m_Count = 1;
    }
    // Assigning the whole byte also clears the partial bit.
    m_Flags = kCorridorValid;
    m_Stamp = m_NavMesh ? m_NavMesh->GetChangeStamp() : 0;
}

void AgentCorridor::CollapseToTarget()
{
    NavVecCopy(m_Position, m_Target);
    if (m_Count > 0)
    {
        m_Polygons[0] = m_Polygons[m_Count - 1];
        m_Count = 1;
    }
}

// Replaces the target, path and flags but leaves position and stamp alone, so a caller wanting a
// fresh stamp must set it separately. An empty path clears the valid bit.
void AgentCorridor::AssignPath(const float* target, const PolygonRef* polygons, int count, bool partial)
{
    NavVecCopy(m_Target, target);
    if (count > m_Capacity)
        count = m_Capacity;
    // The source may overlap the corridor's own array, hence memmove; passing the array itself
    // needs no copy.
    if (count > 0 && polygons != m_Polygons)
        std::memmove(m_Polygons, polygons, sizeof(PolygonRef) * size_t(count));
    m_Count = count > 0 ? count : 0;
    m_Flags = uint8_t((m_Count > 0 ? kCorridorValid : 0) | (partial ? kCorridorPartial : 0));
}

// Stamp 0 is reserved to mean stale, whatever the mesh reports.
bool AgentCorridor::IsStale() const
{
    return m_Stamp == 0 || !m_NavMesh || m_Stamp != m_NavMesh->GetChangeStamp();
}

void AgentCorridor::MarkStale(bool stale)
{
    m_Stamp = stale ? 0 : (m_NavMesh ? m_NavMesh->GetChangeStamp() : 0);
}

// Moves the position over the surface and updates the path front to match. A failed slide clears
// the valid bit and leaves position and path untouched.
void AgentCorridor::FollowPosition(const float* position, NavQuery* query, const NavQueryFilter& filter)
{
    if (NavVecDistSqrXZ(position, m_Position) == 0.0f || m_Count == 0)
        return;
    float reached[3];
    PolygonRef visited[16];
    int n = 0;
    const NavStatus status = query->SlideAlongSurface(m_Polygons[0], m_Position, position, filter, reached, visited, &n, 16);
    if (NavStatusFailed(status))
    {
        MarkValid(false);
        return;
    }
    // The splice comes before the height lookup because that lookup uses the new first polygon. If
    // it fails, the old height is kept.
    m_Count = SpliceVisitedAtStart(m_Polygons, m_Count, m_Capacity, visited, n);
    float h = m_Position[1];
    if (NavStatusSucceeded(query->GetPolygonHeight(m_Polygons[0], reached, &h)))
        reached[1] = h;
    else
        reached[1] = m_Position[1];
    NavVecCopy(m_Position, reached);
}

void AgentCorridor::FollowTarget(const float* target, NavQuery* query, const NavQueryFilter& filter)
{
    if (m_Count == 0)
        return;
    float reached[3];
    PolygonRef visited[16];
    int n = 0;
    const NavStatus status =
        query->SlideAlongSurface(m_Polygons[m_Count - 1], m_Target, target, filter, reached, visited, &n, 16);
    if (NavStatusFailed(status))
    {
        MarkValid(false);
        return;
    }
    m_Count = SpliceVisitedAtEnd(m_Polygons, m_Count, m_Capacity, visited, n);
    float h = m_Target[1];
    if (NavStatusSucceeded(query->GetPolygonHeight(m_Polygons[m_Count - 1], reached, &h)))
        reached[1] = h;
    else
        reached[1] = m_Target[1];
    NavVecCopy(m_Target, reached);
}

// Returns corners ahead of the agent. Leading ones within 0.01 units in XZ (0.0001 squared) are
// dropped unless flagged 4, and the list ends at the first corner flagged 4. The points array
// needs three floats per corner.
int AgentCorridor::CollectCorners(float* points, uint8_t* flags, PolygonRef* polygons, int maximum,
                                  NavQuery* query) const
{
    if (m_Count == 0 || maximum < 1)
        return 0;
    int n = 0;
    query->BuildStraightPath(m_Position, m_Target, m_Polygons, m_Count, points, flags, polygons, &n, maximum);
    int first = 0;
    while (first < n && flags[first] != 4 && NavVecDistSqrXZ(&points[first * 3], m_Position) <= 0.0001f)
        ++first;
    if (first > 0)
    {
        for (int i = first; i < n; ++i)
        {
            NavVecCopy(&points[(i - first) * 3], &points[i * 3]);
            flags[i - first] = flags[i];
            polygons[i - first] = polygons[i];
        }
        n -= first;
    }
    for (int i = 0; i < n; ++i)
        if (flags[i] == 4)
        {
            n = i + 1;
            break;
        }
    return n;
}

void AgentCorridor::ShortcutByRaycast(const float* point, NavQuery* query, const NavQueryFilter& filter)
{
    if (m_Count == 0)
        return;
    float fraction, hit[3], normal[3];
    PolygonRef crossed[32];
    int n = 0;
    query->CastRayCollectPolys(m_Polygons[0], m_Position, point, filter, &fraction, hit, normal, crossed, &n, 32);
    // The shortcut is taken only if the ray got practically all the way to the point and crossed
    // more than the starting polygon.
    if (n > 1 && fraction > 0.99f)
        m_Count = SpliceShortcutAtStart(m_Polygons, m_Count, m_Capacity, crossed, n);
}

// Searches again between the path's two ends and splices the result into the front. Fewer than
// three polygons leave no middle to shorten.
bool AgentCorridor::ShortcutBySearch(NavQuery* query, const NavQueryFilter& filter)
{
    if (m_Count < 3)
        return false;
    NavStatus status =
        query->BeginPathSearch(m_Polygons[0], m_Polygons[m_Count - 1], m_Position, m_Target, &filter);
    // The search gets a single continuation; if it has not succeeded by then, the current path is
    // kept.
    if (NavStatusInProgress(status))
        status = query->ContinuePathSearch(8, nullptr);
    if (!NavStatusSucceeded(status))
        return false;
    PolygonRef shortcut[8];
    int n = 0;
    status = query->FinishPartialPathSearch(m_Polygons, m_Count, shortcut, &n, 8);
    if (!NavStatusSucceeded(status) || n == 0)
        return false;
    m_Count = SpliceShortcutAtStart(m_Polygons, m_Count, m_Capacity, shortcut, n);
    return true;
}

// Finds the link and, when polygons precede it, drops everything up to and including it. In A B L
// C, previous is B and only C remains.
bool AgentCorridor::EnterOffMeshLink(PolygonRef link, float* start, float* end, NavQuery* query)
{
    PolygonRef previous = 0;
    int index = 0;
    while (index < m_Count && m_Polygons[index] != link)
    {
        previous = m_Polygons[index];
        ++index;
    }
    if (index >= m_Count)
        return false;
    if (index > 0)
    {
        std::memmove(m_Polygons, m_Polygons + index + 1, sizeof(PolygonRef) * size_t(m_Count - index - 1));
        m_Count -= index + 1;
    }
    // The position jumps to the link's end only if the lookup succeeds; the path has been trimmed
    // by then, so false does not mean it is unchanged.
    if (NavStatusSucceeded(query->GetMesh()->GetOffMeshLinkEndPoints(previous, link, start, end)))
    {
        NavVecCopy(m_Position, end);
        return true;
    }
    return false;
}

void AgentBoundary::Clear()
{
    // A centre this far out makes a distance check against any ordinary position come out as far
    // away.
    m_Centre[0] = m_Centre[1] = m_Centre[2] = FLT_MAX;
    m_Count = 0;
}

// Keeps segments sorted by rising distance, with ties after existing entries: adding 4 to 1, 4, 9
// puts it at index 2. A full list rejects a wall no nearer than its last one.
void AgentBoundary::InsertWall(float distance, const float* p, const float* q)
{
    int index;
    if (m_Count == 0)
        index = 0;
    else if (distance >= m_Segments[m_Count - 1].distance)
    {
        if (m_Count >= kMaxSegments)
            return;
        index = m_Count;
    }
    else
    {
        index = 0;
        while (index < m_Count && distance >= m_Segments[index].distance)
            ++index;
        // In a full list the shift overwrites the last segment, so the farthest wall makes room.
        const int last = m_Count < kMaxSegments ? m_Count : kMaxSegments - 1;
        for (int i = last; i > index; --i)
            m_Segments[i] = m_Segments[i - 1];
    }
    BoundarySegment& s = m_Segments[index];
    NavVecCopy(s.p, p);
    NavVecCopy(s.q, q);
    s.distance = distance;
    if (m_Count < kMaxSegments)
        ++m_Count;
}

void AgentBoundary::Rebuild(PolygonRef start, const float* position, float range, NavQuery* query,
                            const NavQueryFilter& filter)
{
    if (!start)
    {
        Clear();
        return;
    }
    NavVecCopy(m_Centre, position);
    m_Count = 0;
    PolygonRef polys[16];
    int n = 0;
    query->CollectLocalPolygons(start, position, range, filter, polys, nullptr, &n, 16);
    const float rangeSqr = range * range;
    for (int i = 0; i < n; ++i)
    {
        float segs[18 * 6];
        PolygonRef neighbours[18];
        int ns = 0;
        query->GetPolygonEdges(polys[i], filter, segs, neighbours, &ns, 18);
        for (int k = 0; k < ns; ++k)
        {
            // An edge counts as a wall if it has no neighbour or the filter refuses that
            // neighbour.
            if (neighbours[k] && filter.Passes(query->GetPolygonFlags(neighbours[k])))
                continue;
            const float* p = &segs[k * 6];
            const float* q = &segs[k * 6 + 3];
            float t;
            // Distances stay squared, here and in the stored segments: a range of 2 accepts d up
            // to 4.
            const float d = PointSegmentDistanceSqrXZ(position, p, q, t);
            if (d <= rangeSqr)
                InsertWall(d, p, q);
        }
    }
}
