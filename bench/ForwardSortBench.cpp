// The forward loop's order and draws over 5,000 pass items:
// - BM_ForwardOpaqueSort / BM_ForwardTransparentSort: the loop's sort into
//   its two orders over records of a few queues, layers, lightmaps and
//   material slots, against BM_BareKeySort, one precomputed word per item
//   (the floor);
// - BM_ForwardLoopDispatch: the camera's frame from a cull made once (its
//   target set-up, then the forward loop's pass items, sort, pass set-up
//   and the renderers' draws through the device) over 5,000 mesh
//   renderers of four meshes and four materials of two shaders, on the
//   real OpenGL ES 2.0 device into a 64x64 target, against
//   BM_BareSortAndGLDispatch: std::sort of precomputed keys and a plain GLES
//   2.0 loop making the same draws with programs of the same text and
//   buffers of the same vertices (the floor), measured first so that the
//   loop's case reports "ratio_to_floor" (wall time per frame).
// Both dispatch cases clear the target first and end with glFinish, so
// rasterisation is part of the figures; both report their draw and triangle
// counts, which must agree.
#include <benchmark/benchmark.h>

#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "Platform/OpenGLES/GLESContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/TextureClasses.h"
#include "Tests/GfxDevice/OffscreenTarget.h"

namespace
{
const int kItems = 5000;

// Records spread over a few queues, sorting layers, lightmaps and material
// slots at random distances; one or two passes each.
struct SortScene
{
    RenderObjectDataList objects;
    std::vector<ForwardPassItem> items;
    std::vector<uint64_t> keys;

    SortScene()
    {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> small(0, 3);
        std::uniform_real_distribution<float> dist(-1000.0f, 0.0f);
        while (int(items.size()) < kItems)
        {
            RenderObjectData r;
            r.queue = int16_t(2000 + 50 * small(rng));
            r.sortingKey = uint32_t(small(rng) == 0 ? 1 : 0);
            r.lightmapIndex = uint16_t(small(rng) == 0 ? 255 : small(rng));
            r.materialIndex = int16_t(small(rng));
            r.distance = dist(rng);
            const int object = int(objects.size());
            objects.push_back(r);
            const int passes = 1 + (small(rng) == 0 ? 1 : 0);
            for (int p = 0; p < passes && int(items.size()) < kItems; ++p)
                items.push_back({object, uint32_t(p) | (p == 0 ? 1u << 24 : 0u) | (passes > 1 ? 1u << 25 : 0u)});
        }
        for (const ForwardPassItem& item : items)
        {
            const RenderObjectData& r = objects[size_t(item.objectIndex)];
            keys.push_back((uint64_t(r.sortingKey) << 48) | (uint64_t(uint16_t(r.queue)) << 32) |
                           (uint64_t(r.lightmapIndex) << 16) | uint64_t(item.objectIndex));
        }
    }
};

const SortScene& Scene()
{
    static const SortScene scene;
    return scene;
}

// Sorts copies of the scene's items into one of the loop's orders, as the
// loop sorts them; the first copy is checked against a sort by the order's
// comparator.
template <bool (*Less)(const RenderObjectDataList&, const ForwardPassItem&, const ForwardPassItem&)>
void BM_ForwardSort(benchmark::State& state)
{
    const SortScene& s = Scene();
    const bool opaque = Less == &ForwardOpaqueLess;
    std::vector<ForwardPassItem> expected = s.items;
    std::sort(expected.begin(), expected.end(),
              [&](const ForwardPassItem& a, const ForwardPassItem& b) { return Less(s.objects, a, b); });
    std::vector<ForwardPassItem> sorted = s.items;
    SortForwardPassItems(s.objects, sorted, opaque);
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i].objectIndex != expected[i].objectIndex || sorted[i].flags != expected[i].flags)
        {
            state.SkipWithError("the loop's sort differs from its comparator's order");
            return;
        }
    for (auto _ : state)
    {
        std::vector<ForwardPassItem> items = s.items;
        SortForwardPassItems(s.objects, items, opaque);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK_TEMPLATE(BM_ForwardSort, &ForwardOpaqueLess)->Name("BM_ForwardOpaqueSort");
BENCHMARK_TEMPLATE(BM_ForwardSort, &ForwardTransparentLess)->Name("BM_ForwardTransparentSort");

// The floor: the same number of items sorted by one precomputed word.
void BM_BareKeySort(benchmark::State& state)
{
    const SortScene& s = Scene();
    for (auto _ : state)
    {
        std::vector<uint64_t> keys = s.keys;
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BareKeySort);

// Each order's sort and the bare key sort alternated in short shuffled
// rounds (bench/AlternatedPair.h): the median of the rounds' ratios.
template <bool (*Less)(const RenderObjectDataList&, const ForwardPassItem&, const ForwardPassItem&)>
void BM_ForwardSortOverBare(benchmark::State& state)
{
    const SortScene& s = Scene();
    const bool opaque = Less == &ForwardOpaqueLess;
    std::vector<ForwardPassItem> items;
    std::vector<uint64_t> keys;
    const auto loop = [&]
    {
        items = s.items;
        SortForwardPassItems(s.objects, items, opaque);
        benchmark::DoNotOptimize(items.data());
    };
    const auto bare = [&]
    {
        keys = s.keys;
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    };
    AlternatedPairResult result;
    for (auto _ : state)
        result = RunAlternatedPair(loop, bare, KorvaBenchCount(41, 1), KorvaBenchCount(20, 1));
    state.counters["ratio_to_bare"] = result.ratio;
    state.counters["sort_us"] = result.firstNs / 1000;
    state.counters["bare_us"] = result.secondNs / 1000;
}
BENCHMARK_TEMPLATE(BM_ForwardSortOverBare, &ForwardOpaqueLess)->Name("BM_ForwardOpaqueSortOverBare")->Iterations(1);
BENCHMARK_TEMPLATE(BM_ForwardSortOverBare, &ForwardTransparentLess)
    ->Name("BM_ForwardTransparentSortOverBare")
    ->Iterations(1);

// ---- Dispatch ---------------------------------------------------------------

const int kTargetSize = 64;
const int kMeshKinds = 4;
const int kMaterials = 4;

// The programs' shared GLSL text; the two shaders differ in their colour's
// precision only, so that they are two programs of equal cost.
std::string ProgramText(const char* precision)
{
    return std::string("!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                       "#ifdef FRAGMENT\nuniform ") +
           precision + " vec4 _Color;\nvoid main() { gl_FragColor = _Color; }\n#endif\n";
}

std::string ShaderText(int index, const std::string& program)
{
    return "Shader \"Bench/Forward " + std::to_string(index) +
           "\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) } SubShader { Pass { Program \"vp\" { "
           "SubProgram \"gles \" { \"" +
           program + "\" } } } } }";
}

template <class T> T* NewObject()
{
    T* o = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    o->Reset();
    return o;
}

Transform* TransformOf(Korva::GameObject& go)
{
    return static_cast<Transform*>(go.GetTransformPtr());
}

Korva::GameObject* NewGameObject(const char* name, const Vector3f& position)
{
    Korva::GameObject* go = NewObject<Korva::GameObject>();
    go->SetName(name);
    go->PostLoad(4);
    Transform* t = NewObject<Transform>();
    go->AttachComponent(*t);
    go->Activate();
    t->SetPosition(position);
    return go;
}

// The floor's own copy of one mesh: the same interleaved vertices and
// sub-mesh indices in buffers of its own.
struct BareMesh
{
    GLuint vertices = 0, indices = 0;
    GLsizei stride = 0, indexCount = 0;
    GLintptr positionOffset = 0, firstByte = 0;
};

// The floor's own program of one shader's text.
struct BareProgram
{
    GLuint program = 0;
    GLint mvp = -1, color = -1;
};

GLuint CompileStage(GLenum type, const std::string& source)
{
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

BareProgram LinkBareProgram(const std::string& glsl)
{
    // The text holds both stages behind the VERTEX / FRAGMENT switches.
    const std::string body = glsl.substr(glsl.find('\n') + 1);
    BareProgram p;
    p.program = glCreateProgram();
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, "#define VERTEX\n" + body);
    const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, "precision mediump float;\n#define FRAGMENT\n" + body);
    glAttachShader(p.program, vs);
    glAttachShader(p.program, fs);
    glBindAttribLocation(p.program, 0, "_glesVertex");
    glLinkProgram(p.program);
    GLint linked = 0;
    glGetProgramiv(p.program, GL_LINK_STATUS, &linked);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!linked)
    {
        glDeleteProgram(p.program);
        p.program = 0;
        return p;
    }
    p.mvp = glGetUniformLocation(p.program, "glstate_matrix_mvp");
    p.color = glGetUniformLocation(p.program, "_Color");
    return p;
}

struct DispatchScene
{
    OffscreenTarget target;
    GfxDeviceGLES20* device = nullptr;
    Camera* camera = nullptr;
    CameraCullOutput cull;
    Mesh* meshes[kMeshKinds] = {};
    Korva::Material* materials[kMaterials] = {};
    ColorRGBAf colors[kMaterials];
    // Per renderer: its mesh kind, material and the MVP matrix the floor uses.
    std::vector<int> meshOf, materialOf;
    std::vector<Matrix4x4f> mvps;
    // The floor's objects and its sort keys (material, mesh, renderer).
    BareMesh bareMeshes[kMeshKinds];
    BareProgram barePrograms[2];
    std::vector<uint64_t> keys;
    int triangles = 0;
};

DispatchScene* s_Dispatch = nullptr;

int LoopFrame(DispatchScene& s, int& triangles);
void BeginLoopFrames(DispatchScene& s);
int BareFrame(const DispatchScene& s, int& triangles);
void BeginBareFrames(const DispatchScene& s);
void EndBareFrames();

bool FailScene(benchmark::State& state, DispatchScene* s, const char* why)
{
    state.SkipWithError(why);
    delete s;
    return false;
}

// The object model, the device on a 64x64 target, the camera and the
// renderers, made once; null (with the reason in the benchmark's error)
// when anything is missing.
DispatchScene* GetDispatchScene(benchmark::State& state)
{
    if (s_Dispatch)
        return s_Dispatch;
    DispatchScene* s = new DispatchScene;
    std::string error;
    if (!CreateOffscreenTarget(kTargetSize, kTargetSize, OffscreenDepth::kDepth16, &s->target, &error))
    {
        FailScene(state, s, error.c_str());
        return nullptr;
    }
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterPlayerClassModule();
    RegisterModuleCallbacks(&RecordGeometryClasses, nullptr);
    RegisterModuleCallbacks(&RegisterTextureClasses, nullptr);
    RegisterModuleCallbacks(&RegisterCameraClasses, nullptr);
    RegisterModuleCallbacks(&RegisterShaderClasses, nullptr);
    RegisterModuleCallbacks(&RegisterMaterialClasses, nullptr);
    RecordAllClassEntries();
    InitializeRecordedClasses();

    s->device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
    SetGfxDevice(s->device);
    s->device->SetMainFramebuffer(s->target.framebuffer);
    s->device->SetViewport(0, 0, kTargetSize, kTargetSize);
    InstallRenderLoopHooks();
    if (!HasRenderManager())
    {
        FailScene(state, s, "no render manager");
        return nullptr;
    }
    GetRenderManager().SetWindowRect(Rectf(0, 0, kTargetSize, kTargetSize));
    // Every item is its own draw, as in the floor.
    BuildSettings* build = static_cast<BuildSettings*>(
        CreateObjectFromClassID(BuildSettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    build->Reset();
    build->enableDynamicBatching = false;
    SetGameManagerAtIndex(kBuildSettings, build);

    const std::string programs[2] = {ProgramText("lowp"), ProgramText("mediump")};
    Shader* shaders[2];
    for (int i = 0; i < 2; ++i)
    {
        shaders[i] = NewObject<Shader>();
        if (!shaders[i]->SetShaderText(ShaderText(i, programs[i])) || !shaders[i]->IsSupported())
        {
            FailScene(state, s, "the benchmark's shaders do not build here");
            return nullptr;
        }
        s->barePrograms[i] = LinkBareProgram(programs[i]);
        if (!s->barePrograms[i].program)
        {
            FailScene(state, s, "the floor's programs do not link");
            return nullptr;
        }
    }
    FastPropertyName colorName;
    colorName.SetFromString("_Color");
    for (int m = 0; m < kMaterials; ++m)
    {
        s->materials[m] = Korva::Material::CreateMaterial(shaders[m % 2], 0);
        s->colors[m] = ColorRGBAf(0.2f + 0.2f * float(m), 1.0f - 0.2f * float(m), 0.5f, 1.0f);
        s->materials[m]->SetColor(colorName.index, s->colors[m]);
    }

    const PrimitiveMeshKind kinds[kMeshKinds] = {kPrimitiveMeshCube, kPrimitiveMeshQuad, kPrimitiveMeshCylinder,
                                                 kPrimitiveMeshPlane};
    for (int k = 0; k < kMeshKinds; ++k)
    {
        Mesh* mesh = NewObject<Mesh>();
        BuildPrimitiveMesh(kinds[k], *mesh);
        s->meshes[k] = mesh;
        const VertexData& vd = mesh->GetVertexData();
        const ChannelInfo& position = vd.GetChannel(kShaderChannelVertex);
        IndexBufferData indices;
        mesh->GetIndexBufferData(indices);
        const SubMesh& sub = mesh->GetSubMesh(0);
        BareMesh& bare = s->bareMeshes[k];
        glGenBuffers(1, &bare.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, bare.vertices);
        glBufferData(GL_ARRAY_BUFFER, vd.GetDataSize(), vd.GetDataPtr(), GL_STATIC_DRAW);
        glGenBuffers(1, &bare.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bare.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.count * 2), indices.indices, GL_STATIC_DRAW);
        bare.stride = GLsizei(vd.GetStream(position.stream).stride);
        bare.positionOffset = GLintptr(vd.GetStream(position.stream).offset + position.offset);
        bare.indexCount = GLsizei(sub.indexCount);
        bare.firstByte = GLintptr(sub.firstByte);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    Korva::GameObject* cameraObject = NewGameObject("camera", Vector3f(0, 0, 0));
    s->camera = NewObject<Camera>();
    cameraObject->AttachComponent(*s->camera);
    s->camera->SetClearFlags(kCameraClearSolidColor);
    s->camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    s->camera->SetRenderingPath(1);
    s->camera->PostLoad(0);

    // Renderers of each mesh and material scattered through the view in
    // front of the camera, near enough apart that most are seen.
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> depth(6.0f, 40.0f), side(-0.45f, 0.45f);
    std::uniform_int_distribution<int> pick(0, 15);
    Matrix4x4f viewProjection = s->camera->GetProjectionMatrix();
    viewProjection *= s->camera->GetWorldToCameraMatrix();
    std::vector<float> depths;
    for (int i = 0; i < kItems; ++i)
    {
        const float z = depth(rng);
        const int choice = pick(rng);
        const int mesh = choice % kMeshKinds, material = choice / kMeshKinds;
        Korva::GameObject* go = NewGameObject("renderer", Vector3f(side(rng) * z, side(rng) * z, z));
        MeshFilter* filter = NewObject<MeshFilter>();
        go->AttachComponent(*filter);
        MeshRenderer* renderer = NewObject<MeshRenderer>();
        go->AttachComponent(*renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterialID(PPtr<Korva::Material>(s->materials[material]), 0);
        filter->SetMesh(s->meshes[mesh]);
        renderer->PostLoad(0);
        s->meshOf.push_back(mesh);
        const Vector3f offset = TransformOf(*go)->GetPosition();
        depths.push_back(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        s->materialOf.push_back(material);
        Matrix4x4f mvp = viewProjection;
        mvp *= TransformOf(*go)->GetLocalToWorldMatrix();
        s->mvps.push_back(mvp);
    }
    PrepareRenderersForFrame();
    s->camera->Cull(nullptr, std::string(), s->cull);
    int visible = 0;
    for (const VisibleNode& node : s->cull.visibleNodes)
        visible += node.renderer ? 1 : 0;
    if (visible != kItems)
    {
        FailScene(state, s, "not every renderer is visible to the camera");
        return nullptr;
    }
    // The floor's keys give the loop's draw order: shader, material, then
    // nearest first (the loop's order for opaque draws of one material), the
    // renderer's index in the low bits.
    std::vector<int> nearest(static_cast<size_t>(kItems));
    for (int i = 0; i < kItems; ++i)
        nearest[size_t(i)] = i;
    std::sort(nearest.begin(), nearest.end(), [&](int a, int b) { return depths[size_t(a)] < depths[size_t(b)]; });
    std::vector<uint32_t> rank(static_cast<size_t>(kItems));
    for (int r = 0; r < kItems; ++r)
        rank[size_t(nearest[size_t(r)])] = uint32_t(r);
    for (int i = 0; i < kItems; ++i)
    {
        const int m = s->materialOf[size_t(i)];
        s->keys.push_back((uint64_t(m % 2) << 60) | (uint64_t(m) << 52) | (uint64_t(rank[size_t(i)]) << 20) |
                          uint64_t(i));
        s->triangles += s->bareMeshes[s->meshOf[size_t(i)]].indexCount / 3;
    }
    std::shuffle(s->keys.begin(), s->keys.end(), rng);
    // One frame of each path before any is timed: the driver builds its
    // code for the programs and their state on first use, and the first
    // path to draw would pay for both.
    int triangles = 0;
    BeginLoopFrames(*s);
    LoopFrame(*s, triangles);
    BeginBareFrames(*s);
    BareFrame(*s, triangles);
    EndBareFrames();
    s_Dispatch = s;
    return s;
}

// The floor's mean wall time per frame, measured first in the same process,
// for the loop's "ratio_to_floor".
double s_FloorFrameSeconds = 0;

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void ReportDraws(benchmark::State& state, const DispatchScene& s, int draws, int triangles)
{
    state.counters["draws"] = draws;
    state.counters["triangles"] = triangles;
    if (draws != kItems || triangles != s.triangles)
        state.SkipWithError("the draws differ from the floor's");
    state.SetItemsProcessed(state.iterations() * kItems);
}

// One frame of the floor: the keys sorted, then per draw the program and
// its colour when the material changes, the buffers and attribute when the
// mesh changes, and the MVP matrix. Returns the draws made.
int BareFrame(const DispatchScene& s, int& triangles)
{
    glClearColor(0, 0, 0, 1);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<uint64_t> keys = s.keys;
    std::sort(keys.begin(), keys.end());
    int material = -1, mesh = -1, draws = 0;
    const BareProgram* program = nullptr;
    const BareMesh* bare = nullptr;
    triangles = 0;
    for (uint64_t key : keys)
    {
        const int i = int(key & 0xFFFFFu), m = s.materialOf[size_t(i)], k = s.meshOf[size_t(i)];
        if (m != material)
        {
            material = m;
            program = &s.barePrograms[m % 2];
            glUseProgram(program->program);
            glUniform4fv(program->color, 1, &s.colors[m].r);
        }
        if (k != mesh)
        {
            mesh = k;
            bare = &s.bareMeshes[k];
            glBindBuffer(GL_ARRAY_BUFFER, bare->vertices);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bare->indices);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, bare->stride,
                                  reinterpret_cast<const void*>(bare->positionOffset));
        }
        glUniformMatrix4fv(program->mvp, 1, GL_FALSE, s.mvps[size_t(i)].GetPtr());
        glDrawElements(GL_TRIANGLES, bare->indexCount, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(bare->firstByte));
        ++draws;
        triangles += bare->indexCount / 3;
    }
    glFinish();
    return draws;
}

// The fixed GL state of the floor's frames, as the passes set it.
void BeginBareFrames(const DispatchScene& s)
{
    glBindFramebuffer(GL_FRAMEBUFFER, s.target.framebuffer);
    glViewport(0, 0, kTargetSize, kTargetSize);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnableVertexAttribArray(0);
}

void EndBareFrames()
{
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(0);
}

void BM_BareSortAndGLDispatch(benchmark::State& state)
{
    DispatchScene* s = GetDispatchScene(state);
    if (!s)
        return;
    BeginBareFrames(*s);
    int draws = 0, triangles = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state)
        draws = BareFrame(*s, triangles);
    s_FloorFrameSeconds = Seconds(began) / double(state.iterations());
    EndBareFrames();
    ReportDraws(state, *s, draws, triangles);
}
BENCHMARK(BM_BareSortAndGLDispatch)->Unit(benchmark::kMillisecond);

// One frame of the loop as the camera draws it, counted by the device.
int LoopFrame(DispatchScene& s, int& triangles)
{
    GfxDeviceStats& stats = s.device->GetFrameStats();
    stats.Reset();
    s.camera->RenderFromCullResults(s.cull, 0);
    glFinish();
    triangles = stats.Get(GfxDeviceStats::kTriangles);
    return stats.Get(GfxDeviceStats::kDrawCalls);
}

// The floor's direct GL calls pass the device by: it forgets its cache and
// the camera sets its target and matrices again.
void BeginLoopFrames(DispatchScene& s)
{
    s.device->InvalidateState();
    s.camera->SetupRender(kRenderSetTarget);
}

void BM_ForwardLoopDispatch(benchmark::State& state)
{
    DispatchScene* s = GetDispatchScene(state);
    if (!s)
        return;
    BeginLoopFrames(*s);
    int draws = 0, triangles = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state)
        draws = LoopFrame(*s, triangles);
    const double frame = Seconds(began) / double(state.iterations());
    if (s_FloorFrameSeconds > 0)
        state.counters["ratio_to_floor"] = frame / s_FloorFrameSeconds;
    ReportDraws(state, *s, draws, triangles);
}
BENCHMARK(BM_ForwardLoopDispatch)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
