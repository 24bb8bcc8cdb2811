#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Textures/TextureClasses.h"
#include "Tests/Core/Objects/ObjectTestSupport.h"

// Cameras leave the render manager when disabled, as the engine's object
// destruction does before it deletes them.
inline void DisableAllCameras()
{
    dynamic_array<Object*> cameras(kMemTempAlloc);
    FindObjectsOfClass(Camera::GetClassIDStatic(), &cameras, false);
    for (Object* camera : cameras)
        static_cast<Camera*>(camera)->SetEnabled(false);
}

// The object model with the player's and the camera module's classes: the
// render manager, the scene and the light manager exist as at engine start.
inline void RecordCameraTestClasses()
{
    RecordPlayerClassEntries();
    RegisterTextureClasses();
    RegisterCameraClasses();
}

class CameraObjectTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        SetExtraClassRecorder(&RecordCameraTestClasses);
        ObjectModelTest::SetUp();
        ASSERT_TRUE(HasRenderManager());
        GetRenderManager().SetWindowRect(Rectf(0, 0, 200, 100));
    }
    void TearDown() override
    {
        // The scene outlives the test's renderers: empty it.
        Scene& scene = GetScene();
        while (scene.IsLocked())
            scene.SetLocked(false);
        SetGameManagerAtIndex(kSceneSettings, nullptr);
        scene.CleanupOcclusionData();
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        DisableAllCameras();
        ObjectModelTest::TearDown();
    }

    // A camera on an active game object at a position, enabled and in the
    // render manager.
    Camera* MakeCamera(const char* name, const Vector3f& position = Vector3f(0, 0, 0), float depth = 0.0f)
    {
        Korva::GameObject* go = MakeGameObject(name);
        TransformOf(*go)->SetPosition(position);
        Camera* camera = AddComponent<Camera>(*go);
        camera->SetDepth(depth);
        camera->PostLoad(0);
        return camera;
    }

    Light* MakeLight(int type, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Korva::GameObject* go = MakeGameObject("light");
        TransformOf(*go)->SetPosition(position);
        Light* light = AddComponent<Light>(*go);
        light->SetType(type);
        light->PostLoad(0);
        return light;
    }
};

// A renderer of the tests: a world box, a layer, and the visibility
// messages it got.
class TestRenderer : public BaseRenderer
{
public:
    TestRenderer(const AABB& bounds, int layer = 0) : m_Bounds(bounds), m_Layer(layer)
    {
        m_TransformInfo.worldAABB = bounds;
        m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), bounds.m_Extent);
        m_TransformInfo.worldMatrix.SetTranslate(bounds.m_Center);
    }
    AABB GetWorldAABB() override { return m_Bounds; }
    int GetLayer() const override { return m_Layer; }
    void UpdateTransformInfo() override { ++updates; }
    void BecameVisible() override { events.push_back("visible"); }
    void BecameInvisible() override { events.push_back("invisible"); }

    AABB m_Bounds;
    int m_Layer;
    int updates = 0;
    std::vector<std::string> events;
};
