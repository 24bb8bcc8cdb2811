/*
 * Packs native values into the pointer array that the runtime's invoke reads, calls managed
 * methods, and turns a thrown managed exception into a filled slot plus a log entry. Instance and
 * argument-carrying calls run through InvokeWith, which clears the slot, tests the method and the
 * thread, and picks the thunk or mono_runtime_invoke through InvokeMethod. The static helpers skip
 * the invocation objects and go to the runtime directly. A null result alone does not tell success
 * from failure, so callers look at the exception slot. Logging asks a managed helper for the
 * message and trace, then picks the source position to show from the trace text.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"

// ---- Argument list -----------------------------------------------------------------

void ScriptingArgumentList::AddBoolean(bool value)
{
    // The same index serves the value, reference and type arrays, so the count moves only in the
    // last statement. The runtime gets the slot's address, which ties the reference to the
    // lifetime of this list.
    m_Values[m_Count] = value ? 1 : 0;
    m_References[m_Count] = &m_Values[m_Count];
    m_TypeCodes[m_Count++] = kBoolean;
}

void ScriptingArgumentList::AddInt(int value)
{
    m_Values[m_Count] = value;
    m_References[m_Count] = &m_Values[m_Count];
    m_TypeCodes[m_Count++] = kInt;
}

void ScriptingArgumentList::AddFloat(float value)
{
    // Copies the bit pattern into the integer slot. A plain assignment would convert the number,
    // turning 1.5 into 1.
    std::memcpy(&m_Values[m_Count], &value, sizeof(float));
    m_References[m_Count] = &m_Values[m_Count];
    m_TypeCodes[m_Count++] = kFloat;
}

// Creates the managed string at once and answers the count after adding, not the index: the first
// argument added gives 1 and sits at index 0.
int ScriptingArgumentList::AddString(const char* utf8)
{
    m_References[m_Count] = CreateScriptingString(utf8);
    m_TypeCodes[m_Count++] = kString;
    return m_Count;
}

void ScriptingArgumentList::AddObject(ScriptingObjectPtr object)
{
    // Reference types go to the runtime as the object pointer itself, not as the address of a
    // slot, so m_Values stays unused at this index. Null is stored as it is and passes as a null
    // argument.
    m_References[m_Count] = object;
    m_TypeCodes[m_Count++] = kObject;
}

void ScriptingArgumentList::AddArray(ScriptingArrayPtr array)
{
    m_References[m_Count] = array;
    m_TypeCodes[m_Count++] = kArray;
}

// Only drops arguments from the end. Three arguments for a method with one parameter leave the
// first; one argument for three parameters stays one, and MatchesMethod then answers false.
void ScriptingArgumentList::AdjustToMethod(ScriptingMethodPtr method)
{
    int parameters = GetScriptingMethodParameterCount(method);
    if (parameters < m_Count)
        m_Count = parameters;
}

// Requires an exact argument count and tests the class of non-null object arguments only.
// Booleans, numbers, strings and arrays pass whatever the parameter type is. Logs nothing on a
// mismatch.
bool ScriptingArgumentList::MatchesMethod(ScriptingMethodPtr method) const
{
    MonoMethodSignature* signature = method ? mono_method_signature(method) : nullptr;
    if (!signature || (int)mono_signature_get_param_count(signature) != m_Count)
        return false;
    void* iterator = nullptr;
    for (int i = 0; i < m_Count; ++i)
    {
        // Has to run before the skip below: each call advances the iterator, and skipping one
        // would compare later arguments with the wrong parameters.
        MonoType* type = mono_signature_get_params(signature, &iterator);
        if (m_TypeCodes[i] != kObject || !m_References[i])
            continue;
        MonoClass* parameterClass = mono_class_from_mono_type(type);
        MonoClass* argumentClass = mono_object_get_class((MonoObject*)m_References[i]);
        // The final 0 leaves interfaces out of the test, so an object does not match a parameter
        // typed as an interface that its class implements.
        if (argumentClass != parameterClass && !mono_class_is_subclass_of(argumentClass, parameterClass, 0))
            return false;
    }
    return true;
}

// ---- Invocation -------------------------------------------------------------------

namespace
{
inline ScriptingObjectPtr InvokeMethod(ScriptingMethodHandle* method, ScriptingObjectPtr object, void** references,
                                       ScriptingExceptionPtr* exception, void** fastResult)
{
    // The thunk's return value is a raw word, not an object, so it leaves through fastResult and
    // the function answers null. On this path null says nothing about failure; the exception slot
    // does.
    if (method->fastCallThunk)
    {
        void* word = method->fastCallThunk(object, exception);
        if (fastResult)
            *fastResult = word;
        return nullptr;
    }
    return mono_runtime_invoke(method->method, object, references, (MonoObject**)exception);
}
} // namespace

ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodHandle* method, ScriptingObjectPtr object,
                                         ScriptingArgumentList& arguments, ScriptingExceptionPtr* exception,
                                         void** fastResult)
{
    return InvokeMethod(method, object, arguments.GetReferences(), exception, fastResult);
}

ScriptingObjectPtr ScriptingMethodInvokeNoArgs(ScriptingMethodHandle* method, ScriptingObjectPtr object,
                                               ScriptingExceptionPtr* exception, void** fastResult)
{
    return InvokeMethod(method, object, nullptr, exception, fastResult);
}

void ScriptingMethodCallDroppingResultSlow(ScriptingMethodHandle* method, ScriptingObjectPtr object,
                                           ScriptingExceptionPtr* exception)
{
    // When no dropped-result thunk is available, InvokeMethod may still use the handle's ordinary
    // thunk; the null fastResult discards its return word.
    if (ScriptingFastCallThunk thunk = GetDroppedResultCallThunk(method))
        thunk(object, exception);
    else
        InvokeMethod(method, object, nullptr, exception, nullptr);
}

// Common path of the invocation classes. The slot must not be null. Both it and the exception
// member are cleared before any early return, so an exception from an earlier call cannot be taken
// for one of this call. A missing method returns null silently, while an unattached thread is
// logged.
ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeWith(ScriptingArgumentList& arguments, ScriptingExceptionPtr* slot,
                                                         void** fastResult)
{
    *slot = nullptr;
    exception = nullptr;
    if (!method)
        return nullptr;
    if (!IsCurrentThreadAttachedToScripting())
    {
        EmitLogMessage("Thread is not attached to scripting runtime", 0, "", __LINE__, kLogModeThreadNotAttached, 0, 0);
        return nullptr;
    }
    ScriptingObjectPtr result = ScriptingMethodInvoke(method, object, arguments, slot, fastResult);
    if (!*slot)
        return result;
    // Keeps the exception in the member too, for callers such as InvokeDefault that have no slot
    // of their own to read.
    exception = *slot;
    if (logException)
        LogScriptingException(*slot, objectInstanceIDContextForException, "");
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke(ScriptingExceptionPtr* slot)
{
    ScriptingArgumentList none;
    // No fastResult is passed, so for a method with a fast thunk the return value is lost and the
    // result is null. InvokeBoolean asks for the word itself for this reason.
    return InvokeWith(none, slot, nullptr);
}

bool ScriptingInvocationNoArgs::Check()
{
    // Comes first because the tests below read through the method handle.
    if (!method)
    {
        ErrorString("Failed to call function because it was null");
        return false;
    }
    if (method->instance && !object)
    {
        ErrorStringObject(std::string("Failed to call instance function ") + GetScriptingMethodName(method->method) +
                              " because the no object was provided",
                          objectInstanceIDContextForException);
        return false;
    }
    if (!method->instance && object)
    {
        ErrorStringObject(std::string("Failed to call static function ") + GetScriptingMethodName(method->method) +
                              " because an object was provided",
                          objectInstanceIDContextForException);
        return false;
    }
    return true;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeDefault()
{
    ScriptingExceptionPtr ignored = nullptr;
    // Invoke is virtual, so a ScriptingInvocation sends its own arguments here. The local slot is
    // dropped, but the exception member still shows whether the call threw.
    return Invoke(&ignored);
}

ScriptingObjectPtr ScriptingInvocationNoArgs::CheckAndInvoke()
{
    if (!Check())
        return nullptr;
    return InvokeDefault();
}

bool ScriptingInvocationNoArgs::InvokeBoolean(ScriptingExceptionPtr* slot)
{
    if (method && method->fastCallThunk)
    {
        // Starts as null so that a call InvokeWith turns down before reaching the thunk reads as
        // false. After a call, a word of 0xAB00 is false and 0xAB01 is true.
        void* word = nullptr;
        ScriptingArgumentList none;
        InvokeWith(none, slot, &word);
        // A boolean comes back in the low byte; the rest of the register is
        // not defined by the calling convention.
        return !*slot && ((uintptr_t)word & 0xFF) != 0;
    }
    ScriptingObjectPtr result = Invoke(slot);
    // The slot is tested first: after an exception the result is null and there is nothing to
    // unbox.
    return !*slot && UnboxBoolean(result);
}

ScriptingInvocation::ScriptingInvocation(const char* ns, const char* className, const char* methodName)
{
    // Without a manager the method stays null. Construction still succeeds; Check then reports the
    // null method and Invoke returns null.
    if (HasMonoManager())
        method = GetMonoManager().GetMethodCache().FindMethod(ns, className, methodName, 0);
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
{
    if (HasMonoManager())
        method = GetMonoManager().GetMethodCache().FindMethodInClass(klass, methodName, 0);
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* slot)
{
    return InvokeWith(arguments, slot, nullptr);
}

bool ScriptingInvocation::Check()
{
    // The base check must come first, since it rules out the null method that the second operand
    // would dereference.
    return ScriptingInvocationNoArgs::Check() && arguments.MatchesMethod(method->method);
}

// ---- Static calls -----------------------------------------------------------------

ScriptingObjectPtr InvokeRuntimeMethodChecked(ScriptingMethodPtr method, void** references,
                                              ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr result = nullptr;
    // On an unattached thread the slot keeps the null set above, so the code falls through and
    // returns a null result. Callers must pass a method that was found; it is not tested here.
    if (IsCurrentThreadAttachedToScripting())
        result = mono_runtime_invoke(method, nullptr, references, (MonoObject**)exception);
    else
        ErrorString("Thread is not attached to scripting runtime");
    if (*exception)
    {
        LogScriptingException(*exception, 0, "");
        return nullptr;
    }
    return result;
}

ScriptingObjectPtr CallStaticMethod(ScriptingClassPtr klass, const char* methodName, void** references,
                                    ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    // A parameter count of -1 accepts any number of parameters. With overloads, the references
    // must fit whichever one the runtime finds by that name.
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (!method)
    {
        ErrorString(std::string("Couldn't call method ") + methodName + " in class " + GetScriptingClassName(klass) +
                    " because it wasn't found.");
        return nullptr;
    }
    return InvokeRuntimeMethodChecked(method, references, exception);
}

ScriptingObjectPtr CallEngineStaticMethod(const char* className, const char* methodName, void** references,
                                          ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    MonoMethod* method = FindEngineMethod(className, methodName);
    if (!method)
    {
        ErrorString(std::string("Couldn't call method ") + methodName + " because the class " + className +
                    " couldn't be found.");
        return nullptr;
    }
    return InvokeRuntimeMethodChecked(method, references, exception);
}

// ---- Exception text ------------------------------------------------------------------

namespace
{
// Parses "(at file:line" from position; answers the position after it, or
// npos when there is no complete entry.
size_t ParseAtEntry(const std::string& trace, size_t from, std::string& file, int& line)
{
    size_t at = trace.find("(at ", from);
    if (at == std::string::npos)
        return std::string::npos;
    size_t start = at + 4;
    size_t colon = trace.find(':', start);
    if (colon == std::string::npos)
        return std::string::npos;
    file = trace.substr(start, colon - start);
    // Forward slashes let the caller compare the path with the project folder and test for a
    // leading '/'.
    for (char& c : file)
        if (c == '\\')
            c = '/';
    line = 0;
    size_t p = colon + 1;
    while (p < trace.size() && trace[p] >= '0' && trace[p] <= '9')
        line = line * 10 + (trace[p++] - '0');
    return p;
}

// A call through an unmanaged thunk catches its exception inside the thunk's
// own wrapper, so the exception's trace ends with that wrapper's frame; the
// runtime's invoke catches outside managed code and adds none. The engine's
// entry frame is dropped so a trace reads the same whichever way the engine
// made the call.
void DropEntryWrapperFrame(std::string& trace)
{
    size_t end = trace.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return;
    // Finds the start of the last line that has text; without a line break the whole trace is that
    // line.
    size_t start = trace.rfind('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    // Cannot be npos, because the character at end is not blank and lies on this line. The compare
    // below relies on that, as it throws for a position past the end.
    size_t text = trace.find_first_not_of(" \t", start);
    if (trace.compare(text, 3, "at ") == 0)
        text += 3;
    static const char kEntryWrapper[] = "(wrapper native-to-managed) ";
    // Erases from the line's start, so the preceding line break stays. A trace made of this frame
    // alone becomes empty.
    if (trace.compare(text, sizeof(kEntryWrapper) - 1, kEntryWrapper) == 0)
        trace.erase(start);
}

std::string ProjectFolderText()
{
    std::string folder = GetScriptingDataFolder();
    // The trailing slash keeps a folder "/work/Game" from matching a file in "/work/Game2". An
    // empty folder stays empty, and the caller takes that as no project.
    if (!folder.empty())
        folder += "/";
    return folder;
}
} // namespace

ScriptingExceptionInfo ExtractExceptionInfo(ScriptingExceptionPtr exception)
{
    ScriptingExceptionInfo info;
    if (!exception || !HasMonoManager())
        return info;
    ScriptingMethodHandle* extract = GetMonoManager().GetCommonClasses().extractStringFromExceptionInternal;
    if (!extract)
        return info;

    MonoString* message = nullptr;
    MonoString* trace = nullptr;
    // The last two entries are addresses of the local string pointers, which the managed method
    // fills in as by-reference parameters.
    void* args[3] = {exception, &message, &trace};
    MonoObject* thrown = nullptr;
    // Passing &thrown makes the runtime hand back an exception from the extraction itself. In that
    // case the info returned has empty texts and line -1.
    mono_runtime_invoke(extract->method, nullptr, args, &thrown);
    if (thrown)
    {
        ErrorString(std::string("Couldn't extract exception string from exception (another exception of class '") +
                    mono_class_get_name(mono_object_get_class(thrown)) +
                    "' was thrown while processing the stack trace)");
        return info;
    }
    info.message = ScriptingStringToStdString(message);
    info.rawStackTrace = ScriptingStringToStdString(trace);
    DropEntryWrapperFrame(info.rawStackTrace);
    if (info.rawStackTrace.empty())
        return info;

    PostprocessStackTraceText(info.rawStackTrace, info.stackTrace);
    std::string file;
    int line = -1;
    size_t next = ParseAtEntry(info.stackTrace, 0, file, line);
    if (next == std::string::npos)
        return info;
    // Stored before the search below, so the first frame's position remains when no better frame
    // turns up.
    info.file = file;
    info.line = line;
    std::string project = ProjectFolderText();
    bool inProject = !project.empty() && file.compare(0, project.size(), project) == 0;
    if (inProject || file.empty() || file[0] != '/')
        return info;
    // The first frame is outside the project (an absolute path elsewhere):
    // point at the first later frame with a project-relative file.
    while ((next = ParseAtEntry(info.stackTrace, next, file, line)) != std::string::npos)
    {
        if (!file.empty() && file[0] != '/')
        {
            info.file = file;
            info.line = line;
            break;
        }
    }
    return info;
}

void LogScriptingException(ScriptingExceptionPtr exception, int contextInstanceID, const char* prefix)
{
    ScriptingExceptionInfo info = ExtractExceptionInfo(exception);
    std::string message = (prefix && *prefix) ? std::string(prefix) + info.message : info.message;
    // Tests the exception's own message, not the prefixed text, so a prefix never hides a missing
    // message: prefix "Boot: " gives "Boot: " followed by the class name.
    if (info.message.empty() && exception)
        message += mono_class_get_name(mono_object_get_class((MonoObject*)exception));
    // The log entry has no separate trace field yet: the processed trace
    // follows the message on its own lines.
    std::string text = message;
    if (!info.stackTrace.empty())
        text += "\n" + info.stackTrace;
    EmitLogMessage(text.c_str(), 0, info.file.c_str(), info.line, kLogModeScriptingException, contextInstanceID, 0);
}
