#pragma once

#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

inline void RecordDrawTestClasses()
{
    RecordCameraTestClasses();
    RecordGeometryClasses();
    RegisterShaderClasses();
    RegisterMaterialClasses();
}

// A 16 x 16 device with one full-screen camera as the render manager's
// current camera.
class CameraDrawTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        SetExtraClassRecorder(&RecordDrawTestClasses);
        StartObjectEngine();
        GfxDeviceTest::SetUp();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        go = MakeGameObject("camera");
        camera = AddComponent<Camera>(*go);
        camera->PostLoad(0);
        GetRenderManager().SetCurrentCamera(camera);
        device->InvalidateState();
    }
    void TearDown() override
    {
        GetRenderManager().SetCurrentCamera(nullptr);
        DisableAllCameras();
        DestroyAllObjects();
        GfxDeviceTest::TearDown();
    }
    Korva::Material* NewMaterial(const char* text)
    {
        Shader* shader = static_cast<Shader*>(
            CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        EXPECT_TRUE(shader->SetShaderText(text));
        return Korva::Material::CreateMaterial(shader, 0);
    }
    void Fill(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1};
        device->Clear(kGfxClearAll, color, 1, 0);
    }
    Korva::GameObject* go = nullptr;
    Camera* camera = nullptr;
};

