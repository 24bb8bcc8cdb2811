#include "Runtime/Camera/ScriptGameObjects.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Tests/Camera/CameraTestSupport.h"

namespace
{
class ScriptGameObjectTest : public CameraObjectTest
{
};
} // namespace

// A script's new game object has a Transform and, without a name, the
// default one; components are added by engine class name (with or without
// the engine namespace), and a name that is no class logs the engine's
// reason with the game object as context and gives null.
TEST_F(ScriptGameObjectTest, GameObjectsAndComponentsByName)
{
    Korva::GameObject* unnamed = CreateGameObjectForScript(nullptr);
    ASSERT_NE(nullptr, unnamed);
    EXPECT_STREQ("New Game Object", unnamed->GetName());
    EXPECT_NE(nullptr, unnamed->GetTransformPtr());
    Korva::GameObject* go = CreateGameObjectForScript("Lamp");
    EXPECT_STREQ("Lamp", go->GetName());

    Korva::Component* light = AddComponentForScript(go, "KorvaEngine.Light");
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(Light::GetClassIDStatic(), light->GetClassID());
    {
        LogCapture log;
        EXPECT_EQ(nullptr, AddComponentForScript(go, "NoSuchThing"));
        EXPECT_TRUE(log.Contains("Can't add component because class 'NoSuchThing' doesn't exist!")) << log.Text();
    }
    {
        LogCapture log;
        EXPECT_EQ(nullptr, AddComponentForScript(go, "Material"));
        EXPECT_TRUE(log.Contains("Can't add component because 'Material' is not derived from Component."))
            << log.Text();
    }
}
