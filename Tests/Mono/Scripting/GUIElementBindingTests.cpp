#include <gtest/gtest.h>

#include <string>

#include <mono/metadata/object.h>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/IMGUI/GUIElements.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Screen-space GUI elements and the camera's GUI layer as scripts use them,
// on the real runtime.
namespace
{
class ScriptedGUIElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HasRenderManager());
        savedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 200, 100));
    }
    void TearDown() override
    {
        CallStatic("GUIElementProbes", "DestroyMade");
        if (GUIElementRegistry* registry = GetGUIElementRegistry())
            registry->ApplyPending();
        GetRenderManager().SetWindowRect(savedWindow);
    }
    Rectf savedWindow;
};

// New elements start with the reset values; every property reads back what
// was written, the text colour quantised to 8 bits a channel (clamped to
// 0..1), and object references follow their objects.
TEST_F(ScriptedGUIElementTest, PropertiesRoundTrip)
{
    EXPECT_EQ("'' Left UpperLeft 1 4 0 Normal True (1,1,1,1) 0,0 (0,0,0,0) | "
              "'Hello' Right LowerCenter 1.5 8 22 BoldAndItalic False (1,0.502,0,1) (0,0.251,0.749,0.502) 3,-4 | "
              "True ''",
              CallStaticString("GUIElementProbes", "TextRoundTrip"));
    EXPECT_EQ("(0.5,0.5,0.5,0.5) (0,0,0,0) True | (0.1,0.2,0.3,0.4) (-32,-32,64,64) True | True",
              CallStaticString("GUIElementProbes", "TextureRoundTrip"));
}

// A texture element's nine-slice border crosses as a copy of its four values.
TEST_F(ScriptedGUIElementTest, TheTextureBorderIsACopyAndNullIsRefused)
{
    EXPECT_EQ("0,0,0,0 0 1,2,3,4 NullReferenceException'' 4 False",
              CallStaticString("GUIElementProbes", "TextureBorder"));
}

// A zero-scale element with a 64 x 64 inset at the middle of a 200 x 100
// window: the left and bottom edges hit, the right and top edges do not;
// z plays no part, and no camera means the whole window.
TEST_F(ScriptedGUIElementTest, HitTestsAreHalfOpen)
{
    const float points[] = {68, 18, 131.9f, 81.9f, 132, 50, 100, 82, 67.9f, 50, 100, 17.9f};
    ScriptingArrayPtr array = CreateScriptingArray(World().manager->GetCommonClasses().floatSingle, 12);
    for (int i = 0; i < 12; ++i)
        *(float*)ScriptingArrayElementAddress(array, i, sizeof(float)) = points[i];
    ScriptingArgumentList arguments;
    arguments.AddArray(array);
    EXPECT_EQ("(68,18,64,64) True 1 1 0 0 0 0", CallStaticString("GUIElementProbes", "TextureHits", &arguments));
}

// The layer answers the front-most element under the point among those
// its camera sees, never one on layer 2, and only elements the registry
// has taken in.
TEST_F(ScriptedGUIElementTest, TheLayerHitsTheFrontMostVisibleElement)
{
    ScriptingObjectPtr layer = CallStatic("GUIElementProbes", "MakeLayerScene");
    ASSERT_NE(nullptr, layer);
    auto hit = [&](float x, float y)
    {
        ScriptingArgumentList arguments;
        arguments.AddObject(layer);
        arguments.AddFloat(x);
        arguments.AddFloat(y);
        return CallStaticString("GUIElementProbes", "LayerHit", &arguments);
    };
    EXPECT_EQ("none", hit(100, 50)) << "the elements are still pending";
    GetGUIElementRegistry()->ApplyPending();
    EXPECT_EQ("element 1", hit(100, 50));
    EXPECT_EQ("element 1", hit(0, 0));
    EXPECT_EQ("none", hit(200, 50)) << "outside the viewport";
    EXPECT_EQ("none", hit(-1, 50));
}

TEST_F(ScriptedGUIElementTest, DestroyedElementsRaiseNullReference)
{
    EXPECT_EQ("NullReferenceException: NullReferenceException NullReferenceException NullReferenceException",
              CallStaticString("GUIElementProbes", "AfterDestroy"));
}
} // namespace
