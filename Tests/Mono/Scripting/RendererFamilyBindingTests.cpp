#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Tests/GfxDevice/OffscreenTarget.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Property blocks on renderers, queued and immediate mesh draws, render
// targets from buffers, the renderer components and light probes through
// the real runtime on a real ES 2.0 device.
namespace
{
class RendererFamilyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(CreateOffscreenTarget(16, 16, OffscreenDepth::kDepthStencil, &target, &error)) << error;
        gGraphicsCaps.ResetToDefaults();
        device = CreateGfxDeviceGLES20();
        SetGfxDevice(device);
        if (HasRenderManager())
            GetRenderManager().SetWindowRect(Rectf(0, 0, 16, 16));
    }
    void TearDown() override
    {
        CallStatic("RendererFamilyProbes", "DestroyMade");
        for (int32_t id : made)
            if (Object* go = ObjectFromInstanceID(id))
                DestroyObjectChecked(go, false);
        SetGfxDevice(nullptr);
        delete device;
        DestroyOffscreenTarget(&target);
        gGraphicsCaps.ResetToDefaults();
    }

    // A game object with the components, destroyed at the end; the wrapper
    // of the component of the class.
    ScriptingObjectPtr Component(const char* components, int classID)
    {
        Korva::GameObject* go = CreateGameObjectWithComponents("Part", "Transform", components, nullptr);
        made.push_back(go->GetInstanceID());
        return GetOrCreateManagedWrapper(go->FindComponentExact(classID));
    }

    std::string Call(const char* method, ScriptingArgumentList* arguments = nullptr)
    {
        return CallStaticString("RendererFamilyProbes", method, arguments);
    }

    // The probe's result, with what it logged into logged.
    std::string CallLogged(const char* method, std::string& logged)
    {
        LogCapture log;
        std::string result = Call(method);
        logged = log.Text();
        return result;
    }

    OffscreenTarget target;
    GfxDevice* device = nullptr;
    std::vector<int32_t> made;
};

int ClassIDOf(const char* name)
{
    return ClassIDFromName(EngineString(name));
}
} // namespace

// The first value stays until the block is set again; a null block removes
// the renderer's values and the destination is emptied; a null destination
// raises.
TEST_F(RendererFamilyTest, RenderersCopyPropertyBlocks)
{
    ScriptingArgumentList arguments;
    arguments.AddObject(Component("MeshRenderer", MeshRenderer::GetClassIDStatic()));
    EXPECT_EQ("1 2 0 NullReferenceException:dest property block is null", Call("PropertyBlockCopies", &arguments));
}

TEST_F(RendererFamilyTest, ImmediateDrawsNeedAPass)
{
    CallStatic("RendererFamilyProbes", "MakeDrawScene");
    std::string logged;
    {
        LogCapture log;
        ScriptingArgumentList arguments;
        arguments.AddObject(Component("MeshRenderer", MeshRenderer::GetClassIDStatic()));
        CallStatic("RendererFamilyProbes", "RenderWithoutPass", &arguments);
        CallStatic("RendererFamilyProbes", "DrawNowWithoutPass");
        logged = log.Text();
    }
    EXPECT_EQ(1, CountOccurrences(logged, "Render requires material.SetPass before!"));
    EXPECT_EQ(1, CountOccurrences(logged, "DrawMesh requires material.SetPass before!"));
}

// Mixed screen and texture buffers, a forged surface and an empty list are
// refused with the target kept; a texture's own pair selects it, and two
// screen buffers the back buffer.
TEST_F(RendererFamilyTest, BufferTargetsRefuseMixesAndForgedSurfaces)
{
    std::string logged;
    const std::string result = CallLogged("BufferTargets", logged);
    EXPECT_EQ("True True True True/True True/0", result);
    EXPECT_EQ(1, CountOccurrences(logged, "You're trying to set depth buffer from the screen."));
    EXPECT_EQ(1, CountOccurrences(logged, "You're trying to set color buffer from the screen."));
    EXPECT_EQ(1, CountOccurrences(logged, "the buffer's surface does not belong to its render texture"));
    EXPECT_EQ(1, CountOccurrences(logged, "Invalid color buffer count for SetRenderTarget"));
}

// A later colour buffer of a list that names no render texture is refused
// before its surface reaches the device.
TEST_F(RendererFamilyTest, BufferListsRefuseScreenEntriesAfterTheFirst)
{
    std::string logged;
    const std::string result = CallLogged("MultipleBufferTargets", logged);
    EXPECT_EQ("True True", result);
    EXPECT_EQ(1, CountOccurrences(logged, "You're trying to set color buffer from the screen."));
}

TEST_F(RendererFamilyTest, RendererComponentFieldsThroughScripts)
{
    std::string skinned, text, lines, logged;
    {
        LogCapture log;
        ScriptingArgumentList skinArguments;
        skinArguments.AddObject(Component("SkinnedMeshRenderer", ClassIDOf("SkinnedMeshRenderer")));
        skinArguments.AddObject(Component("MeshFilter", ClassIDOf("Transform")));
        skinned = Call("SkinnedFields", &skinArguments);

        ScriptingArgumentList textArguments;
        textArguments.AddObject(Component("TextMesh", ClassIDOf("TextMesh")));
        text = Call("TextFields", &textArguments);

        ScriptingArgumentList lineArguments;
        lineArguments.AddObject(Component("LineRenderer", ClassIDOf("LineRenderer")));
        lineArguments.AddObject(Component("TrailRenderer", ClassIDOf("TrailRenderer")));
        lines = Call("LineAndTrailFields", &lineArguments);
        logged = log.Text();
    }
    // Three bones with the null kept; a null bake target raises; a weight
    // past the mesh's blend shapes is refused and reads 0; null bones empty
    // the list.
    EXPECT_EQ("3/True/True True Bone2 True 2 True NullReferenceException: 0 0", skinned);
    EXPECT_EQ(1, CountOccurrences(logged, "Array index (0) is out of bounds"));
    // The colour is kept in bytes, clamped.
    EXPECT_EQ("Korva 12 0.5 False True BoldAndItalic Right LowerCenter", text);
    EXPECT_EQ("False 2,1,0.5,True", lines);
    EXPECT_EQ(1, CountOccurrences(logged, "LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"));
    EXPECT_EQ(1, CountOccurrences(logged, "LineRenderer.SetPosition index out of bounds!"));

    RenderSettings* renderSettings = static_cast<RenderSettings*>(
        CreateObjectFromClassID(RenderSettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    renderSettings->Reset();
    SetGameManagerAtIndex(kRenderSettings, renderSettings);
    ScriptingArgumentList skyArguments;
    skyArguments.AddObject(Component("Skybox", ClassIDOf("Skybox")));
    skyArguments.AddObject(Component("SpriteRenderer", ClassIDOf("SpriteRenderer")));
    EXPECT_EQ("True True True True 0.25,0.5,0.75,1 True", Call("SkyAndSpriteFields", &skyArguments));
    SetGameManagerAtIndex(kRenderSettings, nullptr);
    DestroyObjectChecked(renderSettings, false);
}

TEST_F(RendererFamilyTest, DestroyedComponentsRaiseNullReference)
{
    ScriptingArrayPtr kept =
        CreateScriptingArray(GetMonoManager().GetClassForClassID(ClassIDOf("Component")), 4);
    SetScriptingArrayElementObject(kept, 0, Component("SkinnedMeshRenderer", ClassIDOf("SkinnedMeshRenderer")));
    SetScriptingArrayElementObject(kept, 1, Component("TextMesh", ClassIDOf("TextMesh")));
    SetScriptingArrayElementObject(kept, 2, Component("LineRenderer", ClassIDOf("LineRenderer")));
    SetScriptingArrayElementObject(kept, 3, Component("Skybox", ClassIDOf("Skybox")));
    ScriptingArgumentList arguments;
    arguments.AddArray(kept);
    CallStatic("RendererFamilyProbes", "Keep", &arguments);
    for (int32_t id : made)
        if (Object* go = ObjectFromInstanceID(id))
            DestroyObjectChecked(go, false);
    made.clear();
    EXPECT_EQ("NullReferenceException NullReferenceException NullReferenceException NullReferenceException",
              Call("UseKept"));
}

// Two probes without cells: counts, a replacement of the coefficients, the
// length refusals (the short array before the set is looked at, even once
// it is destroyed) and clearing the level's set.
TEST_F(RendererFamilyTest, LightProbesThroughScripts)
{
    LightmapSettings settings(kMemDefault, kCreateObjectDontRegister);
    SetGameManagerAtIndex(kLightmapSettings, &settings);
    LightProbes* probes = static_cast<LightProbes*>(NewObject(LightProbes::GetClassIDStatic()));
    std::vector<LightProbeCoefficients> coefficients(2);
    for (LightProbeCoefficients& c : coefficients)
        for (float& v : c.sh)
            v = 0.5f;
    probes->SetData({Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, coefficients, {}, {});
    settings.SetLightProbes(probes);
    EXPECT_EQ("2/0/2/54 7 ArgumentException:Coefficients array must have probeCount*9*3 elements "
              "ArgumentException:Coefficients array must have 9*3 elements True True",
              Call("Probes"));
    EXPECT_EQ(7.0f, probes->GetCoefficients()[0].sh[0]);
    CallStatic("RendererFamilyProbes", "KeepProbes");
    settings.SetLightProbes(nullptr);
    DestroyObjectChecked(probes, false);
    EXPECT_EQ("ArgumentException:Coefficients array must have 9*3 elements NullReferenceException", Call("DestroyedProbes"));
    SetGameManagerAtIndex(kLightmapSettings, nullptr);
}
