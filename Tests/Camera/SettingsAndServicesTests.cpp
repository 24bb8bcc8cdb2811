/*
 * Checks render settings, stored field layouts and two small services, callback arrays and shared
 * names. The settings tests register a RenderSettings manager, change it through its setters and
 * read the effect back through getters, global functions or a write and read cycle, then
 * unregister it. The field order tests compare the tail of a generated type tree with a fixed
 * list, since inherited fields come first. The service tests need no scene objects, but shared
 * names depend on the constant name table being set up.
 */
#include <cmath>

#include "Runtime/Camera/CallbackArray.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedNameString.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
class RenderSettingsTest : public CameraObjectTest
{
};

// Lists the direct children in tree order and leaves out nested fields, so a field with parts of
// its own counts as one name.
std::vector<std::string> FieldNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    return names;
}
} // namespace

TEST_F(RenderSettingsTest, FogDefaultsApplyAndTheFogFactor)
{
    // GetCurrentFogMode takes no settings argument and reads the registered manager, so the object
    // must be made as the manager and not on its own.
    RenderSettings* s = MakeManager<RenderSettings>(kRenderSettings);
    EXPECT_EQ(s->GetFogMode(), 3);
    EXPECT_FLOAT_EQ(s->GetFogDensity(), 0.01f);
    EXPECT_EQ(s->GetAmbientLight().r, 0.2f);
    s->SetFogMode(0);
    s->SetFog(true);
    EXPECT_EQ(GetCurrentFogMode(), 0) << "fog on with mode 0 is fog off";
    s->SetFogMode(1);
    EXPECT_EQ(GetCurrentFogMode(), 1);
    // Switching fog off leaves the stored mode at 1. Once fog is on again the factor is computed
    // with that mode, without setting it a second time.
    s->SetFog(false);
    EXPECT_EQ(GetCurrentFogMode(), 0);
    EXPECT_EQ(s->CalcFogFactor(50), 0.0f);
    s->SetFog(true);
    s->SetFogDensity(0.1f);
    EXPECT_EQ(s->CalcFogFactor(0), 0.0f);
    // In mode 1 the factor is 1 - exp(-density * distance). With 0.1 and 10 that is 1 - exp(-1),
    // about 0.63, where 0 means no fog.
    EXPECT_NEAR(s->CalcFogFactor(10), 1.0f - std::exp(-1.0f), 1e-6f);
    // Setters store as given; the consistency check clamps.
    s->SetFogDensity(3);
    EXPECT_EQ(s->GetFogDensity(), 3.0f);
    s->SetHaloStrength(-1);
    s->CheckConsistency();
    EXPECT_EQ(s->GetFogDensity(), 1.0f);
    EXPECT_EQ(s->GetHaloStrength(), 0.0f);
    // Empties the manager slot so that later code does not find this test's settings there.
    SetGameManagerAtIndex(kRenderSettings, nullptr);
}

// Stored densities reach the shaders only after the loaded values are
// repaired: one that is not a number means no fog, the range is [0, 1].
TEST_F(RenderSettingsTest, LoadingKeepsTheFogDensityInItsRange)
{
    RenderSettings* s = MakeManager<RenderSettings>(kRenderSettings);
    // The value that is not a number needs its own case: comparisons with it are false, so a plain
    // clamp could let it through.
    const struct
    {
        float stored, loaded;
    } cases[] = {{std::nanf(""), 0.0f}, {-5.0f, 0.0f}, {1e30f, 1.0f}, {0.3f, 0.3f}};
    for (const auto& c : cases)
    {
        s->SetFogDensity(c.stored);
        s->PostLoad(1);
        EXPECT_EQ(s->GetFogDensity(), c.loaded) << "stored " << c.stored;
    }
    SetGameManagerAtIndex(kRenderSettings, nullptr);
}

TEST_F(RenderSettingsTest, ColoursConvertFromGammaByTheStandardCurve)
{
    // 0.04045 is the last value on the straight part of the curve. Above it the formula is ((c +
    // 0.055) / 1.055)^2.4, which gives about 0.214 for 0.5.
    EXPECT_FLOAT_EQ(GammaToLinearChannel(0.04045f), 0.04045f / 12.92f);
    EXPECT_NEAR(GammaToLinearChannel(0.5f), 0.2140411f, 1e-6f);
    // For 2 the plain power gives about 5.28 and the formula with the offset about 4.95, so the
    // tolerance tells them apart. Alpha is not a colour channel and keeps its value.
    EXPECT_NEAR(GammaToLinearChannel(2.0f), std::pow(2.0f, 2.4f), 1e-4f) << "above 1 without the offset";
    EXPECT_EQ(GammaToLinear(ColorRGBAf(1, 0, 0.5f, 0.5f)).a, 0.5f);
}

TEST_F(RenderSettingsTest, TheStoredFieldsAreInFileOrder)
{
    RenderSettings* s = MakeManager<RenderSettings>(kRenderSettings);
    TypeTree tree;
    GenerateTypeTree(*s, tree, 0);
    const std::vector<std::string> names = FieldNames(tree);
    const std::vector<std::string> expected = {"m_Fog",          "m_FogColor",       "m_FogMode",
                                               "m_FogDensity",   "m_LinearFogStart", "m_LinearFogEnd",
                                               "m_AmbientLight", "m_SkyboxMaterial", "m_HaloStrength",
                                               "m_FlareStrength", "m_FlareFadeSpeed", "m_HaloTexture",
                                               "m_SpotCookie"};
    // The last 13 names are compared because the fields of the base classes come before them.
    EXPECT_EQ(std::vector<std::string>(names.end() - 13, names.end()), expected);
    // Written and read back.
    s->SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
    s->SetLinearFogEnd(42);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*s, bytes, 0);
    RenderSettings* read = MakeManager<RenderSettings>(kRenderSettings);
    ASSERT_TRUE(ReadObjectFromVector(*read, bytes, 0));
    EXPECT_EQ(read->GetLinearFogEnd(), 42.0f);
    EXPECT_EQ(read->GetFogColor().g, 0.2f);
    SetGameManagerAtIndex(kRenderSettings, nullptr);
}

TEST_F(RenderSettingsTest, CameraAndLightFieldsAreInFileOrder)
{
    Camera* camera = MakeCamera("camera");
    TypeTree tree;
    GenerateTypeTree(*camera, tree, 0);
    const std::vector<std::string> names = FieldNames(tree);
    const std::vector<std::string> cameraFields = {
        "m_ClearFlags",       "m_BackGroundColor", "m_NormalizedViewPortRect", "near clip plane",
        "far clip plane",     "field of view",     "orthographic",             "orthographic size",
        "m_Depth",            "m_CullingMask",     "m_RenderingPath",          "m_TargetTexture",
        "m_HDR",              "m_OcclusionCulling"};
    // Guards the subtraction below, which would step before the start of the list if there were
    // fewer than 14 names.
    ASSERT_GE(names.size(), cameraFields.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - 14, names.end()), cameraFields);
    EXPECT_EQ(tree.m_Version, 2);

    Light* light = MakeLight(kLightSpot);
    TypeTree lightTree;
    GenerateTypeTree(*light, lightTree, 0);
    const std::vector<std::string> lightNames = FieldNames(lightTree);
    const std::vector<std::string> lightFields = {
        "m_Type",     "m_Color",    "m_Intensity",  "m_Range",    "m_SpotAngle",   "m_CookieSize",  "m_Shadows",
        "m_Cookie",   "m_DrawHalo", "m_ActuallyLightmapped", "m_Flare", "m_RenderMode", "m_CullingMask",
        "m_Lightmapping"};
    EXPECT_EQ(std::vector<std::string>(lightNames.end() - 14, lightNames.end()), lightFields);

    // A camera written and read back keeps its clear settings.
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*camera, bytes, 0);
    Camera* read = MakeCamera("read");
    ASSERT_TRUE(ReadObjectFromVector(*read, bytes, 0));
    EXPECT_EQ(read->GetClearFlags(), uint32_t(kCameraClearSolidColor));
    EXPECT_EQ(read->GetBackgroundColor().b, 0.75f);
}

// ---- module services

namespace
{
// The callbacks are plain functions without arguments, so they record their calls in this shared
// list. It is cleared before each Invoke that is checked.
std::vector<int> s_HookCalls;
void CallA()
{
    s_HookCalls.push_back(1);
}
void CallB()
{
    s_HookCalls.push_back(2);
}
} // namespace

TEST(CallbackArrays, SlotsFillInOrderRefuseTheSeventhAndUnregisterEveryCopy)
{
    // Starting from empty slots, the third registration is CallB and the other five are CallA, so
    // both the call order and the slot numbers can be checked.
    CallbackArray array = {};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(array.Register(i == 2 ? &CallB : &CallA));
    {
        LogCapture log;
        EXPECT_FALSE(array.Register(&CallB));
        EXPECT_TRUE(log.Contains("Every slot of the callback array is taken")) << log.Text();
    }
    s_HookCalls.clear();
    array.Invoke();
    EXPECT_EQ(s_HookCalls, (std::vector<int>{1, 1, 2, 1, 1, 1})) << "a full array keeps its six";
    // Removes five entries with one call. The remaining callback stays in slot 2, so the slots are
    // not closed up.
    array.Unregister(&CallA);
    s_HookCalls.clear();
    array.Invoke();
    EXPECT_EQ(s_HookCalls, (std::vector<int>{2}));
    EXPECT_EQ(array.GetSlot(2), &CallB);
    EXPECT_EQ(array.GetSlot(6), nullptr) << "outside the array";
    // The engine-wide arrays start empty.
    EXPECT_EQ(GetGlobalCallbacks().graphicsInitialized.GetSlot(0), nullptr);
}

TEST(SharedNames, ConstantsAreSharedAndHeapNamesFreeWithTheirLastHolder)
{
    // The table must exist before the first Assign, which looks the text up in it.
    InitializeConstantNames();
    SharedNameString constant;
    constant.Assign("TextMesh", kMemString);
    EXPECT_FALSE(constant.IsHeapText());
    // Compares addresses, not text: a constant name points into the shared table and has no heap
    // copy.
    EXPECT_EQ(constant.c_str(), GetConstantName(1));
    SharedNameString empty;
    empty.Assign("", kMemString);
    EXPECT_EQ(empty.c_str(), GetConstantName(0));

    SharedNameString name;
    name.Assign("Main Camera", kMemString);
    ASSERT_TRUE(name.IsHeapText());
    EXPECT_STREQ(name.c_str(), "Main Camera");
    {
        SharedNameString a(name), b(name), c;
        c = a;
        // The holders are name, a, b and c. Leaving the block releases three of them and the count
        // returns to 1.
        EXPECT_EQ(name.GetReferenceCount(), 4u);
        EXPECT_EQ(c.c_str(), name.c_str());
    }
    EXPECT_EQ(name.GetReferenceCount(), 1u);
    name.Clear();
    EXPECT_EQ(name.c_str(), GetConstantName(0));
    // Clear leaves the name pointing at a constant, while Release empties the word itself.
    name.Release();
    EXPECT_EQ(name.GetWord(), 0u);
}

TEST(SharedNames, TheCountDoesNotWrapPastSixteenBits)
{
    SharedNameString name;
    name.Assign("Card", kMemString);
    // 70000 holders and the original make 70001. A count of 16 bits would have wrapped to 70001 -
    // 65536 = 4465, and the text would be freed while thousands of holders still used it.
    std::vector<SharedNameString> holders(70000);
    for (SharedNameString& holder : holders)
        holder = name;
    EXPECT_EQ(name.GetReferenceCount(), 70001u);
    // Destroys 69999 holders and leaves one beside the original, so the releases are counted past
    // the 16-bit limit as well.
    holders.resize(1);
    EXPECT_EQ(name.GetReferenceCount(), 2u);
    EXPECT_STREQ(holders[0].c_str(), "Card") << "the text lives while it is held";
}
