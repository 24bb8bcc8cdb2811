/*
 * Fills the table of GL function pointers in two steps: static initialisation links the core
 * entries and nulls the extension ones, and a later pass with a context current looks the
 * extensions up. Both steps, like the name list, expand the same macro lists, so an entry added
 * there is linked or looked up, and named, with no edit here.
 */
#include "Runtime/GfxDevice/GLES/GLFunctions.h"

#include "Runtime/GfxDevice/GLES/RepeatedFrameGLES20.h"

#include <EGL/egl.h>

namespace
{
// Core names come first, then extensions, as in GLFunctionIndex, so index 0 gives
// "glActiveTexture".
const char* const kGLFunctionNames[] = {
#define KORVA_GL_CORE_NAME(name) "gl" #name,
#define KORVA_GL_EXTENSION_NAME(name, type) "gl" #name,
    KORVA_GL_CORE_FUNCTIONS(KORVA_GL_CORE_NAME) KORVA_GL_EXTENSION_FUNCTIONS(KORVA_GL_EXTENSION_NAME)
#undef KORVA_GL_CORE_NAME
#undef KORVA_GL_EXTENSION_NAME
};
static_assert(sizeof(kGLFunctionNames) / sizeof(kGLFunctionNames[0]) == kGLFunctionCount, "one name per entry");
} // namespace

GLFunctions GetLinkedGLFunctions()
{
    GLFunctions table;
#define KORVA_GL_CORE_LINK(name) table.name = &::gl##name;
#define KORVA_GL_EXTENSION_CLEAR(name, type) table.name = nullptr;
    KORVA_GL_CORE_FUNCTIONS(KORVA_GL_CORE_LINK)
    KORVA_GL_EXTENSION_FUNCTIONS(KORVA_GL_EXTENSION_CLEAR)
#undef KORVA_GL_CORE_LINK
#undef KORVA_GL_EXTENSION_CLEAR
    return table;
}

GLFunctions g_GL = GetLinkedGLFunctions();

const char* GetGLFunctionName(int index)
{
    return index >= 0 && index < kGLFunctionCount ? kGLFunctionNames[index] : nullptr;
}

void LoadGLExtensionFunctions()
{
#define KORVA_GL_EXTENSION_LOOKUP(name, type) g_GL.name = reinterpret_cast<type>(eglGetProcAddress("gl" #name));
    KORVA_GL_EXTENSION_FUNCTIONS(KORVA_GL_EXTENSION_LOOKUP)
#undef KORVA_GL_EXTENSION_LOOKUP
    // Under the recording entries, the looked-up ones are what they make.
    if (IsRepeatedFrameRecordingInstalled())
        RefreshRepeatedFrameExtensions(g_GL);
}
