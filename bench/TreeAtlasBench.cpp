// The tree billboard atlas refresh: after the viewing camera turns by more
// than a tenth of a degree the atlas clears its texture and draws every
// prototype's image into its area. Four prototypes of a 12-triangle box
// each, on a true ES 2.0 context; the floor is the clear of the whole
// texture through the atlas camera, the refresh's fixed part. The case
// reports the triangles one refresh draws. The two are also timed
// alternated in short shuffled rounds (bench/AlternatedPair.h), each side's
// run ending when the GL has finished its work.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Classes/ShaderTextureServices.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeImposterAtlas.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Tests/GfxDevice/OffscreenTarget.h"
#include "Tests/Terrain/TerrainTestSupport.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
// Builds one terrain scene on first use and lets three cases share it: the refresh, the clear that
// is its floor, and both alternated. A refresh turns the viewer and then asks the atlas to update,
// and the cases count the updates that really redrew, since a skipped one would make the time look
// too good. The turn counter is shared as well, because the atlas outlives each run.
const int kTreeAtlasBenchPrototypes = 4;

// Filled by TreeAtlasScene and kept for the process once complete. The device draws into the
// target's framebuffer, so the target has to live as long as the device is in use.
struct TreeAtlasBenchScene
{
    OffscreenTarget target;
    TerrainData* data = nullptr;
    Camera* viewer = nullptr;
    TreeImposterAtlas* atlas = nullptr;
    int triangles = 0;
};
// Stays null until a build has passed all its checks, so a case that finds it set can use every
// member.
TreeAtlasBenchScene* s_TreeAtlasScene = nullptr;

Mesh* TreeAtlasBenchBox()
{
    Mesh* mesh =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
    mesh->Reset();
    std::vector<Vector3f> v;
    // The bits of i pick the corner: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 is (1, 0, 1) and
    // corner 6 is (-1, 6, 1), so the box is 2 by 6 by 2 and stands on y = 0.
    for (int i = 0; i < 8; ++i)
        v.push_back(Vector3f(i & 1 ? 1.0f : -1.0f, i & 2 ? 6.0f : 0.0f, i & 4 ? 1.0f : -1.0f));
    const uint32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    mesh->SetVertices(v.data(), int(v.size()));
    mesh->SetIndices(faces, 36, 0, 0);
    mesh->RecalculateBounds();
    return mesh;
}

// Returns null after marking the state as skipped, so callers must check the result before using
// it.
TreeAtlasBenchScene* TreeAtlasScene(benchmark::State& state)
{
    if (s_TreeAtlasScene)
        return s_TreeAtlasScene;
    TreeAtlasBenchScene* s = new TreeAtlasBenchScene;
    std::string error;
    // Comes first because the graphics device created below needs a current GL context. On failure
    // nothing else has been built yet.
    if (!CreateOffscreenTarget(16, 16, OffscreenDepth::kDepth16, &s->target, &error))
    {
        state.SkipWithError(error.c_str());
        delete s;
        return nullptr;
    }
    StartTerrainEngine();
    GfxDeviceGLES20* device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
    SetGfxDevice(device);
    device->SetMainFramebuffer(s->target.framebuffer);
    InstallShaderTextureServices();
    InitializeBuiltinTextures();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 16, 16));

    s->data = MakeTerrainData(33, Vector3f(100, 20, 100), nullptr);
    Mesh* box = TreeAtlasBenchBox();
    Korva::Material* material = Korva::Material::CreateMaterialFromString(
        "Shader \"Bench/Tree\" { Properties { _Color (\"Color\", Color) = (0.1,0.3,0.1,1) } SubShader { Pass { "
        "SetTexture [_Dummy] { constantColor [_Color] combine constant } } } }",
        0);
    std::vector<TreePrototype> prototypes;
    for (int i = 0; i < kTreeAtlasBenchPrototypes; ++i)
    {
        Korva::GameObject& prefab = MakeTerrainTestObject("Bench Tree", Vector3f(0, 0, 0));
        static_cast<MeshFilter*>(AddComponentByClassID(prefab, MeshFilter::GetClassIDStatic(), nullptr, nullptr))
            ->SetMesh(box);
        Renderer* renderer = static_cast<Renderer*>(AddComponentByClassID(prefab, 23, nullptr, nullptr));
        // The slot has to exist before material 0 can be assigned to it.
        renderer->SetMaterialCount(1);
        renderer->SetMaterialID(PPtr<Korva::Material>(material), 0);
        TreePrototype p;
        p.prefab = PPtr<Korva::GameObject>(&prefab);
        prototypes.push_back(p);
    }
    s->data->GetTreeDatabase().SetTreePrototypes(prototypes);
    // Four prototypes share the one box of 36 indices, or 12 triangles, which makes 48 per
    // refresh.
    s->triangles = kTreeAtlasBenchPrototypes * int(box->GetPrimitiveCount());

    Korva::GameObject& eye = MakeTerrainTestObject("Bench Viewer", Vector3f(0, 10, -50));
    s->viewer = static_cast<Camera*>(AddComponentByClassID(eye, Camera::GetClassIDStatic(), nullptr, nullptr));
    s->atlas = new TreeImposterAtlas(s->data->GetTreeDatabase());
    if (!s->atlas->IsUsable())
    {
        state.SkipWithError("no render textures on this device");
        return nullptr;
    }
    s_TreeAtlasScene = s;
    return s;
}

// The viewer's turns so far. It carries over between runs and cases: the
// atlas remembers the last angle.
int s_TreeAtlasStep = 0;

// Turns the viewer by a degree back and forth so every update redraws.
void TreeAtlasBenchTurn(Camera& viewer, int step)
{
    Transform* t = static_cast<Transform*>(viewer.GetGameObjectPtr()->GetTransformPtr());
    // Odd steps give a yaw of 1 degree and even steps 0, so two consecutive steps always differ by
    // a full degree, well over the atlas's threshold.
    t->SetLocalEulerAngles(Vector3f(20, (step & 1) ? 1.0f : 0.0f, 0));
}

void TreeAtlasRefresh(benchmark::State& state)
{
    TreeAtlasBenchScene* s = TreeAtlasScene(state);
    if (!s)
        return;
    // A reference, so the count goes on where the last run stopped. Were it to restart at 0 after
    // a run that ended on an odd step, the first turn would repeat the angle of 1 degree and the
    // atlas would not redraw.
    int& step = s_TreeAtlasStep;
    int redrawn = 0;
    for (auto _ : state)
    {
        TreeAtlasBenchTurn(*s->viewer, ++step);
        redrawn += s->atlas->UpdateImages(*s->viewer) ? 1 : 0;
    }
    // Runs after the timed loop has ended, so the wait is not measured; it keeps this case's
    // pending GL work from spilling into the next one.
    glFinish();
    if (redrawn != int(state.iterations()))
    {
        const std::string why = "only " + std::to_string(redrawn) + " of " + std::to_string(state.iterations()) +
                                " updates redrew (camera " + (s->atlas->GetCamera() ? "yes" : "no") + ", texture " +
                                (s->atlas->GetTexture() ? "yes" : "no") + ")";
        state.SkipWithError(why.c_str());
    }
    state.counters["prototypes"] = double(kTreeAtlasBenchPrototypes);
    state.counters["triangles"] = double(s->triangles);
}
BENCHMARK(TreeAtlasRefresh)->Unit(benchmark::kMicrosecond);

void TreeAtlasRefreshFloor(benchmark::State& state)
{
    TreeAtlasBenchScene* s = TreeAtlasScene(state);
    if (!s)
        return;
    Camera* camera = s->atlas->GetCamera();
    // Covers the whole texture, whatever viewport an earlier refresh left on this shared camera.
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    for (auto _ : state)
    {
        camera->SetClearFlags(2);
        camera->Render(kRenderSetTarget | kRenderDontRestoreState, nullptr, std::string());
    }
    glFinish();
}
BENCHMARK(TreeAtlasRefreshFloor)->Unit(benchmark::kMicrosecond);

void TreeAtlasRefreshOverFloor(benchmark::State& state)
{
    TreeAtlasBenchScene* s = TreeAtlasScene(state);
    if (!s)
        return;
    Camera* camera = s->atlas->GetCamera();
    int& step = s_TreeAtlasStep;
    // Each side loops over its calls itself and counts as one call to RunAlternatedPair, so one
    // glFinish is spread over the whole batch. The counters divide by 1e3 * calls to get back to a
    // single refresh or clear: with 20 calls, by 20,000.
    const int calls = KorvaBenchCount(20, 1);
    int redrawn = 0, asked = 0;
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair(
            [&]
            {
                // Asked grows with every update over all rounds, so it can be compared with
                // redrawn once the pair is done.
                for (int i = 0; i < calls; ++i, ++asked)
                {
                    TreeAtlasBenchTurn(*s->viewer, ++step);
                    redrawn += s->atlas->UpdateImages(*s->viewer) ? 1 : 0;
                }
                // Inside the timed side, unlike in the single cases: the run includes its GL work,
                // and none of it is charged to the other side's next run.
                glFinish();
            },
            [&]
            {
                // Set again in every run because refreshes on the same camera come between the
                // clears.
                camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
                for (int i = 0; i < calls; ++i)
                {
                    camera->SetClearFlags(2);
                    camera->Render(kRenderSetTarget | kRenderDontRestoreState, nullptr, std::string());
                }
                glFinish();
            },
            KorvaBenchCount(31, 1), 1);
    if (redrawn != asked)
        state.SkipWithError(("only " + std::to_string(redrawn) + " of " + std::to_string(asked) + " updates redrew").c_str());
    // Per refresh or clear.
    SetAlternatedPairCounters(state, "ratio_to_floor", "refresh_us", "clear_us", pair, 1e3 * calls);
}
// One iteration is enough, as the rounds run inside it; further iterations would overwrite the
// pair and report only the last.
BENCHMARK(TreeAtlasRefreshOverFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

BENCHMARK_MAIN();
