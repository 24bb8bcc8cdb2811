#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/GfxDevice/GLES/RepeatedFrameGLES20.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

// Frames of the device on a display that keeps the presented frame: a frame
// whose calls repeat the previous frame's draws nothing and leaves the same
// picture; any other frame draws as it always did.
namespace repeated_frame_test
{
bool s_KeepsFrame = true;
bool KeepsFrame()
{
    return s_KeepsFrame;
}

const char* const kVertexSource = "attribute vec4 position; void main() { gl_Position = position; }";
const char* const kFragmentSource =
    "precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }";

const uint32_t kBlue = 0x0000FFFFu;
const uint32_t kRed = 0xFF0000FFu;
const uint32_t kGreen = 0x00FF00FFu;
} // namespace repeated_frame_test
using namespace repeated_frame_test;

class RepeatedFrameTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        GfxDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        device->SetMainFramebuffer(framebuffer, width, height);
        saved = GetGfxDeviceShellHooks();
        GfxDeviceShellHooks hooks = saved;
        hooks.mainDisplayKeepsFrame = KeepsFrame;
        SetGfxDeviceShellHooks(hooks);
        s_KeepsFrame = true;

        program = glCreateProgram();
        for (GLenum type : {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER})
        {
            const GLuint shader = glCreateShader(type);
            const char* source = type == GL_VERTEX_SHADER ? kVertexSource : kFragmentSource;
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glBindAttribLocation(program, 0, "position");
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        ASSERT_TRUE(linked);
        colourLocation = glGetUniformLocation(program, "colour");
        glGenBuffers(1, &vertices);
    }

    void TearDown() override
    {
        RemoveRepeatedFrameRecording();
        glDeleteBuffers(1, &vertices);
        glDeleteProgram(program);
        SetGfxDeviceShellHooks(saved);
        GfxDeviceTest::TearDown();
    }

    // A full clear to the colour, then the left half of the target in the
    // quad's colour: its vertices uploaded to a buffer, its indices from
    // client memory, as the device's own draws give them.
    void Frame(uint32_t clear, uint32_t quad, const std::function<void()>& inside = nullptr)
    {
        device->BeginFrame();
        ClearTo(Channel(clear, 24), Channel(clear, 16), Channel(clear, 8), 1.0f);
        const float left[] = {-1, -1, 0, -1, -1, 1, 0, 1};
        static const GLushort indices[] = {0, 1, 2, 2, 1, 3};
        g_GL.UseProgram(program);
        g_GL.Uniform4f(colourLocation, Channel(quad, 24), Channel(quad, 16), Channel(quad, 8), 1.0f);
        g_GL.BindBuffer(GL_ARRAY_BUFFER, vertices);
        g_GL.BufferData(GL_ARRAY_BUFFER, sizeof left, left, GL_STREAM_DRAW);
        g_GL.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        g_GL.EnableVertexAttribArray(0);
        g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        g_GL.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
        g_GL.DisableVertexAttribArray(0);
        g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
        if (inside)
            inside();
        device->EndFrame();
    }

    static float Channel(uint32_t rgba, int shift) { return float((rgba >> shift) & 0xff) / 255.0f; }

    void ExpectPicture(uint32_t left, uint32_t right)
    {
        EXPECT_EQ(left, Pixel(2, 8));
        EXPECT_EQ(right, Pixel(13, 8));
    }

    GfxDeviceShellHooks saved;
    GLuint program = 0;
    GLint colourLocation = -1;
    GLuint vertices = 0;
};

// The device's first frame sets state its cache did not know; from the
// second on, the same frame makes the same calls.
TEST_F(RepeatedFrameTest, ARepeatedFrameDrawsNothingAndKeepsThePicture)
{
    Frame(kBlue, kRed);
    ExpectPicture(kRed, kBlue);
    Frame(kBlue, kRed);
    const long before = RepeatedFrameCount();
    EXPECT_GE(1, before);
    Frame(kBlue, kRed);
    Frame(kBlue, kRed);
    EXPECT_EQ(before + 2, RepeatedFrameCount());
    EXPECT_EQ(4, RecordedFrameCount());
    ExpectPicture(kRed, kBlue);
    // The state calls of the repeated frames were made: a frame that only
    // draws (no program, buffer or uniform of its own) draws with them.
    device->BeginFrame();
    ClearTo(0, 0, 1, 1);
    static const float left[] = {-1, -1, 0, -1, -1, 1, 0, 1};
    g_GL.BindBuffer(GL_ARRAY_BUFFER, vertices);
    g_GL.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    g_GL.EnableVertexAttribArray(0);
    g_GL.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    g_GL.DisableVertexAttribArray(0);
    device->EndFrame();
    EXPECT_EQ(before + 2, RepeatedFrameCount());
    ExpectPicture(kRed, kBlue);
}

// A frame whose record outgrows the room the earlier frames made is compared
// whole: one that differs from the frame before only in the last value of a
// large upload is drawn, and the same frame again repeats.
TEST_F(RepeatedFrameTest, ALargeRecordIsComparedWhole)
{
    std::vector<float> large(1 << 15, 0.5f);
    const auto upload = [&]
    {
        g_GL.BindBuffer(GL_ARRAY_BUFFER, vertices);
        g_GL.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(large.size() * sizeof(float)), large.data(), GL_STREAM_DRAW);
        g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    };
    Frame(kBlue, kRed);
    Frame(kBlue, kRed);
    Frame(kBlue, kRed, upload);
    Frame(kBlue, kRed, upload);
    const long before = RepeatedFrameCount();
    Frame(kBlue, kRed, upload);
    EXPECT_EQ(before + 1, RepeatedFrameCount());
    large.back() = 0.25f;
    Frame(kBlue, kRed, upload);
    EXPECT_EQ(before + 1, RepeatedFrameCount());
    Frame(kBlue, kRed, upload);
    EXPECT_EQ(before + 2, RepeatedFrameCount());
    ExpectPicture(kRed, kBlue);
}

// Each case changes the last frame, or what lies before it, so that it may
// not repeat the frame before: it is drawn, and shows what its calls draw.
// (The first case changes nothing: that frame repeats.)
TEST_F(RepeatedFrameTest, FramesThatMayNotRepeatAreDrawn)
{
    struct Case
    {
        const char* what;
        std::function<void()> between;
        uint32_t clear, quad;
        std::function<void()> inside;
        uint32_t left, right;
        long repeated;
    };
    const Case cases[] = {
        {"the same frame", nullptr, kBlue, kRed, nullptr, kRed, kBlue, 1},
        {"another uniform value", nullptr, kBlue, kGreen, nullptr, kGreen, kBlue, 0},
        {"another clear colour", nullptr, kGreen, kRed, nullptr, kRed, kGreen, 0},
        {"a draw between the frames", [] { g_GL.ClearColor(0, 1, 0, 1), g_GL.Clear(GL_COLOR_BUFFER_BIT); }, kBlue,
         kRed, nullptr, kRed, kBlue, 0},
        {"a read-back inside the frame", nullptr, kBlue, kRed,
         []
         {
             uint8_t p[4] = {};
             g_GL.ReadPixels(13, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
             EXPECT_EQ(0xff, p[2]) << "the read-back sees the recorded clear";
         },
         kRed, kBlue, 0},
        {"the display keeping no frame", [] { s_KeepsFrame = false; }, kBlue, kRed, nullptr, kRed, kBlue, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RemoveRepeatedFrameRecording();
        s_KeepsFrame = true;
        Frame(kBlue, kRed);
        Frame(kBlue, kRed);
        const long before = RepeatedFrameCount();
        if (c.between)
            c.between();
        Frame(c.clear, c.quad, c.inside);
        EXPECT_EQ(before + c.repeated, RepeatedFrameCount());
        ExpectPicture(c.left, c.right);
    }
}

// A frame that leaves part of the last picture (its clear scissored to a
// part of the target, or no depth and stencil cleared) never repeats; a
// scissor holding the whole target clears it all.
TEST_F(RepeatedFrameTest, OnlyAFrameStartingWithAFullClearRepeats)
{
    struct Case
    {
        const char* what;
        int scissor[4]; // none: x < 0
        uint32_t clearFlags;
        long repeated;
    };
    const Case cases[] = {
        {"no scissor", {-1, 0, 0, 0}, kGfxClearAll, 1},
        {"a scissor holding the target", {0, 0, 16, 16}, kGfxClearAll, 1},
        {"a scissor on part of the target", {0, 0, 8, 16}, kGfxClearAll, 0},
        {"colour cleared alone", {-1, 0, 0, 0}, kGfxClearColor, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RemoveRepeatedFrameRecording();
        long before = 0;
        for (int n = 0; n < 3; ++n)
        {
            before = RepeatedFrameCount();
            device->BeginFrame();
            if (c.scissor[0] >= 0)
            {
                g_GL.Enable(GL_SCISSOR_TEST);
                g_GL.Scissor(c.scissor[0], c.scissor[1], c.scissor[2], c.scissor[3]);
            }
            const float blue[4] = {0, 0, 1, 1};
            device->Clear(c.clearFlags, blue, 1.0f, 0);
            g_GL.Disable(GL_SCISSOR_TEST);
            device->EndFrame();
        }
        EXPECT_EQ(before + c.repeated, RepeatedFrameCount());
        EXPECT_EQ(kBlue, Pixel(2, 8));
    }
}

// Vertices in client memory are read when the draw is made: a draw whose
// array was pointed there before the frame draws them as they were then,
// not as they are at the frame's end.
TEST_F(RepeatedFrameTest, ADrawFromClientMemoryReadsItsVerticesAtOnce)
{
    // The array pointed at client memory before the frame, and turned on
    // before it or inside it (with no pointer of the frame's own).
    for (bool onBefore : {true, false})
    {
        SCOPED_TRACE(onBefore ? "turned on before the frame" : "turned on inside the frame");
        float strip[] = {-1, -1, 0, -1, -1, 1, 0, 1};
        g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
        g_GL.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, strip);
        if (onBefore)
            g_GL.EnableVertexAttribArray(0);
        device->BeginFrame();
        ClearTo(0, 0, 1, 1);
        g_GL.UseProgram(program);
        g_GL.Uniform4f(colourLocation, 1, 0, 0, 1);
        if (!onBefore)
            g_GL.EnableVertexAttribArray(0);
        g_GL.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The same memory now holds the right half.
        for (int i = 0; i < 8; i += 2)
            strip[i] += 1.0f;
        device->EndFrame();
        g_GL.DisableVertexAttribArray(0);
        ExpectPicture(kRed, kBlue);
    }
}
