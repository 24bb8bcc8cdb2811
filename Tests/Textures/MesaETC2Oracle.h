/*
 * Decodes compressed blocks through OpenGL ES so that another decoder can be compared with the
 * result. The constructor sets up display, context and shader program, stopping at the first
 * failure with the reason in m_Error, so callers check Ready() before using the object. Decode
 * then creates its GL objects, draws one quad, reads it back and deletes them again. The context
 * becomes current in the constructor and is released in the destructor, so all calls belong on the
 * same thread.
 */
#pragma once

// Mesa's own ETC2/EAC decoding, used as the reference for the engine's
// software decoder: the blocks are uploaded to an OpenGL ES 3.0 texture (a
// context of its own, made current for the call), drawn with nearest
// sampling into an RGBA8 framebuffer and read back. Needs a process in which
// the GL ES version is not forced down to 2.0.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <vector>

class MesaETC2Oracle
{
public:
    MesaETC2Oracle()
    {
        // This is an extension function, so it is looked up at run time and may be absent.
        auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
        if (!getPlatformDisplay)
        {
            Fail("no eglGetPlatformDisplayEXT");
            return;
        }
        m_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_Display == EGL_NO_DISPLAY || !eglInitialize(m_Display, nullptr, nullptr))
        {
            Fail("no surfaceless EGL display");
            return;
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        // The surface type is named because EGL otherwise asks for window support, which a display
        // without a window system need not offer. No pbuffer is ever created.
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                           EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        if (!eglChooseConfig(m_Display, configAttributes, &config, 1, &count) || count == 0)
        {
            Fail("no ES 3 configuration");
            return;
        }
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
        m_Context = eglCreateContext(m_Display, config, EGL_NO_CONTEXT, contextAttributes);
        if (m_Context == EGL_NO_CONTEXT)
        {
            Fail("no ES 3 context");
            return;
        }
        // The context is made current without any surface. Drawing works because Decode binds a
        // framebuffer of its own.
        if (!eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context))
        {
            Fail("cannot make the ES 3 context current");
            return;
        }
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // Asking for version 3 does not settle what the driver reports, so the version string is
        // checked before any decoding.
        if (!version || std::string(version).find("OpenGL ES 3") == std::string::npos)
        {
            Fail(std::string("not an ES 3 context: ") + (version ? version : "?"));
            return;
        }
        m_Program = BuildProgram();
        m_Ready = m_Program != 0;
        if (!m_Ready)
            Fail("the sampling program does not link");
    }

    ~MesaETC2Oracle()
    {
        // The constructor may have stopped early, so only what exists is released. The program
        // goes first, while the context is still current, and the context is detached before it is
        // destroyed.
        if (m_Context != EGL_NO_CONTEXT)
        {
            if (m_Program)
                glDeleteProgram(m_Program);
            eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(m_Display, m_Context);
        }
    }

    bool Ready() const { return m_Ready; }
    const std::string& Error() const { return m_Error; }

    // Uploads the block image (width x height texels) in the GL format and
    // returns its texels as R, G, B, A bytes, row 0 first.
    bool Decode(GLenum internalFormat, const uint8_t* blocks, size_t size, int width, int height,
                std::vector<uint8_t>& out)
    {
        if (!m_Ready)
            return false;
        GLuint texture = 0, framebuffer = 0, renderbuffer = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter expects mipmaps. With only level 0 uploaded the texture
        // would be incomplete and would not show its texels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GLsizei(size), blocks);
        // The error is read right after the upload, so a rejected format or size is remembered.
        // The function still runs on to delete its objects.
        const bool uploaded = glGetError() == GL_NO_ERROR;
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        glViewport(0, 0, width, height);
        glUseProgram(m_Program);
        glUniform1i(glGetUniformLocation(m_Program, "tex"), 0);
        // The corners span the whole viewport and the vertex shader maps -1..1 to 0..1. In an
        // image 4 texels wide, pixel 0 samples at 0.5 / 4 = 0.125, the centre of texel 0.
        static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        // With no buffer bound, the attribute pointer below is read as an address in client
        // memory.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        out.assign(size_t(width) * height * 4, 0);
        // Tight packing matches the size of out: a 4x4 image needs 4 * 4 * 4 = 64 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        // Both the upload and everything after it must be free of GL errors. On false the contents
        // of out are not a usable reference.
        const bool ok = uploaded && glGetError() == GL_NO_ERROR;
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
        glDeleteTextures(1, &texture);
        return ok;
    }

    // Only the upload, which is where Mesa decodes for a driver without
    // native ETC2 sampling.
    void Upload(GLenum internalFormat, const uint8_t* blocks, size_t size, int width, int height)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GLsizei(size), blocks);
        // Waits until the driver has finished, so the upload's work is complete when the function
        // returns.
        glFinish();
        glDeleteTextures(1, &texture);
    }

private:
    void Fail(const std::string& message) { m_Error = message; }

    static GLuint BuildProgram()
    {
        // Texel centres on pixel centres, image row 0 at framebuffer row 0.
        const char* vs = "attribute vec2 pos; varying vec2 uv;\n"
                         "void main() { uv = pos * 0.5 + 0.5; gl_Position = vec4(pos, 0.0, 1.0); }\n";
        const char* fs = "precision mediump float; uniform sampler2D tex; varying vec2 uv;\n"
                         "void main() { gl_FragColor = texture2D(tex, uv); }\n";
        GLuint program = glCreateProgram();
        const char* sources[2] = {vs, fs};
        const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
        for (int i = 0; i < 2; ++i)
        {
            GLuint shader = glCreateShader(kinds[i]);
            glShaderSource(shader, 1, &sources[i], nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            // The shader is only marked for deletion here. It stays alive while it is attached and
            // goes away with the program.
            glDeleteShader(shader);
        }
        // Attribute locations take effect at link time, so slot 0, which Decode fills, is bound
        // before linking.
        glBindAttribLocation(program, 0, "pos");
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // A shader that fails to compile also ends up here, because the program then cannot link.
        // The constructor turns the 0 into an error message.
        if (!linked)
        {
            glDeleteProgram(program);
            return 0;
        }
        return program;
    }

    // These defaults let the destructor tell how far the constructor got.
    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLContext m_Context = EGL_NO_CONTEXT;
    GLuint m_Program = 0;
    bool m_Ready = false;
    std::string m_Error;
};
