#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "Tests/Navigation/NavTestTileWriter.h"

using namespace ScriptComponentFixture;

namespace
{
// The layer table, and a level whose settings name a mesh of one 10 x 10
// tile of 4 x 4 quads (or no mesh); both leave with the scope.
struct NavScriptLevel
{
    NavMesh* mesh = nullptr;
    NavMeshSettings* settings = nullptr;
    NavMeshLayers* layers = nullptr;

    explicit NavScriptLevel(bool withMesh, bool splitWithLink = false)
    {
        if (!GetNavMeshLayers())
        {
            layers = static_cast<NavMeshLayers*>(
                CreateObjectFromClassID(NavMeshLayers::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
            layers->Reset();
            SetGameManagerAtIndex(kNavMeshLayers, layers);
        }
        settings = static_cast<NavMeshSettings*>(
            CreateObjectFromClassID(NavMeshSettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        SetGameManagerAtIndex(kNavMeshSettings, settings);
        if (withMesh)
        {
            mesh = static_cast<NavMesh*>(
                CreateObjectFromClassID(NavMesh::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
            NavTestTileSpec spec;
            if (splitWithLink)
            {
                // Row z = 2 of the cells is a gap, crossed by one link.
                spec.holes.assign(16, false);
                for (int x = 0; x < 4; ++x)
                    spec.holes[size_t(8 + x)] = true;
                spec.links.resize(1);
                const float start[3] = {5, 0, 4.5f}, end[3] = {5, 0, 8.0f};
                std::copy(start, start + 3, spec.links[0].start);
                std::copy(end, end + 3, spec.links[0].end);
                spec.links[0].area = 0;
            }
            mesh->GetMeshData() = WriteNavTestTileSet(NavTestGridParams(1, 32), {{1u << 5, WriteNavTestTile(spec)}});
            settings->SetNavMesh(mesh);
        }
        settings->PostLoad(0);
    }
    ~NavScriptLevel()
    {
        settings->SetNavMesh(nullptr);
        if (mesh)
            DestroyObjectChecked(mesh, false);
        SetGameManagerAtIndex(kNavMeshSettings, nullptr);
        DestroyObjectChecked(settings, false);
        if (layers)
        {
            SetGameManagerAtIndex(kNavMeshLayers, nullptr);
            DestroyObjectChecked(layers, false);
        }
    }
};

std::string NavScriptCall(const char* method, float x, float z)
{
    ScriptingArgumentList arguments;
    arguments.AddFloat(x);
    arguments.AddFloat(z);
    return CallStaticString("NavigationProbes", method, &arguments);
}

void NavScriptFrames(int n)
{
    TimeManager& time = GetTimeManager();
    time.SetCaptureFramerate(30);
    for (int i = 0; i < n; ++i)
    {
        time.Update();
        GetNavMeshManager()->Update();
    }
    time.SetCaptureFramerate(0);
}
} // namespace

// Without a mesh the queries give the no-hit state and empty arrays; a new
// path has no corners and caches its empty array; a null path is refused
// before the native side; layers are found by exact name.
TEST(NavigationBindings, QueriesWithoutAMeshAndPathObjects)
{
    NavScriptLevel level(false);
    EXPECT_EQ("False 0 0;True False False True True 0;0 0 0;True True;0 True Invalid;False Invalid;NRE(Object "
              "reference not set to an instance of an object);False True;2 -1",
              CallStaticString("NavigationProbes", "NoMesh"));
}

// A script's agent walks to its destination; each read of its path is a new
// object; null paths are refused with "(null)" by the native side and by
// the front's own check; corner arrays are cached until the next path.
TEST(NavigationBindings, ScriptAgentWalksAndPathsCacheTheirCorners)
{
    NavScriptLevel level(true);
    ASSERT_NE(GetNavMeshManager()->GetCrowd(), nullptr);
    EXPECT_EQ("0.5 2 AvoidanceLevel4", NavScriptCall("MakeWalker", 1, 1));
    EXPECT_EQ("True 8.0", NavScriptCall("Walk", 8, 8));
    NavScriptFrames(90);
    // The diagonal to (1, 1) passes through a grid vertex, where the corner
    // search keeps a corner; the ray along the open floor reaches its end.
    EXPECT_EQ("8.0 8.0 0.0 Complete False Complete;NRE((null)) NRE((null)) NRE(Object reference not set to an "
              "instance of an object.);True Complete 3 True False;False 1.0 False;False True",
              CallStaticString("NavigationProbes", "WalkerReport"));
    EXPECT_EQ("NRE() NRE()", CallStaticString("NavigationProbes", "DestroyWalker"));
}

// Collected paths give their native records back on the finaliser thread.
TEST(NavigationBindings, CollectedPathsFreeTheirRecords)
{
    const size_t before = NavigationLivePathRecordCount();
    EXPECT_EQ("done", CallStaticString("NavigationProbes", "DropPaths"));
    EXPECT_LT(NavigationLivePathRecordCount(), before + 50) << "the finaliser freed records of unheld paths";
}

// Link and obstacle members cross unchanged, the radius clamps, an end set
// to null reads back null, and destroyed components raise.
TEST(NavigationBindings, LinkAndObstacleMembers)
{
    NavScriptLevel level(false);
    EXPECT_EQ("True True True -1 0 False False;True True True 3 False True 2 False;0.5 2 False 1E-05 2 True 0.25;"
              "NRE() NRE()",
              CallStaticString("NavigationProbes", "LinkAndObstacleMembers"));
}

// The link records cross by value through the hidden result: before the
// crossing the next link's ends, while crossing the current one's.
TEST(NavigationBindings, LinkRecordsReachScripts)
{
    NavScriptLevel level(true, true);
    NavScriptCall("MakeWalker", 5, 2);
    EXPECT_EQ("True 5.0", NavScriptCall("Walk", 5, 9));
    NavScriptFrames(2);
    EXPECT_EQ("next True True 5.0 4.5 5.0 8.0 Null", CallStaticString("NavigationProbes", "NextLink"));
    std::string crossing;
    for (int i = 0; i < 200 && crossing.empty(); ++i)
    {
        NavScriptFrames(1);
        const std::string current = CallStaticString("NavigationProbes", "CurrentLink");
        if (current != "off")
            crossing = current;
    }
    // A baked link reports the type value its tile stores (7 here).
    EXPECT_EQ("current True 8.0 7", crossing);
    CallStaticString("NavigationProbes", "DestroyWalker");
}
