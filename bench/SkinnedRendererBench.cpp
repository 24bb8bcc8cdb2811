// The per-frame skinning step of 50 skinned mesh renderers of 1,000 vertices
// (position and normal, two bones per vertex): bone matrices from the bone
// transforms, the skin records, the mapping of each renderer's vertex
// buffer on the real OpenGL ES 2.0 device and the deformation, on one
// thread; against the bare skinning call over the same records into plain
// memory (the floor). Vertices per second; the two are also timed
// alternated in short shuffled rounds (bench/AlternatedPair.h).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Tests/GfxDevice/OffscreenTarget.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
// Builds one shared scene of skinned renderers on first use and times how long a frame of skinning
// them takes. RendererFrame turns each tip transform and lets SkinAllVisible do the whole engine
// step, while BareFrame fills its own matrices and calls SkinMesh on records that read the same
// meshes. GetScene has to succeed before either frame is made, since both reach their objects
// through the Scene it returns. Two benchmarks report vertices per second, and the third runs both
// frames against each other for a ratio.
const int kRenderers = 50;
const int kVertices = 1000;

// The cast is unchecked and relies on the class ID being T's own. The class must already be
// registered, so GetScene creates objects only after its registration steps. The caller gets a raw
// pointer, and nothing in this bench destroys the object.
template <class T> T* NewObject()
{
    T* o = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    o->Reset();
    return o;
}

// The Transform is attached before activation, and TransformOf relies on it being there.
Korva::GameObject* NewGameObject(const char* name)
{
    Korva::GameObject* go = NewObject<Korva::GameObject>();
    go->SetName(name);
    go->PostLoad(4);
    go->AttachComponent(*NewObject<Transform>());
    go->Activate();
    return go;
}

Transform* TransformOf(Korva::GameObject& go)
{
    return static_cast<Transform*>(go.GetTransformPtr());
}

void BuildMesh(Mesh& mesh, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<Vector3f> p(kVertices), n(kVertices, Vector3f(0, 1, 0));
    std::vector<BoneInfluence> skin(kVertices);
    for (int i = 0; i < kVertices; ++i)
    {
        p[size_t(i)] = Vector3f(u(rng), u(rng) + 1, u(rng));
        skin[size_t(i)].boneIndex[0] = 0;
        skin[size_t(i)].boneIndex[1] = 1;
        // u gives -1 to 1, so the first weight lies between 0.25 and 0.75 and the second takes the
        // rest: a draw of 0.5 gives 0.625 and 0.375. Both bones therefore pull on every vertex and
        // the weights sum to 1.
        skin[size_t(i)].weight[0] = 0.5f + 0.5f * u(rng) * 0.5f;
        skin[size_t(i)].weight[1] = 1 - skin[size_t(i)].weight[0];
    }
    std::vector<uint32_t> tris;
    // The i + 2 test keeps the last triangle inside the mesh: 1,000 vertices give 333 triangles
    // from 999 indices, and vertex 999 belongs to none.
    for (uint32_t i = 0; i + 2 < uint32_t(kVertices); i += 3)
        tris.insert(tris.end(), {i, i + 1, i + 2});
    mesh.SetVertices(p.data(), kVertices);
    mesh.SetNormals(n.data(), kVertices);
    mesh.SetIndices(tris.data(), int(tris.size()), 0, kPrimitiveTriangles);
    Matrix4x4f poses[2];
    // Cancels the tip's rest position of (0, 1, 0) from GetScene; change the two together, or an
    // unrotated tip will already shift its vertices.
    poses[1].SetTranslate(Vector3f(0, -1, 0));
    mesh.SetBindposes(poses, 2);
    mesh.SetBoneWeights(skin.data(), kVertices);
    mesh.RecalculateBounds();
}

// The three vectors are filled together, so index r stands for the same skinned object in each.
struct Scene
{
    OffscreenTarget target;
    std::vector<SkinnedMeshRenderer*> renderers;
    std::vector<Mesh*> meshes;
    std::vector<Transform*> tips;
};

// Set only once the scene is complete, so a failed set-up leaves it null and the next benchmark
// tries again.
Scene* s_Scene = nullptr;

// Returns null after marking the state as skipped, so callers must test the result before their
// loop. A scene that was built stays until the process ends.
Scene* GetScene(benchmark::State& state)
{
    if (s_Scene)
        return s_Scene;
    Scene* s = new Scene;
    std::string error;
    if (!CreateOffscreenTarget(16, 16, OffscreenDepth::kDepth16, &s->target, &error))
    {
        state.SkipWithError(error.c_str());
        delete s;
        return nullptr;
    }
    // The order matters: the offscreen target comes before the device, and the classes are
    // recorded, then initialised, before NewObject creates the first one by its class ID.
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterPlayerClassModule();
    RegisterModuleCallbacks(&RecordGeometryClasses, nullptr);
    RegisterModuleCallbacks(&RegisterCameraClasses, nullptr);
    RecordAllClassEntries();
    InitializeRecordedClasses();
    SetGfxDevice(CreateGfxDeviceGLES20());

    std::mt19937 rng(7);
    for (int r = 0; r < kRenderers; ++r)
    {
        Korva::GameObject* go = NewGameObject("skinned");
        Korva::GameObject* root = NewGameObject("root");
        Korva::GameObject* tip = NewGameObject("tip");
        TransformOf(*root)->Reparent(TransformOf(*go));
        TransformOf(*tip)->Reparent(TransformOf(*root));
        TransformOf(*tip)->SetLocalPosition(Vector3f(0, 1, 0));
        Mesh* mesh = NewObject<Mesh>();
        BuildMesh(*mesh, rng);
        SkinnedMeshRenderer* renderer = NewObject<SkinnedMeshRenderer>();
        go->AttachComponent(*renderer);
        renderer->SetMesh(PPtr<Mesh>(mesh));
        // The order must match BuildMesh, whose bone index 0 and bind pose 0 mean the root and 1
        // the tip.
        renderer->SetBones({PPtr<Transform>(TransformOf(*root)), PPtr<Transform>(TransformOf(*tip))});
        renderer->SetQuality(2);
        // No camera culls here, so each renderer is told directly that it is visible; otherwise
        // SkinAllVisible would have nothing to work on.
        renderer->BecameVisible();
        s->renderers.push_back(renderer);
        s->meshes.push_back(mesh);
        s->tips.push_back(TransformOf(*tip));
    }
    s_Scene = s;
    return s;
}

// The renderers' frame: the bones moved, as an animation would move them,
// and every visible renderer skinned.
struct RendererFrame
{
    Scene* s;
    float angle = 0;
    void operator()()
    {
        angle += 0.01f;
        // (0, 0, sin a, cos a) has length 1 for any angle and turns by 2a about z, so a step of
        // 0.01 adds 0.02 radians per frame.
        for (Transform* tip : s->tips)
            tip->SetLocalRotation(Quaternionf(0, 0, std::sin(angle), std::cos(angle)));
        SkinnedMeshRenderer::SkinAllVisible();
    }
};

// The floor's frame: the same records skinned into plain memory.
struct BareFrame
{
    // The records point into the two vectors below and into the scene's meshes, so none of these
    // may be resized after the constructor. A copied BareFrame would still write to the buffers of
    // the first.
    std::vector<SkinMeshInfo> records = std::vector<SkinMeshInfo>(kRenderers);
    std::vector<std::vector<uint8_t>> destinations = std::vector<std::vector<uint8_t>>(kRenderers);
    std::vector<Matrix4x4f> matrices = std::vector<Matrix4x4f>(size_t(kRenderers) * 2);
    float angle = 0;

    explicit BareFrame(Scene* s)
    {
        for (int r = 0; r < kRenderers; ++r)
        {
            Mesh& mesh = *s->meshes[size_t(r)];
            SkinMeshInfo& info = records[size_t(r)];
            info.Clear();
            const VertexData& vd = mesh.GetVertexData();
            info.bonesPerVertex = 2;
            info.influences = mesh.GetSkin(2);
            info.boneCount = 2;
            // Each record owns two neighbouring matrices: record 3 uses 6 and 7.
            info.matrices = &matrices[size_t(r) * 2];
            info.source = vd.GetDataPtr() + vd.GetStream(0).offset;
            // The output keeps the layout of the mesh's stream 0, with the normal after the three
            // position floats, at byte 12.
            info.sourceStride = info.destinationStride = int(vd.GetStream(0).stride);
            info.hasNormals = true;
            info.normalOffset = 12;
            info.vertexCount = kVertices;
            destinations[size_t(r)].resize(size_t(info.sourceStride) * kVertices);
            info.destination = destinations[size_t(r)].data();
        }
    }
    void operator()()
    {
        angle += 0.01f;
        for (int r = 0; r < kRenderers; ++r)
        {
            // Only the tip's matrix, the odd slot, is rewritten, straight from the angle. The
            // transform hierarchy and the bind poses are left out, as they belong to the
            // renderer's cost and not to the floor.
            matrices[size_t(r) * 2 + 1].SetTR(Vector3f(0, 1, 0), Quaternionf(0, 0, std::sin(angle), std::cos(angle)));
            SkinMesh(records[size_t(r)]);
        }
        benchmark::DoNotOptimize(destinations[0].data());
    }
};

// With fewer than 50 renderers in the list a frame would skin less, while the item count still
// assumes them all, so the benchmark is skipped instead.
bool AllVisible(benchmark::State& state)
{
    if (SkinnedMeshRenderer::GetVisibleList().size() == size_t(kRenderers))
        return true;
    state.SkipWithError("the renderers are not in the visible list");
    return false;
}

void BM_SkinnedRendererUpdate(benchmark::State& state)
{
    Scene* s = GetScene(state);
    if (!s || !AllVisible(state))
        return;
    RendererFrame frame{s};
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kRenderers * kVertices);
}

// Needs the scene only for its meshes, so the visible list is not checked.
void BM_BareSkinningCall(benchmark::State& state)
{
    Scene* s = GetScene(state);
    if (!s)
        return;
    BareFrame frame(s);
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kRenderers * kVertices);
}

void BM_SkinnedRendererOverBareCall(benchmark::State& state)
{
    Scene* s = GetScene(state);
    if (!s || !AllVisible(state))
        return;
    RendererFrame frame{s};
    BareFrame bare(s);
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair(frame, bare, KorvaBenchCount(31, 1), KorvaBenchCount(50, 1));
    SetAlternatedPairCounters(state, "ratio_to_floor", "renderers_us", "bare_us", pair, 1e3);
}
} // namespace

BENCHMARK(BM_SkinnedRendererUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSkinningCall)->Unit(benchmark::kMicrosecond);
// RunAlternatedPair repeats the frames itself, so one iteration is enough; another would only
// replace the result in pair.
BENCHMARK(BM_SkinnedRendererOverBareCall)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
