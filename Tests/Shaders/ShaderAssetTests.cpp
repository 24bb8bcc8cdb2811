/*
 * Runs shader assets on the test graphics device and checks how they are found by name, what
 * replaces one that cannot run, how fallbacks resolve, and how level of detail and reloads reach
 * live shaders. The object classes are registered once per process; after that the fixture makes a
 * script mapper, installs it as a manager, and NewShader fills it with shaders built from text.
 * Teardown goes backwards: shaders, manager slot, mapper, device.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

namespace
{
// SetUp calls this before each test, but registration is process-wide, so the static flag lets it
// run once. The shader callbacks are handed over before the class entries are recorded, and the
// recorded entries are initialised last.
void StartShaderClasses()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterModuleCallbacks(&RegisterShaderClasses, nullptr);
    RecordAllClassEntries();
    InitializeRecordedClasses();
}

const char* kRunnable = "SubShader { Pass { SetTexture [_D] { constantColor (0,1,0,1) combine constant } } }";

// Shader assets and the script mapper on the real device.
class ShaderAssetTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        StartShaderClasses();
        GfxDeviceTest::SetUp();
        mapper = static_cast<ScriptMapper*>(CreateObjectFromClassID(94, 0, kMemShader, kCreateObjectDefault));
        SetGameManagerAtIndex(kScriptMapper, mapper);
    }
    void TearDown() override
    {
        // The shaders go while the mapper is still installed and the device still exists.
        for (Object* o : created)
            DeleteObject(o);
        SetGameManagerAtIndex(kScriptMapper, nullptr);
        DeleteObject(mapper);
        GfxDeviceTest::TearDown();
    }

    Shader* NewShader(const std::string& name, const std::string& body, bool listed = true)
    {
        Shader* shader = static_cast<Shader*>(CreateObjectFromClassID(48, 0, kMemShader, kCreateObjectDefault));
        // From here TearDown owns the shader, so tests must not delete it themselves.
        created.push_back(shader);
        shader->SetShaderText("Shader \"" + name + "\" { " + body + " }");
        if (listed)
            mapper->AddShader(shader, name);
        return shader;
    }

    ScriptMapper* mapper = nullptr;
    std::vector<Object*> created;
};
} // namespace

TEST_F(ShaderAssetTest, NamesAreFoundExactlyAndOldNamesFindTheirCurrentShader)
{
    Shader* specular = NewShader("Specular", kRunnable);
    EXPECT_TRUE(specular->IsSupported());
    EXPECT_EQ(specular, mapper->FindShader("Specular"));
    // The old name is matched with its leading space; without the space, as checked below, nothing
    // is found.
    EXPECT_EQ(specular, mapper->FindShader(" Glossy"));
    EXPECT_EQ(nullptr, mapper->FindShader("specular"));
    EXPECT_EQ(nullptr, mapper->FindShader("Glossy"));
}

TEST_F(ShaderAssetTest, AHiddenShaderNeverReplacesOneAlreadyFound)
{
    Shader* first = NewShader("Diffuse", kRunnable);
    Shader* hidden = NewShader("Diffuse", kRunnable);
    // The flags change after the mapper has listed the shader and still count in the lookup below.
    hidden->SetHideFlags(13);
    EXPECT_EQ(first, mapper->FindShader("Diffuse"));
    Shader* later = NewShader("Diffuse", kRunnable);
    EXPECT_EQ(later, mapper->FindShader("Diffuse")); // the last visible one wins
}

TEST_F(ShaderAssetTest, AShaderThatCannotRunUsesTheMagentaFormUnderItsOwnName)
{
    Shader* shader = NewShader("Broken/Blend", "SubShader { Pass { BlendOp Min } }");
    gGraphicsCaps.supportsBlendMinMax = false;
    // Support is decided while the text is built, so the text is set again after the capability
    // has been switched off.
    shader->SetShaderText("Shader \"Broken/Blend\" { SubShader { Pass { BlendOp Min } } }");
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ("Broken/Blend", shader->GetParsedName());
    ASSERT_NE(nullptr, shader->GetIntShader());
    EXPECT_EQ(1, shader->GetIntShader()->GetSubShaderCount());
    EXPECT_EQ(Shader::GetDefault()->GetIntShader(), shader->GetIntShader());
}

TEST_F(ShaderAssetTest, FallbacksResolveThroughTheMapperOrOnlyAmongTheDependenciesOfABakedShader)
{
    Shader* base = NewShader("Base", kRunnable);
    Shader* user = NewShader("User", std::string(kRunnable) + " Fallback \"Base\"");
    // One sub-shader of its own plus one taken from Base.
    ASSERT_EQ(2, user->GetIntShader()->GetSubShaderCount());
    ASSERT_EQ(1u, user->GetDependencies().size());
    EXPECT_EQ(base->GetInstanceID(), user->GetDependencies()[0].GetInstanceID());

    Shader* baked = static_cast<Shader*>(CreateObjectFromClassID(48, 0, kMemShader, kCreateObjectDefault));
    created.push_back(baked);
    // Must come before the text is set, since that is when the fallback is resolved; NewShader
    // would set the text too early.
    baked->SetBaked(true);
    baked->SetShaderText(std::string("Shader \"Baked\" { ") + kRunnable + " Fallback \"Base\" }");
    EXPECT_EQ(1, baked->GetIntShader()->GetSubShaderCount()); // Base is known to the mapper, not to it
}

TEST_F(ShaderAssetTest, TheGlobalLevelOfDetailReresolvesEveryShaderAndReloadingDropsCachedPassState)
{
    Shader* shader = NewShader("Lod", "SubShader { LOD 300 Pass { SetTexture [_D] { combine primary } } } "
                                      "SubShader { LOD 100 Pass { SetTexture [_D] { combine primary } } }");
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    // The first sub-shader's 300 is over the limit of 200, so the second with 100 takes over. The
    // limit is static and is put back to the largest int below, or later shaders would be held to
    // it.
    Shader::SetGlobalMaximumLOD(200);
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
    Shader::SetGlobalMaximumLOD(2147483647);
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());

    int dropped = 0;
    shader->AddUser(&dropped, [](void* user) { ++*static_cast<int*>(user); });
    Shader::ReloadAllShaders();
    EXPECT_EQ(1, dropped);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(2, shader->GetIntShader()->GetSubShaderCount());
    // The shader lives until TearDown, longer than the local counter its callback points to.
    shader->RemoveUser(&dropped);
}
