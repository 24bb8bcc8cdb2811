#include "Classes/Korva/LowerResBlit.h"

#include "Classes/Korva/GLESHelpers.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/VBO.h"

#include <cstring>
#include <vector>

namespace
{
// The copy program for data without the engine's copy shader, a GLES
// program text the device builds: the position stretches the texture over
// the clip-space quad.
const char* kBlitProgram = "!!GLES\n"
                           "#ifdef VERTEX\n"
                           "attribute vec4 _glesVertex;\n"
                           "varying vec2 v_UV;\n"
                           "void main() {\n"
                           "  v_UV = _glesVertex.xy * 0.5 + 0.5;\n"
                           "  gl_Position = vec4(_glesVertex.xy, 0.0, 1.0);\n"
                           "}\n"
                           "#endif\n"
                           "#ifdef FRAGMENT\n"
                           "uniform sampler2D _MainTex;\n"
                           "varying vec2 v_UV;\n"
                           "void main() { gl_FragColor = texture2D(_MainTex, v_UV); }\n"
                           "#endif\n";

// The copy program belongs to the context it was built in, known by its
// serial: a new context may be made at a destroyed one's address.
struct BlitProgram
{
    unsigned long context = 0;
    GpuProgram* program = nullptr;
    GpuProgramBuildOutput output;
};
BlitProgram s_Program;

bool EnsureProgram()
{
    const unsigned long current = GetGLESContextSerial(GetCurrentGLESContext());
    if (s_Program.program && s_Program.context == current)
        return true;
    // A program of another (gone or replaced) context is freed, not used:
    // its GL names belong to that context and are forgotten, not deleted
    // in this one, where they may name other programs.
    if (auto* glsl = dynamic_cast<GlslGpuProgramGLES20*>(s_Program.program))
        glsl->ForgetContextObjects();
    delete s_Program.program;
    s_Program.program = nullptr;
    s_Program.output.Destroy();
    GpuProgramBuildOutput output;
    output.Clear();
    GpuProgram* program = CreateGpuProgramFromText(kBlitProgram, output);
    if (!program || !program->IsSupported() || !output.params || output.params->GetTextureParams().size() != 1)
    {
        ErrorString("Blit program failed to build");
        delete program;
        output.Destroy();
        return false;
    }
    s_Program.context = current;
    s_Program.program = program;
    s_Program.output = output;
    return true;
}
} // namespace

LowerResBlitTexture* GetLowerResBlitTexture()
{
    // Hidden and never saved. It is held by instance id, not by pointer: when
    // the objects are torn down with it, the next copy makes a new one
    // instead of drawing through a deleted texture.
    static int32_t s_TextureID = 0;
    if (LowerResBlitTexture* texture = dynamic_cast<LowerResBlitTexture*>(ObjectFromInstanceID(s_TextureID)))
        return texture;
    LowerResBlitTexture* texture =
        static_cast<LowerResBlitTexture*>(ProduceObject<LowerResBlitTexture>(kMemTexture, kCreateObjectDefault));
    Object::AssignNewInstanceID(texture);
    texture->SetHideFlags(13);
    s_TextureID = texture->GetInstanceID();
    return texture;
}

void SetLowerResBlitSource(LowerResBlitTexture* texture, unsigned glName, int width, int height)
{
    if (IsGfxDevice() && texture->GetTextureID())
        GetGfxDevice().UpdateNativeTexture(texture->GetTextureID(), intptr_t(glName));
    texture->width = width;
    texture->height = height;
    texture->SetTexelSize(width > 0 ? 1.0f / width : 0.0f, height > 0 ? 1.0f / height : 0.0f);
}

namespace
{
// The render manager's window and its pixel rectangle, in whole pixels, move
// together.
void SetRenderManagerWindow(const Rectf& window)
{
    RenderManager& manager = GetRenderManager();
    manager.SetWindowRect(window);
    manager.SetCurrentViewport(RoundRectToPixels(window));
}

void DrawWithOwnProgram(GfxDeviceGLES20& device, LowerResBlitTexture* texture)
{
    if (!EnsureProgram())
        return;
    {
        // The texture through the program's one texture value; no blending.
        GpuProgramParameters* params = s_Program.output.params;
        std::vector<uint8_t> values(size_t(params->GetValuesSize()));
        params->PrepareValues(nullptr, values.data());
        TexEnvData record;
        std::memcpy(&record, values.data() + values.size() - sizeof(record), sizeof(record));
        record.textureID = texture->GetTextureID();
        record.flags = kTexDim2D | 0x100;
        std::memcpy(values.data() + values.size() - sizeof(record), &record, sizeof(record));
        GpuProgram* programs[6] = {nullptr, s_Program.program};
        GpuProgramParameters* tables[6] = {nullptr, params};
        const uint8_t* buffers[6] = {nullptr, values.data()};
        device.SetShaderProgram(programs, tables, buffers);
        BlendStateDesc opaque;
        opaque.Clear();
        device.SetBlendState(device.CreateBlendState(opaque), 0.0f);
        RasterStateDesc noCull;
        noCull.Clear();
        noCull.cullMode = kCullOff;
        device.SetRasterState(device.CreateRasterState(noCull));

        DynamicVBO& quad = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        if (quad.GetChunk(1u << kShaderChannelVertex, 4, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices))
        {
            static const float kCorners[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
            std::memcpy(vertices, kCorners, sizeof(kCorners));
            quad.ReleaseChunk(4, 0);
            quad.DrawChunk(*s_Program.output.channels);
        }
        const uint8_t* none[6] = {};
        GpuProgram* noPrograms[6] = {};
        GpuProgramParameters* noTables[6] = {};
        device.SetShaderProgram(noPrograms, noTables, none);
    }
}
} // namespace

void BlitLowerResToScreen(unsigned glName, unsigned width, unsigned height, unsigned screenW, unsigned screenH)
{
    if (!IsGfxDevice())
        return;
    GfxDeviceGLES20& device = GetGLES20Device();
    // GL's viewport is saved, not the device's record of it: the shell may
    // have set it directly.
    GLint savedViewport[4] = {};
    g_GL.GetIntegerv(GL_VIEWPORT, savedViewport);
    // The copy fills the screen: the render manager's window is the screen
    // while it draws.
    const bool manager = HasRenderManager();
    const Rectf savedWindow = manager ? GetRenderManager().GetWindowRect() : Rectf();
    if (manager)
        SetRenderManagerWindow(Rectf(0, 0, float(screenW), float(screenH)));

    LowerResBlitTexture* texture = GetLowerResBlitTexture();
    SetLowerResBlitSource(texture, glName, int(width), int(height));

    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(kGfxClearColor, clear, 1.0f, 0);
    device.ForceDepthTestOff();
    device.SetViewport(0, 0, int(screenW), int(screenH));
    if (GetBlitCopyMaterial(false))
        GraphicsBlitDefault(texture, nullptr);
    else
        DrawWithOwnProgram(device, texture);

    if (manager)
        SetRenderManagerWindow(savedWindow);
    // Through the device, so that its viewport record matches GL again.
    device.SetViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
}
