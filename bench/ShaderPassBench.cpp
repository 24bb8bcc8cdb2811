// Applying one pass with an unchanged property sheet, per call:
// - ApplyProgramPass: a pass with a GLSL program (a colour and the MVP
//   matrix from the sheet), blending and depth state;
// - ApplyFixedFunctionPass: a fixed-function pass with one texture stage
//   whose constant colour comes from the sheet;
// - DeviceStateCacheHit: the floor, the device's four state-object setters
//   called with the objects already set (every call a cache hit).
// Nothing is drawn; the figures are the CPU cost of the calls.

#include <benchmark/benchmark.h>

#include <string>

#include "Platform/OpenGLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/GfxDevice/OffscreenTarget.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBuilder.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace
{
const char* kProgramShader =
    "Shader \"Bench/Program\" { Properties { _Color (\"Color\", Color) = (1,0.5,0,1) } SubShader { Pass { "
    "Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull Off Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Color;\nvoid main() { gl_FragColor = _Color; }\n#endif\n\" } } } } }";
const char* kFixedFunctionShader =
    "Shader \"Bench/Fixed\" { Properties { _Color (\"Color\", Color) = (1,0.5,0,1) } SubShader { Pass { Cull Off "
    "SetTexture [_Dummy] { constantColor [_Color] combine constant } } } }";

struct Scene
{
    OffscreenTarget target;
    GfxDeviceGLES20* device = nullptr;
    Glimweave::IntShader* program = nullptr;
    Glimweave::IntShader* fixed = nullptr;
    Glimweave::PropertySheet* programSheet = nullptr;
    Glimweave::PropertySheet* fixedSheet = nullptr;
};
Scene* s_Scene = nullptr;

Glimweave::IntShader* Build(const char* text)
{
    ShaderErrors errors;
    Glimweave::ShaderDependencies deps;
    Glimweave::ParserShader* tree = nullptr;
    Glimweave::IntShader* shader =
        Glimweave::ParseShader(text, std::string(text).size(), deps, false, &tree, errors, 8);
    delete tree;
    if (shader)
        shader->ResolveSubShaders();
    return shader;
}

Scene* GetScene(benchmark::State& state)
{
    if (s_Scene)
        return s_Scene;
    Scene* s = new Scene;
    std::string error;
    if (!CreateOffscreenTarget(16, 16, OffscreenDepth::kNone, &s->target, &error))
    {
        state.SkipWithError(error.c_str());
        delete s;
        return nullptr;
    }
    s->device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
    SetGfxDevice(s->device);
    s->device->SetMainFramebuffer(s->target.framebuffer);
    s->device->SetViewport(0, 0, 16, 16);
    // The shader system's services, as the player's start-up installs them.
    RegisterShaderClasses();
    s->program = Build(kProgramShader);
    s->fixed = Build(kFixedFunctionShader);
    if (!s->program || !s->fixed)
    {
        state.SkipWithError("the benchmark's shaders did not build");
        return nullptr;
    }
    s->programSheet = s->program->CreatePropertySheet();
    s->fixedSheet = s->fixed->CreatePropertySheet();
    s_Scene = s;
    return s;
}

void ApplyPass(benchmark::State& state, bool programPass)
{
    Scene* s = GetScene(state);
    if (!s)
        return;
    Glimweave::IntShader* shader = programPass ? s->program : s->fixed;
    Glimweave::PropertySheet* sheet = programPass ? s->programSheet : s->fixedSheet;
    Glimweave::Pass* pass = shader->GetSubShader(0).GetPass(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(pass->ApplyPass(0, sheet));
}

void BM_ApplyProgramPass(benchmark::State& state)
{
    ApplyPass(state, true);
}
BENCHMARK(BM_ApplyProgramPass);

void BM_ApplyFixedFunctionPass(benchmark::State& state)
{
    ApplyPass(state, false);
}
BENCHMARK(BM_ApplyFixedFunctionPass);

void BM_DeviceStateCacheHit(benchmark::State& state)
{
    Scene* s = GetScene(state);
    if (!s)
        return;
    const Glimweave::PassStateObjects& o = s->program->GetSubShader(0).GetPass(0)->m_State.GetStateObjects()[0];
    s->device->SetBlendState(o.blend, 0);
    s->device->SetDepthState(o.depth);
    s->device->SetRasterState(o.raster);
    s->device->SetStencilState(o.stencil, 0);
    for (auto _ : state)
    {
        s->device->SetBlendState(o.blend, 0);
        s->device->SetDepthState(o.depth);
        s->device->SetRasterState(o.raster);
        s->device->SetStencilState(o.stencil, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DeviceStateCacheHit);
} // namespace

BENCHMARK_MAIN();
