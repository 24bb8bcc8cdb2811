/*
 * Declares the owner of the crowd and the carving state, and the lists through which mesh changes
 * reach agents, obstacles and links. Objects enter and leave by the register pairs, LoadNavMesh
 * and CleanupMeshDependencies bracket the life of a crowd, and Update advances it. Accessors for
 * the crowd, query, mesh and carving can return null, so callers have to test them.
 */
#pragma once

#include <vector>

#include "Runtime/Navigation/MeshRuntime/CrowdManager.h"

class NavHeightQuery;
class NavMeshAgent;
class NavMeshCarving;
class NavMeshObstacle;
class OffMeshLink;
class RuntimeNavMesh;

// Timing hooks of the crowd update; they measure nothing.
class CrowdProfiler : public NavBuildContext
{
public:
    CrowdProfiler() { timerEnabled = true; }
    void StartTimer(int) override {}
    void StopTimer(int) override {}
};

// The navigation module's singleton: the crowd over the level's mesh, the
// carving state and the lists of every enabled agent, obstacle and link.
class NavMeshManager
{
public:
    NavMeshManager();
    virtual ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    // The navigation step of a frame.
    virtual void Update();

    // The index must be a field that lives as long as the registration; it holds the list
    // position, or -1 after removal.
    void RegisterAgent(NavMeshAgent& agent, int& index);
    void UnregisterAgent(int& index);
    void RegisterObstacle(NavMeshObstacle& obstacle, int& index);
    void UnregisterObstacle(int& index);
    void RegisterOffMeshLink(OffMeshLink& link, int& index);
    void UnregisterOffMeshLink(int& index);

    // Passing null unloads: the crowd is deleted and the objects are told to let go of it.
    void LoadNavMesh(RuntimeNavMesh* mesh, const NavHeightQuery* heightQuery);
    void CleanupMeshDependencies();
    void OnNavMeshDestroyed(const RuntimeNavMesh* mesh);
    void UpdateLayerCost(int layer, float cost);

    NavQuery* GetInternalQuery() const { return m_Crowd ? m_Crowd->GetNavQuery() : nullptr; }
    RuntimeNavMesh* GetInternalNavMesh() const;
    CrowdManager* GetCrowd() const { return m_Crowd; }
    NavMeshCarving* GetCarving() const { return m_Carving; }

    const std::vector<NavMeshAgent*>& GetAgents() const { return m_Agents; }
    const std::vector<NavMeshObstacle*>& GetObstacles() const { return m_Obstacles; }
    const std::vector<OffMeshLink*>& GetOffMeshLinks() const { return m_Links; }

private:
    void UpdateCarving();
    void UpdateOffMeshLinks();
    void ResetOffMeshLinks();
    void InitializeCarving();
    bool InitializeCrowd(RuntimeNavMesh* mesh, const NavMeshTileHeader& header, const NavHeightQuery* heightQuery);
    void SetupObstacleAvoidanceParams();
    void NotifyNavMeshAdded();
    void NotifyNavMeshCleanup();

    // The lists do not own their objects; each one has to unregister before it dies or the next
    // update follows a dangling pointer.
    std::vector<NavMeshAgent*> m_Agents;
    std::vector<NavMeshObstacle*> m_Obstacles;
    std::vector<OffMeshLink*> m_Links;
    // Owned; null until the first LoadNavMesh call.
    NavMeshCarving* m_Carving = nullptr;
    // Owned; exists only between a successful load and the next cleanup.
    CrowdManager* m_Crowd = nullptr;
    // Not owned: cleanup clears the pointer and never deletes the mesh.
    RuntimeNavMesh* m_Mesh = nullptr;
    CrowdProfiler* m_Profiler = nullptr;
};

NavMeshManager* GetNavMeshManager();
void InitializeNavMeshManager();
void CleanupNavMeshManager();
