/*
 * Checks how a MeshFilter replaces its shared mesh with a mesh of its own on the first
 * GetInstantiatedMesh call, and how the primitive services set its mesh. The fixture starts the
 * engine before each test, makes objects by class id and keeps them in a list to delete
 * afterwards.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Player/Utilities/Primitives.h"
#include "Tests/Geometry/GeometryTestSupport.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

namespace
{
// The engine's classes as the data builder registers them (the geometry
// classes among them), objects made through the object table.
class MeshFilterTest : public ::testing::Test
{
protected:
    void SetUp() override { StartDataBuilderEngine(); }
    // The objects are deleted while the engine that made them is still running; stopping comes
    // last.
    void TearDown() override
    {
        for (Object* o : made)
            DeleteObject(o);
        StopDataBuilderEngine();
    }
    // Creates the object from T's class id, resets and names it, and records it in made for
    // TearDown.
    template <class T> T* Make(const char* name)
    {
        T* o = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        o->Reset();
        o->SetName(name);
        made.push_back(o);
        return o;
    }
    std::vector<Object*> made;
};
} // namespace

TEST_F(MeshFilterTest, OwnMeshIsCopiedOnceFromTheSharedMeshAndKept)
{
    Mesh* shared = Make<Mesh>("Rock");
    const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    shared->SetVertices(p, 3);
    MeshFilter* filter = Make<MeshFilter>("Filter");
    filter->SetMesh(shared);
    Mesh* own = filter->GetInstantiatedMesh();
    ASSERT_NE(nullptr, own);
    // The filter made this mesh, not Make, so it has to be added by hand to be deleted.
    made.push_back(own);
    EXPECT_NE(shared, own);
    EXPECT_STREQ("Rock Instance", own->GetName());
    EXPECT_EQ(3u, own->GetVertexCount());
    // The filter now refers to its own copy in place of the shared mesh, which is why a second
    // call need not copy again.
    EXPECT_EQ(own->GetInstanceID(), filter->GetSharedMesh().GetInstanceID());
    EXPECT_EQ(own, filter->GetInstantiatedMesh()) << "a second read returns the same mesh";
    EXPECT_EQ(3u, shared->GetVertexCount()) << "the shared mesh is left as it was";
}

TEST_F(MeshFilterTest, WithoutAMeshTheFilterGetsAnEmptyOneAndPrimitivesSetItsMesh)
{
    MeshFilter* filter = Make<MeshFilter>("Filter");
    Mesh* own = filter->GetInstantiatedMesh();
    ASSERT_NE(nullptr, own);
    made.push_back(own);
    EXPECT_EQ(0u, own->GetVertexCount());
    EXPECT_EQ(own, filter->GetSharedMesh().Dereference());

    ASSERT_NE(nullptr, GetPrimitiveServices().setSharedMesh) << "the primitive maker reaches the filter";
    Mesh* cube = Make<Mesh>("Cube.fbx");
    GetPrimitiveServices().setSharedMesh(filter, cube);
    EXPECT_EQ(cube, filter->GetSharedMesh().Dereference());
    // Passing null clears the reference and does not keep the cube.
    GetPrimitiveServices().setSharedMesh(filter, nullptr);
    EXPECT_TRUE(filter->GetSharedMesh().IsNull());
}
