#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GLFunctions.h"

// Wraps the device's GL table while it lives: every call through g_GL is
// noted by its table index and then passed on to the real function.
class GLCallRecorder
{
public:
    GLCallRecorder()
    {
        s_Active = this;
        m_Saved = g_GL;
#define KORVA_RECORD_CORE(name) g_GL.name = &Thunk<&GLFunctions::name, kGLFunction_##name>::Call;
#define KORVA_RECORD_EXTENSION(name, type)                                                                             \
    if (g_GL.name)                                                                                                     \
        g_GL.name = &Thunk<&GLFunctions::name, kGLFunction_##name>::Call;
        KORVA_GL_CORE_FUNCTIONS(KORVA_RECORD_CORE)
        KORVA_GL_EXTENSION_FUNCTIONS(KORVA_RECORD_EXTENSION)
#undef KORVA_RECORD_CORE
#undef KORVA_RECORD_EXTENSION
    }
    ~GLCallRecorder()
    {
        g_GL = m_Saved;
        s_Active = nullptr;
    }
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    void Clear()
    {
        m_Calls.clear();
    }
    size_t Total() const
    {
        return m_Calls.size();
    }
    // Calls of one function, by its GL name ("glUniform4fv").
    int Count(const char* name) const
    {
        return int(std::count_if(m_Calls.begin(), m_Calls.end(),
                                 [name](int i) { return std::strcmp(GetGLFunctionName(i), name) == 0; }));
    }
    // The calls in order, separated by spaces (for failure messages).
    std::string Text() const
    {
        std::string text;
        for (int i : m_Calls)
            text += std::string(text.empty() ? "" : " ") + GetGLFunctionName(i);
        return text;
    }

private:
    template <auto Member, int Index, typename = decltype(Member)> struct Thunk;
    template <auto Member, int Index, typename R, typename... A> struct Thunk<Member, Index, R (*GLFunctions::*)(A...)>
    {
        static R Call(A... args)
        {
            s_Active->m_Calls.push_back(Index);
            return (s_Active->m_Saved.*Member)(args...);
        }
    };

    static inline GLCallRecorder* s_Active = nullptr;
    GLFunctions m_Saved;
    std::vector<int> m_Calls;
};
