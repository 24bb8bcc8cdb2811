// The terrain engine's per-frame and rebuild costs: choosing, balancing
// and listing the patches of a 513 x 513 terrain for one camera (against the
// floor of visiting every finest patch's bounds once), and rebuilding one
// detail patch of 8 x 8 cells at four grass quads a cell (against the floor
// of writing as many vertices). The patch case reports the triangles its
// draw list holds. On the real device, the frames of a camera that walks
// over the terrain: each frame's patches chosen, queued as one-frame node
// renderers and drawn, their vertex buffers taken from the renderer's pool
// and rebuilt only for patches that start being drawn. The culling and the
// detail rebuild are also timed alternated with their floors in short
// shuffled rounds (bench/AlternatedPair.h).

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <string>
#include <vector>

#include "Classes/ShaderTextureServices.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Tests/GfxDevice/OffscreenTarget.h"

#include "Runtime/Terrain/PatchMeshes.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPatchRenderer.h"
#include "Tests/Terrain/TerrainTestSupport.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
float TerrainBenchHills(float u, float v)
{
    return 0.3f + 0.2f * std::sin(u * 17.0f) * std::cos(v * 13.0f) + 0.05f * std::sin(u * 90.0f + v * 70.0f);
}

TerrainData* TerrainBenchData()
{
    static TerrainData* data = nullptr;
    if (!data)
    {
        StartTerrainEngine();
        data = MakeTerrainData(513, Vector3f(1024, 200, 1024), &TerrainBenchHills);
    }
    return data;
}

TerrainCameraView TerrainBenchView()
{
    TerrainCameraView view;
    view.position = Vector3f(300, 120, 200);
    view.fieldOfView = 60;
    view.nearClip = 0.3f;
    view.pixelHeight = 960;
    return view;
}

// The patches chosen, balanced and listed for the bench's view.
struct PatchCulling
{
    TerrainPatchRenderer renderer{PPtr<TerrainData>(TerrainBenchData()), Vector3f(0, 0, 0), -1};
    const TerrainCameraView view = TerrainBenchView();
    std::vector<TerrainPatchDraw> draws;
    void operator()()
    {
        draws.clear();
        renderer.SelectPatches(view, 0, 5.0f, 1000.0f);
        renderer.BalanceWithNeighbors();
        renderer.Render(draws);
        benchmark::DoNotOptimize(draws.data());
    }
};

// The floor: every finest patch's bounds visited once.
struct PatchBoundsVisit
{
    std::vector<AABB> bounds;
    const Vector3f p = TerrainBenchView().position;
    PatchBoundsVisit()
    {
        const Heightmap& map = TerrainBenchData()->GetHeightmap();
        const int count = 1 << map.GetLevels();
        for (int y = 0; y < count; ++y)
            for (int x = 0; x < count; ++x)
                bounds.push_back(map.GetPatchBounds(x, y, 0));
    }
    void operator()()
    {
        float total = 0;
        for (const AABB& b : bounds)
        {
            float d2 = 0;
            for (int axis = 0; axis < 3; ++axis)
            {
                const float o = std::fabs(p[axis] - b.m_Center[axis]) - b.m_Extent[axis];
                if (o > 0)
                    d2 += o * o;
            }
            total += d2;
        }
        benchmark::DoNotOptimize(total);
    }
};

void TerrainPatchCulling(benchmark::State& state)
{
    PatchCulling culling;
    for (auto _ : state)
        culling();
    size_t triangles = 0;
    for (const TerrainPatchDraw& d : culling.draws)
        triangles += GetPatchIndices(culling.renderer.GetNodes()[size_t(d.node)].edgeMask & 15).size() / 3;
    state.counters["patches"] = double(culling.draws.size());
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(TerrainPatchCulling)->Unit(benchmark::kMicrosecond);

void TerrainPatchCullingFloor(benchmark::State& state)
{
    PatchBoundsVisit visit;
    for (auto _ : state)
        visit();
}
BENCHMARK(TerrainPatchCullingFloor)->Unit(benchmark::kMicrosecond);

struct TerrainBenchDetails
{
    TerrainData* data;
    Texture2D* texture;
};

TerrainBenchDetails& TerrainBenchDetailData()
{
    static TerrainBenchDetails d{nullptr, nullptr};
    if (d.data)
        return d;
    d.data = TerrainBenchData();
    d.texture = static_cast<Texture2D*>(
        CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    d.texture->Reset();
    d.texture->InitStorage(4, 4, kTexFormatRGBA32, 0, 1);
    DetailDatabase& details = d.data->GetDetailDatabase();
    details.SetDetailResolution(512, 8);
    DetailPrototype grass;
    grass.prototypeTexture = PPtr<Texture2D>(d.texture);
    grass.renderMode = 0;
    details.SetDetailPrototypes({grass});
    details.RefreshPrototypes();
    std::vector<int> cells(8 * 8, 4);
    details.SetLayers(80, 80, 8, 8, 0, cells.data());
    return d;
}

void BuildDetailPatch(DetailPatchGeometry& g)
{
    TerrainBenchDetailData().data->GetDetailDatabase().BuildPatchGeometry(10, 10, 1024, 1024, 0, 1.0f, g);
    benchmark::DoNotOptimize(g.positions.data());
}

// The floor: writing as many vertices.
void WriteDetailVertices(std::vector<Vector3f>& positions)
{
    const size_t vertices = 8 * 8 * 4 * 4;
    positions.clear();
    for (size_t i = 0; i < vertices; ++i)
        positions.push_back(Vector3f(float(i), 0, 0));
    benchmark::DoNotOptimize(positions.data());
}

void TerrainDetailPatchRebuild(benchmark::State& state)
{
    DetailPatchGeometry g;
    for (auto _ : state)
        BuildDetailPatch(g);
    state.counters["vertices"] = double(g.positions.size());
}
BENCHMARK(TerrainDetailPatchRebuild)->Unit(benchmark::kMicrosecond);

void TerrainDetailPatchFloor(benchmark::State& state)
{
    std::vector<Vector3f> positions;
    for (auto _ : state)
        WriteDetailVertices(positions);
}
BENCHMARK(TerrainDetailPatchFloor)->Unit(benchmark::kMicrosecond);

void TerrainOverFloors(benchmark::State& state)
{
    PatchCulling culling;
    PatchBoundsVisit visit;
    DetailPatchGeometry g;
    std::vector<Vector3f> positions;
    const int rounds = KorvaBenchCount(31, 1);
    AlternatedPairResult cull, detail;
    for (auto _ : state)
    {
        cull = RunAlternatedPair(culling, visit, rounds, KorvaBenchCount(200, 1));
        detail = RunAlternatedPair([&] { BuildDetailPatch(g); }, [&] { WriteDetailVertices(positions); }, rounds,
                                   KorvaBenchCount(200, 1));
    }
    SetAlternatedPairCounters(state, "culling_over_floor", "culling_us", "bounds_visit_us", cull, 1e3);
    SetAlternatedPairCounters(state, "detail_over_floor", "detail_us", "vertex_write_us", detail, 1e3);
}
BENCHMARK(TerrainOverFloors)->Unit(benchmark::kMillisecond)->Iterations(1);

struct TerrainBenchDevice
{
    OffscreenTarget target;
    Korva::Material* material = nullptr;
};

TerrainBenchDevice* TerrainBenchDeviceScene(benchmark::State& state)
{
    static TerrainBenchDevice* s = nullptr;
    if (s)
        return s;
    TerrainBenchData();
    TerrainBenchDevice* made = new TerrainBenchDevice;
    std::string error;
    if (!CreateOffscreenTarget(64, 64, OffscreenDepth::kDepth16, &made->target, &error))
    {
        state.SkipWithError(error.c_str());
        delete made;
        return nullptr;
    }
    GfxDeviceGLES20* device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
    SetGfxDevice(device);
    device->SetMainFramebuffer(made->target.framebuffer);
    InstallShaderTextureServices();
    InitializeBuiltinTextures();
    made->material = Korva::Material::CreateMaterialFromString(
        "Shader \"Bench/Terrain\" { SubShader { Pass { SetTexture [_Dummy] { constantColor (1,1,1,1) combine "
        "constant } } } }",
        0);
    s = made;
    return s;
}

// One frame per iteration along a path of 32 camera positions: patches
// chosen, balanced and listed, queued (base map material: one renderer a
// patch) and every queued renderer drawn, then the frame's renderers
// destroyed.
void TerrainPatchFrames(benchmark::State& state)
{
    TerrainBenchDevice* scene = TerrainBenchDeviceScene(state);
    if (!scene)
        return;
    TerrainPatchRenderer renderer(PPtr<TerrainData>(TerrainBenchData()), Vector3f(0, 0, 0), -1);
    IntermediateRenderers& queued = GetSceneIntermediateRenderers();
    const VertexChannelMap* channels = scene->material->SetPass(0);
    TerrainCameraView view = TerrainBenchView();
    std::vector<TerrainPatchDraw> draws;
    int step = 0;
    size_t patches = 0, frames = 0;
    for (auto _ : state)
    {
        const float t = float(step++ % 32) / 32.0f;
        view.position = Vector3f(100 + 800 * t, 120, 200 + 600 * t);
        draws.clear();
        renderer.SelectPatches(view, 0, 5.0f, 0.0f);
        renderer.BalanceWithNeighbors();
        renderer.Render(draws);
        renderer.QueueDraws(draws, nullptr, 0, false, scene->material);
        for (size_t i = 0; i < queued.GetCount(); ++i)
            queued.GetNodes()[i].renderer->Render(0, *channels);
        queued.Resize(0);
        glFinish();
        patches += draws.size();
        ++frames;
    }
    state.counters["patches"] = frames ? double(patches) / double(frames) : 0.0;
    state.counters["buffers"] = double(renderer.GetCreatedBufferCount());
}
BENCHMARK(TerrainPatchFrames)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
