// The built-in meshes as the player finds them: the sample data folder built
// by the data builder, then the built-in resource table looked up by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tests/Geometry/GeometryTestSupport.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"
#include "Tests/SampleDescriptionSupport.h"

// The steps run in a fixed order: parse the description, start the builder engine, build the
// folder, replace the persistent manager, remap the default path, and only then build the table
// and look meshes up.
TEST(BuiltinMeshResourceTest, TheSampleFolderCarriesEveryPrimitiveMeshUnderItsResourceName)
{
    // mkdtemp overwrites the trailing X characters in place, so this must be a writable array, and
    // folder is copied from it only after the call.
    char pattern[] = "/tmp/korva-builtin-meshes-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string folder = pattern;
    std::string text, error;
    ASSERT_TRUE(ReadFileToString(KORVA_SAMPLE_DATA_DESCRIPTION, text));
    DataDescription description;
    ASSERT_TRUE(ParseDataDescription(text, "SampleData.txt", description, error)) << error;
    PrepareSampleDescriptionWithoutScriptFields(description, KORVA_SAMPLE_DATA_DESCRIPTION);
    StartDataBuilderEngine();
    {
        // Ends with the block, also when the assertion returns early, so later output is printed
        // normally again.
        Capture quiet;
        ASSERT_TRUE(BuildDataFolder(description, "SampleData.txt", folder, error)) << error;
    }
    // A fresh persistent manager over the built folder, as the player starts.
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    SetBaseFolder(folder);
    // Must be set before Build is given the same path, which otherwise would not lead to the file
    // in the temporary folder.
    GetPersistentManagerInstance()->SetPathRemap(kDefaultResourcesPath, folder + "/korva default resources");
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.Build(kDefaultResourcesPath);
    struct Case
    {
        const char* name;
        uint32_t vertices;
    };
    for (const Case& c : {Case{"Cube.fbx", 24}, Case{"New-Sphere.fbx", 425}, Case{"New-Capsule.fbx", 450},
                          Case{"New-Cylinder.fbx", 102}, Case{"New-Plane.fbx", 121}, Case{"Quad.fbx", 4}})
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = CastToClass<Mesh>(resources.GetResource(Mesh::GetClassIDStatic(), c.name));
        ASSERT_NE(nullptr, mesh);
        EXPECT_STREQ(c.name, mesh->GetName());
        // Vertex counts must match exactly, while the primitive count below only has to be above
        // zero.
        EXPECT_EQ(c.vertices, mesh->GetVertexCount());
        EXPECT_GT(mesh->GetPrimitiveCount(), 0u);
    }
    // Teardown mirrors the setup backwards: table, base folder, engine, and last the directory on
    // disk.
    resources.Clear();
    ClearBaseFolder();
    StopDataBuilderEngine();
    RemovePathTree(folder);
}
