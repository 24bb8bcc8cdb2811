/*
 * Prints GL errors with their call site and switches the current GL context for the length of a
 * scope.
 */
#include "Classes/Korva/GLESHelpers.h"

#include <cstdio>
#include <cstring>

void CheckGLESError(const char* file, int line)
{
    GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return;
    const char* slash = std::strrchr(file, '/');
    std::printf("OpenGLES error 0x%04X in %s:%i\n", (unsigned)error, slash ? slash + 1 : file, line);
    std::fflush(stdout);
}

ScopedGLESContext::ScopedGLESContext(GLESContext* context) : m_Previous(GetCurrentGLESContext()), m_Switched(false)
{
    // A failed switch leaves m_Switched false, so the destructor restores only what was really
    // changed.
    if (context && context != m_Previous)
        m_Switched = SetCurrentGLESContext(context);
}

ScopedGLESContext::~ScopedGLESContext()
{
    if (m_Switched)
        SetCurrentGLESContext(m_Previous);
}
