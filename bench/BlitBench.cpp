// One 640x960 copy from a render texture into another, per iteration, on
// Mesa's llvmpipe, each ending with glFinish so the fill is in the figure:
// - GraphicsBlit: the engine's blit with the built-in copy material (its
//   pass, the full-screen orthographic matrices, the immediate quad);
// - BareTexturedQuad: the floor, a hand-written GLES 2.0 draw of a
//   textured full-screen quad with a trivial program into the same target.

#include <benchmark/benchmark.h>

#include <string>

#include "Classes/ShaderTextureServices.h"
#include "Platform/OpenGLES/GLESContext.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureClasses.h"
#include "Tests/Camera/SampleShaderText.h"
#include "Tests/GfxDevice/OffscreenTarget.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
// The offscreen target and both render textures take this size, so a full-screen quad copies one
// texel to one pixel, 614,400 of them per draw.
const int kWidth = 640;
const int kHeight = 960;

// Everything the three benchmarks share: both sides read the same source and write the same dest,
// so their times differ by the way of drawing alone.
struct Scene
{
    OffscreenTarget target;
    GfxDeviceGLES20* device = nullptr;
    Korva::Material* copy = nullptr;
    RenderTexture* source = nullptr;
    RenderTexture* dest = nullptr;
    GLuint program = 0;
    GLint position = -1, texcoord = -1, sampler = -1;
};
// Set as the last step of GetScene, so a benchmark gets either a finished scene or null. It stays
// for the whole process.
Scene* s_Scene = nullptr;

// Gives null when the texture cannot be created; GetScene checks both results before using either.
RenderTexture* NewTarget()
{
    RenderTexture* t = static_cast<RenderTexture*>(
        CreateObjectFromClassID(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    t->SetWidth(kWidth);
    t->SetHeight(kHeight);
    t->SetDepthFormat(0);
    return t->Create() ? t : nullptr;
}

GLuint Compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Builds the scene on the first call and returns the same one afterwards. On failure it has
// already marked the state as skipped and returns null, so a caller only has to return.
Scene* GetScene(benchmark::State& state)
{
    if (s_Scene)
        return s_Scene;
    Scene* s = new Scene;
    std::string error;
    // Made before the device, which takes this target's framebuffer as its main one below.
    if (!CreateOffscreenTarget(kWidth, kHeight, OffscreenDepth::kNone, &s->target, &error))
    {
        state.SkipWithError(error.c_str());
        delete s;
        return nullptr;
    }
    s->device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
    SetGfxDevice(s->device);
    s->device->SetMainFramebuffer(s->target.framebuffer);
    RecordMainThread();
    ObjectModelStaticInitialize();
    // The class callbacks are registered before the entries are recorded and initialized, and all
    // of that comes before the first CreateObjectFromClassID, which looks classes up by ID.
    RegisterModuleCallbacks(&RegisterShaderClasses, nullptr);
    RegisterModuleCallbacks(&RegisterMaterialClasses, nullptr);
    RegisterModuleCallbacks(&RegisterTextureClasses, nullptr);
    RecordAllClassEntries();
    InitializeRecordedClasses();
    InstallShaderTextureServices();
    Shader* shader =
        static_cast<Shader*>(CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    const std::string text = SampleShaderText(KORVA_SAMPLE_DATA_DESCRIPTION, "Hidden/BlitCopy");
    if (text.empty() || !shader->SetShaderText(text))
    {
        state.SkipWithError("the built-in copy shader did not build");
        return nullptr;
    }
    s->copy = Korva::Material::CreateMaterial(shader, 0);
    s->source = NewTarget();
    s->dest = NewTarget();
    if (!s->source || !s->dest)
    {
        state.SkipWithError("no render textures");
        return nullptr;
    }
    // The clear acts on the active target, so the source is made active first; this gives the
    // copies defined pixels to read.
    RenderTexture::SetActive(s->source, 0, -1, 0);
    const float orange[4] = {1, 0.5f, 0, 1};
    s->device->Clear(kGfxClearAll, orange, 1, 0);

    // The array supplies only x and y for p; GL fills in z = 0 and w = 1, so the corners are
    // already in clip space and no matrix is needed.
    const GLuint vs = Compile(GL_VERTEX_SHADER, "attribute vec4 p; attribute vec2 t; varying vec2 v; "
                                                "void main() { v = t; gl_Position = p; }");
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, "precision mediump float; uniform sampler2D s; varying vec2 v; "
                                                  "void main() { gl_FragColor = texture2D(s, v); }");
    s->program = glCreateProgram();
    glAttachShader(s->program, vs);
    glAttachShader(s->program, fs);
    glLinkProgram(s->program);
    // Locations exist only once the program is linked.
    s->position = glGetAttribLocation(s->program, "p");
    s->texcoord = glGetAttribLocation(s->program, "t");
    s->sampler = glGetUniformLocation(s->program, "s");
    s_Scene = s;
    return s;
}

void BM_GraphicsBlit(benchmark::State& state)
{
    Scene* s = GetScene(state);
    if (!s)
        return;
    for (auto _ : state)
    {
        GraphicsBlit(s->source, s->dest, *s->copy, -1, true);
        // Waits for the draw to complete, so that an iteration times the fill and not just the
        // queueing of commands.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GraphicsBlit)->Unit(benchmark::kMicrosecond);

// Four corners of x, y, u, v each: (-1,-1) samples (0,0) and (1,1) samples (1,1). As a fan they
// make triangles 0-1-2 and 0-2-3, which cover the target.
const float kQuad[] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};

// The floor's GL state: the destination bound, the device's cached state
// dropped (the bare draw changes it behind the device's back).
void EnterBareQuad(Scene* s)
{
    RenderTexture::SetActive(s->dest, 0, -1, 0);
    s->device->InvalidateState();
    // With a buffer bound, GL would read the kQuad pointers as offsets into it instead of as
    // client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Expects EnterBareQuad to have bound the destination. It sets the rest of its state on every
// call, so that cost is part of the floor.
void DrawBareQuad(Scene* s, GLuint sourceName)
{
    glUseProgram(s->program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sourceName);
    glUniform1i(s->sampler, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // The stride of 16 bytes is four floats; texture coordinates start two floats in, after x and
    // y.
    glVertexAttribPointer(GLuint(s->position), 2, GL_FLOAT, GL_FALSE, 16, kQuad);
    glVertexAttribPointer(GLuint(s->texcoord), 2, GL_FLOAT, GL_FALSE, 16, kQuad + 2);
    glEnableVertexAttribArray(GLuint(s->position));
    glEnableVertexAttribArray(GLuint(s->texcoord));
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glFinish();
}

void BM_BareTexturedQuad(benchmark::State& state)
{
    Scene* s = GetScene(state);
    if (!s)
        return;
    EnterBareQuad(s);
    // The GL name is looked up once outside the loop, which keeps the device's lookup out of the
    // floor's time.
    const GLuint sourceName = GLuint(s->device->GetNativeTextureID(s->source->GetTextureID()));
    for (auto _ : state)
        DrawBareQuad(s, sourceName);
    // The raw calls changed the program, texture and attributes unseen by the device; without this
    // its next user could skip setting state it believes is still current.
    s->device->InvalidateState();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareTexturedQuad)->Unit(benchmark::kMicrosecond);

// The blit against the bare quad alternated in short shuffled rounds
// (bench/AlternatedPair.h): the median of the rounds' ratios.
void BM_BlitPairAlternated(benchmark::State& state)
{
    Scene* s = GetScene(state);
    if (!s)
        return;
    const GLuint sourceName = GLuint(s->device->GetNativeTextureID(s->source->GetTextureID()));
    const auto blit = [s]
    {
        GraphicsBlit(s->source, s->dest, *s->copy, -1, true);
        glFinish();
    };
    const auto bare = [s, sourceName] { DrawBareQuad(s, sourceName); };
    // A bare run may have come just before, so the device must forget its cached state before it
    // blits again.
    const auto enterBlit = [s] { s->device->InvalidateState(); };
    const auto enterBare = [s] { EnterBareQuad(s); };
    AlternatedPairResult pair;
    // By hand this is 41 rounds with 10 draws a side; in the single test run it is one of each.
    // The blit goes first, which makes the ratio blit over bare.
    for (auto _ : state)
        pair = RunAlternatedPair(blit, bare, KorvaBenchCount(41, 1), KorvaBenchCount(10, 1), enterBlit, enterBare);
    s->device->InvalidateState();
    SetAlternatedPairCounters(state, "blit_over_bare_quad", pair);
    // Nanoseconds to microseconds: 250,000 ns is reported as 250.
    state.counters["blit_us"] = pair.firstNs / 1e3;
    state.counters["bare_quad_us"] = pair.secondNs / 1e3;
}
BENCHMARK(BM_BlitPairAlternated)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
