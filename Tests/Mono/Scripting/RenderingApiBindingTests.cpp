/*
 * Calls static methods of managed probe classes that use the rendering API, then checks the
 * returned text, the log, the device's state or pixels read back from the target. The fixture adds
 * property-name and state-parameter lookups to the installed GPU program services and puts the
 * saved services back afterwards. Pixel values are written as 0xRRGGBBAA, so opaque red is
 * 0xFF0000FF and opaque black 0x000000FF. Some state outlives a call, such as matrix stacks,
 * global properties and keywords, so tests reset what could disturb later ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Mono/ScriptingPropertyID.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"
#include "Tests/Materials/MaterialTestSupport.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Scripts' materials, shaders, immediate drawing, property blocks, gradients
// and frustum planes, through the real embedded runtime on a real OpenGL ES
// 2.0 device.
namespace
{
// A plain function, since it is installed as the name lookup in two places: for managed strings
// and for the GPU program services. Both therefore give the same ID for the same name.
int RegistryPropertyID(const char* name)
{
    FastPropertyName id;
    return id.SetFromString(name);
}

class RenderingApiTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        World();
        GfxDeviceTest::SetUp();
        SetPropertyNameToIDFunction(RegistryPropertyID);
        // Name lookups added to the services the shader system installed, as
        // the player's start-up does.
        m_SavedServices = GetGpuProgramPropertyServices();
        // The edit is made on a copy, so the saved set stays as it was for TearDown to restore.
        GpuProgramPropertyServices services = m_SavedServices;
        services.propertyNameToID = RegistryPropertyID;
        services.findStateMatrixParam = FindStateMatrixParam;
        services.findStateVectorParam = FindStateVectorParam;
        SetGpuProgramPropertyServices(services);
        // Each test starts with empty stacks, which the tests that count pushes and pops rely on.
        GLResetMatrixStacks();
    }
    // Undoes SetUp before the base class takes its part down, so neither the lookup nor the
    // changed services remain installed after the test.
    void TearDown() override
    {
        GLResetMatrixStacks();
        SetPropertyNameToIDFunction(nullptr);
        SetGpuProgramPropertyServices(m_SavedServices);
        GfxDeviceTest::TearDown();
    }
    std::string Call(const char* method, ScriptingArgumentList* arguments = nullptr)
    {
        return CallStaticString("RenderingApiProbes", method, arguments);
    }
    GpuProgramPropertyServices m_SavedServices;
};
} // namespace

TEST_F(RenderingApiTest, AScriptsMaterialColourDrawsAnImmediateQuad)
{
    ClearTo(0, 0, 0, 1);
    EXPECT_EQ("1,0,0,1", Call("DrawColouredQuad"));
    EXPECT_EQ(0xFF0000FFu, Pixel(8, 8));
    // A corner as well as the centre, so a quad that covers only part of the target fails.
    EXPECT_EQ(0xFF0000FFu, Pixel(0, 15));
}

TEST_F(RenderingApiTest, ScreenSpaceTexturesDrawInGUIPixelsWithTheirTint)
{
    ClearTo(0, 0, 0, 1);
    LogCapture log;
    EXPECT_EQ("drawn", Call("DrawTextureLeftHalf"));
    // Columns 7 and 9 lie either side of the half-way edge of the 16-pixel width; column 8 is left
    // out. Three rows show that the split holds over the height.
    for (int y : {1, 8, 14})
    {
        EXPECT_EQ(0xFF0000FFu, Pixel(2, y)) << y;
        EXPECT_EQ(0xFF0000FFu, Pixel(7, y)) << y;
        EXPECT_EQ(0x000000FFu, Pixel(9, y)) << y;
        EXPECT_EQ(0x000000FFu, Pixel(14, y)) << y;
    }
    EXPECT_EQ(1, CountOccurrences(log.Text(), "DrawGUITexture: texture is null")) << log.Text();
}

// A live buffer binds its device handle, a released one binds 0; the device
// cannot draw indirectly and says so.
TEST_F(RenderingApiTest, ComputeBuffersBindToMaterialsGlobalsAndTargets)
{
    FastPropertyName name;
    const int32_t global = name.SetFromString("_GlobalData");
    LogCapture log;
    EXPECT_EQ("False True NullReferenceException none none", CallStaticString("ComputeProbes", "Bindings"));
    // Zero means nothing is bound, so any other value shows that the live buffer's handle arrived.
    EXPECT_NE(0u, Glimweave::GetGlobalProperties().GetComputeBuffer(global));
    EXPECT_EQ(1, CountOccurrences(log.Text(), "Can't do indirect Graphics.DrawProcedural")) << log.Text();
    EXPECT_EQ("bound", CallStaticString("ComputeProbes", "BindReleasedGlobally"));
    // The same global now reads 0: binding a released buffer replaces the earlier handle and does
    // not leave it in place.
    EXPECT_EQ(0u, Glimweave::GetGlobalProperties().GetComputeBuffer(global));
}

TEST_F(RenderingApiTest, LerpBlendsColoursAndClampsTheFactor)
{
    // The blend runs from green at 0 to blue at 1. A factor of 2 is clamped to 1 and gives pure
    // blue, -1 is clamped to 0 and gives pure green, and 0.5 gives 0x80 in both channels.
    const struct
    {
        float t;
        uint32_t pixel;
    } cases[] = {{0.0f, 0x00FF00FFu}, {2.0f, 0x0000FFFFu}, {-1.0f, 0x00FF00FFu}, {0.5f, 0x008080FFu}};
    for (const auto& c : cases)
    {
        ClearTo(0, 0, 0, 1);
        ScriptingArgumentList arguments;
        arguments.AddFloat(c.t);
        CallStatic("RenderingApiProbes", "DrawLerped", &arguments);
        const uint32_t pixel = Pixel(8, 8);
        // Half way may round either way in the last bit.
        EXPECT_NEAR(double(c.pixel >> 8 & 0xFF), double(pixel >> 8 & 0xFF), 1.0) << c.t;
        // Shifting by 16 takes green and by 8 takes blue, each allowed to be one step off.
        EXPECT_NEAR(double(c.pixel >> 16 & 0xFF), double(pixel >> 16 & 0xFF), 1.0) << c.t;
        // Red is in neither end colour, so it must be exactly 0 at every factor.
        EXPECT_EQ(0u, pixel >> 24) << c.t;
    }
}

TEST_F(RenderingApiTest, BeginRefusesModesOutsideTheFourPrimitives)
{
    EXPECT_EQ("Invalid mode for GL.Begin", Call("BeginRefusesUnknownModes"));
}

// Repeated identical console lines are folded, so the log entries are
// counted.
TEST_F(RenderingApiTest, MatrixStacksHoldFifteenLevelsAndLogPerStack)
{
    // Counts add up over the whole test, so each later check includes what was logged before it.
    LoggedMessages logged;
    ScriptingArgumentList fifteen;
    fifteen.AddInt(15);
    CallStatic("RenderingApiProbes", "PushTimes", &fifteen);
    EXPECT_EQ(0u, logged.Count("Matrix stack full depth reached"));
    ScriptingArgumentList one;
    one.AddInt(1);
    CallStatic("RenderingApiProbes", "PushTimes", &one);
    // The sixteenth push finds all three stacks full, and each logs once: 0 + 3 = 3.
    EXPECT_EQ(3u, logged.Count("Matrix stack full depth reached"));
    ScriptingArgumentList sixteen;
    sixteen.AddInt(16);
    CallStatic("RenderingApiProbes", "PopTimes", &sixteen);
    // The refused push added no level, so fifteen pops succeed and the sixteenth finds each of the
    // three stacks empty.
    EXPECT_EQ(3u, logged.Count("Matrix stack empty"));
}

TEST_F(RenderingApiTest, ModelviewIsViewTimesWorldAndPopRestoresIt)
{
    EXPECT_EQ("2,3|0,0", Call("ModelviewAcrossPushAndPop"));
}

TEST_F(RenderingApiTest, MaterialPropertiesKeywordsQueuesAndPasses)
{
    LogCapture capture;
    EXPECT_EQ("3,-2|0.25,0.5,0.75|1,0|PROBE_ON,0|2000,3100,2000|True,False|[]|1,False|True,-1|Probe/Flat",
              Call("MaterialValues"));
    // Passes count from 0, so asking for pass 1 of a subshader with a single pass is already out
    // of range.
    EXPECT_EQ(1, CountOccurrences(capture.Text(),
                                  "Trying to access pass 1, but material 'Probe/Flat' subshader (0) has only 1 valid "
                                  "passes."));
}

TEST_F(RenderingApiTest, DestroyedMaterialsAndShadersRaiseNullReference)
{
    EXPECT_EQ("material refused;shader refused", Call("UseAfterDestroy"));
}

TEST_F(RenderingApiTest, PropertyBlockReadsFirstRecordsAndDefaults)
{
    EXPECT_EQ("1.5,4,5|0,1,0|0", Call("PropertyBlock"));
}

TEST_F(RenderingApiTest, ForgedAndFreedBlockHandlesAreRefused)
{
    EXPECT_EQ("forged refused;True;freed refused", Call("ForgedAndFreedBlocks"));
}

TEST_F(RenderingApiTest, GradientKeysQuantiseClampAndRefuseBadArrays)
{
    LogCapture capture;
    EXPECT_EQ("True,True,1|True,True|2,0.502,2|2", Call("Gradients"));
    // Nine colour keys are one over the limit of eight.
    EXPECT_EQ(1, CountOccurrences(capture.Text(), "Max number of color keys is 8 (given 9)"));
    // Once from SetKeys with a null alpha array, once from assigning null.
    EXPECT_EQ(2, CountOccurrences(capture.Text(), "SetKeys: Invalid input AlphaKey array"));
}

TEST_F(RenderingApiTest, FrustumPlanesAndTheBoxTest)
{
    EXPECT_EQ("6,1,1|True,False,True|True", Call("Planes"));
}

TEST_F(RenderingApiTest, EnumNameAttributeCarriesItsText)
{
    EXPECT_EQ("Custom,True", Call("EnumNames"));
}

// Texture classes are not registered in this environment, so the texture
// members are shown here on their refusals and empty paths.
TEST_F(RenderingApiTest, MissingTexturesAreRefusedOrClearTheProperty)
{
    LogCapture capture;
    EXPECT_EQ("True,True", Call("MissingTextures"));
    EXPECT_EQ(1, CountOccurrences(capture.Text(), "Invalid argument for AddTexture()"));
}

TEST_F(RenderingApiTest, SetRenderTargetWithNullSelectsTheScreen)
{
    CallStatic("RenderingApiProbes", "SelectScreen");
    // A null active texture is how the screen is represented.
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}

TEST_F(RenderingApiTest, LightmapsRoundTripAsNewRecordsAndRefuseNullElements)
{
    // The settings object lives on the stack and is not registered; the manager table only borrows
    // its address.
    LightmapSettings settings(kMemDefault, kCreateObjectDontRegister);
    SetGameManagerAtIndex(kLightmapSettings, &settings);
    EXPECT_EQ("2,True,True;null refused 2,0", Call("Lightmaps"));
    EXPECT_EQ(0u, settings.GetLightmaps().size());
    // The table must drop the address before the object goes out of scope, or it would keep a
    // dangling pointer. The checks above are non-fatal, so a failed one still reaches this line.
    SetGameManagerAtIndex(kLightmapSettings, nullptr);
}

TEST_F(RenderingApiTest, ClearWithoutColourKeepsTheColourBuffer)
{
    // Starts from red so that a clear which touched colour would show at the pixel read below.
    ClearTo(1, 0, 0, 1);
    CallStatic("RenderingApiProbes", "ClearDepthOnly");
    EXPECT_EQ(0xFF0000FFu, Pixel(8, 8));
}

// Global vectors and colours are stored alike and unconverted, integers as
// floats; keywords switch bits of the process's keyword set.
TEST_F(RenderingApiTest, GlobalPropertiesAndKeywords)
{
    // Linear space makes an unwanted conversion visible: 0.25 taken as sRGB would become about
    // 0.051 and fail the comparisons below.
    ColorSpaceScope linear(1);
    ScriptingArgumentList arguments;
    // Passed as an object because a managed string is one. It is the common prefix of the property
    // and keyword names looked up below.
    arguments.AddObject((ScriptingObjectPtr)CreateScriptingString("_ProbeGlobal"));
    CallStatic("RenderingApiProbes", "SetGlobals", &arguments);
    const Glimweave::PropertySheet& globals = Glimweave::GetGlobalProperties();
    for (const char* name : {"_ProbeGlobalVector", "_ProbeGlobalColor"})
    {
        const auto found = globals.GetVectors().find(RegistryPropertyID(name));
        // Fatal, because the iterator is dereferenced next and the end iterator must not be.
        ASSERT_NE(globals.GetVectors().end(), found) << name;
        EXPECT_EQ(0.25f, found->second.x) << name;
        EXPECT_EQ(0.75f, found->second.z) << name;
    }
    EXPECT_EQ(3.0f, globals.GetFloats().at(RegistryPropertyID("_ProbeGlobalInt")));
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(ShaderKeywordFromName("_ProbeGlobal_ON")));
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(ShaderKeywordFromName("_ProbeGlobal_OFF")));
    // The keyword set belongs to the process, so a keyword left on would carry over into later
    // tests.
    g_ShaderKeywords.Disable(ShaderKeywordFromName("_ProbeGlobal_ON"));
}

TEST_F(RenderingApiTest, MaterialVectorsReadBackAsSetInLinearSpace)
{
    // As with the globals, linear space is where a colour conversion on the way in or out would
    // change the numbers.
    ColorSpaceScope linear(1);
    EXPECT_EQ("0.25,0.5,0.75,1", Call("VectorRoundTrip"));
}

TEST_F(RenderingApiTest, LongPropertyNamesGetOneID)
{
    EXPECT_EQ("True,True", Call("LongNameIDs"));
}

// The viewport's corner rounds to the nearest pixel (halves upward), its size
// by adding a half and truncating; the pixel matrix of (left, right, bottom,
// top) is the one of the rectangle they span.
TEST_F(RenderingApiTest, ViewportRoundsAndPixelMatrixSpansTheRectangle)
{
    CallStatic("RenderingApiProbes", "ViewportAndPixelMatrix");
    int viewport[4] = {};
    device->GetViewport(viewport);
    EXPECT_EQ(1, viewport[0]);
    EXPECT_EQ(1, viewport[1]);
    EXPECT_EQ(4, viewport[2]);
    EXPECT_EQ(2, viewport[3]);
    // Copied before the next call, which loads its own projection over the script's.
    const Matrix4x4f scripted = device->GetProjectionMatrix();
    LoadPixelMatrixForRect(Rectf(0, 0, 320, 480), true);
    const Matrix4x4f expected = device->GetProjectionMatrix();
    // Both matrices should come from the same arithmetic, so the elements are compared exactly and
    // without a tolerance.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected.GetPtr()[i], scripted.GetPtr()[i]) << i;
    // The comparison above would also hold if neither call had loaded anything; a first element
    // different from a default matrix's rules that out.
    EXPECT_NE(Matrix4x4f().GetPtr()[0], scripted.GetPtr()[0]) << "a pixel matrix was loaded";
}

// A queued quad is drawn by the renderings of its frame and gone after the
// frame's end.
TEST_F(RenderingApiTest, AQueuedMeshDrawsForOneFrame)
{
    // Fatal, since the scene pointer is dereferenced further down.
    ASSERT_NE(nullptr, GetScenePtr());
    CallStatic("RendererFamilyProbes", "MakeDrawScene");
    // A destructor does the clean-up, so the probe's objects are destroyed even if the test leaves
    // early.
    struct Cleanup
    {
        ~Cleanup() { CallStatic("RendererFamilyProbes", "DestroyMade"); }
    } cleanup;
    // Black before anything is queued, so the red that follows can only come from the queued quad.
    EXPECT_EQ("0,0,0", CallStaticString("RendererFamilyProbes", "RenderCentre"));
    CallStatic("RendererFamilyProbes", "QueueQuad");
    EXPECT_EQ("255,0,0", CallStaticString("RendererFamilyProbes", "RenderCentre"));
    // Rendering a second time without ending the frame still shows the quad: drawing does not use
    // up the queue.
    EXPECT_EQ("255,0,0", CallStaticString("RendererFamilyProbes", "RenderCentre"));
    // Plays the part of the frame's end by dropping the queued draws, after which the centre is
    // black again.
    GetScenePtr()->ClearIntermediateRenderers();
    EXPECT_EQ("0,0,0", CallStaticString("RendererFamilyProbes", "RenderCentre"));
}

// The pass set by Material.SetPass draws a mesh at once, through Graphics
// and through a renderer.
TEST_F(RenderingApiTest, ImmediateMeshDrawsUseTheCurrentPass)
{
    for (bool throughRenderer : {false, true})
    {
        // Cleared on each round, or the red left by the first path would let the second pass
        // without drawing.
        ClearTo(0, 0, 0, 1);
        ScriptingArgumentList arguments;
        arguments.AddBoolean(throughRenderer);
        CallStatic("RendererFamilyProbes", "DrawUnitQuadNow", &arguments);
        EXPECT_EQ(0xFF0000FFu, Pixel(8, 8)) << throughRenderer;
        // Inside the loop, so the second round builds its objects afresh.
        CallStatic("RendererFamilyProbes", "DestroyMade");
    }
}
