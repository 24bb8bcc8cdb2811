/*
 * Turns a managed class into a script cache: its kind, a map from name to method, and a slot table
 * of the methods the engine may call. Build settles the kind first and returns early, with the map
 * and table empty, for a class that can't be a script. Otherwise it fills the map, then the fixed
 * slots by kScriptMethodNames, then the message slots that follow them from the engine message
 * table. A method whose signature doesn't fit leaves its slot null. The checks compare against the
 * manager's common classes, so those have to be looked up before a cache is built.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <mono/metadata/assembly.h>
#include <mono/metadata/metadata.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/EngineMessages.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectModel.h"
#include "Runtime/Mono/ScriptingUtility.h"

// Indexed by the kScript slot numbers, so the order here must match them. Start and Main stand
// twice because each has a plain slot and a coroutine slot, and both slots look for the same
// method name.
const char* const kScriptMethodNames[kScriptMethodCount] = {"Update",
                                                            "LateUpdate",
                                                            "FixedUpdate",
                                                            "Awake",
                                                            "Start",
                                                            "Main",
                                                            "OnRenderObject",
                                                            "OnEnable",
                                                            "OnDisable",
                                                            "OnDisableINTERNAL",
                                                            "Start",
                                                            "Main",
                                                            "OnRenderImage",
                                                            "OnDrawGizmos",
                                                            "OnGUI",
                                                            "OnValidate",
                                                            "OnSerializeNetworkView",
                                                            "OnNetworkInstantiate",
                                                            "OnDestroy",
                                                            "OnAudioFilterRead"};

namespace
{
void (*s_RPCNameCallback)(const char*) = nullptr;
const char* const kScriptCacheFile = "Runtime/Mono/MonoScriptCache";
const uint32_t kTypeAttributeAbstract = 0x80;

void LogScriptError(const std::string& text, int scriptInstanceID)
{
    EmitLogMessage(text.c_str(), 0, kScriptCacheFile, 0, kLogModeScriptCacheError, scriptInstanceID, 0);
}

// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC doesn't accept it in this place on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // Output is cut at 2047 characters; the terminator is written in either case.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

bool IsGenericClass(ScriptingClassPtr klass)
{
    // A generic definition keeps its arity in its metadata name ("Foo`1");
    // an instance of one is a generic-instance type.
    return mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST ||
           std::strchr(mono_class_get_name(klass), '`') != nullptr;
}

// Only a return type that is exactly IEnumerator counts; a class that implements it does not. The
// null test keeps an unresolved return class from matching a common class that is itself null.
bool ReturnsEnumerator(ScriptingMethodPtr method, const CommonScriptingClasses& common)
{
    ScriptingClassPtr returned = GetScriptingMethodReturnClass(method);
    return returned && returned == common.iEnumerator;
}

// The rule of one message parameter; empty reason when accepted.
bool CheckMessageParameter(const EngineMessage& message, ScriptingMethodPtr method,
                           const CommonScriptingClasses& common, std::string& reason)
{
    int count = GetScriptingMethodParameterCount(method);
    // A method may leave out the argument, so having no parameters suits every message, including
    // those that send one.
    if (count == 0)
        return true;
    if (count >= 2)
    {
        reason = "The message must have 0 or 1 parameters.\n";
        return false;
    }
    int code = message.parameterType;
    if (code == kMessageParameterNone)
    {
        reason = "The message may not have any parameters.\n";
        return false;
    }
    ScriptingClassPtr parameterClass = GetScriptingMethodFirstParameterClass(method);
    // The class alone serves for object parameters; the signature's type code is needed below to
    // tell bool, float and int apart.
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    int kind = mono_type_get_type(mono_signature_get_params(signature, &iterator));

    std::string type;
    IScriptingObjectModel* model = GetScriptingObjectModel();
    // Tried before the code is looked at, so a message that names a class accepts exactly that
    // class whatever its code is.
    if (message.parameterClassName &&
        parameterClass == GetMonoManager().GetClassCache().FindClass("KorvaEngine", message.parameterClassName))
        return true;
    // The name was compared above and did not match, so this case can only fail. System.Object is
    // refused here too, since its test comes after this branch.
    if (code == kMessageParameterByClassName)
        type = message.parameterClassName ? message.parameterClassName : "";
    else if (parameterClass == common.systemObject)
        return true;
    else if (code == kMessageParameterCollision2D)
    {
        if (parameterClass == common.collision2D)
            return true;
        type = "Collision2D";
    }
    else if (code == kMessageParameterCollision)
    {
        if (parameterClass == common.collision)
            return true;
        type = "Collision";
    }
    else
    {
        // Codes from 0 up to, but not including, kMessageParameterInt are engine class ids; the
        // other codes stand for special cases.
        bool isClassID = code >= 0 && code < kMessageParameterInt;
        if (isClassID && model)
        {
            // The class sent must derive from the parameter's class, not the reverse: a method may
            // declare a base class of what it gets, but not a more derived one. An id of -1 means
            // the parameter's class maps to no engine class.
            int parameterClassID = GetClassIDForScriptingClass(parameterClass);
            if (parameterClassID != -1 && model->IsDerivedFrom(code, parameterClassID))
                return true;
        }
        if (code == kMessageParameterManagedObject)
            return true;
        // The types must match exactly: R4 is a 32-bit float and I4 a 32-bit int, so a double or
        // long parameter is refused.
        if ((kind == MONO_TYPE_BOOLEAN && code == kMessageParameterBool) ||
            (kind == MONO_TYPE_R4 && code == kMessageParameterFloat) ||
            (kind == MONO_TYPE_I4 && code == kMessageParameterInt))
            return true;
        if (isClassID && model)
            type = model->ClassIDToName(code);
    }
    reason = "This message parameter has to be of type: " + type + "\n";
    return false;
}
} // namespace

// Build itself assigns only the first two of these kinds.
bool IsValidScriptKind(int kind)
{
    return kind == kScriptKindBehaviour || kind == kScriptKindScriptableObject || kind == kScriptKindScriptableAccepted;
}

void GetScriptKindMessage(std::string& out, int kind, const char* scriptName)
{
    // Passing null for %s is undefined, so a missing name prints as empty.
    const char* name = scriptName ? scriptName : "";
    switch (kind)
    {
    case kScriptKindNotInitialized:
        out = Format("The class in script file named '%s' is not yet initialized!", name);
        break;
    case kScriptKindNotDerived:
        out = Format(
            "The class defined in the script file named '%s' is not derived from MonoBehaviour or ScriptableObject!",
            name);
        break;
    case kScriptKindClassNotFound:
        out = Format("The class defined in script file named '%s' does not match the file name!", name);
        break;
    case kScriptKindAbstract:
        out = Format("The class in script file named '%s' is abstract. The script class can't be abstract!", name);
        break;
    case kScriptKindInterface:
        out = Format("The class in script file named '%s' is an interface. The script can't be an interface!", name);
        break;
    case kScriptKindGeneric:
        out = Format("The class in script file named '%s' is generic. Generic MonoBehaviours are not supported!", name);
        break;
    case kScriptKindMissing:
        out = "The referenced script on this Behaviour is missing!";
        break;
    default:
        // Kinds without a message, the valid ones among them, empty the text, so old content in
        // out does not survive.
        out.clear();
        break;
    }
}

void SetRPCNameCallback(void (*callback)(const char*))
{
    s_RPCNameCallback = callback;
}

MonoScriptCache::MonoScriptCache() : methods(kMemDynamicArray) {}

void MonoScriptCache::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_seq_cst);
}

// fetch_sub gives the count before the subtraction, so 1 means this was the last reference. The
// count is atomic because caches are also built on the loading thread. The caller must not touch
// the cache afterwards.
void MonoScriptCache::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

ScriptingMethodHandle* MonoScriptCache::FindMethodByName(const char* name) const
{
    auto found = methodsByName.find(name);
    return found == methodsByName.end() ? nullptr : found->second;
}

// Accepts a method with exactly count parameters, each of them System.Object, the expected class
// or a base of it. On failure it logs one error against the script and returns false, which leaves
// the slot empty in Build.
bool CheckFixedMethodParameters(ScriptingMethodPtr method, const ScriptingClassPtr* expected,
                                const char* const* expectedNames, int count, const char* className,
                                int scriptInstanceID)
{
    const char* methodName = GetScriptingMethodName(method);
    if (GetScriptingMethodParameterCount(method) != count)
    {
        std::string line = Format("Script error (%s): %s.\n", className, methodName);
        LogScriptError(Format("%sThe function must have exactly %i parameters.\n%s", line.c_str(), count,
                              "The function will be ignored."),
                       scriptInstanceID);
        return false;
    }
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    MonoMethodSignature* signature = mono_method_signature(method);
    // Mono steps this iterator by one parameter per call, so it starts at null and is advanced
    // exactly once per round to stay level with expected[i].
    void* iterator = nullptr;
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameter = mono_class_from_mono_type(mono_signature_get_params(signature, &iterator));
        if (parameter == common.systemObject || IsScriptingSubclassOf(expected[i], parameter))
            continue;
        std::string text = Format("Script error(%s): %s.\n", className, methodName);
        text += "The function parameters have to be of type: ";
        // The first mismatch ends the check, but the text lists the whole signature. For
        // OnRenderImage it reads "have to be of type: RenderTexture and RenderTexture".
        for (int j = 0; j < count; ++j)
        {
            if (j)
                text += " and ";
            // An expected class can be null when it was not found; its plain name is printed then.
            text += expected[j] ? GetScriptingClassName(expected[j]) : expectedNames[j];
        }
        text += ".\nThe function will be ignored.";
        LogScriptError(text, scriptInstanceID);
        return false;
    }
    return true;
}

namespace
{
// Goes by name alone, through the method map, so the map must be filled first; signatures play no
// part here. A class with OnCollisionExit and OnAnimatorMove gets kSupportsCollisionEnterExit and
// kSupportsOnAnimatorMove. The three 2D collision messages share one bit, while OnCollisionStay
// has a bit of its own.
int SupportedMessagesOf(const MonoScriptCache& cache)
{
    auto has = [&cache](const char* name) { return cache.FindMethodByName(name) != nullptr; };
    int mask = 0;
    if (has("OnCollisionStay"))
        mask |= kSupportsCollisionStay;
    if (has("OnCollisionEnter") || has("OnCollisionExit"))
        mask |= kSupportsCollisionEnterExit;
    if (has("OnWillRenderObject"))
        mask |= kSupportsWillRenderObject;
    if (has("OnAnimatorMove"))
        mask |= kSupportsOnAnimatorMove;
    if (has("OnAnimatorIK"))
        mask |= kSupportsOnAnimatorIK;
    if (has("OnCollisionEnter2D") || has("OnCollisionExit2D") || has("OnCollisionStay2D"))
        mask |= kSupportsCollision2D;
    return mask;
}
} // namespace

// Returns a new cache for every input, a null class included, so callers read scriptKind rather
// than test for null. The caller owns the reference it gets and gives it up with Release. The bool
// has no effect on the result.
MonoScriptCache* MonoScriptCache::Build(ScriptingClassPtr klass, bool, int scriptInstanceID)
{
    MonoScriptCache* cache = new MonoScriptCache();
    // Set before the checks, so a class turned down below can still be read from its cache.
    cache->klass = klass;
    if (!klass)
    {
        cache->scriptKind = kScriptKindClassNotFound;
        return cache;
    }
    // The string belongs to the runtime: it must not be freed, and it is valid only as long as the
    // class is.
    cache->className = mono_class_get_name(klass);
    // Interfaces carry the abstract flag in their metadata as well, so they get this kind too, as
    // do C# static classes.
    if (mono_class_get_flags(klass) & kTypeAttributeAbstract)
    {
        cache->scriptKind = kScriptKindAbstract;
        return cache;
    }
    if (IsGenericClass(klass))
    {
        cache->scriptKind = kScriptKindGeneric;
        return cache;
    }
    MonoManager& manager = GetMonoManager();
    const CommonScriptingClasses& common = manager.GetCommonClasses();
    // Either base class may be null if it was not found, and its test is then skipped. A class
    // that fits neither ends as kScriptKindNotDerived.
    if (common.monoBehaviour && IsScriptingSubclassOf(klass, common.monoBehaviour))
        cache->scriptKind = kScriptKindBehaviour;
    else if (common.scriptableObject && IsScriptingSubclassOf(klass, common.scriptableObject))
        cache->scriptKind = kScriptKindScriptableObject;
    else
    {
        cache->scriptKind = kScriptKindNotDerived;
        return cache;
    }

    // Most derived first: a name already present is not replaced.
    std::vector<ScriptingMethodHandle*> instanceMethods;
    manager.GetMethodCache().GetMethods(klass, instanceMethods, kScriptingMethodInstanceOnly);
    // Overloads share one entry. With Update(int) listed before Update(), only Update(int) is
    // checked later, and the Update slot stays empty.
    for (ScriptingMethodHandle* handle : instanceMethods)
        cache->methodsByName.emplace(GetScriptingMethodName(handle->method), handle);

    const std::vector<EngineMessage>& messages = GetEngineMessageTable();
    size_t messageSlots = 0;
    // Sized by the highest index, not by the number of messages, so gaps between indexes just stay
    // null. With 20 fixed slots and a highest index of 40, the table gets 20 + 41 = 61 entries,
    // and message 40 lands in slot 60.
    for (const EngineMessage& message : messages)
        messageSlots = std::max(messageSlots, (size_t)message.messageIndex + 1);
    cache->methods.resize(kScriptMethodCount + messageSlots, nullptr);

    const char* className = cache->className;
    for (int entry = 0; entry < kScriptMethodCount; ++entry)
    {
        ScriptingMethodHandle* handle = cache->FindMethodByName(kScriptMethodNames[entry]);
        if (!handle)
            continue;
        ScriptingMethodPtr method = handle->method;
        bool keep = false;
        switch (entry)
        {
        // The cases with a fixed signature need their parameters: unlike an engine message,
        // OnRenderImage() without any is refused.
        case kScriptOnRenderImage:
        {
            ScriptingClassPtr expected[2] = {common.renderTexture, common.renderTexture};
            const char* names[2] = {"RenderTexture", "RenderTexture"};
            keep = CheckFixedMethodParameters(method, expected, names, 2, className, scriptInstanceID);
            break;
        }
        case kScriptOnSerializeNetworkView:
        {
            ScriptingClassPtr expected[2] = {common.bitStream, common.networkMessageInfo};
            const char* names[2] = {"BitStream", "NetworkMessageInfo"};
            // The second parameter is optional. Any count other than 1 is checked against two, so
            // a method with none or three is reported as needing exactly 2.
            int count = GetScriptingMethodParameterCount(method) == 1 ? 1 : 2;
            keep = CheckFixedMethodParameters(method, expected, names, count, className, scriptInstanceID);
            break;
        }
        case kScriptOnNetworkInstantiate:
        {
            ScriptingClassPtr expected[1] = {common.networkMessageInfo};
            const char* names[1] = {"NetworkMessageInfo"};
            keep = CheckFixedMethodParameters(method, expected, names, 1, className, scriptInstanceID);
            break;
        }
        case kScriptOnAudioFilterRead:
        {
            ScriptingClassPtr expected[2] = {common.floatSingleArray, common.int32};
            const char* names[2] = {"Single[]", "Int32"};
            keep = CheckFixedMethodParameters(method, expected, names, 2, className, scriptInstanceID);
            break;
        }
        default:
            // The remaining slots are called without arguments, so one parameter is enough to
            // refuse the method.
            if (GetScriptingMethodParameterCount(method) != 0)
            {
                LogScriptError(std::string("Script error (") + className + "): " + kScriptMethodNames[entry] +
                                   "() can not take parameters.",
                               scriptInstanceID);
            }
            else if (ReturnsEnumerator(method, common))
            {
                // An IEnumerator Start() is kept in the coroutine slot and passed over without an
                // error in the plain one, since this loop visits both. A void Start() goes through
                // the last branch and fills both slots. For other names, such as Awake, returning
                // an enumerator is an error.
                if (entry == kScriptCoroutineStart || entry == kScriptCoroutineMain)
                    keep = true;
                else if (entry != kScriptStart && entry != kScriptMain)
                    LogScriptError(std::string("Script error (") + className + "): " + kScriptMethodNames[entry] +
                                       "() can not be a coroutine.",
                                   scriptInstanceID);
            }
            else
                keep = true;
            break;
        }
        // A slot not set here keeps the null from resize, which marks it as having no usable
        // method.
        if (keep)
            cache->methods[entry] = handle;
    }

    for (const EngineMessage& message : messages)
    {
        // The table also holds messages that are not meant for scripts; a method that shares such
        // a name is neither checked nor reported.
        if (!(message.options & kMessageSendToScripts))
            continue;
        ScriptingMethodHandle* handle = cache->FindMethodByName(message.name);
        if (!handle)
            continue;
        std::string reason;
        // The reason already ends in a line break. A method with two parameters logs the message's
        // name, then "The message must have 0 or 1 parameters.", then "The message will be
        // ignored.", each on its own line.
        if (CheckMessageParameter(message, handle->method, common, reason))
            cache->methods[kScriptMethodCount + message.messageIndex] = handle;
        else
            LogScriptError(std::string("Script error: ") + message.name + "\n" + reason +
                               "The message will be ignored.",
                           scriptInstanceID);
    }

    cache->supportedMessages = SupportedMessagesOf(*cache);

    bool complete = false;
    ScriptingMethodPtr constructor = FindParameterlessConstructor(klass, &complete);
    // constructorFound says that the search was completed, not that there is a constructor: true
    // with a null constructor means none was returned. If the search was not completed, both
    // fields are left as they were, so the null is not taken for an answer.
    if (complete)
    {
        cache->constructorFound = true;
        cache->constructor = constructor ? manager.GetMethodCache().GetMethodHandle(constructor) : nullptr;
    }

    // Reports the name of each mapped method that carries the RPC attribute. The callback runs on
    // the thread that builds the cache, which can be the loading thread, and the string it gets
    // belongs to the map, so it must be copied to outlive the cache.
    if (s_RPCNameCallback && common.rpc)
        for (auto& entry : cache->methodsByName)
            if (ScriptingMethodHasAttribute(entry.second->method, common.rpc))
                s_RPCNameCallback(entry.first.c_str());
    return cache;
}

void MonoScriptNames::InitFromClass(ScriptingClassPtr klass)
{
    m_ClassName = GetScriptingClassName(klass);
    m_Namespace = GetScriptingClassNamespace(klass);
    // Cleared first, so that a class without an image or assembly ends with an empty name and not
    // one from an earlier call.
    m_AssemblyName.clear();
    MonoImage* image = klass ? mono_class_get_image(klass) : nullptr;
    MonoAssembly* assembly = image ? mono_image_get_assembly(image) : nullptr;
    if (assembly)
    {
        // "Name, Version=a.b.c.d, Culture=..., PublicKeyToken=..."
        char* display = mono_stringify_assembly_name(mono_assembly_get_name(assembly));
        if (display)
            m_AssemblyName = display;
        // Mono allocated the text, so it goes back through mono_free; m_AssemblyName holds its own
        // copy by then.
        mono_free(display);
    }
}

// Joins the parts as MonoScript does: "Foo" in "A.B" gives "A.B.Foo", and with no namespace just
// "Foo", without a leading dot.
std::string MonoScriptNames::GetFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}
