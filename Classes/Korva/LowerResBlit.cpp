#include "Classes/Korva/LowerResBlit.h"

#include "Classes/Korva/GLESHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"

namespace
{
const char* kVertexShader = "attribute vec2 a_Position;\n"
                            "varying vec2 v_UV;\n"
                            "void main() {\n"
                            "  v_UV = a_Position * 0.5 + 0.5;\n"
                            "  gl_Position = vec4(a_Position, 0.0, 1.0);\n"
                            "}\n";
const char* kFragmentShader = "precision mediump float;\n"
                              "uniform sampler2D u_MainTex;\n"
                              "varying vec2 v_UV;\n"
                              "void main() { gl_FragColor = texture2D(u_MainTex, v_UV); }\n";

GLuint CompileShader(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        ErrorString(std::string("Blit shader failed to compile: ") + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The copy program belongs to the context it was built in.
struct BlitProgram
{
    GLESContext* context = nullptr;
    GLuint program = 0;
    GLint sampler = -1;
};
BlitProgram s_Program;

bool EnsureProgram()
{
    GLESContext* current = GetCurrentGLESContext();
    if (s_Program.program && s_Program.context == current)
        return true;
    GLuint vs = CompileShader(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs)
        return false;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_Position");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        ErrorString("Blit program failed to link");
        glDeleteProgram(program);
        return false;
    }
    s_Program.context = current;
    s_Program.program = program;
    s_Program.sampler = glGetUniformLocation(program, "u_MainTex");
    return true;
}
} // namespace

LowerResBlitTexture* GetLowerResBlitTexture()
{
    static LowerResBlitTexture* s_Texture = nullptr;
    if (!s_Texture)
    {
        s_Texture = new LowerResBlitTexture;
        if (IsGfxDevice())
            s_Texture->textureID = GetGfxDevice().CreateTextureID();
    }
    return s_Texture;
}

void SetLowerResBlitSource(LowerResBlitTexture* texture, unsigned glName, int width, int height)
{
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (texture->textureID == 0)
            texture->textureID = device.CreateTextureID();
        device.UpdateNativeTexture(texture->textureID, intptr_t(glName));
    }
    texture->width = width;
    texture->height = height;
    texture->texelSizeX = width > 0 ? 1.0f / width : 0.0f;
    texture->texelSizeY = height > 0 ? 1.0f / height : 0.0f;
}

void BlitLowerResToScreen(unsigned glName, unsigned width, unsigned height, unsigned screenW, unsigned screenH)
{
    if (!IsGfxDevice())
        return;
    GfxDeviceGLES20& device = GetGLES20Device();
    GLint savedViewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, savedViewport);
    GLESCHK(glViewport(0, 0, screenW, screenH));

    LowerResBlitTexture* texture = GetLowerResBlitTexture();
    SetLowerResBlitSource(texture, glName, int(width), int(height));

    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(kGfxClearColor, clear, 1.0f, 0);
    device.ForceDepthTestOff();

    if (EnsureProgram())
    {
        static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        device.UseGLProgram(s_Program.program);
        device.SetTexture(0, 0, 0, texture->textureID, kTexDim2D, 0.0f);
        GLESCHK(glUniform1i(s_Program.sampler, 0));
        GLESCHK(glBindBuffer(GL_ARRAY_BUFFER, 0));
        GLESCHK(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad));
        GLESCHK(glEnableVertexAttribArray(0));
        BlendStateDesc opaque;
        opaque.Clear();
        device.SetBlendState(device.CreateBlendState(opaque), 0.0f);
        GLESCHK(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
        GLESCHK(glDisableVertexAttribArray(0));
        device.UseGLProgram(0);
    }

    GLESCHK(glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]));
}
