/*
 * Keeps the crowd simulation in step with the loaded mesh and drives agents, obstacles and links
 * once per frame. LoadNavMesh builds or rebinds the crowd and then notifies the registered
 * objects; from then on the player-loop hook calls Update, which carves, refreshes links, steps
 * the crowd and moves the agents. Registered objects hold their own list index, which the manager
 * rewrites when a removal moves them. Objects give up their crowd slots before a crowd is deleted,
 * so CleanupMeshDependencies notifies first and deletes second.
 */
#include "Runtime/Navigation/NavMeshManager.h"

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Navigation/MeshRuntime/NavMemory.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
NavMeshManager* s_NavMeshManager = nullptr;

const int kNavManagerInitialAgents = 4;
const int kNavManagerPathIterations = 100;

void NavMeshManagerUpdateHook()
{
    if (s_NavMeshManager)
        s_NavMeshManager->Update();
}

// The index is the object's own field, taken by reference, so the object can later be removed
// without a search.
template <class T> void NavManagerRegister(std::vector<T*>& list, T& object, int& index)
{
    index = int(list.size());
    list.push_back(&object);
}

// Removes in constant time by moving the last entry into the hole, so list order is not kept. With
// [A, B, C] and index 0 the list becomes [C, B] and C is told its index is 0. An index out of
// range, such as -1 for an object not listed, changes no list.
template <class T> void NavManagerUnregister(std::vector<T*>& list, int& index)
{
    if (index < 0 || index >= int(list.size()))
    {
        index = -1;
        return;
    }
    T* last = list.back();
    list[size_t(index)] = last;
    last->SetManagerIndex(index);
    list.pop_back();
    // Has to come last: when the removed object is itself the last entry, SetManagerIndex has just
    // written the old index back into this same field.
    index = -1;
}
} // namespace

NavMeshManager::NavMeshManager() : m_Profiler(new CrowdProfiler()) {}

NavMeshManager::~NavMeshManager()
{
    if (m_Crowd)
    {
        m_Crowd->ReleaseAll();
        delete m_Crowd;
    }
    delete m_Profiler;
    delete m_Carving;
}

void NavMeshManager::RegisterAgent(NavMeshAgent& agent, int& index)
{
    NavManagerRegister(m_Agents, agent, index);
}
void NavMeshManager::UnregisterAgent(int& index)
{
    NavManagerUnregister(m_Agents, index);
}
void NavMeshManager::RegisterObstacle(NavMeshObstacle& obstacle, int& index)
{
    NavManagerRegister(m_Obstacles, obstacle, index);
}
void NavMeshManager::UnregisterObstacle(int& index)
{
    NavManagerUnregister(m_Obstacles, index);
}
void NavMeshManager::RegisterOffMeshLink(OffMeshLink& link, int& index)
{
    NavManagerRegister(m_Links, link, index);
}
void NavMeshManager::UnregisterOffMeshLink(int& index)
{
    NavManagerUnregister(m_Links, index);
}

// The mesh is reported only while a crowd with a query exists, so a non-null result implies a
// usable GetInternalQuery.
RuntimeNavMesh* NavMeshManager::GetInternalNavMesh() const
{
    return GetInternalQuery() ? m_Mesh : nullptr;
}

void NavMeshManager::Update()
{
    if (!m_Crowd || !m_Crowd->GetNavQuery())
        return;
    // Carving goes before links because restored tiles drop the dynamic links; the link pass then
    // adds them again in the same frame.
    UpdateCarving();
    UpdateOffMeshLinks();
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    // A zero time step, as in a paused game, still carves and refreshes links but moves no agent.
    if (dt == 0.0f)
        return;
    m_Crowd->Update(dt, m_Profiler);
    // Every state update ends before any transform is written.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->UpdateState();
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->UpdateTransform(dt);
}

void NavMeshManager::UpdateCarving()
{
    if (m_Carving && m_Carving->Update())
    {
        ResetOffMeshLinks();
        for (size_t i = 0; i < m_Agents.size(); ++i)
            m_Agents[i]->OnNavMeshChanged();
    }
}

void NavMeshManager::UpdateOffMeshLinks()
{
    const bool playing = IsPlayMode();
    for (size_t i = 0; i < m_Links.size(); ++i)
    {
        // Outside play mode the links are rebuilt on every update, without the test for moved end
        // points that UpdateLink makes.
        if (playing)
            m_Links[i]->UpdateLink();
        else
            m_Links[i]->UpdatePositions();
    }
}

void NavMeshManager::ResetOffMeshLinks()
{
    // The mesh drops its links first, since OnNavMeshChanged makes each component forget its
    // handle without removing anything.
    if (m_Mesh)
        m_Mesh->ClearDynamicLinks();
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i]->OnNavMeshChanged();
}

// Created once and kept until the manager is destroyed, so the carving records outlive a change of
// mesh.
void NavMeshManager::InitializeCarving()
{
    if (!m_Carving)
        m_Carving = new NavMeshCarving();
}

void NavMeshManager::LoadNavMesh(RuntimeNavMesh* mesh, const NavHeightQuery* heightQuery)
{
    InitializeCarving();
    // The first tile's header supplies the agent radius for the crowd, so a mesh without one is
    // treated like no mesh at all.
    if (!mesh || mesh->GetLiveTileCount() == 0 || !mesh->GetTileSlot(0)->header)
    {
        CleanupMeshDependencies();
        return;
    }
    if (!InitializeCrowd(mesh, *mesh->GetTileSlot(0)->header, heightQuery))
        return;
    SetupObstacleAvoidanceParams();
    NotifyNavMeshAdded();
}

bool NavMeshManager::InitializeCrowd(RuntimeNavMesh* mesh, const NavMeshTileHeader& header,
                                     const NavHeightQuery* heightQuery)
{
    // A crowd bound to another mesh is torn down first; loading the same mesh again keeps the
    // crowd and just rebinds it.
    if (m_Crowd && m_Mesh != mesh)
        CleanupMeshDependencies();
    if (!m_Crowd)
    {
        m_Crowd = new CrowdManager();
        m_Crowd->Initialize(kNavManagerInitialAgents, kNavManagerPathIterations);
    }
    // Ten times the agent radius is passed on: a radius of 0.5 gives 5.0.
    if (!m_Crowd->BindNavMesh(mesh, header.agentRadius * 10.0f))
    {
        CleanupMeshDependencies();
        return false;
    }
    m_Mesh = mesh;
    m_Crowd->SetHeightQuery(heightQuery);
    return true;
}

// Fills slots 1 to 4 from a copy of slot 0, which stays as it was. Slot 1 gets 5 divisions, 2
// rings and depth 1; slot 4 gets 7, 3 and 3.
void NavMeshManager::SetupObstacleAvoidanceParams()
{
    static const uint8_t kSets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i)
    {
        AvoidanceSettings settings = m_Crowd->GetAvoidanceSettings(0);
        settings.divisions = kSets[i][0];
        settings.rings = kSets[i][1];
        settings.depth = kSets[i][2];
        m_Crowd->SetAvoidanceSettings(i + 1, settings);
    }
}

void NavMeshManager::NotifyNavMeshAdded()
{
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->OnNavMeshChanged();
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i]->OnNavMeshChanged();
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i]->OnNavMeshChanged();
}

void NavMeshManager::NotifyNavMeshCleanup()
{
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->RemoveFromCrowdSystem();
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i]->OnNavMeshCleanup();
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i]->OnNavMeshCleanup();
}

void NavMeshManager::CleanupMeshDependencies()
{
    // Must run while m_Crowd is still set: obstacles look the crowd up through the manager to free
    // their slots.
    NotifyNavMeshCleanup();
    if (m_Crowd)
    {
        m_Crowd->ReleaseAll();
        delete m_Crowd;
        m_Crowd = nullptr;
    }
    m_Mesh = nullptr;
}

// Tears down only if the crowd's query runs on this very mesh, so destroying another one leaves
// the simulation alone.
void NavMeshManager::OnNavMeshDestroyed(const RuntimeNavMesh* mesh)
{
    if (mesh && m_Crowd && m_Crowd->GetNavQuery() && m_Crowd->GetNavQuery()->GetMesh() == mesh)
        CleanupMeshDependencies();
}

void NavMeshManager::UpdateLayerCost(int layer, float cost)
{
    if (m_Crowd)
        m_Crowd->SetAreaCostForAll(layer, cost);
}

NavMeshManager* GetNavMeshManager()
{
    return s_NavMeshManager;
}

void InitializeNavMeshManager()
{
    // A repeated call keeps the existing manager and its lists and merely sets the hook again.
    if (!s_NavMeshManager)
        s_NavMeshManager = new NavMeshManager();
    GetPlayerLoopHooks().navigationUpdate = &NavMeshManagerUpdateHook;
}

void CleanupNavMeshManager()
{
    // The hook is cleared only if it is still this one, so a hook set by other code survives.
    if (GetPlayerLoopHooks().navigationUpdate == &NavMeshManagerUpdateHook)
        GetPlayerLoopHooks().navigationUpdate = nullptr;
    delete s_NavMeshManager;
    s_NavMeshManager = nullptr;
}
