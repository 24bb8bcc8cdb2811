/*
 * Keeps one request per agent slot and advances the list in two passes around the path queue's
 * work. The first pass drops cancelled entries, applies nudges and queues searches; the second
 * collects answers and removes finished entries. The setters just record what is wanted and leave
 * corridor and queue alone. During a search the corridor is cut back to the agent's polygon, so
 * that the answer can be joined to it even if the agent has moved on.
 */
#include <cstring>

#include "Runtime/Navigation/MeshRuntime/CrowdManager.h"
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"

// Destinations become target requests; once per update they are advanced:
// nudges follow the surface, new destinations go through the path queue and
// finished paths are installed in the corridors.

TargetRequest* CrowdManager::FindRequest(int agent)
{
    // The pointer returned goes stale when an entry is removed, since later entries shift down.
    for (int i = 0; i < m_TargetRequestCount; ++i)
        if (m_TargetRequests[i].agent == agent)
            return &m_TargetRequests[i];
    return nullptr;
}

// The memset leaves the state at kRequestDropped, so the caller must set another one or the entry
// is discarded by the next ProcessTargetRequests.
TargetRequest* CrowdManager::AppendRequest(int agent)
{
    if (m_TargetRequestCount >= m_AgentCapacity)
        return nullptr;
    TargetRequest* r = &m_TargetRequests[m_TargetRequestCount++];
    std::memset(r, 0, sizeof(TargetRequest));
    r->agent = agent;
    return r;
}

bool CrowdManager::SetAgentDestination(int handle, PolygonRef polygon, const float* position)
{
    TargetRequest* r = FindRequest(handle);
    if (!r && !(r = AppendRequest(handle)))
        return false;
    r->state = kRequestNewDestination;
    r->targetPolygon = polygon;
    NavVecCopy(r->targetPosition, position);
    // A search still running for an earlier destination is no longer asked about once its handle
    // is forgotten.
    r->queueHandle = 0;
    r->quickPath[0] = polygon;
    r->quickPathCount = 1;
    AgentRecord& a = m_Agents[handle];
    if (a.state != kAgentOnLink)
        a.state = kAgentMoving;
    a.hasRequest = 1;
    return true;
}

// An existing request keeps its state and has its target shifted; without one, a nudge-only
// request moves the end of the corridor.
bool CrowdManager::NudgeAgentDestination(int handle, PolygonRef polygon, const float* position)
{
    TargetRequest* r = FindRequest(handle);
    if (!r)
    {
        if (!(r = AppendRequest(handle)))
            return false;
        r->state = kRequestNudgeOnly;
    }
    r->nudgePolygon = polygon;
    NavVecCopy(r->nudgePosition, position);
    AgentRecord& a = m_Agents[handle];
    if (a.state != kAgentOnLink)
        a.state = kAgentMoving;
    a.hasRequest = 1;
    return true;
}

void CrowdManager::ProcessTargetRequests()
{
    for (int i = 0; i < m_TargetRequestCount; ++i)
    {
        TargetRequest& r = m_TargetRequests[i];
        AgentRecord& a = m_Agents[r.agent];
        const NavQueryFilter& filter = m_Filters[r.agent];
        // Catches destroyed agents and those whose path was reset. Removal is left to the second
        // pass, so indices do not shift here.
        if (!a.active || !a.hasRequest)
        {
            r.state = kRequestDropped;
            continue;
        }
        if (r.nudgePolygon)
        {
            if (r.state == kRequestNudgeOnly)
            {
                a.corridor.FollowTarget(r.nudgePosition, m_NavQuery, filter);
                r.state = kRequestDone;
            }
            else
            {
                // The path has not arrived yet, so the target itself slides over the surface and
                // the polygons it crosses extend the quick path. If the slide fails, the target
                // stays and the nudge is discarded.
                float reached[3];
                PolygonRef visited[16];
                int n = 0;
                const NavStatus st = m_NavQuery->SlideAlongSurface(r.quickPath[r.quickPathCount - 1], r.targetPosition,
                                                                   r.nudgePosition, filter, reached, visited, &n, 16);
                if (NavStatusSucceeded(st))
                {
                    r.quickPathCount =
                        SpliceVisitedAtEnd(r.quickPath, r.quickPathCount, TargetRequest::kQuickPathMax, visited, n);
                    NavVecCopy(r.targetPosition, reached);
                }
                r.nudgePolygon = 0;
                NavVecSet(r.nudgePosition, 0, 0, 0);
            }
        }
        // Comes after the nudge so that the search gets the shifted position. If the queue returns
        // 0, the state stays as it is and the next update tries again.
        if (r.state == kRequestNewDestination)
        {
            r.queueHandle = m_PathQueue.Enqueue(a.corridor.GetFirstPoly(), r.targetPolygon, a.corridor.GetPosition(),
                                                r.targetPosition, filter);
            if (r.queueHandle)
            {
                // While waiting, the agent has a one-polygon path ending where it stands. The
                // search starts from that same polygon, which the join below relies on.
                const PolygonRef first = a.corridor.GetFirstPoly();
                float position[3];
                NavVecCopy(position, a.corridor.GetPosition());
                a.corridor.AssignPath(position, &first, 1, false);
                r.state = kRequestWaitingInQueue;
            }
        }
    }

    m_PathQueue.Advance(m_PathIterations);

    for (int i = 0; i < m_TargetRequestCount;)
    {
        TargetRequest& r = m_TargetRequests[i];
        AgentRecord& a = m_Agents[r.agent];
        if (r.state == kRequestWaitingInQueue)
        {
            const NavStatus status = m_PathQueue.GetStatus(r.queueHandle);
            if (NavStatusFailed(status))
            {
                r.queueHandle = 0;
                r.state = kRequestDropped;
                a.corridor.MarkValid(false);
            }
            else if (NavStatusSucceeded(status))
            {
                int count = 0;
                uint32_t stamp = 0;
                const bool taken = NavStatusSucceeded(
                    m_PathQueue.TakeResult(r.queueHandle, m_PathResult, &count, &stamp, kPathResultMax));
                // Judged before the splice, which might otherwise make an empty result look
                // usable.
                const bool usable = taken && count != 0;
                a.corridor.SetStamp(stamp);
                if (r.quickPathCount >= 2)
                    count = SpliceVisitedAtEnd(m_PathResult, count, kPathResultMax, r.quickPath, r.quickPathCount);
                // Counts as dropped unless the path is installed below.
                r.state = kRequestDropped;
                // The agent may have crossed polygons while waiting, leaving some ahead of the
                // search's first one. Corridor {4, 6} and result {6, 9, 12} give keep = 1 and the
                // path {4, 6, 9, 12}.
                if (usable && m_PathResult[0] == a.corridor.GetLastPoly())
                {
                    const int k = a.corridor.GetPathCount();
                    if (k >= 2)
                    {
                        const int keep = k - 1;
                        // With keep = 2, a result of 256 polygons is cut to 254 and loses its far
                        // end.
                        if (count > kPathResultMax - keep)
                            count = kPathResultMax - keep;
                        // The ranges can overlap, hence memmove, and it must open the gap before
                        // memcpy fills it.
                        std::memmove(m_PathResult + keep, m_PathResult, sizeof(PolygonRef) * size_t(count));
                        std::memcpy(m_PathResult, a.corridor.GetPath(), sizeof(PolygonRef) * size_t(keep));
                        count += keep;
                    }
                    float target[3];
                    NavVecCopy(target, r.targetPosition);
                    bool ok = true;
                    // A partial, shortened or nudged path can end in another polygon than the one
                    // requested; the target is then pulled to the closest point on that last
                    // polygon.
                    if (m_PathResult[count - 1] != r.targetPolygon)
                        ok = m_NavQuery->ClosestPointOnPolygon(m_PathResult[count - 1], r.targetPosition, target) ==
                             kNavSuccess;
                    if (ok)
                    {
                        a.corridor.AssignPath(target, m_PathResult, count, NavStatusHas(status, kNavPartialResult));
                        r.state = kRequestDone;
                    }
                }
            }
        }
        if (r.state == kRequestDropped || r.state == kRequestDone)
        {
            if (a.active)
                a.hasRequest = 0;
            // Shifting keeps the order, so older requests reach the queue first. The index stays
            // put because the next entry has moved into this place.
            for (int k = i; k + 1 < m_TargetRequestCount; ++k)
                m_TargetRequests[k] = m_TargetRequests[k + 1];
            --m_TargetRequestCount;
            continue;
        }
        ++i;
    }
}
