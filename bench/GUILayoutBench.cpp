// One GUI frame of 200 automatically laid-out controls (100 buttons and 100
// labels in rows and columns inside an area: the layout event, then the
// repaint) through the real runtime, against the same 200 controls through
// Dear ImGui drawn with GLES 2.0 on an ES 2.0 context of the same device (the
// floor).
//
// The laid-out frame runs in a child of the bench process that is the player
// itself: the shell, the engine, the managed runtime and the sample level,
// whose GUI panel lays out the 200 controls (KORVA_GUI_PANEL_LOAD). Once the
// player has started, the GUI steps of its frame loop (input dispatch and
// repaint, each with its layout event) are timed in that process around the
// real services, past a warm-up, and the totals come back through a pipe.
// Counters: "layout_gui_ms" (one frame's GUI steps over the 200 controls),
// "imgui_ms" (one Dear ImGui frame of 200 controls, drawn and finished) and
// their ratio; BM_GUIFramePairAlternated measures them with the player's
// runs and the floor's alternated.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <stdlib.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Classes/KorvaAppController.h"
#include "Classes/PlayerStartup.h"
#include "Classes/RegisterMonoModules.h"
#include "Platform/Application/Application.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/OpenGLES/GLESContext.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/ScriptingBenchSupport.h"

namespace
{
const int kControls = 200;
const int kWidth = 640, kHeight = 960;

// The frames the player runs before its GUI steps are timed and the timed
// ones, and the floor's frames per player run: fewer in the test command's
// single run (bench/BenchIterations.h).
const int kWarmupFrames = KorvaBenchCount(20, 2);
const int kTimedFrames = KorvaBenchCount(200, 10);
const int kFloorFramesPerRun = KorvaBenchCount(600, 30);

// ---- the player's side (the child process)

typedef std::chrono::steady_clock Clock;
void (*s_Dispatch)() = nullptr;
void (*s_Repaint)() = nullptr;
double s_GUISeconds = 0;
int s_GUIFrames = 0;
int s_ResultPipe = -1;

// The frame's GUI input step: its time is added to the frame's repaint.
void TimedDispatch()
{
    const Clock::time_point start = Clock::now();
    s_Dispatch();
    if (s_GUIFrames >= kWarmupFrames)
        s_GUISeconds += std::chrono::duration<double>(Clock::now() - start).count();
}

// The frame's repaint step closes one GUI frame; each closed timed frame
// sends the running totals to the bench.
void TimedRepaint()
{
    const Clock::time_point start = Clock::now();
    s_Repaint();
    if (s_GUIFrames >= kWarmupFrames)
    {
        s_GUISeconds += std::chrono::duration<double>(Clock::now() - start).count();
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%d %.9f\n", s_GUIFrames - kWarmupFrames + 1, s_GUISeconds);
        if (write(s_ResultPipe, line, size_t(n)) != n)
            std::_Exit(3);
    }
    ++s_GUIFrames;
}

// Once the player has installed its GUI services, wraps them in the timers.
void WrapGUIServicesWhenInstalled()
{
    PlayerFrameServices& services = GetPlayerFrameServices();
    if (!services.guiRepaint || !services.guiDispatchInput)
    {
        RunLoop::Main().PerformOnNextTurn(&WrapGUIServicesWhenInstalled);
        return;
    }
    s_Dispatch = services.guiDispatchInput;
    s_Repaint = services.guiRepaint;
    services.guiDispatchInput = &TimedDispatch;
    services.guiRepaint = &TimedRepaint;
}

// The player's own start, as its process entry makes it, for enough frames;
// the run loop ends the process.
[[noreturn]] void RunPlayer(int resultPipe)
{
    s_ResultPipe = resultPipe;
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    std::string name = "GUILayoutBench", flag = "-frames", count = std::to_string(kWarmupFrames + kTimedFrames + 2);
    char* argv[] = {&name[0], &flag[0], &count[0], nullptr};
    const int argc = 3;
    DetectOSVersionAndConsole();
    InstallShellHooks();
    if (EnginePreInit(argc, argv) != 1)
        std::_Exit(2);
    RegisterAotModulesAndPInvokes();
    RegisterKorvaAppControllerClass();
    RunLoop::Main().PerformOnNextTurn(&WrapGUIServicesWhenInstalled);
    ApplicationMain(argc, argv, nullptr, "KorvaAppController");
    std::_Exit(2);
}

// What a forked child wrote to the pipe `fds` until it closed it (the
// parent's write end closed first), and its exit status once it ended.
std::string ChildOutput(int fds[2], pid_t child, int* status)
{
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    close(fds[0]);
    waitpid(child, status, 0);
    return text;
}

// Runs the player on the sample bundle with the panel's 200 controls in a
// child process; seconds per GUI frame, or a negative value when it failed.
double LaidOutGUIFrameSeconds()
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    setenv("KORVA_BUNDLE_PATH", KORVA_SAMPLE_BUNDLE, 1);
    setenv("KORVA_GUI_PANEL_LOAD", std::to_string(kControls).c_str(), 1);
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    const pid_t child = fork();
    if (child == 0)
    {
        close(fds[0]);
        RunPlayer(fds[1]);
    }
    int status = 0;
    const std::string text = ChildOutput(fds, child, &status);
    const size_t last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    int frames = 0;
    double seconds = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str() + (last == std::string::npos ? 0 : last + 1), "%d %lf", &frames, &seconds) != 2 ||
        frames < kTimedFrames / 2)
        return -1;
    return seconds / frames;
}

GLuint Compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint done = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
    if (!done)
        ScriptingBench::Fail("a Dear ImGui drawing shader does not compile");
    return shader;
}

// Dear ImGui on an ES 2.0 context, drawing into a 640 x 960 framebuffer
// with a minimal textured, vertex-coloured, alpha-blended program.
struct ImGuiOnES2
{
    GLESContext* context = nullptr;
    GLuint framebuffer = 0, colour = 0, program = 0, fontTexture = 0, vbo = 0, ibo = 0;
    GLint projection = -1;

    ImGuiOnES2()
    {
        std::string error;
        context = CreateGLESContext(2, nullptr, &error);
        if (!context || !SetCurrentGLESContext(context))
            ScriptingBench::Fail("no ES 2.0 context");
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            ScriptingBench::Fail("the bench framebuffer is incomplete");
        program = glCreateProgram();
        glAttachShader(program, Compile(GL_VERTEX_SHADER, "uniform mat4 P;\n"
                                                          "attribute vec2 pos; attribute vec2 uv; attribute vec4 col;\n"
                                                          "varying vec2 vUV; varying vec4 vCol;\n"
                                                          "void main() { vUV = uv; vCol = col;"
                                                          " gl_Position = P * vec4(pos, 0.0, 1.0); }\n"));
        glAttachShader(program, Compile(GL_FRAGMENT_SHADER, "precision mediump float;\n"
                                                            "uniform sampler2D T; varying vec2 vUV; varying vec4 vCol;\n"
                                                            "void main() { gl_FragColor = vCol * texture2D(T, vUV); }\n"));
        glBindAttribLocation(program, 0, "pos");
        glBindAttribLocation(program, 1, "uv");
        glBindAttribLocation(program, 2, "col");
        glLinkProgram(program);
        projection = glGetUniformLocation(program, "P");
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);

        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(kWidth), float(kHeight));
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        glGenTextures(1, &fontTexture);
        glBindTexture(GL_TEXTURE_2D, fontTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(fontTexture)));
    }
    ~ImGuiOnES2()
    {
        ImGui::DestroyContext();
        SetCurrentGLESContext(nullptr);
        DestroyGLESContext(context);
    }

    // The same controls as the laid-out frame: ten rows of a button and a
    // label per column, ten columns.
    void Frame(int& pressed)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(320, float(kHeight)));
        ImGui::Begin("controls", nullptr, ImGuiWindowFlags_NoDecoration);
        for (int i = 0; i < kControls; i += 2)
        {
            if (i % 20 == 0)
            {
                if (i > 0)
                    ImGui::EndGroup(), ImGui::SameLine();
                ImGui::BeginGroup();
            }
            ImGui::PushID(i);
            if (ImGui::Button("B"))
                ++pressed;
            ImGui::TextUnformatted("L");
            ImGui::PopID();
        }
        ImGui::EndGroup();
        ImGui::End();
        ImGui::Render();
        Draw(ImGui::GetDrawData());
        glFinish();
    }

    void Draw(const ImDrawData* data)
    {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.4f, 0.6f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_SCISSOR_TEST);
        glUseProgram(program);
        const float l = 0, r = float(kWidth), t = 0, b = float(kHeight);
        const float ortho[16] = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0,
                                 (r + l) / (l - r), (t + b) / (b - t), 0, 1};
        glUniformMatrix4fv(projection, 1, GL_FALSE, ortho);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        for (int n = 0; n < data->CmdListsCount; ++n)
        {
            const ImDrawList* list = data->CmdLists[n];
            glBufferData(GL_ARRAY_BUFFER, list->VtxBuffer.Size * sizeof(ImDrawVert), list->VtxBuffer.Data,
                         GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, list->IdxBuffer.Size * sizeof(ImDrawIdx), list->IdxBuffer.Data,
                         GL_STREAM_DRAW);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                                  reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                                  reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                                  reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
            for (const ImDrawCmd& cmd : list->CmdBuffer)
            {
                const ImVec4 c = cmd.ClipRect;
                glScissor(int(c.x), int(kHeight - c.w), int(c.z - c.x), int(c.w - c.y));
                glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
                glDrawElements(GL_TRIANGLES, GLsizei(cmd.ElemCount),
                               sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(cmd.IdxOffset * sizeof(ImDrawIdx)));
            }
        }
        glDisable(GL_SCISSOR_TEST);
    }
};

// The floor in a child process of its own, so that no process holding its
// GL context forks a player: seconds per Dear ImGui frame over `frames`
// frames, or a negative value when it failed.
double ImGuiFrameSeconds(int frames)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        close(fds[0]);
        int pressed = 0;
        double seconds = 0;
        {
            ImGuiOnES2 imgui;
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < frames; ++i)
                imgui.Frame(pressed);
            seconds = std::chrono::duration<double>(Clock::now() - start).count() / frames;
        }
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%.9f %d\n", seconds, pressed);
        std::_Exit(write(fds[1], line, size_t(n)) == n ? 0 : 3);
    }
    int status = 0;
    const std::string text = ChildOutput(fds, child, &status);
    double seconds = 0;
    int pressed = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "%lf %d", &seconds, &pressed) != 2)
        return -1;
    return seconds;
}

void BM_GUIFrameOf200Controls(benchmark::State& state)
{
    double layoutSeconds = 0, imguiSeconds = 0;
    int runs = 0;
    for (auto _ : state)
    {
        const double laidOut = LaidOutGUIFrameSeconds();
        if (laidOut < 0)
        {
            state.SkipWithError("the player did not run the bench level");
            return;
        }
        layoutSeconds += laidOut;
        ++runs;
    }
    // The floor runs in a child of its own too: a GL context made here would
    // leave the rasteriser's threads in this process, and a player forked
    // from it later (the alternated pair's) would start on their locks.
    imguiSeconds = ImGuiFrameSeconds(kFloorFramesPerRun * runs);
    if (imguiSeconds < 0)
    {
        state.SkipWithError("the Dear ImGui floor did not run");
        return;
    }
    if (runs > 0)
    {
        state.counters["layout_gui_ms"] = 1000.0 * layoutSeconds / runs;
        state.counters["imgui_ms"] = 1000.0 * imguiSeconds;
        state.counters["ratio"] = imguiSeconds > 0 ? layoutSeconds / runs / imguiSeconds : 0;
    }
}

// The laid-out frame against the floor with their runs alternated A B, B A
// (bench/AlternatedPair.h), each a child process: a player run, and
// kFloorFramesPerRun Dear ImGui frames. "ratio" is the median of the pairs'
// ratios.
void BM_GUIFramePairAlternated(benchmark::State& state)
{
    const auto laidOut = [] { return 1e9 * LaidOutGUIFrameSeconds(); };
    const auto imgui = [] { return 1e9 * ImGuiFrameSeconds(kFloorFramesPerRun); };
    const int pairs = KorvaBenchCount(4, 1);
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedRuns(laidOut, imgui, pairs);
    if (pair.rounds < pairs)
    {
        state.SkipWithError("the player did not run the bench level or the floor did not draw");
        return;
    }
    state.counters["layout_gui_ms"] = pair.firstNs / 1e6;
    state.counters["imgui_ms"] = pair.secondNs / 1e6;
    SetAlternatedPairCounters(state, "ratio", pair);
}
} // namespace

BENCHMARK(BM_GUIFrameOf200Controls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(KorvaBenchIterations(3));
BENCHMARK(BM_GUIFramePairAlternated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
