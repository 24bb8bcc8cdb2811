/*
 * Shares one NavQuery between a fixed set of request slots, so long path searches can be spread
 * over many calls. Enqueue fills a free slot, Advance starts and continues searches in slot order,
 * and TakeResult copies the path out and frees the slot. A handle of 0 marks a free slot, and a
 * status of 0 on a used slot means its search has not begun. Allocate must succeed before requests
 * are made.
 */
#include "Runtime/Navigation/MeshRuntime/PathRequestQueue.h"

#include <cstring>

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavMemory.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"

PathRequestQueue::PathRequestQueue()
{
    for (PathRequestSlot& slot : m_Slots)
    {
        // Zeroing makes the slot free and its polygon pointer null before the first ReleaseAll.
        std::memset(&slot, 0, sizeof(slot));
        slot.filter.SetDefaults();
    }
}

void PathRequestQueue::ReleaseAll()
{
    NavQuery::Destroy(m_Query);
    m_Query = nullptr;
    for (PathRequestSlot& slot : m_Slots)
    {
        NavMemFree(slot.polygons);
        slot.polygons = nullptr;
        FreeSlot(slot);
    }
    m_MaxPath = 0;
}

bool PathRequestQueue::Allocate(int maxPath, int nodeCount, const RuntimeNavMesh* navmesh)
{
    // Makes a repeated call start afresh. The handle counter is not reset, so older handles do not
    // match new requests until it wraps.
    ReleaseAll();
    m_NavMesh = navmesh;
    m_Query = NavQuery::Create(navmesh, nodeCount);
    if (!m_Query)
        return false;
    for (PathRequestSlot& slot : m_Slots)
    {
        FreeSlot(slot);
        slot.polygons = static_cast<PolygonRef*>(NavMemAlloc(sizeof(PolygonRef) * size_t(maxPath)));
        if (!slot.polygons)
            return false;
    }
    m_MaxPath = maxPath;
    m_Head = 0;
    return true;
}

uint32_t PathRequestQueue::Enqueue(PolygonRef startPoly, PolygonRef endPoly, const float* startPos,
                                   const float* endPos, const NavQueryFilter& filter)
{
    if (!m_Query)
        return 0;
    for (PathRequestSlot& slot : m_Slots)
    {
        if (slot.handle != 0)
            continue;
        slot.handle = m_NextHandle++;
        // Zero means no request, so the counter goes from 0xFFFFFFFF to 1.
        if (m_NextHandle == 0)
            m_NextHandle = 1;
        NavVecCopy(slot.startPos, startPos);
        NavVecCopy(slot.endPos, endPos);
        slot.startPoly = startPoly;
        slot.endPoly = endPoly;
        // Copied because the search begins in a later Advance and needs the filter until it ends.
        slot.filter = filter;
        slot.count = 0;
        slot.status = 0;
        slot.keepAlive = 0;
        slot.stamp = 0;
        return slot.handle;
    }
    return 0;
}

void PathRequestQueue::Advance(int budget)
{
    if (!m_Query)
        return;
    for (int visit = 0; visit < kSlotCount; ++visit)
    {
        PathRequestSlot& slot = m_Slots[m_Head % kSlotCount];
        if (slot.handle == 0)
        {
            ++m_Head;
            continue;
        }
        if (slot.status != 0 && !NavStatusInProgress(slot.status))
        {
            // Finished slots use no budget. One that nobody collects is freed on its third visit.
            if (++slot.keepAlive >= kKeepAliveVisits)
                FreeSlot(slot);
            ++m_Head;
            continue;
        }
        if (slot.status == 0)
        {
            slot.status = m_Query->BeginPathSearch(slot.startPoly, slot.endPoly, slot.startPos, slot.endPos, &slot.filter);
            // Taken as the search begins, so a mesh change during the search leaves the result
            // with an older stamp.
            slot.stamp = m_NavMesh->GetChangeStamp();
        }
        if (NavStatusInProgress(slot.status))
        {
            int done = 0;
            slot.status = m_Query->ContinuePathSearch(budget, &done);
            budget -= done;
        }
        if (NavStatusSucceeded(slot.status))
            slot.status = m_Query->FinishPathSearch(slot.polygons, &slot.count, m_MaxPath);
        // The head stays on this slot once the budget is spent, so the query resumes the same
        // search next time. With a budget of 100, a search that ends after 60 leaves 40 for the
        // next slot.
        if (budget >= 1)
            ++m_Head;
        else
            return;
    }
}

NavStatus PathRequestQueue::GetStatus(uint32_t handle) const
{
    if (handle == 0)
        return kNavFailure;
    for (const PathRequestSlot& slot : m_Slots)
        if (slot.handle == handle)
            return slot.status;
    return kNavFailure;
}

NavStatus PathRequestQueue::TakeResult(uint32_t handle, PolygonRef* polygons, int* count, uint32_t* stamp,
                                       int maximum)
{
    if (handle == 0)
        return kNavFailure;
    for (PathRequestSlot& slot : m_Slots)
    {
        if (slot.handle != handle)
            continue;
        // A path longer than maximum loses its far end.
        const int n = slot.count < maximum ? slot.count : maximum;
        if (n > 0)
            std::memcpy(polygons, slot.polygons, sizeof(PolygonRef) * size_t(n));
        *count = n;
        *stamp = slot.stamp;
        FreeSlot(slot);
        return kNavSuccess;
    }
    return kNavFailure;
}

// Clears the stamp only while the search is running; finished results keep theirs.
void PathRequestQueue::Unstamp(uint32_t handle)
{
    if (handle == 0)
        return;
    for (PathRequestSlot& slot : m_Slots)
        if (slot.handle == handle && NavStatusInProgress(slot.status))
            slot.stamp = 0;
}
