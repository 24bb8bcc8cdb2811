#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "Platform/OpenGLES/GLESContext.h"

// Reads the GL error after a call and prints it with the call site; the work
// goes on either way.
void CheckGLESError(const char* file, int line);
#define GLESCHK(call)                                                                                                  \
    do                                                                                                                 \
    {                                                                                                                  \
        call;                                                                                                          \
        CheckGLESError(__FILE__, __LINE__);                                                                            \
    } while (0)

// Makes a context current for a scope and restores the previous one; does
// nothing when the context is already current.
class ScopedGLESContext
{
public:
    explicit ScopedGLESContext(GLESContext* context);
    ~ScopedGLESContext();
    ScopedGLESContext(const ScopedGLESContext&) = delete;
    ScopedGLESContext& operator=(const ScopedGLESContext&) = delete;

private:
    GLESContext* m_Previous;
    bool m_Switched;
};
