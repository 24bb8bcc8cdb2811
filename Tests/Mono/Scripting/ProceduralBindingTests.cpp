/*
 * Runs static methods of the managed class ProceduralProbes against one native procedural material
 * and checks both the text they return and the native state they leave. The fixture writes a small
 * package with one float4 input and one output coloured by it, ties archive, texture and material
 * together, and waits for the load before a test body starts. Tests that rebuild take the
 * generated count before the call and compare it afterwards, which shows how many generations the
 * script caused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Platform/Procedural/ProceduralKit.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Procedural materials as scripts use them, on the real runtime.
namespace
{
class ScriptedProceduralTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<ProceduralPackageInput> inputs(1);
        // The number 13 is the link inside the package: the output below names it as its colour
        // input, so the two must stay equal.
        inputs[0].identifier = 13;
        inputs[0].kind = kProcInputFloat4;
        inputs[0].name = "tint";
        std::vector<ProceduralPackageOutput> outputs(1);
        outputs[0].identifier = 100;
        outputs[0].name = "solid";
        outputs[0].colorInput = 13;
        archive = static_cast<SubstanceArchive*>(CreateObjectFromClassID(184, 0, kMemDefault, kCreateObjectDefault));
        archive->SetPackageData(WriteProceduralPackage(inputs, outputs));
        texture = static_cast<ProceduralTexture*>(CreateObjectFromClassID(186, 0, kMemDefault, kCreateObjectDefault));
        texture->SetName("solid");
        // Both 32-bit halves carry 100, the output's identifier, giving 429496729700. The cast
        // comes before the shift because shifting a 32-bit int by 32 is undefined.
        texture->SetSubstanceTextureUID(uint64_t(100) << 32 | 100);
        texture->SetFormat(1);
        material = static_cast<ProceduralMaterial*>(CreateObjectFromClassID(185, 0, kMemDefault, kCreateObjectDefault));
        material->SetName("Scripted");
        // The material refers to its archive by instance ID, so the archive has to exist by now.
        material->SetArchivePPtr(archive->GetInstanceID());
        material->GetTextureReferences().push_back(PPtr<ProceduralTexture>(texture));
        SubstanceInput tint;
        tint.name = "tint";
        tint.internalType = kProcInputFloat4;
        tint.flags = SubstanceInput::kResend;
        // Names the output this input affects, by the same 100 the package gives it.
        tint.alteredTexturesUID.push_back(100);
        material->GetInputs().push_back(tint);
        // Loading comes last, once the archive, texture reference and input list are all in place.
        // The wait after it keeps a generation still under way from disturbing the counts the
        // tests read.
        material->PostLoad(0);
        GetSubstanceSystem()->WaitForMaterial(material);
    }
    void TearDown() override
    {
        // The material goes first because it refers to the other two objects.
        DeleteObject(material);
        DeleteObject(texture);
        DeleteObject(archive);
    }

    SubstanceArchive* archive = nullptr;
    ProceduralTexture* texture = nullptr;
    ProceduralMaterial* material = nullptr;
};
} // namespace

TEST_F(ScriptedProceduralTest, InputsSetFromAScriptRegenerateTheOutput)
{
    ASSERT_FALSE(material->IsFailed());
    ProcKitHandle* handle = material->GetSubstanceHandle();
    ASSERT_NE(nullptr, handle);
    // Loading may already have generated outputs, so the test checks the difference and not an
    // absolute count.
    const unsigned before = procKitHandleGetGeneratedCount(handle);
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(material));
    arguments.AddFloat(0.0f);
    arguments.AddFloat(1.0f);
    arguments.AddFloat(0.5f);
    EXPECT_EQ("0 1 0.5 busy=False", CallStaticString("ProceduralProbes", "SetTintAndRebuild", &arguments));
    EXPECT_EQ(before + 1, procKitHandleGetGeneratedCount(handle));
    // Component 1 is the second float passed, 1.0, so the value reached the native input and not
    // just the script's view of it.
    EXPECT_EQ(1.0f, material->FindInput("tint")->value.scalar[1]);
}

TEST_F(ScriptedProceduralTest, ScriptsReadInputsDescriptionsAndOutputs)
{
    LogCapture log;
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(material));
    EXPECT_EQ("has=True missing=False missingFloat=0 missingBool=False supported=True behaviour=AtLoad cache=4 "
              "inputs=1 tint:0:0 outputs=1 solid=True pixels=6",
              CallStaticString("ProceduralProbes", "Describe", &arguments));
    // The output is raw but the material is not readable.
    EXPECT_NE(std::string::npos, log.Text().find("The isReadable property of Substance Scripted should be set to "
                                                 "true in order to use GetPixels32 on its texture outputs."));
}

TEST_F(ScriptedProceduralTest, HostileValuesFromAScriptLeaveTheMaterialWorking)
{
    // A readable material with a 2 x 2 readable copy: GetPixels32 writes.
    material->ChangeFlags(ProceduralMaterial::kFlagReadable, true);
    TextureParameters copy;
    copy.width = copy.height = 2;
    copy.mipLevels = 1;
    copy.textureFormat = 4;
    // Two by two pixels in 16 bytes is four bytes per pixel; the vector's size must follow the
    // width, height and format set above.
    texture->SetBakedData(std::vector<uint8_t>(16, 0x7F), copy);
    const unsigned before = procKitHandleGetGeneratedCount(material->GetSubstanceHandle());
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(material));
    EXPECT_EQ("huge=ArgumentException negative=1 busy=False",
              CallStaticString("ProceduralProbes", "Hostile", &arguments));
    // One further generation for the whole probe, although it also provokes an ArgumentException.
    EXPECT_EQ(before + 1, procKitHandleGetGeneratedCount(material->GetSubstanceHandle()));
    EXPECT_FALSE(material->IsFailed());
    const float* tint = material->FindInput("tint")->value.scalar;
    // NaN compares unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(tint[0]));
    EXPECT_EQ(1.0f, tint[3]);
}

TEST_F(ScriptedProceduralTest, AMaterialMadeByItsConstructorIsNotTakenForAProceduralOne)
{
    EXPECT_EQ("has=refused set=refused", CallStaticString("ProceduralProbes", "Constructed", nullptr));
}
