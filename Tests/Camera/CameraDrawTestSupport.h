#pragma once

#include <vector>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

inline void RecordDrawTestClasses()
{
    RecordCameraTestClasses();
    RecordGeometryClasses();
    RegisterShaderClasses();
    RegisterMaterialClasses();
}

// A new active game object drawing the mesh with the material at the
// position and scale, queued to join the scene.
inline MeshRenderer* MakeMeshRendererObject(Mesh* mesh, Korva::Material* material, const Vector3f& position,
                                            const Vector3f& scale = Vector3f(1, 1, 1))
{
    Korva::GameObject* object = MakeGameObject("cube");
    Transform* t = TransformOf(*object);
    t->SetPosition(position);
    t->SetLocalScale(scale);
    MeshFilter* filter = AddComponent<MeshFilter>(*object);
    MeshRenderer* renderer = AddComponent<MeshRenderer>(*object);
    renderer->SetMaterialCount(1);
    renderer->SetMaterialID(PPtr<Korva::Material>(material), 0);
    filter->SetMesh(mesh);
    renderer->PostLoad(0);
    return renderer;
}

// A new active light of the type at the position and rotation.
inline Light* MakeLightObject(int type, const Vector3f& position, const Quaternionf& rotation, float intensity,
                              float range)
{
    Korva::GameObject* object = MakeGameObject("light");
    TransformOf(*object)->SetPosition(position);
    TransformOf(*object)->SetRotation(rotation);
    Light* light = AddComponent<Light>(*object);
    light->SetType(type);
    light->SetIntensity(intensity);
    light->SetRange(range);
    light->PostLoad(0);
    return light;
}

// A batch entry drawing a renderer's first subset moved x along the x axis.
inline BatchEntry BatchItemAt(BaseRenderer* r, float x)
{
    BatchEntry item;
    item.matrix.SetTranslate(Vector3f(x, 0, 0));
    item.renderer = r;
    item.subsetIndex = 0;
    item.transformType = 0;
    return item;
}

// Pixels of an RGBA read-back that are pure green (the flat colour the batch
// tests draw with).
inline int CountPureGreen(const std::vector<uint8_t>& rgba)
{
    int n = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        n += rgba[i + 1] == 255 && rgba[i] == 0;
    return n;
}

// Empties the scene's renderer table, which outlives a test's renderers.
inline void RemoveAllSceneRenderers()
{
    Scene& scene = GetScene();
    while (scene.GetNodeCount() > 0)
        scene.RemoveRenderer(scene.GetNodeCount() - 1);
}

// Makes a shader from its text and registers it under its name in the
// script mapper, where the engine looks its built-in shaders up by name as in
// the player. Fails on a missing text, a parse error or a shader this device
// cannot run.
inline ::testing::AssertionResult RegisterNamedShader(ScriptMapper& mapper, const char* name, const std::string& text)
{
    if (text.empty())
        return ::testing::AssertionFailure() << "no " << name << " in the sample data";
    Shader* shader =
        static_cast<Shader*>(CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    if (!shader->SetShaderText(text))
        return ::testing::AssertionFailure() << name << " does not parse";
    if (!shader->IsSupported())
        return ::testing::AssertionFailure() << name << " is not supported here";
    mapper.AddShader(shader, name);
    return ::testing::AssertionSuccess();
}

// Lets materials find their textures' device ids, dimensions and texel
// sizes as the player's start-up arranges; puts the previous services back
// when it goes.
class ScopedMaterialTextureServices
{
public:
    ScopedMaterialTextureServices() : m_Saved(Glimweave::GetTexEnvTextureServices())
    {
        Glimweave::TexEnvTextureServices services = m_Saved;
        services.getTextureID = [](Texture* t) { return t->GetTextureID(); };
        services.getDimension = [](Texture* t) { return t->GetDimension(); };
        services.getTexelSize = [](Texture* t, float out[4])
        {
            out[0] = t->GetTexelSizeX();
            out[1] = t->GetTexelSizeY();
            out[2] = float(t->GetGLWidth());
            out[3] = float(t->GetGLHeight());
        };
        Glimweave::SetTexEnvTextureServices(services);
    }
    ~ScopedMaterialTextureServices() { Glimweave::SetTexEnvTextureServices(m_Saved); }

private:
    Glimweave::TexEnvTextureServices m_Saved;
};

// A 16 x 16 device (or one of the size given) with one full-screen camera
// as the render manager's current camera.
class CameraDrawTest : public GfxDeviceTest
{
protected:
    explicit CameraDrawTest(int w = kWidth, int h = kHeight) : GfxDeviceTest(w, h) {}
    void SetUp() override
    {
        SetExtraClassRecorder(&RecordDrawTestClasses);
        StartObjectEngineWithClass(Camera::GetClassIDStatic());
        GfxDeviceTest::SetUp();
        // The render manager as graphics start-up makes it; the object
        // engine's start alone does not.
        InitializeRenderManager();
        GetRenderManager().SetWindowRect(Rectf(0, 0, float(width), float(height)));
        go = MakeGameObject("camera");
        camera = AddComponent<Camera>(*go);
        camera->PostLoad(0);
        GetRenderManager().SetCurrentCamera(camera);
        // The built-in textures of this test's device (the last test's
        // went with its objects), as graphics start-up makes them.
        InitializeBuiltinTextures();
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
