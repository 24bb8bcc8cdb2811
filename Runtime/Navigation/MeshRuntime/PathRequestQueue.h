#pragma once

#include <cstdint>

#include "Runtime/Navigation/MeshRuntime/NavQuery.h"

class RuntimeNavMesh;

struct PathRequestSlot
{
    uint32_t handle;
    float startPos[3];
    float endPos[3];
    PolygonRef startPoly;
    PolygonRef endPoly;
    PolygonRef* polygons;
    int count;
    NavStatus status;
    int keepAlive;
    uint32_t stamp;
    NavQueryFilter filter;
};

// Up to eight path searches run in turn under one iteration budget per
// call; each finished result is kept for a few calls and stamped with the
// mesh state it was planned on.
class PathRequestQueue
{
public:
    enum { kSlotCount = 8, kKeepAliveVisits = 3 };
    PathRequestQueue();
    ~PathRequestQueue() { ReleaseAll(); }
    PathRequestQueue(const PathRequestQueue&) = delete;
    PathRequestQueue& operator=(const PathRequestQueue&) = delete;

    void ReleaseAll();
    bool Allocate(int maxPath, int nodeCount, const RuntimeNavMesh* navmesh);
    uint32_t Enqueue(PolygonRef startPoly, PolygonRef endPoly, const float* startPos, const float* endPos,
                     const NavQueryFilter& filter);
    void Advance(int budget);
    NavStatus GetStatus(uint32_t handle) const;
    NavStatus TakeResult(uint32_t handle, PolygonRef* polygons, int* count, uint32_t* stamp, int maximum);
    void Unstamp(uint32_t handle);
    NavQuery* GetQuery() const { return m_Query; }
    const PathRequestSlot& GetSlot(int i) const { return m_Slots[i]; }
    uint32_t GetNextHandle() const { return m_NextHandle; }

private:
    void FreeSlot(PathRequestSlot& slot) { slot.handle = 0; slot.status = 0; }

    PathRequestSlot m_Slots[kSlotCount];
    uint32_t m_NextHandle = 1;
    int m_MaxPath = 0;
    int m_Head = 0;
    NavQuery* m_Query = nullptr;
    const RuntimeNavMesh* m_NavMesh = nullptr;
};
