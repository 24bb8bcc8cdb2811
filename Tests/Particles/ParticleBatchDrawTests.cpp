#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/CameraDrawTestSupport.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
void ParticleBatchDrawRecordClasses()
{
    RegisterShaderClasses();
    RegisterMaterialClasses();
}
const bool kParticleBatchDrawClassesRecorded = AddTestClassRecorder(&ParticleBatchDrawRecordClasses);

// Particle systems drawn through the device's draw collector on a real
// OpenGL ES 2.0 context, 16 x 16 pixels, with identity view and projection.
class ParticleBatchDrawTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        SetExtraClassRecorder(&RecordParticleTestClasses);
        StartObjectEngine();
        GfxDeviceTest::SetUp();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        camera = AddComponent<Camera>(*MakeGameObject("camera"));
        camera->PostLoad(0);
        GetRenderManager().SetCurrentCamera(camera);
        device->InvalidateState();
    }
    void TearDown() override
    {
        ParticleSystem::CompletePendingUpdate();
        GetRenderManager().SetCurrentCamera(nullptr);
        DestroyAllObjects();
        GfxDeviceTest::TearDown();
    }
    // One still particle half a unit wide at x, drawn by its own renderer.
    ParticleSystemRenderer* OneParticleAt(float x)
    {
        Korva::GameObject* go = MakeGameObject("particle");
        // Half a unit in front of the camera, which looks down -z: the size
        // limit of a perspective camera grows with the distance.
        TransformOf(*go)->SetPosition(Vector3f(x, 0, -0.5f));
        ParticleSystem* ps = AddComponent<ParticleSystem>(*go);
        ps->GetSettings().playOnAwake = false;
        ps->m_ShapeModule.enabled = false;
        ps->m_InitialModule.startSpeed.SetScalar(0.0f);
        ps->m_InitialModule.startSize.SetScalar(0.5f);
        ps->m_InitialModule.startLifetime.SetScalar(100.0f);
        ps->m_EmissionModule.settings.rate.SetScalar(0.0f);
        ps->PostLoad(1);
        ParticleSystemRenderer* r = AddComponent<ParticleSystemRenderer>(*go);
        r->m_MaxParticleSize = 100.0f;
        ps->Emit(1);
        return r;
    }
    int CountGreen()
    {
        std::vector<uint8_t> rgba(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return CountPureGreen(rgba);
    }
    Camera* camera = nullptr;
};
} // namespace

// Two renderers of one run share one chunk and one batch, and each quad
// still covers its 4 x 4 pixels where its particle is.
TEST_F(ParticleBatchDrawTest, ARunOfRenderersDrawsItsQuadsInOneBatch)
{
    Shader* shader = static_cast<Shader*>(
        CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    ASSERT_TRUE(shader->SetShaderText("Shader \"Flat\" { SubShader { Pass { Cull Off ZTest Always "
                                      "SetTexture [_D] { constantColor (0,1,0,1) combine constant } } } }"));
    Korva::Material* material = Korva::Material::CreateMaterial(shader, 0);
    ParticleSystemRenderer* left = OneParticleAt(-0.5f);
    ParticleSystemRenderer* right = OneParticleAt(0.5f);
    device->SetProjectionMatrix(Matrix4x4f());
    device->SetViewMatrix(Matrix4x4f());
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1, 0);
    const VertexChannelMap* channels = material->SetPass(0, 0);
    ASSERT_NE(nullptr, channels);
    const int before = device->GetFrameStats().Get(GfxDeviceStats::kBatches);
    BatchRenderer batcher;
    batcher.Add(left, 0, channels, Matrix4x4f(), 0);
    batcher.Add(right, 0, channels, Matrix4x4f(), 0);
    batcher.Flush();
    EXPECT_EQ(1, device->GetFrameStats().Get(GfxDeviceStats::kBatches) - before);
    EXPECT_EQ(2 * 16, CountGreen());
    // Centres: x -0.5 and 0.5 are pixels 4 and 12, y 0 is pixel 8.
    EXPECT_EQ(0x00FF00FFu, Pixel(4, 8) | 0xFFu);
    EXPECT_EQ(0x00FF00FFu, Pixel(11, 7) | 0xFFu);
    EXPECT_EQ(0x000000FFu, Pixel(8, 8) | 0xFFu);
}
