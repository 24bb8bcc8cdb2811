#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"

// The sample level's cube carries a script that takes the cube's own copies
// of its mesh and material through the script API and changes the mesh in
// every frame the player runs.
TEST(PlayerMeshScript, TheCubesScriptCopiesItsMeshAndMaterialAndChangesTheMeshEachFrame)
{
    const std::string bundle = KORVA_SAMPLE_BUNDLE;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle,
                           "-frames 3 -screenshot " + MakeTempFolder("korva-shot-") + "/last.png", &output))
        << output;
    EXPECT_NE(std::string::npos, output.find("MeshAnimator took mesh 'Cube.fbx Instance' with 24 vertices, 1 sub-mesh "
                                             "and material 'Cube Material (Instance)'\n"))
        << output;
    // The coordinates written in one frame are read back in the same frame
    // and carried into the next.
    for (const char* line : {"MeshAnimator frame 1: uv[0].x 0.125\n", "MeshAnimator frame 2: uv[0].x 0.25\n",
                             "MeshAnimator frame 3: uv[0].x 0.375\n"})
        EXPECT_NE(std::string::npos, output.find(line)) << line << output;
    EXPECT_EQ(std::string::npos, output.find("Not allowed to access")) << output;
}
