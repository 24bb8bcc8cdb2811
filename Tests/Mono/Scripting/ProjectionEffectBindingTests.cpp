/*
 * Creates native flare, projector and occlusion components, hands their managed wrappers to static
 * methods of ProjectionEffectProbes, and compares the returned text with what the native objects
 * then hold. Objects made on the way are remembered by instance ID and destroyed after each test.
 * Checking both sides shows that a value was stored natively and also reads back through the
 * script.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Lens flares, projectors and occlusion components through the real runtime.
namespace
{
class ProjectionEffectTest : public ::testing::Test
{
protected:
    // Looks each ID up again instead of keeping pointers, so an object that is already gone is
    // skipped and not destroyed twice.
    void TearDown() override
    {
        for (int32_t id : made)
            if (Object* object = ObjectFromInstanceID(id))
                DestroyObjectChecked(object, false);
    }
    // Builds a game object with a Transform and the named component, records the object for
    // TearDown and returns the component found by its exact class. The record holds the game
    // object, not the component, so destroying that one ID is enough.
    Korva::Component* Make(const char* components, const char* className)
    {
        Korva::GameObject* go = CreateGameObjectWithComponents("Part", "Transform", components, nullptr);
        made.push_back(go->GetInstanceID());
        return go->FindComponentExact(ClassIDFromName(EngineString(className)));
    }
    std::string Call(const char* method, ScriptingArgumentList& arguments)
    {
        return CallStaticString("ProjectionEffectProbes", method, &arguments);
    }
    std::vector<int32_t> made;
};
} // namespace

// The script's values reach the component and its flare-manager entry.
TEST_F(ProjectionEffectTest, LensFlareFieldsReachTheFlareEntry)
{
    LensFlare* lensFlare = static_cast<LensFlare*>(Make("LensFlare", "LensFlare"));
    // Must be fatal: the handle indexes the flare entries below, and -1 cast to size_t would be a
    // huge index.
    ASSERT_NE(-1, lensFlare->GetHandle()) << "an enabled lens flare on an active object has an entry";
    Korva::Component* notAFlare = Make("Projector", "Projector");
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(lensFlare));
    arguments.AddObject(GetOrCreateManagedWrapper(notAFlare));
    EXPECT_EQ("2.5 6 0.5,0.25,1,0.75 True", Call("LensFlareFields", arguments));
    // Fetched after the script call, so the entry shows the values as the script left them.
    const FlareEntry& entry = GetFlareManager().GetEntries()[size_t(lensFlare->GetHandle())];
    EXPECT_FLOAT_EQ(2.5f, entry.brightness);
    EXPECT_FLOAT_EQ(6.0f, entry.fadeSpeed);
    // Green is the second number of the colour 0.5,0.25,1,0.75 in the text above.
    EXPECT_FLOAT_EQ(0.25f, entry.color.g);
    EXPECT_EQ(0, entry.flare);
}

TEST_F(ProjectionEffectTest, ProjectorFieldsAreStoredAsGiven)
{
    Projector* projector = static_cast<Projector*>(Make("Projector", "Projector"));
    Korva::Material* material = Korva::Material::CreateMaterialFromString(
        "Shader \"Test/Plain\" { SubShader { Pass { } } }", 0);
    // A material belongs to no game object, so Make does not record it and it is added by hand.
    made.push_back(material->GetInstanceID());
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(projector));
    arguments.AddObject(GetOrCreateManagedWrapper(material));
    EXPECT_EQ("0 0 45 2 True 3.5 16 True True", Call("ProjectorFields", arguments));
    EXPECT_EQ(0.0f, projector->GetNearClipPlane()) << "setters do not repair";
    // As a bit mask, 16 is 1 << 4, so only bit 4 is set.
    EXPECT_EQ(16u, projector->GetIgnoreLayers());
}

// A portal without an index (no occlusion data) only stores its flag.
TEST_F(ProjectionEffectTest, OcclusionAreaAndPortalFields)
{
    OcclusionArea* area = static_cast<OcclusionArea*>(Make("OcclusionArea", "OcclusionArea"));
    OcclusionPortal* portal = static_cast<OcclusionPortal*>(Make("OcclusionPortal", "OcclusionPortal"));
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(area));
    arguments.AddObject(GetOrCreateManagedWrapper(portal));
    EXPECT_EQ("1,2,3 4,5,6 True False", Call("OcclusionFields", arguments));
    EXPECT_FALSE(portal->GetOpen());
    EXPECT_EQ(-1, portal->GetPortalIndex());
    // The middle component of the size 4,5,6 that the script read back.
    EXPECT_FLOAT_EQ(5.0f, area->GetSize().y);
}
