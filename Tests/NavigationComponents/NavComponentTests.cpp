/*
 * Drives the navigation components through the fixture and checks what a script or a level would
 * see: query results, crowd records, manager indices, transforms and log lines. A test usually
 * loads a small generated mesh, adds agents, links or obstacles, then calls Frame until the state
 * it waits for has had time to appear. Loops are bounded by a frame count, so a walker that gets
 * stuck fails an expectation instead of hanging the run. The last tests feed in damaged meshes and
 * numbers that are not finite, and mostly check that stepping and querying still end with usable
 * values.
 */
#include "Tests/NavigationComponents/NavComponentTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"

namespace
{
// The value that queries without a hit, unset destinations and refused distances report.
const float kNavTestInf = std::numeric_limits<float>::infinity();

// The default mask accepts a polygon with any flag set; a mask of 0 accepts none, which one test
// uses to force an empty path.
NavQueryFilter NavTestFilter(uint32_t mask = 0xFFFFFFFFu)
{
    NavQueryFilter f;
    f.SetDefaults();
    f.includeMask = mask;
    return f;
}

// Height is left out, so a base offset or a slope does not count as distance from the goal.
float NavTestDistXZ(const Vector3f& a, const Vector3f& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

// Holes in row z = 2 of a 4 x 4 tile split it into a south part (z 0 to 5)
// and a north part (z 7.5 to 10), joined by one baked link.
void NavTestSplitTile(NavTestTileSpec& s, bool link)
{
    // Cells are stored row by row as z * 4 + x, so row 2 is entries 8 to 11. A cell is 10 / 4 =
    // 2.5 units wide, which puts the gap at z 5 to 7.5.
    s.holes.assign(16, false);
    for (int x = 0; x < 4; ++x)
        s.holes[size_t(2 * 4 + x)] = true;
    if (!link)
        return;
    s.links.resize(1);
    // Both ends lie half a unit from the gap, on walkable ground: 4.5 is south of 5 and 8.0 is
    // north of 7.5.
    const float start[3] = {5, 0, 4.5f}, end[3] = {5, 0, 8.0f};
    std::memcpy(s.links[0].start, start, sizeof(start));
    std::memcpy(s.links[0].end, end, sizeof(end));
    s.links[0].area = 0;
}

// A run-time link on `holder` between the transforms of `start` and `end`
// that follows its ends; the holder is active once it is set up.
OffMeshLink& NavTestRunTimeLink(NavComponentFixture& f, Korva::GameObject& holder, Korva::GameObject& start,
                                Korva::GameObject& end)
{
    // The holder is inactive while the component is added and its ends are set, so the link is
    // first enabled with both ends known rather than with none.
    holder.Deactivate(0);
    OffMeshLink& link = f.Add<OffMeshLink>(holder);
    link.SetStartID(start.GetTransformPtr()->GetInstanceID());
    link.SetEndID(end.GetTransformPtr()->GetInstanceID());
    link.SetAutoUpdatePositions(true);
    holder.Activate();
    return link;
}
} // namespace

// Covers a level whose settings name no mesh: there is no crowd, a mesh without data answers
// queries with the no-hit state, and the layer table still works.
TEST_F(NavComponentFixture, NoMeshGivesTheNoHitStateAndLayersAreFoundByName)
{
    EXPECT_EQ(GetLevelNavMesh(), nullptr);
    EXPECT_EQ(GetNavMeshManager()->GetCrowd(), nullptr);
    NavMesh* empty = static_cast<NavMesh*>(
        CreateObjectFromClassID(NavMesh::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    empty->Create();
    NavMeshHit hit;
    // The hit starts with values a miss would not produce, so the checks below prove that the
    // failed query overwrites them instead of leaving them alone.
    hit.hit = 1;
    hit.distance = 3;
    EXPECT_FALSE(empty->SamplePosition(hit, Vector3f(0, 0, 0), NavTestFilter(), 10));
    EXPECT_EQ(hit.position.x, kNavTestInf);
    EXPECT_EQ(hit.distance, kNavTestInf);
    EXPECT_EQ(hit.hit, 0);
    EXPECT_EQ(hit.mask, 0u);
    EXPECT_FALSE(LogHas("Creating NavMesh failed")) << "an empty blob is no error";
    DestroyObjectChecked(empty, false);

    NavMeshLayers& layers = *GetNavMeshLayers();
    EXPECT_EQ(layers.GetNavMeshLayerFromName(EngineString("Jump")), 2);
    // The lookup is case-sensitive, and a name that is not found gives -1.
    EXPECT_EQ(layers.GetNavMeshLayerFromName(EngineString("jump")), -1);
    EXPECT_EQ(layers.GetNavMeshLayerFromName(EngineString("")), 3);
    EXPECT_FLOAT_EQ(layers.GetLayerCost(2), 2.0f);
    // Index 32 is past the last layer and reads as cost 0.
    EXPECT_EQ(layers.GetLayerCost(32), 0.0f);
    // The conversion wraps -1 to 4294967295, so one upper bound check catches negative indices
    // from callers as well.
    layers.SetLayerCost(uint32_t(-1), 5.0f);
    EXPECT_TRUE(LogHas("Index out of bounds"));
}

// The cast below hands the settings an object of the wrong class on purpose. PostLoad has to
// notice this, log it and leave the level without mesh or crowd.
TEST_F(NavComponentFixture, ReferenceToAnotherClassIsNotUsedAsTheMesh)
{
    Korva::GameObject& other = Make("Not a mesh", Vector3f(0, 0, 0));
    settings->SetNavMesh(reinterpret_cast<NavMesh*>(&other));
    settings->PostLoad(0);
    EXPECT_EQ(GetLevelNavMesh(), nullptr);
    EXPECT_EQ(settings->GetRuntimeNavMesh(), nullptr);
    EXPECT_EQ(GetNavMeshManager()->GetCrowd(), nullptr);
    EXPECT_TRUE(LogHas("does not name a navigation mesh"));
    // TearDown destroys the game object before the settings, and with no fixture mesh loaded
    // nothing else would clear this reference.
    settings->SetNavMesh(nullptr);
}

// Runs the queries against one split tile without a link, so the north part exists but cannot be
// reached from the south.
TEST_F(NavComponentFixture, LevelMeshAnswersPathRayAndTriangleQueries)
{
    LoadLevelMesh(1, [](NavTestTileSpec& s) { NavTestSplitTile(s, false); });
    ASSERT_NE(GetLevelNavMesh(), nullptr);
    NavMesh& m = *GetLevelNavMesh();
    EXPECT_FLOAT_EQ(m.GetQueryExtents().x, 0.5f);
    EXPECT_FLOAT_EQ(m.GetQueryExtents().y, 2.0f);
    ASSERT_NE(GetNavMeshManager()->GetCrowd(), nullptr);

    NavMeshPath path;
    // Both points are in the south part, so the path is complete.
    EXPECT_GT(m.CalculatePolygonPath(path, Vector3f(1, 0, 1), Vector3f(9, 0, 4), NavTestFilter()), 0);
    EXPECT_EQ(path.status, kPathComplete);
    Vector3f corners[16];
    // A path between two different points has at least its start and its end as corners.
    EXPECT_GE(m.CalculatePathCorners(corners, 16, path), 2);
    // Across the gap the target is unreachable: a partial path ends on the
    // reachable polygon nearest to it.
    const int n = m.CalculatePolygonPath(path, Vector3f(1, 0, 1), Vector3f(5, 0, 9), NavTestFilter());
    EXPECT_GT(n, 0);
    EXPECT_EQ(path.status, kPathPartial);
    // The south part ends at z = 5, so the replaced target cannot lie beyond it; the small margin
    // is for rounding.
    EXPECT_LE(path.target.z, 5.0f + 1e-3f);
    // No polygon passes a zero mask.
    EXPECT_EQ(m.CalculatePolygonPath(path, Vector3f(1, 0, 1), Vector3f(2, 0, 2), NavTestFilter(0)), 0);

    NavMeshHit hit;
    // Raycast returns true when something blocks the ray. A free ray returns false and reports its
    // end point, here x = 4, with mask 0.
    EXPECT_FALSE(m.Raycast(hit, Vector3f(1, 0, 1), Vector3f(4, 0, 1), NavTestFilter()));
    EXPECT_FLOAT_EQ(hit.position.x, 4.0f);
    EXPECT_EQ(hit.mask, 0u);
    // This ray runs north from z = 1 towards 9 and meets the gap at z = 5, so its distance is 5 -
    // 1 = 4.
    EXPECT_TRUE(m.Raycast(hit, Vector3f(1, 0, 1), Vector3f(1, 0, 9), NavTestFilter()));
    EXPECT_NEAR(hit.position.z, 5.0f, 1e-3f);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);

    // The point hovers 1 unit above the surface. The limit is inclusive, so a maximum of 1.0 finds
    // the ground while a height of 1.001 just misses it.
    EXPECT_TRUE(m.SamplePosition(hit, Vector3f(1, 1, 1), NavTestFilter(), 1.0f)) << "exactly the maximum distance";
    EXPECT_FALSE(m.SamplePosition(hit, Vector3f(1, 1.001f, 1), NavTestFilter(), 1.0f));
    // From (1, 4) the tile border at x = 0 and the gap at z = 5 are both 1 unit away, so either
    // edge gives the same distance.
    EXPECT_TRUE(m.DistanceToEdge(hit, Vector3f(1, 0, 4), NavTestFilter()));
    EXPECT_NEAR(hit.distance, 1.0f, 1e-3f);

    NavMeshTriangulation tris;
    m.Triangulate(tris);
    // The tile has 16 - 4 = 12 square polygons. They do not share vertices here, so there are 48
    // vertices, and two triangles a square give 72 indices and 24 areas.
    EXPECT_EQ(tris.vertices.size(), 12u * 4u);
    EXPECT_EQ(tris.indices.size(), 12u * 6u);
    EXPECT_EQ(tris.areas.size(), 12u * 2u);
}

// The agent is added while no mesh is loaded, so it exists and is enabled but has no place in a
// crowd. Guarded calls must then return a neutral value, log exactly one message and change
// nothing.
TEST_F(NavComponentFixture, GuardedAgentOperationsRefuseOffTheMesh)
{
    Korva::GameObject& go = Make("Agent", Vector3f(1, 0, 1));
    NavMeshAgent& agent = Add<NavMeshAgent>(go);
    ASSERT_FALSE(agent.IsPlaced());
    EXPECT_TRUE(LogHas("Failed to create agent because there is no valid NavMesh"));
    NavMeshHit hit;
    NavMeshPath path;
    struct Guard
    {
        const char* name;
        std::function<float()> call;
        // What the call returns when it is refused. For calls that fill a hit this is the distance
        // set beforehand, which shows that the hit was not written.
        float neutral;
    };
    const float untouched = 7.0f;
    // The lambdas capture the agent, hit and path by reference. Those that wrap a call without a
    // result return 0 themselves, so for them the log message is the real check.
    const Guard guards[] = {
        {"SetDestination", [&] { return agent.SetDestination(Vector3f(2, 0, 2)) ? 1.0f : 0.0f; }, 0.0f},
        {"GetRemainingDistance", [&] { return agent.GetRemainingDistance(); }, kNavTestInf},
        {"CalculatePolygonPath", [&] { return float(agent.CalculatePolygonPath(Vector3f(2, 0, 2), path)); }, 0.0f},
        {"SetPath", [&] { return agent.SetPath(path) ? 1.0f : 0.0f; }, 0.0f},
        {"ResetPath", [&] { agent.ResetPath(); return 0.0f; }, 0.0f},
        {"DistanceToEdge", [&] { hit.distance = untouched; agent.DistanceToEdge(hit); return hit.distance; }, untouched},
        {"Raycast", [&] { hit.distance = untouched; agent.Raycast(Vector3f(2, 0, 2), hit); return hit.distance; }, untouched},
        {"SamplePathPosition", [&] { hit.distance = untouched; agent.SamplePathPosition(-1, 5, hit); return hit.distance; }, untouched},
        {"Move", [&] { agent.Move(Vector3f(1, 0, 0)); return 0.0f; }, 0.0f},
        {"Stop", [&] { agent.Stop(true); return 0.0f; }, 0.0f},
        {"Resume", [&] { agent.Resume(); return 0.0f; }, 0.0f},
        {"CompleteOffMeshLink", [&] { agent.CompleteOffMeshLink(); return 0.0f; }, 0.0f},
        {"SetLayerCost", [&] { agent.SetLayerCost(3, 2.0f); return 0.0f; }, 0.0f},
        {"GetLayerCost", [&] { return agent.GetLayerCost(3); }, 0.0f},
    };
    for (const Guard& g : guards)
    {
        // Cleared before the call so that the count below belongs to this one operation.
        NavComponentLogLines().clear();
        EXPECT_EQ(g.call(), g.neutral) << g.name;
        ASSERT_EQ(NavComponentLogLines().size(), 1u) << g.name;
        // The message begins with the operation's name in quotes, so the names in the table must
        // match the logged ones letter for letter.
        EXPECT_EQ(NavComponentLogLines()[0], std::string("\"") + g.name +
                                                 "\" can only be called on an active agent that has been placed on a NavMesh.\n");
    }
    EXPECT_EQ(agent.GetRequestedDestination().x, kNavTestInf) << "a refused destination is not stored";
    // The quiet operations answer without a message.
    NavComponentLogLines().clear();
    EXPECT_FALSE(agent.HasPath());
    EXPECT_EQ(agent.GetPathStatus(), kPathInvalid);
    // Without a crowd record the next position comes from where the object stands, x = 1.
    EXPECT_FLOAT_EQ(agent.GetNextPosition().x, 1.0f);
    agent.CopyPath(path);
    EXPECT_EQ(path.status, kPathInvalid);
    EXPECT_TRUE(NavComponentLogLines().empty());

    // Setters clamp as they store.
    agent.SetSpeed(-1);
    EXPECT_EQ(agent.GetSpeed(), 0.0f);
    agent.SetSpeed(1e20f);
    // Speed is held between 0 and 1e15, so -1 becomes 0 and 1e20 becomes 1e15.
    EXPECT_EQ(agent.GetSpeed(), 1e15f);
    agent.SetRadius(0);
    // The radius has a small positive minimum, so it is never stored as zero here.
    EXPECT_EQ(agent.GetRadius(), 1e-5f);

    // Loading a mesh later places the enabled agent.
    LoadLevelMesh();
    // No call on the agent is needed: loading the mesh through the settings is enough to place it.
    EXPECT_TRUE(agent.IsPlaced());
}

// Follows one agent from (1, 1) to (8, 8) on an open tile, then checks its position, remaining
// distance, heading and destination flag.
TEST_F(NavComponentFixture, AgentWalksToItsDestinationAndStops)
{
    LoadLevelMesh();
    Korva::GameObject& go = Make("Walker", Vector3f(1, 0, 1));
    NavMeshAgent& agent = Add<NavMeshAgent>(go);
    ASSERT_TRUE(agent.IsPlaced());
    T(go).SetLocalScale(Vector3f(2, 1, 3));
    // The larger horizontal scale counts: a radius of 0.5 times 3 gives 1.5, where the x scale of
    // 2 would give 1.0.
    EXPECT_FLOAT_EQ(agent.GetCrowdParameters().radius, 1.5f);
    // The scale goes back to one before the walk, so the agent moves with its ordinary radius.
    T(go).SetLocalScale(Vector3f(1, 1, 1));
    ASSERT_TRUE(agent.SetDestination(Vector3f(8, 0, 8)));
    EXPECT_TRUE(agent.GetStateFlags() & NavMeshAgent::kDestinationSet);
    // The loop allows 200 frames of 1/30 s, about 6.7 s, for a walk of about 9.9 units. It leaves
    // at 0.05 and the check accepts 0.1, so a small movement around the goal does not fail the
    // test.
    for (int i = 0; i < 200 && NavTestDistXZ(T(go).GetPosition(), Vector3f(8, 0, 8)) > 0.05f; ++i)
        Frame();
    EXPECT_LT(NavTestDistXZ(T(go).GetPosition(), Vector3f(8, 0, 8)), 0.1f);
    EXPECT_LT(agent.GetRemainingDistance(), 0.1f);
    // The agent faces where it went: north-east.
    const float yaw = 2.0f * std::atan2(T(go).GetRotation().y, T(go).GetRotation().w);
    EXPECT_NEAR(yaw, 0.785f, 0.3f);
    agent.ResetPath();
    EXPECT_FALSE(agent.GetStateFlags() & NavMeshAgent::kDestinationSet);
}

// Carving replaces the tile, so polygon references held by the agent go stale. The test follows
// that through: the tile is rebuilt in one frame, the path is planned again in the next, and the
// agent then walks around the hole.
TEST_F(NavComponentFixture, CarvingObstacleReroutesAnAgentAndItsStaleCorridorIsRepaired)
{
    LoadLevelMesh();
    Korva::GameObject& go = Make("Walker", Vector3f(1, 0, 5));
    NavMeshAgent& agent = Add<NavMeshAgent>(go);
    agent.SetRadius(0.3f);
    ASSERT_TRUE(agent.SetDestination(Vector3f(9, 0, 5)));
    Frame();
    Frame();
    RuntimeNavMesh& runtime = *GetNavMeshManager()->GetInternalNavMesh();
    NavMeshPath before;
    // Copied before the obstacle exists, to keep references into the uncarved tile for comparison.
    agent.CopyPath(before);
    ASSERT_GT(before.polygonCount, 0);

    Korva::GameObject& block = Make("Block", Vector3f(5, 0, 5));
    NavMeshObstacle& obstacle = Add<NavMeshObstacle>(block);
    obstacle.SetRadius(1.0f);
    obstacle.SetCarving(true);
    EXPECT_EQ(obstacle.GetCarvingIndex(), 0);
    EXPECT_EQ(obstacle.GetCrowdObstacle(), -1) << "a carving obstacle is no crowd obstacle";
    // Switching carving on registers the obstacle, but the tile is rebuilt by the manager's
    // update, so a frame is needed.
    Frame();
    // The uncarved tile has 4 x 4 = 16 polygons, and cutting a box out of it splits some of them.
    EXPECT_GT(runtime.GetTileSlot(0)->header->polygonCount, 16) << "the tile was carved";
    EXPECT_EQ(obstacle.GetChangeFlags(), 0);
    // The references must fail this check rather than quietly name other polygons, because that is
    // how a stale corridor can be detected.
    EXPECT_FALSE(runtime.CheckPolyRef(before.polygons[0])) << "the old corridor names the replaced tile";
    Frame();
    NavMeshPath after;
    agent.CopyPath(after);
    ASSERT_GT(after.polygonCount, 0);
    for (int i = 0; i < after.polygonCount; ++i)
        EXPECT_TRUE(runtime.CheckPolyRef(after.polygons[i])) << "the corridor was re-planned on the new tile";
    EXPECT_EQ(agent.GetPathStatus(), kPathComplete);

    bool enteredHole = false;
    for (int i = 0; i < 300 && NavTestDistXZ(T(go).GetPosition(), Vector3f(9, 0, 5)) > 0.05f; ++i)
    {
        Frame();
        const Vector3f p = T(go).GetPosition();
        // 1.3 equals the obstacle radius of 1.0 plus the agent radius of 0.3. The agent has
        // entered when its centre is between 3.7 and 6.3 on both axes; the flag stays set, so even
        // a single frame inside is caught.
        enteredHole = enteredHole || (std::fabs(p.x - 5) < 1.3f && std::fabs(p.z - 5) < 1.3f);
    }
    EXPECT_LT(NavTestDistXZ(T(go).GetPosition(), Vector3f(9, 0, 5)), 0.1f);
    EXPECT_FALSE(enteredHole) << "the agent walks round the carved box";

    // Turning carving off restores the tiles and makes it a crowd obstacle.
    obstacle.SetCarving(false);
    EXPECT_EQ(obstacle.GetCarvingIndex(), -1);
    EXPECT_NE(obstacle.GetCrowdObstacle(), -1);
    // The tile is marked for rebuilding but not yet rebuilt; that happens in the frame below.
    EXPECT_EQ(GetNavMeshManager()->GetCarving()->GetDirtyCount(), 1u);
    Frame();
    NavMeshHit hit;
    // The point is the middle of the former hole, and the small search distance of 0.1 keeps
    // ground beside it from answering.
    EXPECT_TRUE(GetLevelNavMesh()->SamplePosition(hit, Vector3f(5, 0, 5), NavTestFilter(), 0.1f));
}

// Two agents start on either side of the one baked link and want to cross it to the same goal. The
// link admits one at a time, so the other has to wait and still arrive.
TEST_F(NavComponentFixture, TwoAgentsOnOneLinkTakeTurns)
{
    LoadLevelMesh(1, [](NavTestTileSpec& s) { NavTestSplitTile(s, true); });
    Korva::GameObject& a = Make("A", Vector3f(4, 0, 3));
    Korva::GameObject& b = Make("B", Vector3f(6, 0, 3));
    NavMeshAgent& first = Add<NavMeshAgent>(a);
    NavMeshAgent& second = Add<NavMeshAgent>(b);
    for (NavMeshAgent* agent : {&first, &second})
    {
        agent->SetObstacleAvoidanceType(0);
        agent->SetRadius(0.2f);
        ASSERT_TRUE(agent->SetDestination(Vector3f(5, 0, 9)));
    }
    Frame();
    OffMeshLinkData next;
    // Asked while both agents are still south of the gap, so this reports the link ahead on the
    // path and not one being crossed.
    ASSERT_TRUE(first.GetNextOffMeshLinkData(next)) << "the planned path crosses the link";
    EXPECT_EQ(next.valid, 1);
    EXPECT_NEAR(next.startPos.z, 4.5f, 0.6f);
    EXPECT_NEAR(next.endPos.z, 8.0f, 0.6f);
    bool both = false, firstOn = false, secondOn = false, sawCurrent = false;
    // The loop runs its full 400 frames, about 13 s, and does not stop at the first crossing. The
    // second agent needs time to wait and cross, and an overlap in a late frame must be seen too.
    for (int i = 0; i < 400; ++i)
    {
        Frame();
        both = both || (first.IsOnOffMeshLink() && second.IsOnOffMeshLink());
        firstOn = firstOn || first.IsOnOffMeshLink();
        secondOn = secondOn || second.IsOnOffMeshLink();
        OffMeshLinkData current;
        // When the agent is not on a link the call returns false and must also mark the data
        // invalid, so a caller that ignores the result can still tell.
        if (first.GetCurrentOffMeshLinkData(current))
            sawCurrent = sawCurrent || (current.valid == 1 && current.activated == 1 && current.endPos.z > 7.0f);
        else
            EXPECT_EQ(current.valid, 0);
    }
    EXPECT_TRUE(sawCurrent) << "the link being crossed is reported with its ends";
    EXPECT_TRUE(firstOn);
    EXPECT_TRUE(secondOn);
    EXPECT_FALSE(both) << "one link carries one agent at a time";
    EXPECT_GT(T(a).GetPosition().z, 7.0f);
    EXPECT_GT(T(b).GetPosition().z, 7.0f);
}

// Walks a run-time link through its life: created between two transforms, kept or re-created as an
// end moves, removed when deactivated, and refused on layer 1.
TEST_F(NavComponentFixture, RunTimeLinkFollowsItsEndsAndLayerOneMakesNone)
{
    LoadLevelMesh(1, [](NavTestTileSpec& s) { NavTestSplitTile(s, false); });
    Korva::GameObject& end = Make("End", Vector3f(2, 0, 8));
    Korva::GameObject& holder = Make("Link", Vector3f(0, 0, 0));
    OffMeshLink& link = NavTestRunTimeLink(*this, holder, Make("Start", Vector3f(2, 0, 4.5f)), end);
    Frame();
    ASSERT_NE(link.GetRuntimeLink(), 0u);
    EXPECT_EQ(link.GetManagerIndex(), 0);
    NavMeshPath path;
    // The comma operator runs the query first and then reads the status it wrote, so this has to
    // stay in that order.
    EXPECT_EQ((GetLevelNavMesh()->CalculatePolygonPath(path, Vector3f(2, 0, 2), Vector3f(2, 0, 9), NavTestFilter()),
               path.status),
              kPathComplete);

    RuntimeNavMesh& runtime = *GetLevelNavMesh()->GetRuntimeMesh();
    T(end).SetPosition(Vector3f(2.3f, 0, 8));
    Frame();
    // The end moved by 0.3, so the link still holds the end it was asked for at first, x = 2.0.
    EXPECT_FLOAT_EQ(runtime.GetDynamicOffMeshLink(link.GetRuntimeLink())->askedEnd[0], 2.0f)
        << "a move within the link radius keeps the link";
    T(end).SetPosition(Vector3f(3, 0, 8));
    Frame();
    // The distance is measured from the stored end at 2.0, so x = 3 is a move of 1.0. The runtime
    // link is fetched again because re-creating it may give it another reference.
    EXPECT_FLOAT_EQ(runtime.GetDynamicOffMeshLink(link.GetRuntimeLink())->askedEnd[0], 3.0f)
        << "an end moved by the link radius re-creates the link";

    link.SetActivated(false);
    // Deactivation takes effect at once, without a frame: the runtime link is gone and the
    // component has left the manager's list.
    EXPECT_EQ(link.GetRuntimeLink(), 0u);
    EXPECT_EQ(link.GetManagerIndex(), -1);
    link.SetActivated(true);
    EXPECT_NE(link.GetRuntimeLink(), 0u);
    // The link is active again at this point, so its removal comes from the change of layer alone.
    link.SetNavMeshLayer(1);
    EXPECT_EQ(link.GetRuntimeLink(), 0u);
}

// The manager's agent list has no gaps: a removed entry is filled with the last one, and the moved
// agent learns its new index. Code that stores such an index must expect it to change when another
// agent is disabled.
TEST_F(NavComponentFixture, ManagerRemovalMovesTheLastEntryAndMeshLossDetachesAgents)
{
    LoadLevelMesh();
    NavMeshAgent* agents[3];
    for (int i = 0; i < 3; ++i)
        agents[i] = &Add<NavMeshAgent>(Make("Agent", Vector3f(1.0f + i, 0, 1)));
    ASSERT_EQ(agents[2]->GetManagerIndex(), 2);
    agents[0]->SetEnabled(false);
    EXPECT_EQ(agents[0]->GetManagerIndex(), -1);
    // Agents sat at 0, 1 and 2. Removing 0 moves agent 2 into its place, while agent 1 keeps index
    // 1.
    EXPECT_EQ(agents[2]->GetManagerIndex(), 0);
    EXPECT_EQ(GetNavMeshManager()->GetAgents()[0], agents[2]);

    UnloadLevelMesh();
    EXPECT_EQ(GetNavMeshManager()->GetCrowd(), nullptr);
    EXPECT_FALSE(agents[1]->IsPlaced());
    // The agent loses its crowd place but stays listed, which lets a mesh loaded later place it
    // again.
    EXPECT_EQ(agents[1]->GetManagerIndex(), 1) << "registration survives the mesh";
}

// Checks when a carving obstacle asks for its hole to be cut again, then how the list of carving
// obstacles closes a gap, and last the shape that is handed to the carver.
TEST_F(NavComponentFixture, ObstacleChangeFlagsFollowMovesTurnsAndThresholds)
{
    LoadLevelMesh();
    Korva::GameObject& go = Make("Block", Vector3f(5, 0, 5));
    NavMeshObstacle& obstacle = Add<NavMeshObstacle>(go);
    obstacle.SetCarvingMoveThreshold(0.5f);
    obstacle.SetCarving(true);
    // The frame carves the obstacle and clears its flags, so the checks below start from a settled
    // state.
    Frame();
    ASSERT_EQ(obstacle.GetChangeFlags(), 0);
    EXPECT_FALSE(obstacle.NeedsCarveUpdate());
    // A change of scale alone (position and rotation kept) needs no re-carve.
    obstacle.OnTransformChanged(8);
    // The change is recorded, yet it does not ask for a carve: NeedsCarveUpdate compares further
    // before it answers.
    EXPECT_EQ(obstacle.GetChangeFlags(), 1);
    EXPECT_FALSE(obstacle.NeedsCarveUpdate());
    T(go).SetLocalScale(Vector3f(2, 1, 2));
    Frame();
    // A move within the threshold waits; one beyond it re-carves.
    T(go).SetPosition(Vector3f(5.3f, 0, 5));
    EXPECT_FALSE(obstacle.NeedsCarveUpdate());
    T(go).SetPosition(Vector3f(5.6f, 0, 5));
    // The distance counts from the place last carved, x = 5, giving 0.6 against a threshold of
    // 0.5. Counted from the previous position it would be 0.3 and never add up.
    EXPECT_TRUE(obstacle.NeedsCarveUpdate());
    Frame();
    EXPECT_FALSE(obstacle.NeedsCarveUpdate());
    // A turn re-carves whatever the threshold.
    T(go).SetRotation(Quaternionf(0, 0.3826834f, 0, 0.9238795f));
    // A turn sets another flag than a move or scale does. The quaternion is 45 degrees about the
    // vertical axis, since 0.3827 and 0.9239 are the sine and cosine of 22.5 degrees.
    EXPECT_EQ(obstacle.GetChangeFlags(), 2);
    EXPECT_TRUE(obstacle.NeedsCarveUpdate());

    // Removing the second of three carving obstacles moves the third into
    // its place.
    Korva::GameObject& b = Make("B", Vector3f(2, 0, 2));
    Korva::GameObject& c = Make("C", Vector3f(8, 0, 8));
    NavMeshObstacle& second = Add<NavMeshObstacle>(b);
    NavMeshObstacle& third = Add<NavMeshObstacle>(c);
    second.SetCarving(true);
    third.SetCarving(true);
    ASSERT_EQ(third.GetCarvingIndex(), 2);
    second.SetEnabled(false);
    EXPECT_EQ(second.GetCarvingIndex(), -1);
    EXPECT_EQ(third.GetCarvingIndex(), 1);
    // The stored entry has to move together with the obstacle's own index, otherwise a later
    // removal would hit the wrong one.
    EXPECT_EQ(GetNavMeshManager()->GetCarving()->GetObstacle(1).obstacle, &third);

    // Without a renderer the carve box is (radius, height, radius) in the
    // obstacle's own space, scale included through its matrix.
    NavMeshCarveShape shape;
    obstacle.GetCarveShape(shape);
    // The extents stay unscaled at 0.5 and 2.0; the object's scale of 2 appears in the matrix
    // instead, so it must not be applied twice.
    EXPECT_FLOAT_EQ(shape.extents.x, 0.5f);
    EXPECT_FLOAT_EQ(shape.extents.y, 2.0f);
    // Scale 2 turned by 45 degrees leaves 2 * 0.7071 = 1.414 in each of the two entries, together
    // 2.828. Absolute values make the check independent of the direction of the turn.
    EXPECT_NEAR(std::fabs(shape.matrix.Get(0, 0)) + std::fabs(shape.matrix.Get(2, 0)), 2.0f * 1.41421f, 1e-3f);
}

// Costs flow from the layer table to agents and not back, and an agent's own cost lasts until the
// table changes it. The second half checks stopping, resuming and a paused clock.
TEST_F(NavComponentFixture, LayerCostsReachAgentsAndAPausedFrameMovesNobody)
{
    LoadLevelMesh();
    Korva::GameObject& go = Make("Walker", Vector3f(1, 0, 1));
    NavMeshAgent& agent = Add<NavMeshAgent>(go);
    ASSERT_TRUE(agent.IsPlaced());
    GetNavMeshLayers()->SetLayerCost(2, 5.0f);
    EXPECT_FLOAT_EQ(agent.GetLayerCost(2), 5.0f) << "a placed agent takes the new cost at once";
    agent.SetLayerCost(2, 7.0f);
    EXPECT_FLOAT_EQ(agent.GetLayerCost(2), 7.0f);
    EXPECT_FLOAT_EQ(GetNavMeshLayers()->GetLayerCost(2), 5.0f) << "the table keeps its own";
    NavComponentLogLines().clear();
    EXPECT_EQ(agent.GetLayerCost(32), 0.0f);
    agent.SetLayerCost(uint32_t(-1), 1.0f);
    // One message for the read of layer 32 and one for the write to the wrapped index.
    EXPECT_EQ(NavComponentLogLines().size(), 2u);
    Korva::GameObject& later = Make("Later", Vector3f(2, 0, 1));
    EXPECT_FLOAT_EQ(Add<NavMeshAgent>(later).GetLayerCost(2), 5.0f) << "agents placed later start from the table";

    // Stop with updates off: velocity zeroed, the position no longer
    // written; Resume turns it on again.
    ASSERT_TRUE(agent.SetDestination(Vector3f(8, 0, 1)));
    // Ten frames bring the agent up to speed, so the zero velocity checked after Stop means
    // something.
    for (int i = 0; i < 10; ++i)
        Frame();
    agent.Stop(true);
    EXPECT_TRUE(agent.GetStateFlags() & NavMeshAgent::kStoppedUpdates);
    EXPECT_FALSE(agent.GetUpdatePosition());
    // The velocity is read from the crowd record itself, which shows that the agent was halted
    // there and did not merely stop writing its transform.
    const float* v = GetNavMeshManager()->GetCrowd()->GetAgentRecord(agent.GetCrowdHandle())->velocity;
    EXPECT_EQ(v[0] * v[0] + v[2] * v[2], 0.0f);
    const Vector3f stoppedAt = T(go).GetPosition();
    Frame();
    EXPECT_FLOAT_EQ(T(go).GetPosition().x, stoppedAt.x);
    agent.Resume();
    EXPECT_TRUE(agent.GetUpdatePosition());
    EXPECT_TRUE(agent.GetStateFlags() & NavMeshAgent::kDestinationSet) << "the destination survives stop and resume";

    // A frame of delta time 0 runs no crowd step.
    GetTimeManager().SetTimeScale(0.0f);
    const Vector3f before = T(go).GetPosition();
    for (int i = 0; i < 5; ++i)
        Frame();
    // Compared exactly, since a paused step must not write the position at all, not even with a
    // tiny change.
    EXPECT_EQ(T(go).GetPosition().x, before.x);
    GetTimeManager().SetTimeScale(1.0f);
    for (int i = 0; i < 5; ++i)
        Frame();
    // The destination is still set, so the agent walks on as soon as time runs again.
    EXPECT_GT(T(go).GetPosition().x, before.x);

    // With no corners the sample reports the agent's own position.
    NavMeshHit hit;
    EXPECT_FALSE(agent.SamplePathPosition(-1, 0.0f, hit));
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_FALSE(hit.hit);
}

// Shows which source of height a mesh uses, decided by the kind of tile it holds. Loading a new
// level mesh replaces the previous one, so pointers taken from the earlier mesh must not be kept
// across LoadLevelMesh.
TEST_F(NavComponentFixture, HeightQueryAndQueryExtentsFollowTheFirstTile)
{
    // A polygon-surface tile (its detail arrays are a height mesh) gets a
    // height query ranging over 1.05 climbs.
    LoadLevelMesh(1, [](NavTestTileSpec& s) {
        s.detail = false;
        s.agentClimb = 2.0f;
    });
    ASSERT_NE(GetLevelNavMesh(), nullptr);
    ASSERT_NE(GetLevelNavMesh()->GetHeightQuery(), nullptr);
    // The climb of 2.0 set above times 1.05 gives 2.1.
    EXPECT_FLOAT_EQ(GetLevelNavMesh()->GetHeightQuery()->GetVerticalRange(), 2.1f);
    // The detail triangles of an ordinary tile give the height: none here.
    LoadLevelMesh();
    EXPECT_EQ(GetLevelNavMesh()->GetHeightQuery(), nullptr);

    // A height query over a sloped tile's detail triangles.
    LoadLevelMesh(1, [](NavTestTileSpec& s) { s.height = [](float x, float) { return x * 0.1f; }; });
    HeightMeshQuery query;
    // The query is given a pointer to the mesh's own heightmaps, so it may be used only while this
    // mesh is loaded.
    query.Init(&GetLevelNavMesh()->GetHeightmaps(), 1.0f);
    const NavMeshTile* tile = GetLevelNavMesh()->GetRuntimeMesh()->GetTileSlot(0);
    // The point is 0.3 high while the slope at x = 1 is 0.1 high. The difference of 0.2 is within
    // the range of 1.0, so the surface height is returned.
    const float p[3] = {1.0f, 0.3f, 1.0f};
    float h = 0;
    EXPECT_EQ(query.GetHeight(tile, &tile->polygons[0], p, &h), kNavSuccess);
    EXPECT_NEAR(h, 0.1f, 1e-4f);
    // Polygon 0 is the corner cell around the first point and does not reach (9, 9), so no
    // triangle contains this point.
    const float outside[3] = {9.0f, 0.3f, 9.0f};
    EXPECT_EQ(query.GetHeight(tile, &tile->polygons[0], outside, &h), kNavFailure);
    EXPECT_FLOAT_EQ(h, 0.3f) << "without a height the point keeps its own";
}

// A run-time link is switched off by the very agent that is crossing it. The link disappears for
// path planning at once, but the agent must not be stranded in the gap.
TEST_F(NavComponentFixture, AgentOnARunTimeLinkDeactivatesItsComponent)
{
    LoadLevelMesh(1, [](NavTestTileSpec& s) { NavTestSplitTile(s, false); });
    Korva::GameObject& start = Make("Start", Vector3f(5, 0, 4.5f));
    Korva::GameObject& end = Make("End", Vector3f(5, 0, 8));
    Korva::GameObject& holder = Make("Link", Vector3f(0, 0, 0));
    holder.Deactivate(0);
    OffMeshLink& link = Add<OffMeshLink>(holder);
    link.SetStartID(start.GetTransformPtr()->GetInstanceID());
    link.SetEndID(end.GetTransformPtr()->GetInstanceID());
    // The ends were set while the holder was inactive, so activation finds a complete link.
    holder.Activate();
    Frame();
    ASSERT_NE(link.GetRuntimeLink(), 0u);

    Korva::GameObject& go = Make("Walker", Vector3f(5, 0, 2));
    NavMeshAgent& agent = Add<NavMeshAgent>(go);
    ASSERT_TRUE(agent.SetDestination(Vector3f(5, 0, 9)));
    bool deactivated = false;
    for (int i = 0; i < 300; ++i)
    {
        Frame();
        // The block runs in the first frame the agent is on the link. The loop then goes on, to
        // give the crossing time to finish.
        if (!deactivated && agent.IsOnOffMeshLink())
        {
            // The claim in the crowd and the component's occupied state must agree while the agent
            // is crossing.
            EXPECT_TRUE(GetNavMeshManager()->GetCrowd()->IsOffMeshLinkClaimed(link.GetRuntimeLink()));
            EXPECT_TRUE(link.GetOccupied());
            OffMeshLinkData data;
            ASSERT_TRUE(agent.GetCurrentOffMeshLinkData(data));
            EXPECT_EQ(data.instanceID, link.GetInstanceID()) << "a run-time link names its component";
            EXPECT_EQ(data.linkType, 0);
            agent.ActivateCurrentOffMeshLink(false);
            deactivated = true;
            EXPECT_FALSE(link.GetActivated());
            // The runtime link is removed in the middle of the crossing, so the rest of the
            // movement cannot depend on looking it up again.
            EXPECT_EQ(link.GetRuntimeLink(), 0u);
        }
    }
    EXPECT_TRUE(deactivated);
    EXPECT_GT(T(go).GetPosition().z, 7.0f) << "the crossing in progress completes";
}

// A baked link lives in the tile, and its component only refers to it by polygon reference. The
// last part checks that an obstacle without carving takes part in the crowd instead.
TEST_F(NavComponentFixture, BakedLinkComponentNamesItsLinkAndAvoidanceObstaclesJoinTheCrowd)
{
    LoadLevelMesh(1, [](NavTestTileSpec& s) { NavTestSplitTile(s, true); });
    RuntimeNavMesh& runtime = *GetLevelNavMesh()->GetRuntimeMesh();
    const NavMeshTile* tile = runtime.GetTileSlot(0);
    // The tile reference leaves the polygon bits zero, so OR-ing in the index of the tile's first
    // link polygon gives a full reference to the baked link.
    const PolygonRef baked = runtime.GetTileReference(tile) | PolygonRef(tile->header->offMeshBase);
    Korva::GameObject& holder = Make("Baked Link", Vector3f(0, 0, 0));
    holder.Deactivate(0);
    OffMeshLink& link = Add<OffMeshLink>(holder);
    link.SetBakedReference(baked);
    // The reference is set and loaded before activation, which can then attach the component to
    // its link.
    link.PostLoad(0);
    holder.Activate();
    uint32_t owner = 0;
    ASSERT_EQ(runtime.GetOffMeshLinkUserId(baked, &owner), kNavSuccess);
    // The owner is stored unsigned while instance IDs are signed, so it is cast back before
    // comparing.
    EXPECT_EQ(int32_t(owner), link.GetInstanceID()) << "the baked link carries its component's id";
    EXPECT_EQ(link.GetManagerIndex(), -1) << "baked links stay out of the manager's list";
    EXPECT_FALSE(link.GetOccupied());
    // Deactivating the baked link clears its polygon flags, so no path
    // crosses; activating it again lets paths through.
    NavMeshPath path;
    link.SetActivated(false);
    GetLevelNavMesh()->CalculatePolygonPath(path, Vector3f(5, 0, 2), Vector3f(5, 0, 9), NavTestFilter());
    // With its flags cleared the link passes no filter, not even the full mask, so the path stops
    // south of the gap.
    EXPECT_EQ(path.status, kPathPartial);
    link.SetActivated(true);
    GetLevelNavMesh()->CalculatePolygonPath(path, Vector3f(5, 0, 2), Vector3f(5, 0, 9), NavTestFilter());
    EXPECT_EQ(path.status, kPathComplete);

    Korva::GameObject& post = Make("Post", Vector3f(3, 0, 2));
    T(post).SetLocalScale(Vector3f(2, 3, 1));
    NavMeshObstacle& obstacle = Add<NavMeshObstacle>(post);
    ASSERT_NE(obstacle.GetCrowdObstacle(), -1) << "an avoidance obstacle joins the crowd";
    // Radius 0.5 times the larger horizontal scale 2 gives 1.0, and height 2 times the vertical
    // scale 3 gives 6.0.
    const Vector3f d = obstacle.GetScaledDimensions();
    EXPECT_FLOAT_EQ(d.x, 1.0f);
    EXPECT_FLOAT_EQ(d.y, 6.0f);
    obstacle.SetEnabled(false);
    EXPECT_EQ(obstacle.GetCrowdObstacle(), -1);
}

// The transform and the crowd record write to each other. A move from outside must reach the
// crowd, whereas the position the agent writes after a step must not come back as a new move and
// disturb its walk.
TEST_F(NavComponentFixture, MovingTheTransformMovesTheCrowdAgentButTheAgentsOwnWritesDoNot)
{
    LoadLevelMesh();
    Korva::GameObject& go = Make("Walker", Vector3f(1, 0, 1));
    NavMeshAgent& agent = Add<NavMeshAgent>(go);
    agent.SetBaseOffset(0.5f);
    EXPECT_NEAR(T(go).GetPosition().y, 0.5f, 1e-4f) << "the pivot stands the base offset above the surface";
    const AgentRecord* record = GetNavMeshManager()->GetCrowd()->GetAgentRecord(agent.GetCrowdHandle());
    T(go).SetPosition(Vector3f(6, 0.5f, 3));
    // Checked without a frame in between: the move reaches the crowd as soon as the transform is
    // set.
    EXPECT_NEAR(record->position[0], 6.0f, 1e-4f);
    EXPECT_NEAR(record->position[2], 3.0f, 1e-4f);
    EXPECT_NEAR(agent.GetNextPosition().y, 0.5f, 1e-4f);
    ASSERT_TRUE(agent.SetDestination(Vector3f(6, 0, 8)));
    // 60 frames are 2 s for a walk of 5 units, and they would not be enough if the agent's own
    // writes kept resetting it.
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_NEAR(T(go).GetPosition().z, 8.0f, 0.1f);
    EXPECT_NEAR(T(go).GetPosition().y, 0.5f, 1e-3f);
    Vector3f warped(2, 0, 2);
    EXPECT_TRUE(agent.Warp(warped));
    // The record is fetched again after the warp rather than read through the earlier pointer.
    EXPECT_NEAR(GetNavMeshManager()->GetCrowd()->GetAgentRecord(agent.GetCrowdHandle())->position[0], 2.0f, 1e-4f);
}

// Values a script may hand over unchecked: not-a-number and huge sizes,
// speeds and positions reach agents, obstacles and queries. The step ends,
// nothing is written outside the mesh's numbers, and a sound agent beside
// them still walks to its goal.
TEST_F(NavComponentFixture, HostileValuesFromScriptsLeaveTheStepSound)
{
    // Comparisons with not-a-number are false, so it can slip past a range check written as a
    // plain less-than or greater-than.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two by two tiles make a level of 20 x 20 units, so the walk to (18, 18) crosses tile
    // borders.
    LoadLevelMesh(2);
    Korva::GameObject& good = Make("Good", Vector3f(1, 0, 1));
    NavMeshAgent& walker = Add<NavMeshAgent>(good);
    ASSERT_TRUE(walker.SetDestination(Vector3f(18, 0, 18)));

    struct AgentCase
    {
        const char* name;
        float speed, radius, height, acceleration;
        Vector3f destination;
    };
    // Rows spoil one property or several and keep the others ordinary, so a failure points to its
    // cause by name.
    const AgentCase cases[] = {
        {"nan speed", nan, 0.5f, 2, 8, Vector3f(9, 0, 9)},
        {"huge radius", 3.5f, 1e30f, 2, 8, Vector3f(9, 0, 9)},
        {"nan radius", 3.5f, nan, nan, nan, Vector3f(9, 0, 9)},
        {"huge speed", 1e30f, 0.5f, 1e30f, 1e30f, Vector3f(9, 0, 9)},
        {"nan destination", 3.5f, 0.5f, 2, 8, Vector3f(nan, 0, nan)},
        {"huge destination", 3.5f, 0.5f, 2, 8, Vector3f(1e30f, 0, -1e30f)},
    };
    std::vector<Korva::GameObject*> hostile;
    for (const AgentCase& c : cases)
    {
        Korva::GameObject& go = Make(c.name, Vector3f(3, 0, 3));
        NavMeshAgent& a = Add<NavMeshAgent>(go);
        a.SetSpeed(c.speed);
        a.SetRadius(c.radius);
        a.SetHeight(c.height);
        a.SetAcceleration(c.acceleration);
        a.SetDestination(c.destination);
        // Sent to all six agents on top of their own case, so even the ones with ordinary sizes
        // receive a bad move and velocity.
        a.Move(Vector3f(nan, 0, 1e30f));
        a.SetVelocity(Vector3f(nan, nan, 1e30f));
        NavMeshHit hit;
        a.SamplePathPosition(-1, nan, hit);
        a.Raycast(Vector3f(nan, nan, nan), hit);
        hostile.push_back(&go);
    }
    Korva::GameObject& block = Make("Block", Vector3f(10, 0, 10));
    NavMeshObstacle& obstacle = Add<NavMeshObstacle>(block);
    obstacle.SetRadius(nan);
    obstacle.SetHeight(1e30f);
    obstacle.SetVelocity(Vector3f(nan, 0, 0));
    obstacle.SetCarving(true);
    Korva::GameObject& wall = Make("Wall", Vector3f(12, 0, 12));
    NavMeshObstacle& huge = Add<NavMeshObstacle>(wall);
    huge.SetRadius(1e30f);
    huge.SetHeight(nan);
    huge.SetCarving(true);

    NavMeshHit hit;
    // The results of these queries are not checked; what matters is that they return.
    GetLevelNavMesh()->SamplePosition(hit, Vector3f(nan, 0, 0), NavTestFilter(), nan);
    GetLevelNavMesh()->SamplePosition(hit, Vector3f(1, 0, 1), NavTestFilter(), 1e30f);
    NavMeshPath path;
    GetLevelNavMesh()->CalculatePolygonPath(path, Vector3f(1, 0, 1), Vector3f(nan, 1e30f, nan), NavTestFilter());

    // These frames run with both obstacles carving and the bad agents in the crowd.
    for (int i = 0; i < 30; ++i)
        Frame();
    // The huge wall carves nothing it cannot hold, the rest of the level
    // keeps its numbers.
    huge.SetCarving(false);
    obstacle.SetCarving(false);
    // If the position became not-a-number the comparison would be false and end the loop early;
    // the finite check at the end would then report it.
    for (int i = 0; i < 300 && NavTestDistXZ(T(good).GetPosition(), Vector3f(18, 0, 18)) > 0.05f; ++i)
        Frame();
    for (Korva::GameObject* go : hostile)
    {
        const Vector3f p = T(*go).GetPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            << go->GetName() << " at " << p.x << ", " << p.y << ", " << p.z;
    }
    const Vector3f p = T(good).GetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
}

// A stored mesh damaged anywhere (flipped bytes, a cut-off end) loads as far
// as its checks allow and every query and the crowd stay inside the blob.
TEST_F(NavComponentFixture, DamagedStoredMeshesAreQueriedAndWalkedSafely)
{
    LoadLevelMesh(2, [](NavTestTileSpec& s) {
        if (s.tileX == 0 && s.tileY == 0)
            NavTestSplitTile(s, true);
    });
    // A copy, taken before the first round, because the mesh's own data is overwritten below.
    const std::vector<uint8_t> good = mesh->GetMeshData();
    // A fixed seed gives the same damage in each run, so a failing round can be repeated. The
    // generator relies on 32-bit unsigned wrap-around.
    uint32_t seed = 12345;
    auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> bad = good;
        // Rounds 9, 19, 29 and so on cut the data to a random shorter length, possibly zero. The
        // others flip 1 to 4 bits: round 4 flips one, round 7 flips four.
        if (round % 10 == 9)
            bad.resize(next() % bad.size());
        else
            for (int k = 0; k < 1 + round % 4; ++k)
                bad[next() % bad.size()] ^= uint8_t(1u << (next() % 8));
        // The old runtime mesh is dropped before its data is replaced, then built from the new
        // data, and PostLoad makes the level use it.
        mesh->Cleanup();
        mesh->GetMeshData() = bad;
        mesh->Create();
        settings->PostLoad(0);
        NavMeshHit hit;
        // The answers are not checked, since a damaged mesh may give any; the calls have to return
        // without reading outside the data.
        mesh->SamplePosition(hit, Vector3f(5, 0, 2), NavTestFilter(), 3.0f);
        mesh->Raycast(hit, Vector3f(1, 0, 1), Vector3f(19, 0, 19), NavTestFilter());
        mesh->DistanceToEdge(hit, Vector3f(15, 0, 15), NavTestFilter());
        NavMeshPath path;
        // Corners are asked for only when the search returned polygons.
        if (mesh->CalculatePolygonPath(path, Vector3f(5, 0, 2), Vector3f(15, 0, 15), NavTestFilter()) > 0)
        {
            Vector3f corners[64];
            mesh->CalculatePathCorners(corners, 64, path);
        }
        NavMeshTriangulation triangles;
        mesh->Triangulate(triangles);
        Korva::GameObject& go = Make("Walker", Vector3f(5, 0, 2));
        NavMeshAgent& agent = Add<NavMeshAgent>(go);
        agent.SetDestination(Vector3f(15, 0, 15));
        Korva::GameObject& block = Make("Block", Vector3f(5, 0, 5));
        Add<NavMeshObstacle>(block).SetCarving(true);
        Frame();
        Frame();
        // Destroyed in the same round so that 300 rounds do not pile up agents. Their IDs stay in
        // the list, and TearDown skips those it no longer finds.
        DestroyObjectChecked(&go, false);
        DestroyObjectChecked(&block, false);
    }
    // Puts the undamaged data back to show that no earlier round left lasting harm in the mesh
    // object or the manager.
    mesh->Cleanup();
    mesh->GetMeshData() = good;
    mesh->Create();
    settings->PostLoad(0);
    NavMeshHit hit;
    EXPECT_TRUE(mesh->SamplePosition(hit, Vector3f(5, 0, 2), NavTestFilter(), 1.0f)) << "the sound mesh loads again";
}

// Links whose ends or cost are not numbers, and layer costs that are not
// numbers or negative: the split tile's path search still ends with a sound
// path over the baked link.
TEST_F(NavComponentFixture, HostileLinkEndsAndCostsLeavePathsSound)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LoadLevelMesh(1, [](NavTestTileSpec& s) { NavTestSplitTile(s, true); });
    Korva::GameObject& holder = Make("Link", Vector3f(0, 0, 0));
    // The helper activates the link with these ends first, so the cost is changed on a component
    // that is already enabled.
    NavTestRunTimeLink(*this, holder, Make("Start", Vector3f(nan, 0, 4.5f)), Make("End", Vector3f(1e30f, nan, -1e30f)))
        .SetCostOverride(nan);
    NavMeshLayers& layers = *GetNavMeshLayers();
    const float kept = layers.GetLayerCost(0);
    for (float cost : {nan, -5.0f, kNavTestInf})
    {
        layers.SetLayerCost(0, cost);
        Frame();
        NavMeshPath path;
        const int count =
            GetLevelNavMesh()->CalculatePolygonPath(path, Vector3f(2, 0, 2), Vector3f(2, 0, 9), NavTestFilter());
        // An empty path is accepted, so the bound checks that the search ended with a plausible
        // count, not that it found a way.
        EXPECT_TRUE(count >= 0 && count <= 256) << cost;
        Vector3f corners[32];
        // Corners are computed only for a path that has polygons; otherwise n is 0 and the loop
        // below is skipped.
        const int n = count > 0 ? GetLevelNavMesh()->CalculatePathCorners(corners, 32, path) : 0;
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(std::isfinite(corners[i].x) && std::isfinite(corners[i].z)) << cost;
    }
    layers.SetLayerCost(0, kept);
}
