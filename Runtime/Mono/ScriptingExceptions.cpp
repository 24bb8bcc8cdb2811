/*
 * Carries managed exceptions through native code as C++ exceptions. The Raise functions that take
 * a message or an existing exception throw a ScriptingRaisedException, which keeps the managed
 * object alive through a GC handle while the native stack unwinds and destructors run. Release
 * hands that handle to the catcher, and RaiseHeldScriptingException turns it into a real managed
 * raise. That last step does not return, so native cleanup has to be finished before it.
 */
#include "Runtime/Mono/ScriptingExceptions.h"

#include <mono/metadata/exception.h>

#include <cstdarg>
#include <cstdio>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"

ScriptingRaisedException::ScriptingRaisedException(ScriptingExceptionPtr exception)
    : m_Handle(exception ? ScriptingGCHandleNew((ScriptingObjectPtr)exception) : 0)
{
}

ScriptingRaisedException::ScriptingRaisedException(ScriptingRaisedException&& other) noexcept : m_Handle(other.m_Handle)
{
    // Ownership of the handle moves; without the zero both destructors would release it.
    other.m_Handle = 0;
}

ScriptingRaisedException::~ScriptingRaisedException()
{
    if (m_Handle)
        ScriptingGCHandleRelease(m_Handle);
}

ScriptingExceptionPtr ScriptingRaisedException::GetException() const
{
    return m_Handle ? (ScriptingExceptionPtr)ScriptingGCHandleGetTarget(m_Handle) : nullptr;
}

// The caller must release the returned handle or pass it to RaiseHeldScriptingException, which
// does so; the destructor then finds 0 and skips it.
ScriptingGCHandle ScriptingRaisedException::Release()
{
    ScriptingGCHandle handle = m_Handle;
    m_Handle = 0;
    return handle;
}

void RaiseHeldScriptingException(ScriptingGCHandle handle)
{
    MonoException* exception = handle ? (MonoException*)ScriptingGCHandleGetTarget(handle) : nullptr;
    // Released before the raise, since nothing after mono_raise_exception runs.
    if (handle)
        ScriptingGCHandleRelease(handle);
    // A null exception ends up here: RaiseScriptingException(nullptr) stores handle 0, Release
    // returns 0, and scripts see a NullReferenceException.
    if (!exception)
        exception = mono_get_exception_null_reference();
    // The local is on this frame's stack, which the collector scans, so the
    // exception stays alive up to the raise.
    mono_raise_exception(exception);
    __builtin_unreachable();
}

namespace
{
[[noreturn]] void ThrowNamed(MonoImage* image, const char* ns, const char* name, const char* message)
{
    MonoException* exception = mono_exception_from_name_msg(image, ns, name, message);
    throw ScriptingRaisedException(exception);
}

[[noreturn]] void ThrowFormatted(MonoImage* image, const char* ns, const char* name, const char* format, va_list args)
{
    char buffer[kScriptingExceptionMessageBufferSize];
    // A message too long for the buffer is cut to fit and stays terminated.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    ThrowNamed(image, ns, name, buffer);
}
} // namespace

// Expands to several statements with a declaration, so it needs a braced scope of its own and an
// enclosing variadic function whose last named parameter is called format.
#define KORVA_RAISE_FORMATTED(image, ns, name)                                                                         \
    va_list args;                                                                                                      \
    va_start(args, format);                                                                                            \
    ThrowFormatted(image, ns, name, format, args)

void RaiseNullReferenceException(const char* format, ...)
{
    KORVA_RAISE_FORMATTED(mono_get_corlib(), "System", "NullReferenceException");
}

void RaiseIndexOutOfRangeException(const char* format, ...)
{
    KORVA_RAISE_FORMATTED(mono_get_corlib(), "System", "IndexOutOfRangeException");
}

void RaiseArgumentException(const char* format, ...)
{
    KORVA_RAISE_FORMATTED(mono_get_corlib(), "System", "ArgumentException");
}

void RaiseSecurityException(const char* format, ...)
{
    KORVA_RAISE_FORMATTED(mono_get_corlib(), "System.Security", "SecurityException");
}

void RaiseKorvaException(const char* format, ...)
{
    // The manager is checked first, so this also works before one exists; image 0 is used as the
    // engine assembly.
    MonoImage* engine = HasMonoManager() ? GetMonoManager().GetImage(0) : nullptr;
    if (!engine)
    {
        // Without the engine assembly the nearest meaningful exception.
        KORVA_RAISE_FORMATTED(mono_get_corlib(), "System", "InvalidOperationException");
    }
    KORVA_RAISE_FORMATTED(engine, "KorvaEngine", "KorvaException");
}

void RaiseNullObjectException(ScriptingObjectPtr)
{
    ThrowNamed(mono_get_corlib(), "System", "NullReferenceException", "");
}

void RaiseNullArgumentReference()
{
    ThrowNamed(mono_get_corlib(), "System", "NullReferenceException", "(null)");
}

void RaiseScriptingException(ScriptingExceptionPtr exception)
{
    throw ScriptingRaisedException(exception);
}
