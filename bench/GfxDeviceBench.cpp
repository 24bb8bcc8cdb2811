// Draw submission of 1,000 small meshes (two triangles each, own vertex and
// index buffers, a world matrix and a colour per mesh) per frame, on Mesa's
// llvmpipe into a 64x64 framebuffer, in frames per second:
// - Device: world matrix, blend/depth/raster state objects and program
//   values through the device, then the vertex buffer's draw;
// - DeviceNoStateCache: the same with the device's state cache forgotten
//   before every mesh, so every state call reaches GL;
// - HandWrittenGLES2: the same draws as a plain GLES 2.0 loop (the floor).
// - Quads/batched:0 and :1: 1,000 quads of one mesh through the draw
//   collector, one draw each against one dynamic batch.
// Each frame ends with glFinish, so rasterisation is part of every figure.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/OpenGLES/GLESContext.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/GLES/VBOGLES20.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/GfxDevice/OffscreenTarget.h"

namespace
{
const int kMeshes = 1000;
const int kSize = 64;

struct Scene
{
    OffscreenTarget target;
    GfxDeviceGLES20* device = nullptr;
    GpuProgram* program = nullptr;
    GpuProgramBuildOutput output;
    std::vector<VBO*> vbos;
    std::vector<Matrix4x4f> worlds;
    std::vector<uint8_t> values;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    float positions[12] = {-0.05f, -0.05f, 0, 0.05f, -0.05f, 0, 0.05f, 0.05f, 0, -0.05f, 0.05f, 0};
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // The hand-written loop's own objects.
    GLuint rawProgram = 0;
    GLint rawMvp = -1, rawColor = -1;
    std::vector<GLuint> rawBuffers;
};

Scene* s_Scene = nullptr;

// The scene, built on first use; null (with the reason in the benchmark's
// error) when there is no OpenGL ES 2.0 context.
Scene* GetScene(benchmark::State& state)
{
    if (s_Scene)
        return s_Scene;
    Scene* s = new Scene;
    std::string error;
    if (!CreateOffscreenTarget(kSize, kSize, OffscreenDepth::kDepth16, &s->target, &error))
    {
        state.SkipWithError(error.c_str());
        delete s;
        return nullptr;
    }

    GpuProgramPropertyServices services;
    services.propertyNameToID = [](const char* name)
    {
        FastPropertyName id;
        return id.SetFromString(name);
    };
    services.findStateMatrixParam = FindStateMatrixParam;
    services.findStateVectorParam = FindStateVectorParam;
    services.findVector = [](const Glimweave::PropertySheet*, int32_t, float out[4])
    {
        out[0] = 1.0f;
        out[1] = 0.5f;
        out[2] = 0.0f;
        out[3] = 1.0f;
    };
    SetGpuProgramPropertyServices(services);

    s->device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
    SetGfxDevice(s->device);
    s->device->SetMainFramebuffer(s->target.framebuffer);
    s->device->SetViewport(0, 0, kSize, kSize);
    s->output.Clear();
    s->program = CreateGpuProgramFromText(kFlatColorProgram, s->output);
    s->values.resize(size_t(s->output.params->GetValuesSize()) + 16);
    s->output.params->PrepareValues(nullptr, s->values.data());

    BlendStateDesc b;
    b.Clear();
    DepthStateDesc d;
    d.Clear();
    RasterStateDesc r;
    r.Clear();
    r.cullMode = kCullOff;
    s->blend = s->device->CreateBlendState(b);
    s->depth = s->device->CreateDepthState(d);
    s->raster = s->device->CreateRasterState(r);

    VertexBufferData data;
    std::memset(&data, 0, sizeof(data));
    data.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    data.source.data = reinterpret_cast<const uint8_t*>(s->positions);
    data.source.vertexCount = 4;
    data.source.streams[0] = {1u << kShaderChannelVertex, 0, 12};
    for (int i = 0; i < kMeshes; ++i)
    {
        VBO* vbo = s->device->CreateVBO();
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(IndexBufferData{s->indices, 6});
        s->vbos.push_back(vbo);
        Matrix4x4f world;
        world.SetTranslate(Vector3f(-0.9f + 1.8f * float(i % 40) / 39.0f, -0.9f + 1.8f * float(i / 40) / 24.0f, 0));
        s->worlds.push_back(world);
    }

    // The hand-written loop: its own program and buffers.
    const char* vs = "attribute vec4 a_Position; uniform mat4 u_Mvp;\n"
                     "void main() { gl_Position = u_Mvp * a_Position; }\n";
    const char* fs = "precision mediump float; uniform vec4 u_Color;\nvoid main() { gl_FragColor = u_Color; }\n";
    GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glCompileShader(v);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(f);
    s->rawProgram = glCreateProgram();
    glAttachShader(s->rawProgram, v);
    glAttachShader(s->rawProgram, f);
    glBindAttribLocation(s->rawProgram, 0, "a_Position");
    glLinkProgram(s->rawProgram);
    s->rawMvp = glGetUniformLocation(s->rawProgram, "u_Mvp");
    s->rawColor = glGetUniformLocation(s->rawProgram, "u_Color");
    s->rawBuffers.resize(size_t(kMeshes) * 2);
    glGenBuffers(GLsizei(s->rawBuffers.size()), s->rawBuffers.data());
    for (int i = 0; i < kMeshes; ++i)
    {
        glBindBuffer(GL_ARRAY_BUFFER, s->rawBuffers[size_t(i) * 2]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(s->positions), s->positions, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s->rawBuffers[size_t(i) * 2 + 1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(s->indices), s->indices, GL_STATIC_DRAW);
    }
    s_Scene = s;
    return s;
}

// The scene's program as the device's program slot takes it.
struct SceneProgram
{
    GpuProgram* programs[6];
    GpuProgramParameters* tables[6];
    const uint8_t* buffers[6];
};

// Clears the frame; answers the program to draw with.
SceneProgram StartFrame(Scene& s)
{
    const float black[4] = {0, 0, 0, 1};
    s.device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    return SceneProgram{{nullptr, s.program}, {nullptr, s.output.params}, {nullptr, s.values.data()}};
}

void DeviceFrame(Scene& s, bool forgetCache)
{
    GfxDeviceGLES20& device = *s.device;
    const SceneProgram program = StartFrame(s);
    for (int i = 0; i < kMeshes; ++i)
    {
        if (forgetCache)
            device.InvalidateState();
        device.SetBlendState(s.blend, 0.0f);
        device.SetDepthState(s.depth);
        device.SetRasterState(s.raster);
        device.SetShaderProgram(program.programs, program.tables, program.buffers);
        device.SetWorldMatrixAndType(s.worlds[size_t(i)], 0);
        s.vbos[size_t(i)]->DrawVBO(*s.output.channels, 0, 6, kPrimitiveTriangles, 0, 4);
    }
    glFinish();
}

void BM_Device(benchmark::State& state)
{
    Scene* s = GetScene(state);
    if (!s)
        return;
    for (auto _ : state)
        DeviceFrame(*s, false);
    state.counters["draws/frame"] = kMeshes;
}
BENCHMARK(BM_Device)->Unit(benchmark::kMillisecond);

void BM_DeviceNoStateCache(benchmark::State& state)
{
    Scene* s = GetScene(state);
    if (!s)
        return;
    for (auto _ : state)
        DeviceFrame(*s, true);
}
BENCHMARK(BM_DeviceNoStateCache)->Unit(benchmark::kMillisecond);

void BM_HandWrittenGLES2(benchmark::State& state)
{
    Scene* scene = GetScene(state);
    if (!scene)
        return;
    Scene& s = *scene;
    s.device->InvalidateState();
    for (auto _ : state)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(s.rawProgram);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glUniform4f(s.rawColor, 1.0f, 0.5f, 0.0f, 1.0f);
        glEnableVertexAttribArray(0);
        for (int i = 0; i < kMeshes; ++i)
        {
            glUniformMatrix4fv(s.rawMvp, 1, GL_FALSE, s.worlds[size_t(i)].GetPtr());
            glBindBuffer(GL_ARRAY_BUFFER, s.rawBuffers[size_t(i) * 2]);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.rawBuffers[size_t(i) * 2 + 1]);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    s.device->InvalidateState();
}
BENCHMARK(BM_HandWrittenGLES2)->Unit(benchmark::kMillisecond);

// 1,000 small quads of one mesh through the draw collector: every quad drawn
// on its own (each run broken by a flush), against all of them handed to the
// mesh batch routine, which moves them to world space in one dynamic batch.
struct QuadRenderer
{
    int index;
};
std::vector<QuadRenderer> s_Quads;
VertexBufferData s_QuadData;

void InstallQuadBatching(Scene& s)
{
    if (s_Quads.empty())
    {
        for (int i = 0; i < kMeshes; ++i)
            s_Quads.push_back(QuadRenderer{i});
        std::memset(&s_QuadData, 0, sizeof(s_QuadData));
        s_QuadData.channels[kShaderChannelVertex] = {0, 0, 0, 3};
        s_QuadData.source.data = reinterpret_cast<const uint8_t*>(s.positions);
        s_QuadData.source.vertexCount = 4;
        s_QuadData.source.streams[0] = {1u << kShaderChannelVertex, 0, 12};
    }
    BatchRendererServices services;
    services.rendererKind = [](const BaseRenderer*) { return int(kBatchKindMesh); };
    services.render = [](BaseRenderer*, int, const VertexChannelMap& channels)
    { s_Scene->vbos[0]->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4); };
    services.drawMeshBatch = [](const BatchEntry* entries, int count, const VertexChannelMap* channels)
    {
        GfxDevice& device = GetGfxDevice();
        if (!device.BeginDynamicBatching(*channels, 1u << kShaderChannelVertex, uint32_t(count * 4),
                                         uint32_t(count * 6), kPrimitiveTriangles))
            return;
        const IndexBufferData ib{s_Scene->indices, 6};
        for (int i = 0; i < count; ++i)
            device.DynamicBatchMesh(entries[i].matrix, s_QuadData, 0, 4, ib, 0, 6);
        device.EndDynamicBatching(0);
    };
    SetBatchRendererServices(services);
}

void QuadFrame(Scene& s, bool batched)
{
    GfxDeviceGLES20& device = *s.device;
    const SceneProgram program = StartFrame(s);
    device.SetBlendState(s.blend, 0.0f);
    device.SetDepthState(s.depth);
    device.SetRasterState(s.raster);
    device.SetShaderProgram(program.programs, program.tables, program.buffers);
    BatchRenderer batch;
    for (int i = 0; i < kMeshes; ++i)
    {
        if (!batched)
            batch.Flush();
        batch.Add(reinterpret_cast<BaseRenderer*>(&s_Quads[size_t(i)]), 0, s.output.channels, s.worlds[size_t(i)], 0);
    }
    batch.Flush();
    glFinish();
}

// Argument 1: batched; 0: every quad drawn on its own.
void BM_Quads(benchmark::State& state)
{
    Scene* s = GetScene(state);
    if (!s)
        return;
    InstallQuadBatching(*s);
    for (auto _ : state)
    {
        s->device->ResetFrameStats();
        QuadFrame(*s, state.range(0) != 0);
    }
    state.counters["draws/frame"] = double(s->device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls));
}
BENCHMARK(BM_Quads)->ArgName("batched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
