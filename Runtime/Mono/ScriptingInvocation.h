#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/ScriptingMethodHandle.h"
#include "Runtime/Mono/ScriptingTypes.h"

// Up to 10 arguments of a managed call, built on the caller's stack. Value
// arguments live in the list itself; the reference array is what the
// runtime receives. Not copyable: the references point into the list.
class ScriptingArgumentList
{
public:
    enum
    {
        kMaxArguments = 10
    };
    enum TypeCode
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3,
        kObject = 4,
        kArray = 6
    };

    ScriptingArgumentList() = default;
    ScriptingArgumentList(const ScriptingArgumentList&) = delete;
    ScriptingArgumentList& operator=(const ScriptingArgumentList&) = delete;

    void AddBoolean(bool value);
    void AddInt(int value);
    void AddFloat(float value);
    int AddString(const char* utf8);
    void AddObject(ScriptingObjectPtr object);
    void AddArray(ScriptingArrayPtr array);

    void AdjustToMethod(ScriptingMethodPtr method);
    bool MatchesMethod(ScriptingMethodPtr method) const;

    void** GetReferences() { return m_References; }
    int GetCount() const { return m_Count; }
    int GetTypeCode(int index) const { return m_TypeCodes[index]; }

private:
    // The runtime reads a boolean argument as one byte and an int or float
    // as four; each value slot holds the value in its low bytes.
    int32_t m_Values[kMaxArguments] = {};
    void* m_References[kMaxArguments] = {};
    int32_t m_TypeCodes[kMaxArguments] = {};
    int m_Count = 0;
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptingMethodHandle* method) : method(method) {}
    virtual ~ScriptingInvocationNoArgs() {}

    virtual ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception);
    virtual bool Check();

    ScriptingObjectPtr InvokeDefault();
    ScriptingObjectPtr CheckAndInvoke();
    bool InvokeBoolean(ScriptingExceptionPtr* exception);

    ScriptingMethodHandle* method = nullptr;
    ScriptingObjectPtr object = nullptr;
    int objectInstanceIDContextForException = 0;
    ScriptingClassPtr classContextForProfiler = nullptr;
    bool logException = true;
    ScriptingExceptionPtr exception = nullptr;

protected:
    ScriptingObjectPtr InvokeWith(ScriptingArgumentList& arguments, ScriptingExceptionPtr* exception,
                                  void** fastResult);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethodHandle* method) : ScriptingInvocationNoArgs(method) {}
    ScriptingInvocation(const char* ns, const char* className, const char* methodName);
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);

    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception) override;
    bool Check() override;

    void AdjustArgumentCount()
    {
        if (method)
            arguments.AdjustToMethod(method->method);
    }

    ScriptingArgumentList arguments;
};

// The one call into managed code: the thunk with (object, exception slot)
// when the handle has one, else the runtime's invoke. fastResult, when given,
// receives the thunk's raw return word.
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodHandle* method, ScriptingObjectPtr object,
                                         ScriptingArgumentList& arguments, ScriptingExceptionPtr* exception,
                                         void** fastResult = nullptr);
// The same call for a method known to take no parameters (the per-frame
// calls: the method table keeps those only without parameters): the runtime
// receives no argument array, so nothing is built per call.
ScriptingObjectPtr ScriptingMethodInvokeNoArgs(ScriptingMethodHandle* method, ScriptingObjectPtr object,
                                               ScriptingExceptionPtr* exception, void** fastResult = nullptr);
// The per-frame call of a parameterless method whose result is dropped:
// through the handle's dropped-result thunk when the runtime gives one
// (GetDroppedResultCallThunk), else as ScriptingMethodInvokeNoArgs. Either
// way a managed exception ends in the slot and nothing is raised natively.
void ScriptingMethodCallDroppingResultSlow(ScriptingMethodHandle* method, ScriptingObjectPtr object,
                                           ScriptingExceptionPtr* exception);
inline void ScriptingMethodCallDroppingResult(ScriptingMethodHandle* method, ScriptingObjectPtr object,
                                              ScriptingExceptionPtr* exception)
{
    if (ScriptingFastCallThunk thunk = method->droppedResultThunk)
        thunk(object, exception);
    else
        ScriptingMethodCallDroppingResultSlow(method, object, exception);
}

// Static calls without invocation objects.
ScriptingObjectPtr CallStaticMethod(ScriptingClassPtr klass, const char* methodName, void** references,
                                    ScriptingExceptionPtr* exception);
ScriptingObjectPtr CallEngineStaticMethod(const char* className, const char* methodName, void** references,
                                          ScriptingExceptionPtr* exception);
ScriptingObjectPtr InvokeRuntimeMethodChecked(ScriptingMethodPtr method, void** references,
                                              ScriptingExceptionPtr* exception);

// One exception log entry with the managed stack trace.
void LogScriptingException(ScriptingExceptionPtr exception, int contextInstanceID, const char* prefix);

struct ScriptingExceptionInfo
{
    std::string message;
    std::string stackTrace;
    std::string rawStackTrace;
    int errorNumber = 0;
    std::string file;
    int line = -1;
};

// Message, traces, file and line of an exception; never throws.
ScriptingExceptionInfo ExtractExceptionInfo(ScriptingExceptionPtr exception);
