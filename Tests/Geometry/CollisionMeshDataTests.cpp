/*
 * Checks when a mesh cooks, reuses, marks dirty, remakes and releases its physics shapes, without
 * a physics engine. The fixture installs four callbacks that hand out numbered handles and write a
 * line to a shared log, and the tests compare that log with the order of work they expect. Log and
 * counter are static, so they outlive a single test and have to be reset before each one. TearDown
 * installs an empty set of callbacks, so the fakes do not stay behind for other tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/CollisionMeshData.h"
#include "Tests/Geometry/GeometryTestSupport.h"

namespace
{
// A physics module that cooks numbered shapes and records what it did.
struct FakeCooking
{
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
    static int& Next()
    {
        static int next = 0;
        return next;
    }
    static void* Make(const char* what)
    {
        // Counting up first makes the first handle 1, so no shape is ever a null pointer. The
        // handle is only a number in pointer form and must not be dereferenced.
        const int id = ++Next();
        Log().push_back(std::string(what) + " " + std::to_string(id));
        return reinterpret_cast<void*>(intptr_t(id));
    }
    static std::string Id(void* shape) { return std::to_string(intptr_t(shape)); }
};

class CollisionMeshDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeCooking::Log().clear();
        FakeCooking::Next() = 0;
        MeshCollisionCooking cooking;
        cooking.cookTriangleMesh = [](Mesh&) { return FakeCooking::Make("triangles"); };
        cooking.cookConvex = [](Mesh&) { return FakeCooking::Make("convex"); };
        // The entry names the old shape and then the new number: remaking shape 1 when one shape
        // has been made logs "again of 1 2".
        cooking.recreateShape = [](void* old) { return FakeCooking::Make(("again of " + FakeCooking::Id(old)).c_str()); };
        cooking.releaseShape = [](void* shape) { FakeCooking::Log().push_back("release " + FakeCooking::Id(shape)); };
        SetMeshCollisionCooking(cooking);
    }
    void TearDown() override { SetMeshCollisionCooking(MeshCollisionCooking()); }
};
} // namespace

// The loading thread cooks what the usage flags ask for; the shared shapes
// are then reused; position or index changes mark them dirty, other
// channels do not; unloading releases both.
TEST_F(CollisionMeshDataTest, UsageFlagsCookOnTheLoadingThreadAndChangesMarkShapesDirty)
{
    struct Case
    {
        int flags;
        std::vector<std::string> cooked;
    };
    const Case cases[] = {{0, {}},
                          {kMeshUsageCookConvex, {"convex 1"}},
                          {kMeshUsageCookTriangleMesh, {"triangles 1"}},
                          {kMeshUsageCookConvex | kMeshUsageCookTriangleMesh, {"triangles 1", "convex 2"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // The framework calls SetUp once per test, not once per case, so it is repeated here to
        // empty the log and let each expected list start at 1.
        SetUp();
        TestMesh mesh;
        const Vector3f p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh.SetVertices(p, 3);
        mesh.m_MeshUsageFlags = c.flags;
        mesh.PostLoadOnLoadingThread(1);
        EXPECT_EQ(c.cooked, FakeCooking::Log());
        EXPECT_FALSE(mesh.GetCollisionData().IsDirty());
        const Vector2f uv[3] = {{0, 0}, {1, 0}, {0, 1}};
        mesh.SetUV(0, uv, 3);
        EXPECT_FALSE(mesh.GetCollisionData().IsDirty()) << "texture coordinates leave the shapes";
        // The same points are written again, so it is the write that marks the shapes, not a
        // difference in the values.
        mesh.SetVertices(p, 3);
        EXPECT_EQ(c.flags != 0, mesh.GetCollisionData().IsDirty()) << "dirty only while a shape exists";
    }
    TestMesh mesh;
    // Nothing is reset after the loop, whose last case made two shapes, so this one is number 3.
    // That is why the release text is built from the handle and not written out.
    void* first = mesh.GetSharedConvexKitMesh();
    EXPECT_EQ(first, mesh.GetSharedConvexKitMesh()) << "cooked once";
    mesh.UnloadRuntimeData();
    EXPECT_EQ("release " + FakeCooking::Id(first), FakeCooking::Log().back());
    EXPECT_FALSE(mesh.GetCollisionData().HasShape());
}

// After loading, existing shapes are dirty unless mode bit 0 is set, and
// mode bit 1 makes them again from the old ones, releasing those.
TEST_F(CollisionMeshDataTest, MainThreadLoadModesMarkAndRemakeExistingShapes)
{
    TestMesh mesh;
    mesh.PostLoad(0);
    EXPECT_FALSE(mesh.GetCollisionData().IsDirty()) << "no shape, nothing to mark";
    void* shape = mesh.GetSharedTriangleKitMesh();
    // Mode 1 has only bit 0 set, so the existing shape stays clean and nothing is logged.
    mesh.GetCollisionData().FinishOnMainThread(1);
    EXPECT_FALSE(mesh.GetCollisionData().IsDirty());
    // Mode 2 has bit 0 clear and bit 1 set, so the shape is both remade and marked dirty.
    mesh.GetCollisionData().FinishOnMainThread(2);
    EXPECT_TRUE(mesh.GetCollisionData().IsDirty());
    // The new shape is made before the old one is released, because it is made from it. The log is
    // compared before the getter below runs, since that call could add entries of its own.
    const std::vector<std::string> expected = {"triangles 1", "again of 1 2", "release 1"};
    EXPECT_EQ(expected, FakeCooking::Log());
    EXPECT_NE(shape, mesh.GetSharedTriangleKitMesh());
}
