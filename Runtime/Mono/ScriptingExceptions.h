#pragma once

#include <mono/metadata/loader.h>

#include "Runtime/Mono/ScriptingTypes.h"

// Raising managed exceptions from native code.
//
// The runtime unwinds a raised exception straight through native frames
// without running C++ destructors, so the raising functions below never call
// into the runtime's raise themselves: they create the exception, hold it in
// a GC handle and throw a C++ exception. The thin outer entry that every
// internal call is registered through (ScriptingInternalCall) catches it,
// after every destructor of the native body has run, and raises the managed
// exception from a frame where nothing is pending.
//
// So a raising function may only be reached from an internal call registered
// with REGISTER_SCRIPTING_INTERNAL_CALL (or from code that catches
// ScriptingRaisedException itself, such as tests).

class ScriptingRaisedException
{
public:
    explicit ScriptingRaisedException(ScriptingExceptionPtr exception);
    ScriptingRaisedException(ScriptingRaisedException&& other) noexcept;
    ScriptingRaisedException(const ScriptingRaisedException&) = delete;
    ScriptingRaisedException& operator=(const ScriptingRaisedException&) = delete;
    ~ScriptingRaisedException();

    // The exception; the handle is released by the destructor.
    ScriptingExceptionPtr GetException() const;
    // Hands the GC handle to the caller, who then releases it.
    ScriptingGCHandle Release();

private:
    ScriptingGCHandle m_Handle;
};

// Messages are formatted printf-style into 5120 bytes (longer ones are cut
// to 5119 bytes).
enum
{
    kScriptingExceptionMessageBufferSize = 5120
};

[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseKorvaException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The null-reference exception of a wrapper that does not resolve: empty
// message; the wrapper is not used.
[[noreturn]] void RaiseNullObjectException(ScriptingObjectPtr wrapper);
// Raises an exception object made elsewhere.
[[noreturn]] void RaiseScriptingException(ScriptingExceptionPtr exception);

[[noreturn]] void RaiseNullArgumentReference();

// The pointer when it is not null; else a null-reference exception "(null)".
template <typename T> inline T* RequireNonNull(T* pointer)
{
    if (!pointer)
        RaiseNullArgumentReference();
    return pointer;
}

// Raises the managed exception held by a GC handle (released first). Runs in
// the outer entry only.
[[noreturn]] void RaiseHeldScriptingException(ScriptingGCHandle handle);

template <typename Signature, Signature* Function> struct ScriptingInternalCall;

template <typename R, typename... Args, R (*Function)(Args...)> struct ScriptingInternalCall<R(Args...), Function>
{
    static R Entry(Args... args)
    {
        ScriptingGCHandle pending = 0;
        try
        {
            return Function(args...);
        }
        catch (ScriptingRaisedException& raised)
        {
            pending = raised.Release();
        }
        RaiseHeldScriptingException(pending);
    }
};

// Registers "KorvaEngine.<Class>::<Method>" (or any full name) with the
// runtime through the raising-safe outer entry.
#define REGISTER_SCRIPTING_INTERNAL_CALL(name, function)                                                               \
    mono_add_internal_call((name), (const void*)&ScriptingInternalCall<decltype(function), &function>::Entry)
