#include <gtest/gtest.h>

#include <string>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

namespace
{
// A game object with a mesh renderer (one empty material slot), destroyed at
// the end.
struct RendererObject
{
    int32_t id;
    Renderer* renderer;

    RendererObject()
    {
        Korva::GameObject* go =
            CreateGameObjectWithComponents("Drawn", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        id = go->GetInstanceID();
        renderer = static_cast<Renderer*>(go->FindComponentExact(MeshRenderer::GetClassIDStatic()));
    }
    ~RendererObject()
    {
        if (Object* go = ObjectFromInstanceID(id))
            DestroyObjectChecked(go, false);
    }
};

ScriptingObjectPtr NewMaterialWrapper(const char* name)
{
    Object* material = NewObject(Korva::Material::GetClassIDStatic());
    material->Reset();
    material->SetName(name);
    return GetOrCreateManagedWrapper(material);
}
} // namespace

// material hands out the renderer's own copy (made once, named with
// " (Instance)", stored in the slot); the shared accessors and the setters
// store and return the materials as given.
TEST(RendererBindings, MaterialCopiesAndSharedMaterialsThroughScripts)
{
    RendererObject drawn;
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(drawn.renderer));
    arguments.AddObject(NewMaterialWrapper("Alpha"));
    arguments.AddObject(NewMaterialWrapper("Beta"));
    arguments.AddObject(NewMaterialWrapper("Gamma"));
    EXPECT_EQ("True/1 True/Alpha (Instance)/Alpha/True/True Beta,Beta,Gamma "
              "Beta (Instance),Beta (Instance),Gamma (Instance)/True Gamma,null 0/True Alpha "
              "NullReferenceException:material array is null/Alpha",
              CallStaticString("RendererProbes", "Materials", &arguments));
}

TEST(RendererBindings, SortingLightmapAndFlagsThroughScripts)
{
    RendererObject drawn;
    std::string result, logged;
    {
        LogCapture log;
        ScriptingArgumentList arguments;
        arguments.AddObject(GetOrCreateManagedWrapper(drawn.renderer));
        result = CallStaticString("RendererProbes", "Fields", &arguments);
        logged = log.Text();
    }
    // The sorting order is kept in 16 bits; a lightmap index past 255 reads
    // as none; the bounds come back by value.
    EXPECT_EQ("-25536 -1 3 -1 0.5,0.25,0.125,2 False/True/True/True/False/False 0.5,1,0/0.5,1,0 ''", result);
    EXPECT_EQ(1, CountOccurrences(logged, "Lightmap index must be less than 256"));
}

TEST(RendererBindings, DestroyedRenderersRaiseNullReference)
{
    {
        RendererObject drawn;
        ScriptingArgumentList arguments;
        arguments.AddObject(GetOrCreateManagedWrapper(drawn.renderer));
        CallStatic("RendererProbes", "Keep", &arguments);
    }
    EXPECT_EQ("NullReferenceException NullReferenceException NullReferenceException NullReferenceException True",
              CallStaticString("RendererProbes", "UseKept"));
}
