/*
 * Declares the path an agent follows and the list of walls near it. AgentCorridor owns its polygon
 * array and pairs it with a position, a target, flag bits and a mesh stamp that shows whether the
 * mesh has changed since. Its methods edit the path through the splice functions, which work on
 * plain arrays. AgentBoundary holds a small sorted set of segments by value and shares no state
 * with the corridor.
 */
#pragma once

#include <cfloat>
#include <cstdint>

#include "Runtime/Navigation/MeshRuntime/NavMeshTypes.h"

class NavQuery;
class RuntimeNavMesh;
struct NavQueryFilter;

// Splices a visited or shortcut list into a polygon path; each returns the
// new count (unchanged when the lists share no polygon).
int SpliceVisitedAtStart(PolygonRef* path, int count, int capacity, const PolygonRef* visited, int visitedCount);
// Works on the target end: polygons after the earliest shared one are replaced by those visited
// after it.
int SpliceVisitedAtEnd(PolygonRef* path, int count, int capacity, const PolygonRef* visited, int visitedCount);
// Expects the shortcut to be in path order, beginning at the agent's end.
int SpliceShortcutAtStart(PolygonRef* path, int count, int capacity, const PolygonRef* shortcut, int shortcutCount);

// Independent bits: a path can be valid and partial at once, giving 3.
enum : uint8_t
{
    kCorridorValid = 1,
    kCorridorPartial = 2,
};

// An agent's polygon path: its point on the surface, its target and the
// polygons joining them, kept short by local edits.
class AgentCorridor
{
public:
    AgentCorridor() = default;
    ~AgentCorridor() { ReleasePath(); }
    // The destructor frees the array, so a copy sharing the pointer would free it a second time.
    AgentCorridor(const AgentCorridor&) = delete;
    AgentCorridor& operator=(const AgentCorridor&) = delete;

    bool Allocate(const RuntimeNavMesh* navmesh, int capacity);
    void ReleasePath();
    void ResetTo(PolygonRef polygon, const float* point);
    void CollapseToTarget();
    void AssignPath(const float* target, const PolygonRef* polygons, int count, bool partial);
    // Changes its own bit only, while ResetTo and AssignPath overwrite both.
    void MarkValid(bool valid) { m_Flags = valid ? (m_Flags | kCorridorValid) : (m_Flags & ~kCorridorValid); }
    void MarkPartial(bool partial) { m_Flags = partial ? (m_Flags | kCorridorPartial) : (m_Flags & ~kCorridorPartial); }
    bool IsValid() const { return (m_Flags & kCorridorValid) != 0; }
    bool IsPartial() const { return (m_Flags & kCorridorPartial) != 0; }
    bool IsStale() const;
    // Marking as fresh takes the mesh's current stamp; without a mesh the stamp becomes 0 and the
    // corridor stays stale.
    void MarkStale(bool stale);
    void SetStamp(uint32_t stamp) { m_Stamp = stamp; }
    uint32_t GetStamp() const { return m_Stamp; }

    void FollowPosition(const float* position, NavQuery* query, const NavQueryFilter& filter);
    void FollowTarget(const float* target, NavQuery* query, const NavQueryFilter& filter);
    int CollectCorners(float* points, uint8_t* flags, PolygonRef* polygons, int maximum, NavQuery* query) const;
    void ShortcutByRaycast(const float* point, NavQuery* query, const NavQueryFilter& filter);
    bool ShortcutBySearch(NavQuery* query, const NavQueryFilter& filter);
    bool EnterOffMeshLink(PolygonRef link, float* start, float* end, NavQuery* query);

    const float* GetPosition() const { return m_Position; }
    const float* GetTarget() const { return m_Target; }
    // Writes the point alone. Path and flags do not follow, so the caller must keep the point on
    // the first polygon.
    void SetPosition(const float* p) { m_Position[0] = p[0]; m_Position[1] = p[1]; m_Position[2] = p[2]; }
    void SetTarget(const float* p) { m_Target[0] = p[0]; m_Target[1] = p[1]; m_Target[2] = p[2]; }
    // The pointer lasts until the array is released or allocated again; entries from GetPathCount
    // onwards hold no path data.
    const PolygonRef* GetPath() const { return m_Polygons; }
    int GetPathCount() const { return m_Count; }
    int GetCapacity() const { return m_Capacity; }
    // Returns 0 for an empty path, so callers must test for it before using the result as a
    // polygon.
    PolygonRef GetFirstPoly() const { return m_Count ? m_Polygons[0] : 0; }
    PolygonRef GetLastPoly() const { return m_Count ? m_Polygons[m_Count - 1] : 0; }
    uint8_t GetFlags() const { return m_Flags; }

private:
    float m_Position[3] = {0, 0, 0};
    float m_Target[3] = {0, 0, 0};
    const RuntimeNavMesh* m_NavMesh = nullptr;
    PolygonRef* m_Polygons = nullptr;
    int m_Count = 0;
    int m_Capacity = 0;
    uint8_t m_Flags = 0;
    // Compared with the mesh's change stamp; 0 always reads as stale.
    uint32_t m_Stamp = 0;
};

struct BoundarySegment
{
    float p[3];
    float q[3];
    // Rebuild stores the squared XZ distance here, so take a root before comparing it with a
    // length.
    float distance;
};

// The wall segments near an agent, nearest first, collected now and then.
class AgentBoundary
{
public:
    enum { kMaxSegments = 8 };
    AgentBoundary() { Clear(); }
    void Clear();
    void InsertWall(float distance, const float* p, const float* q);
    void Rebuild(PolygonRef start, const float* position, float range, NavQuery* query, const NavQueryFilter& filter);
    const float* GetCentre() const { return m_Centre; }
    int GetSegmentCount() const { return m_Count; }
    // The index is not checked; it must be below GetSegmentCount.
    const BoundarySegment& GetSegment(int i) const { return m_Segments[i]; }

private:
    float m_Centre[3];
    BoundarySegment m_Segments[kMaxSegments];
    int m_Count;
};
