#pragma once

#include <string>

#include "Platform/OpenGLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"

// What tests and benchmarks draw into: a true ES 2.0 context (surfaceless)
// made current, with a framebuffer of its own bound: RGBA8 colour and, when
// asked, a 16-bit depth or a packed depth-stencil renderbuffer.
enum class OffscreenDepth
{
    kNone,
    kDepth16,
    kDepthStencil
};

struct OffscreenTarget
{
    GLESContext* context = nullptr;
    GLuint framebuffer = 0;
    GLuint renderbuffers[2] = {};
};

// False (with the reason in `error`, and nothing left current) when no
// ES 2.0 context can be made or the framebuffer is not complete.
inline bool CreateOffscreenTarget(int width, int height, OffscreenDepth depth, OffscreenTarget* target,
                                  std::string* error)
{
    target->context = CreateGLESContext(2, nullptr, error);
    if (!target->context || !SetCurrentGLESContext(target->context))
    {
        *error = "no OpenGL ES 2.0 context: " + *error;
        DestroyGLESContext(target->context);
        target->context = nullptr;
        return false;
    }
    glGenFramebuffers(1, &target->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    glGenRenderbuffers(depth == OffscreenDepth::kNone ? 1 : 2, target->renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, target->renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target->renderbuffers[0]);
    if (depth != OffscreenDepth::kNone)
    {
        const bool stencil = depth == OffscreenDepth::kDepthStencil;
        glBindRenderbuffer(GL_RENDERBUFFER, target->renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, stencil ? GL_DEPTH24_STENCIL8_OES : GL_DEPTH_COMPONENT16, width,
                              height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target->renderbuffers[1]);
        if (stencil)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      target->renderbuffers[1]);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        *error = "the off-screen framebuffer is not complete";
        return false;
    }
    return true;
}

inline void DestroyOffscreenTarget(OffscreenTarget* target)
{
    if (!target->context)
        return;
    glDeleteRenderbuffers(2, target->renderbuffers);
    glDeleteFramebuffers(1, &target->framebuffer);
    SetCurrentGLESContext(nullptr);
    DestroyGLESContext(target->context);
    *target = OffscreenTarget();
}

// A GLSL program that draws the property "_Color" at the MVP-transformed
// vertex positions.
inline const char* const kFlatColorProgram = "!!GLES\n"
                                             "#ifdef VERTEX\n"
                                             "attribute vec4 _glesVertex;\n"
                                             "uniform mat4 glstate_matrix_mvp;\n"
                                             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                             "#endif\n"
                                             "#ifdef FRAGMENT\n"
                                             "uniform vec4 _Color;\n"
                                             "void main() { gl_FragColor = _Color; }\n"
                                             "#endif\n";
