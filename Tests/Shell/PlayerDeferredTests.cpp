#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The sample level with its lit cube drawn by the built-in pixel-lit shader
// and the main camera on the given rendering path. With deferredOnly the
// cube's shader keeps only its deferred passes, so that nothing but the
// deferred loop can draw it.
std::string LitCubeLevel(int renderingPath, bool deferredOnly)
{
    std::string d = ReadText(KORVA_SAMPLE_DESCRIPTION);
    const std::string camera = "object 6 Camera\n";
    d.insert(d.find(camera) + camera.size(), "  m_RenderingPath = " + std::to_string(renderingPath) + "\n");
    ReplaceAll(d, "object 143 MeshRenderer\n  m_Materials = [ref \"sharedassets0.assets\" 3]",
               "object 143 MeshRenderer\n  m_Materials = [ref \"sharedassets0.assets\" 4]");
    int shaderID = 10321;
    std::string extra;
    if (deferredOnly)
    {
        const std::string name = "  m_Name = \"Korva/Pixel Lit\"\n  m_Script = \"";
        const size_t start = d.find(name) + name.size();
        std::string script = d.substr(start, d.find('\n', start) - 1 - start);
        const size_t forward = script.find("Pass { Tags { \\\"LightMode\\\" = \\\"ForwardBase\\\"");
        const size_t prepass = script.find("Pass { Tags { \\\"LightMode\\\" = \\\"PrePassBase\\\"");
        script.erase(forward, prepass - forward);
        ReplaceAll(script, "Korva/Pixel Lit", "Test/Deferred Only");
        ReplaceAll(script, " Fallback \\\"VertexLit\\\"", "");
        extra = "object 5 Shader\n  m_Name = \"Test/Deferred Only\"\n  m_Script = \"" + script + "\"\n";
        shaderID = 5;
    }
    const std::string shared = "file sharedassets0.assets\n";
    const std::string shaderRef =
        shaderID == 5 ? "ref 5" : "ref \"library/korva default resources\" " + std::to_string(shaderID);
    d.insert(d.find(shared) + shared.size(),
             "object 4 Material\n  m_Name = \"Pixel Lit Material\"\n  m_Shader = " + shaderRef + "\n" + extra);
    return d;
}

// The screenshot's pixels as RGBA rows, empty when it does not read.
std::vector<uint8_t> ReadShot(const std::string& path, int& width, int& height)
{
    std::vector<uint8_t> pixels;
    unsigned w = 0, h = 0;
    if (!ReadPng(path, pixels, w, h))
        pixels.clear();
    width = int(w);
    height = int(h);
    return pixels;
}

std::vector<uint8_t> RenderLevel(const std::string& description, int& width, int& height)
{
    std::string error, output;
    const std::string bundle = MakeBundleFromDescription(description, &error);
    EXPECT_FALSE(bundle.empty()) << error;
    const std::string shot = bundle + "/last.png";
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 3 -screenshot " + shot, &output)) << output;
    EXPECT_EQ(std::string::npos, output.find("Deferred lighting:")) << output;
    return ReadShot(shot, width, height);
}
} // namespace

// The running player draws a camera set to the deferred path: the lit cube,
// whose shader has deferred passes only, comes out as the forward path draws
// the full pixel-lit shader, pixel for pixel within rounding.
TEST(PlayerDeferred, ADeferredCameraDrawsTheLevelAsTheForwardPathDoes)
{
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0;
    const std::vector<uint8_t> forward = RenderLevel(LitCubeLevel(1, false), w1, h1);
    const std::vector<uint8_t> deferred = RenderLevel(LitCubeLevel(2, true), w2, h2);
    const std::vector<uint8_t> unlitForward = RenderLevel(LitCubeLevel(1, true), w3, h3);
    ASSERT_FALSE(forward.empty());
    ASSERT_EQ(forward.size(), deferred.size());
    ASSERT_EQ(forward.size(), unlitForward.size());
    size_t differing = 0, missing = 0;
    for (size_t i = 0; i < forward.size(); i += 4)
    {
        int worst = 0, gone = 0;
        for (int c = 0; c < 3; ++c)
        {
            worst = std::max(worst, std::abs(int(forward[i + c]) - int(deferred[i + c])));
            gone = std::max(gone, std::abs(int(forward[i + c]) - int(unlitForward[i + c])));
        }
        differing += worst > 8;
        missing += gone > 8;
    }
    EXPECT_GT(missing, 200u) << "the forward path cannot draw the deferred-only cube";
    EXPECT_LT(differing, forward.size() / 4 / 500) << "of " << forward.size() / 4 << " pixels";
}
