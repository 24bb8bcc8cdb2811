// Frames presented through the platform's GL layer, the way a headless
// player ends each frame: a 640x960 layer, each frame a clear and one UI
// draw of 49 blended, textured quads (294 indices) from a vertex buffer
// refilled every frame, then the layer's present. Per-frame wall-clock
// times over a run of frames, against the same frames each ended with
// glFinish after the present (the floor: every frame pays its own
// rasterisation at once). A present that leaves the frame's commands in the
// driver lets them pile up across frames until the driver runs them all in
// one frame; the worst frame then is many times the floor's.
//
// Counters: the median and the worst frame of each case (ms; medians over
// the runs), and the present case's worst over the floor's worst. The pair
// is also run alternated (bench/AlternatedPair.h): runs of both cases in the
// order A B, B A, ..., the ratio the median of the pairs' worst over worst.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Platform/OpenGLES/GLESContext.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const int kQuads = 49;
const int kFrames = 1200;

struct PresentScene
{
    GLESContext* context = nullptr;
    GLESLayer layer;
    GLuint renderbuffer = 0, framebuffer = 0, program = 0, texture = 0, vertices = 0, indices = 0;
    std::string error;
};

PresentScene& Scene()
{
    static PresentScene* s = []
    {
        PresentScene* p = new PresentScene;
        p->context = CreateGLESContext(2, nullptr, &p->error);
        if (!p->context || !SetCurrentGLESContext(p->context))
        {
            p->error = "no OpenGL ES 2.0 context: " + p->error;
            return p;
        }
        p->layer.boundsWidth = 320;
        p->layer.boundsHeight = 480;
        p->layer.contentScale = 2;
        glGenRenderbuffers(1, &p->renderbuffer);
        RenderbufferStorageFromLayer(p->context, &p->layer, p->renderbuffer);
        glGenFramebuffers(1, &p->framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, p->framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, p->renderbuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        {
            p->error = "the layer's framebuffer is not complete";
            return p;
        }
        const char* vs = "attribute vec2 p; attribute vec2 t; attribute vec4 c; varying vec2 uv; varying vec4 col;\n"
                         "void main() { uv = t; col = c; gl_Position = vec4(p, 0.0, 1.0); }\n";
        const char* fs = "precision mediump float; uniform sampler2D tex; varying vec2 uv; varying vec4 col;\n"
                         "void main() { gl_FragColor = texture2D(tex, uv) * col; }\n";
        const GLuint v = CompileGLESShader(GL_VERTEX_SHADER, vs), f = CompileGLESShader(GL_FRAGMENT_SHADER, fs);
        p->program = glCreateProgram();
        glAttachShader(p->program, v);
        glAttachShader(p->program, f);
        glBindAttribLocation(p->program, 0, "p");
        glBindAttribLocation(p->program, 1, "t");
        glBindAttribLocation(p->program, 2, "c");
        glLinkProgram(p->program);
        GLint linked = 0;
        glGetProgramiv(p->program, GL_LINK_STATUS, &linked);
        if (!v || !f || !linked)
        {
            p->error = "the UI program does not build";
            return p;
        }
        glUseProgram(p->program);
        std::vector<uint8_t> texels(64 * 64 * 4);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = uint8_t(i * 37 + (i >> 8));
        glGenTextures(1, &p->texture);
        glBindTexture(GL_TEXTURE_2D, p->texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        std::vector<uint16_t> quadIndices;
        for (int q = 0; q < kQuads; ++q)
            for (int k : {0, 1, 2, 2, 3, 0})
                quadIndices.push_back(uint16_t(q * 4 + k));
        glGenBuffers(1, &p->indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p->indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(quadIndices.size() * 2), quadIndices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &p->vertices);
        glBindBuffer(GL_ARRAY_BUFFER, p->vertices);
        glBufferData(GL_ARRAY_BUFFER, kQuads * 4 * 20, nullptr, GL_STREAM_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 20, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(8));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 20, reinterpret_cast<const void*>(16));
        for (GLuint a = 0; a < 3; ++a)
            glEnableVertexAttribArray(a);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, GLsizei(p->layer.drawableWidth), GLsizei(p->layer.drawableHeight));
        return p;
    }();
    return *s;
}

struct UIVertex
{
    float x, y, u, v;
    uint8_t rgba[4];
};

// One frame's 49 quads: a 7x7 grid of panels, each a little over a seventh
// of the layer so that neighbours overlap, nudged by the frame number.
void FillQuads(int frame, std::vector<UIVertex>& out)
{
    out.clear();
    const float shift = float(frame % 16) / 512.0f;
    for (int q = 0; q < kQuads; ++q)
    {
        const float x0 = -1.0f + float(q % 7) * (2.0f / 7.0f) + shift, y0 = -1.0f + float(q / 7) * (2.0f / 7.0f);
        const float x1 = x0 + 2.4f / 7.0f, y1 = y0 + 2.4f / 7.0f;
        const uint8_t a = uint8_t(128 + q);
        out.push_back({x0, y0, 0, 0, {255, 255, 255, a}});
        out.push_back({x1, y0, 1, 0, {255, 200, 160, a}});
        out.push_back({x1, y1, 1, 1, {160, 200, 255, a}});
        out.push_back({x0, y1, 0, 1, {255, 255, 255, a}});
    }
}

struct FrameRun
{
    double median = 0, worst = 0;
};

// One run of `frames` frames (the scene made).
FrameRun RunOnce(PresentScene& s, int frames, bool finishEachFrame, std::vector<UIVertex>& quads)
{
    std::vector<double> times;
    // Whatever an earlier run left in the driver is not this one's.
    glFinish();
    for (int frame = 0; frame < frames; ++frame)
    {
        const auto start = std::chrono::steady_clock::now();
        glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        FillQuads(frame, quads);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(quads.size() * sizeof(UIVertex)), quads.data());
        glDrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        PresentLayerRenderbuffer(s.context, &s.layer, s.renderbuffer);
        // The run's last frame waits for everything, so work a present
        // left behind is counted.
        if (finishEachFrame || frame + 1 == frames)
            glFinish();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    FrameRun run;
    run.worst = times.back();
    run.median = times[times.size() / 2];
    return run;
}

void RunFrames(benchmark::State& state, bool finishEachFrame)
{
    PresentScene& s = Scene();
    if (!s.error.empty())
    {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const int frames = KorvaBenchCount(kFrames, 4);
    std::vector<UIVertex> quads;
    std::vector<double> worst, median;
    for (auto _ : state)
    {
        const FrameRun run = RunOnce(s, frames, finishEachFrame, quads);
        worst.push_back(run.worst);
        median.push_back(run.median);
    }
    // Medians over the runs.
    state.counters["median_frame_ms"] = AlternatedPairMedian(median);
    state.counters["worst_frame_ms"] = AlternatedPairMedian(worst);
}

// The floor's worst frame, kept for the ratio of the present case (run
// after it).
double s_FloorWorst = 0;

void BM_PresentedFramesFinishEach(benchmark::State& state)
{
    RunFrames(state, true);
    s_FloorWorst = state.counters["worst_frame_ms"];
}

void BM_PresentedFrames(benchmark::State& state)
{
    RunFrames(state, false);
    if (s_FloorWorst > 0)
        state.counters["worst_over_floor_worst"] = state.counters["worst_frame_ms"] / s_FloorWorst;
}

// Both cases' runs alternated: the worst frame of each run, the pair's ratio
// the median of the pairs' worst over the floor's worst.
void BM_PresentedFramesOverFinishEach(benchmark::State& state)
{
    PresentScene& s = Scene();
    if (!s.error.empty())
    {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const int frames = KorvaBenchCount(kFrames, 4);
    std::vector<UIVertex> quads;
    std::vector<double> presentMedians, floorMedians;
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedRuns(
            [&]
            {
                const FrameRun run = RunOnce(s, frames, false, quads);
                presentMedians.push_back(run.median);
                return run.worst;
            },
            [&]
            {
                const FrameRun run = RunOnce(s, frames, true, quads);
                floorMedians.push_back(run.median);
                return run.worst;
            },
            KorvaBenchCount(4, 1));
    SetAlternatedPairCounters(state, "worst_over_floor_worst", "worst_frame_ms", "floor_worst_frame_ms", pair, 1);
    state.counters["median_frame_ms"] = AlternatedPairMedian(presentMedians);
    state.counters["floor_median_frame_ms"] = AlternatedPairMedian(floorMedians);
}
} // namespace

BENCHMARK(BM_PresentedFramesFinishEach)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(KorvaBenchIterations(3));
BENCHMARK(BM_PresentedFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(KorvaBenchIterations(3));
BENCHMARK(BM_PresentedFramesOverFinishEach)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
