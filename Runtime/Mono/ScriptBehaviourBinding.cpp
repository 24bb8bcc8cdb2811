/*
 * Ties a native component to its managed script instance and to the method table its script
 * shares, and runs managed methods on that instance. Bind takes a GC handle and a cache reference,
 * and Unbind gives both back; in between, calls arrive either by method name or as engine
 * messages. Both paths end the same way: if the call threw nothing, returned an object and left
 * the component alive, the result is offered to the coroutine starter. That starter and the
 * collision converter are function pointers held for the whole process and installed through
 * setters, so this code also runs without them.
 */
#include "Runtime/Mono/ScriptBehaviourBinding.h"

#include <mono/metadata/metadata.h>

#include <cstdio>
#include <cstring>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// Null until set; meanwhile an enumerator returned by a script method is dropped and no coroutine
// starts.
StartCoroutineFromResultFunction s_StartCoroutine = nullptr;
// Null until set; meanwhile collision messages reach their handlers with a null argument.
ConvertCollisionFunction s_ConvertCollision = nullptr;

// Tells whether a value must be boxed before it is passed: true for a first parameter such as
// object, false for int or float, and false when there are no parameters.
bool FirstParameterIsReference(ScriptingMethodPtr method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    if (!signature || mono_signature_get_param_count(signature) == 0)
        return false;
    // The iterator has to start as null for the runtime to return the first parameter.
    void* iterator = nullptr;
    return mono_type_is_reference(mono_signature_get_params(signature, &iterator));
}

// Makes a managed object from a message's plain value. Boxing copies from the address given, so a
// local of the exact managed width is enough.
ScriptingObjectPtr BoxMessageValue(int parameterType, const EngineMessageData& data)
{
    MonoDomain* domain = mono_domain_get();
    if (parameterType == kMessageParameterInt)
    {
        int32_t value = data.intValue;
        return mono_value_box(domain, mono_get_int32_class(), &value);
    }
    if (parameterType == kMessageParameterBool)
    {
        // Any nonzero number becomes 1, so an intValue of 5 is boxed as true.
        MonoBoolean value = data.intValue != 0;
        return mono_value_box(domain, mono_get_boolean_class(), &value);
    }
    // Every remaining type is read as a float; HandleMessage calls this only for int, bool and
    // float messages.
    float value = data.floatValue;
    return mono_value_box(domain, mono_get_single_class(), &value);
}

void LogNotAttached()
{
    EmitLogMessage("Thread is not attached to scripting runtime", 0, "", __LINE__, kLogModeThreadNotAttached, 0, 0);
}
} // namespace

void SetStartCoroutineFromResultFunction(StartCoroutineFromResultFunction function)
{
    s_StartCoroutine = function;
}

StartCoroutineFromResultFunction GetStartCoroutineFromResultFunction()
{
    return s_StartCoroutine;
}

void SetConvertCollisionFunction(ConvertCollisionFunction function)
{
    s_ConvertCollision = function;
}

ScriptBehaviourBinding::~ScriptBehaviourBinding()
{
    Unbind();
}

void ScriptBehaviourBinding::Bind(ScriptingObjectPtr instance, MonoScriptCache* cache)
{
    // Gives back the earlier handle and cache reference before the fields are overwritten, so a
    // binding can be bound again without leaking them.
    Unbind();
    if (instance)
        m_Instance = ScriptingGCHandleNew(instance);
    m_Cache = cache;
    // This reference is matched by the Release in Unbind.
    if (m_Cache)
        m_Cache->Retain();
}

// Can be called repeatedly: both fields are cleared after their release, so the destructor does
// nothing more after an explicit Unbind.
void ScriptBehaviourBinding::Unbind()
{
    if (m_Instance)
        ScriptingGCHandleRelease(m_Instance);
    m_Instance = 0;
    if (m_Cache)
        m_Cache->Release();
    m_Cache = nullptr;
}

ScriptingObjectPtr ScriptBehaviourBinding::GetInstance() const
{
    return ScriptingGCHandleGetTarget(m_Instance);
}

ScriptingMethodHandle* ScriptBehaviourBinding::FindMethod(const char* name) const
{
    if (!GetInstance() || !m_Cache)
        return nullptr;
    return m_Cache->FindMethodByName(name);
}

// True means that a method was found and called, not that it succeeded: an exception is logged
// further down and true is still returned.
bool ScriptBehaviourBinding::CallMethodByName(const char* name)
{
    ScriptingObjectPtr instance = GetInstance();
    if (!instance || !m_Cache || !HasMonoManager())
        return false;
    ScriptingMethodHandle* method =
        GetMonoManager().GetMethodCache().FindMethodInClass(m_Cache->klass, name, kScriptingMethodNoParameters);
    if (!method)
        return false;
    InvokeMethodAndStartCoroutine(method, nullptr);
    return true;
}

// Calls the method with zero or one argument, converting the argument where the parameter type
// allows it. A null result with no exception can mean a void method, a null return or a call that
// was refused, so callers can't tell these apart.
ScriptingObjectPtr ScriptBehaviourBinding::InvokeWithOptionalArgument(ScriptingMethodHandle* method,
                                                                      ScriptingObjectPtr argument,
                                                                      ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr instance = GetInstance();
    if (!IsCurrentThreadAttachedToScripting())
    {
        LogNotAttached();
        return nullptr;
    }
    int count = GetScriptingMethodParameterCount(method->method);
    if (count == 0)
    {
        // An argument given to a method without parameters is dropped, and the call still goes
        // ahead.
        ScriptingArgumentList none;
        return ScriptingMethodInvoke(method, instance, none, exception);
    }
    // Refused here are methods with two or more parameters, and methods with one parameter when no
    // argument came. With an argument and three parameters, the text says 1 was passed and 3 are
    // required.
    if (count >= 2 || !argument)
    {
        char text[1024];
        const char* methodName = GetScriptingMethodName(method->method);
        int used = std::snprintf(text, sizeof(text), "Failed to call function %s of class %s\n", methodName,
                                 m_Cache && m_Cache->className ? m_Cache->className : "");
        if (argument)
            std::snprintf(text + used, sizeof(text) - used,
                          "Calling function %s with 1 parameter but the function requires %d.", methodName, count);
        else
            std::snprintf(text + used, sizeof(text) - used,
                          "Calling function %s with no parameters but the function requires %d.", methodName, count);
        ErrorStringObject(text, m_InstanceID);
        return nullptr;
    }

    MonoMethodSignature* signature = mono_method_signature(method->method);
    void* iterator = nullptr;
    MonoType* parameterType = mono_signature_get_params(signature, &iterator);
    int code = mono_type_get_type(parameterType);
    MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
    MonoClass* argumentClass = mono_object_get_class(argument);

    // Converted values live here for the call.
    union
    {
        double d;
        float f;
        int32_t i;
    } converted;
    // Stays null until a rule below accepts the argument; null after the chain selects the
    // reflection call.
    void* passed = nullptr;
    // The range covers bool, char, the sized integers, float and double. The runtime expects a
    // pointer to the raw value for these, not the boxed object.
    if (code >= MONO_TYPE_BOOLEAN && code <= MONO_TYPE_R8)
    {
        if (argumentClass == parameterClass)
            passed = mono_object_unbox(argument);
        else
        {
            int from = mono_type_get_type(mono_class_get_type(argumentClass));
            // An argument of a reference type leaves this null, which rules out all three
            // conversions below.
            void* value = mono_class_is_valuetype(argumentClass) ? mono_object_unbox(argument) : nullptr;
            // Only int, float and double convert into one another: an int 3 reaches a double
            // parameter as 3.0. Other pairs, such as int to long, are left to reflection.
            if (value && code == MONO_TYPE_R8 && (from == MONO_TYPE_R4 || from == MONO_TYPE_I4))
            {
                converted.d = from == MONO_TYPE_R4 ? (double)*(float*)value : (double)*(int32_t*)value;
                passed = &converted;
            }
            else if (value && code == MONO_TYPE_R4 && (from == MONO_TYPE_R8 || from == MONO_TYPE_I4))
            {
                converted.f = from == MONO_TYPE_R8 ? (float)*(double*)value : (float)*(int32_t*)value;
                passed = &converted;
            }
            else if (value && code == MONO_TYPE_I4 && (from == MONO_TYPE_R8 || from == MONO_TYPE_R4))
            {
                // The cast cuts toward zero, so 2.9 arrives as 2.
                converted.i = from == MONO_TYPE_R8 ? (int32_t) * (double*)value : (int32_t) * (float*)value;
                passed = &converted;
            }
        }
    }
    else if (code == MONO_TYPE_STRING)
    {
        if (argumentClass == mono_get_string_class())
            passed = argument;
    }
    else if (code == MONO_TYPE_OBJECT)
        passed = argument;
    else if (code == MONO_TYPE_VALUETYPE)
    {
        // Structs and enums must match exactly; their type code isn't a primitive one.
        if (argumentClass == parameterClass)
            passed = mono_object_unbox(argument);
    }
    else if (code == MONO_TYPE_CLASS)
    {
        // The final 0 leaves interfaces out of the test, so an argument that merely implements an
        // interface parameter goes on to the reflection call.
        if (argumentClass == parameterClass || mono_class_is_subclass_of(argumentClass, parameterClass, 0))
            passed = argument;
    }

    if (passed)
    {
        void* args[1] = {passed};
        return mono_runtime_invoke(method->method, instance, args, (MonoObject**)exception);
    }

    // Nothing converts: reflection picks up the argument as it is.
    ScriptingMethodHandle* invokeMember =
        HasMonoManager() ? GetMonoManager().GetCommonClasses().setupCoroutineInvokeMember : nullptr;
    if (!invokeMember)
        return nullptr;
    // The target travels as the first argument because this helper is invoked without an object of
    // its own.
    void* args[3] = {instance, CreateScriptingString(GetScriptingMethodName(method->method)), argument};
    return mono_runtime_invoke(invokeMember->method, nullptr, args, (MonoObject**)exception);
}

// Judges by the declared return type, not the object returned: a method declared to return object
// starts no coroutine even if it hands back an enumerator.
void ScriptBehaviourBinding::TryStartCoroutineFromResult(ScriptingMethodHandle* method, ScriptingObjectPtr result)
{
    if (!result || !s_StartCoroutine || !HasMonoManager())
        return;
    ScriptingClassPtr enumerator = GetMonoManager().GetCommonClasses().iEnumerator;
    if (!enumerator || GetScriptingMethodReturnClass(method->method) != enumerator)
        return;
    s_StartCoroutine(*this, method, result);
}

void ScriptBehaviourBinding::InvokeMethodAndStartCoroutine(ScriptingMethodHandle* method, ScriptingObjectPtr argument)
{
    // The receiver may destroy its own component during the call: only its
    // instance id is used afterwards.
    const int32_t id = m_InstanceID;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeWithOptionalArgument(method, argument, &exception);
    if (exception)
    {
        LogScriptingException(exception, id, "");
        return;
    }
    // The lookup must come before any use of this object, since TryStartCoroutineFromResult passes
    // the binding itself on.
    if (result && FindObjectLocked(id))
        TryStartCoroutineFromResult(method, result);
}

// Message 3, for example, is looked up at entry 20 + 3 = 23. The enabled state isn't considered,
// so HandleMessage may still drop a message for which this returns true.
bool ScriptBehaviourBinding::CanHandleMessage(const EngineMessage& message) const
{
    return GetInstance() && m_Cache && m_Cache->GetMethod(kScriptMethodCount + message.messageIndex);
}

void ScriptBehaviourBinding::HandleMessage(const EngineMessage& message, const EngineMessageData& data)
{
    ScriptingObjectPtr instance = GetInstance();
    ScriptingMethodHandle* method = m_Cache ? m_Cache->GetMethod(kScriptMethodCount + message.messageIndex) : nullptr;
    if (!instance || !method)
        return;
    // A disabled behaviour misses only the messages that carry this option; the others are still
    // delivered.
    if (!m_Enabled && (message.options & kMessageDontSendToDisabled))
        return;

    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.objectInstanceIDContextForException = m_InstanceID;
    switch (message.parameterType)
    {
    case kMessageParameterNone:
        break;
    case kMessageParameterInt:
    case kMessageParameterBool:
    case kMessageParameterFloat:
        // A value for a method declared with an object parameter goes
        // boxed: the runtime reads that argument as a reference.
        if (FirstParameterIsReference(method->method))
            invocation.arguments.AddObject(BoxMessageValue(message.parameterType, data));
        else if (message.parameterType == kMessageParameterInt)
            invocation.arguments.AddInt(data.intValue);
        else if (message.parameterType == kMessageParameterBool)
            invocation.arguments.AddBoolean(data.intValue != 0);
        else
            invocation.arguments.AddFloat(data.floatValue);
        break;
    case kMessageParameterManagedObject:
    {
        ScriptingObjectPtr object = (ScriptingObjectPtr)data.object;
        ScriptingClassPtr expected = GetScriptingMethodFirstParameterClass(method->method);
        ScriptingClassPtr actual = GetManagedObjectClass(object);
        // A null object skips the class check and is passed as null. On a mismatch the error is
        // logged and the method isn't called.
        if (object && expected && !IsScriptingSubclassOf(actual, expected))
        {
            ErrorString(std::string(GetScriptingMethodName(method->method)) +
                        " couldn't be called because the expected parameter " + GetScriptingClassName(expected) +
                        " doesn't match " + GetScriptingClassName(actual) + ".");
            return;
        }
        invocation.arguments.AddObject(object);
        break;
    }
    case kMessageParameterCollision:
    case kMessageParameterCollision2D:
        invocation.arguments.AddObject(
            s_ConvertCollision ? s_ConvertCollision(data.object, message.parameterType == kMessageParameterCollision2D)
                               : nullptr);
        break;
    // Any other parameter type is taken to carry a native object pointer, so a new message type
    // with a different payload needs its own case above.
    default:
        invocation.arguments.AddObject(GetOrCreateManagedWrapper((NativeObject*)data.object));
        break;
    }
    invocation.AdjustArgumentCount();
    // Copied before the call, because the member can't be read once the component is gone.
    const int32_t id = m_InstanceID;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // The receiver may have destroyed its own component during the call.
    if (!exception && result && FindObjectLocked(id))
        TryStartCoroutineFromResult(method, result);
}

// Returns the mask stored in the shared cache, or 0 without an instance, so an unbound behaviour
// adds no messages.
int ScriptBehaviourBinding::GetSupportedMessageMask() const
{
    if (!GetInstance() || !m_Cache)
        return 0;
    return m_Cache->supportedMessages;
}
