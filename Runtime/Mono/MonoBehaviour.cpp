/*
 * Ties a native component to an instance of its script class and turns engine events into calls on
 * that instance. SetScript drops the old instance and builds the new one, setting up the script
 * cache, the binding and the method table that later calls read. Activation joins the per-frame
 * lists, runs Awake and then OnEnable; Start waits for a queued call or the first per-frame or GUI
 * call, whichever comes first. Disabling leaves the lists, calls OnDisable and bypasses the audio
 * filter. As a script call may destroy the component, paths such as AddToManager keep its instance
 * id and check it before touching members again.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <mono/metadata/object.h>

#include <cstring>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptBehaviourModules.h"
#include "Runtime/Mono/ScriptComponentRules.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptPropertyBinding.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Loading/CloneObject.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"

namespace
{
const int kLogModeBehaviourWarning = 512;
const int kCameraClassID = 20;
// The GUI event type of an event that a GUI call used.
const int kGUIEventUsed = 12;

// A script may destroy its own component (DestroyImmediate) from any method
// the engine calls on it; when that call returns the component's memory is
// gone. After a script call the component is therefore asked for by its
// instance id, never through its own members.
bool StillExists(int32_t instanceID)
{
    return FindObjectLocked(instanceID) != nullptr;
}

// The class is compared before unboxing because the unboxed bytes are read as a MonoBoolean. Null,
// or a boxed value of another type, counts as false.
bool IsBoxedTrue(ScriptingObjectPtr value)
{
    return value && mono_object_get_class(value) == mono_get_boolean_class() &&
           *(MonoBoolean*)mono_object_unbox(value) != 0;
}

// The script reference in streams: an instance id in memory.
struct ScriptReference
{
    // Id 0 stands for no script, as in GetScript.
    int32_t instanceID = 0;
    static const char* GetTypeString() { return "PPtr<MonoScript>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

EngineMessage ToEngineMessage(const MessageRecord& record)
{
    // The initialisers follow the field order of EngineMessage: messageID lands in messageIndex
    // and parameterClassID in parameterType. GetEngineMessageTable fills its records in the same
    // order, so a change to the struct has to be made in both places.
    return EngineMessage{record.messageName, record.scriptParameterName, record.messageID, record.parameterClassID,
                         record.options};
}

EngineMessageData ToEngineMessageData(const MessageArgument& data)
{
    EngineMessageData converted;
    converted.type = data.type;
    converted.intValue = int(data.value);
    // A float travels as its bit pattern in the low 32 bits of value, not as a converted number:
    // 0x3F800000 becomes floatValue 1.0, while intValue holds the same bits as 1065353216. Copying
    // with memcpy keeps to the aliasing rules.
    int32_t bits = int32_t(data.value);
    std::memcpy(&converted.floatValue, &bits, sizeof(float));
    // Apart from script objects, the pointer is value reinterpreted, whatever the type. An int
    // argument of 5 gives the pointer 5, so object may be used only when type says that an object
    // was sent.
    converted.object = data.type == kScriptObjectParameter ? data.scriptObject : reinterpret_cast<void*>(data.value);
    return converted;
}

} // namespace

// ---- Class set-up ------------------------------------------------------------

MonoBehaviour::MonoBehaviour(MemLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Name(EngineString()), m_UpdateNode(this), m_FixedUpdateNode(this),
      m_LateUpdateNode(this), m_GUINode(this), m_RenderObjectNode(this)
{
}

MonoBehaviour::~MonoBehaviour()
{
    {
        // The managed link is cut and the coroutines are stopped under one hold of the object
        // table's lock. The unlock is a plain call and not a guard object, so an early return
        // added in between would leave the table locked.
        LockObjectTable();
        ReleaseMonoInstance();
        StopAllCoroutines();
        UnlockObjectTable();
    }
    if (m_GUIState)
    {
        // The GUI, render and audio services are tables of function pointers that may be null, so
        // a hook is tested before it is called.
        if (ScriptGUIServices& gui = GetScriptGUIServices(); gui.destroyObjectGUIState)
            gui.destroyObjectGUIState(m_GUIState);
        m_GUIState = nullptr;
    }
    delete m_AudioFilter;
    m_AudioFilter = nullptr;
    // The list nodes are members of this object; a list that still held one would point into freed
    // memory.
    LeaveMethodLists();
    // Records still listed (kept by a managed Coroutine object) lose their
    // owner.
    while (m_Coroutines)
    {
        // The loop ends because UnlinkCoroutine takes the record off m_Coroutines. The record is
        // not deleted here, since a managed object may still hold it; clearing its owner keeps it
        // from leading back to the destroyed component.
        Coroutine* coroutine = m_Coroutines;
        UnlinkCoroutine(*coroutine);
        coroutine->behaviour = nullptr;
    }
}

void MonoBehaviour::RegisterFieldRenames()
{
    // GUI skins stored before their custom styles were renamed.
    RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
}

void MonoBehaviour::InitializeClass()
{
    // One handler pair serves this class for whatever message id arrives. Which messages a
    // component takes depends on its script, so CanHandleMessage asks the component's binding.
    RegisterGeneralMessageHandler(MonoBehaviour::GetClassIDStatic(), &MonoBehaviour::HandleMessage,
                                  &MonoBehaviour::CanHandleMessage);
    // Loaded and activated behaviours wake in their scripts' execution order.
    SetScriptExecutionOrderQuery(
        [](Object& behaviour)
        {
            // The query may be handed an object that is no script behaviour; it gets order 0, the
            // same as a behaviour whose script cannot be found.
            MonoBehaviour* script = CastToClass<MonoBehaviour>(&behaviour);
            return script ? script->GetExecutionOrder() : 0;
        });
    SetStartCoroutineFromResultFunction(
        [](ScriptBehaviourBinding& binding, ScriptingMethodHandle* method, ScriptingObjectPtr enumerator)
        {
            // The binding gives an instance id and not a pointer, so a component destroyed during
            // the call is looked up as null and its enumerator is not started.
            MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(ObjectFromInstanceID(binding.GetInstanceID()));
            if (behaviour)
                behaviour->StartCoroutineFromEnumerator(enumerator, method);
        });
    RegisterFieldRenames();
    // A cloned script component gets its script before its data is read.
    SetCloneScriptShellFunction(
        [](Object& source, Object& copy)
        {
            MonoBehaviour* from = CastToClass<MonoBehaviour>(&source);
            MonoBehaviour* to = CastToClass<MonoBehaviour>(&copy);
            // A source without a script is passed over: SetScript(0) on a copy whose id is still 0
            // would log the missing-script warning.
            if (from && to && from->GetScriptInstanceID() != 0)
                to->SetScript(from->GetScriptInstanceID());
        });
    // ... and its script's fields straight from the source's instance.
    SetCloneScriptFieldCopyFunction(
        [](Object& source, Object& copy, ReferenceRemapper& remapper)
        {
            MonoBehaviour* from = CastToClass<MonoBehaviour>(&source);
            MonoBehaviour* to = CastToClass<MonoBehaviour>(&copy);
            // Both instances must be of the same class, as one set of fields is copied onto the
            // other. Transfer leaves out the fields when kTransferCloneScriptFields is set and
            // CanCopyScriptInstanceDirectly holds for the class, so in that case this copy is what
            // fills them.
            if (from && to && from->GetScriptClass() == to->GetScriptClass())
                CopyScriptInstanceDirectly(remapper, from->GetInstance(), to->GetInstance(), to->GetScriptClass());
        });
    InitializeScriptPropertyBinding();
    // The component rules reach scripts through these.
    InstallComponentScriptServices();
}

void MonoBehaviour::CleanupClass()
{
    // Takes back the hooks that InitializeClass installed. A hook added there needs its reset
    // here, or engine code could call into this class after its cleanup.
    SetCloneScriptShellFunction(nullptr);
    SetCloneScriptFieldCopyFunction(nullptr);
    SetScriptExecutionOrderQuery(nullptr);
    CleanupScriptPropertyBinding();
    SetStartCoroutineFromResultFunction(nullptr);
    RemoveComponentScriptServices();
}

template <class TransferFunction> void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The reference goes through a local copy and not m_Script itself. The old id is then still
    // there to compare with, and SetScript makes the change together with the rebinding that it
    // needs.
    ScriptReference script;
    script.instanceID = m_Script;
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", kMetaInner);
    // The name has a variable length, so the stream is aligned again before the script's fields.
    // Reading and writing share this function, which keeps the padding the same on both sides.
    transfer.Align();
    // The script is bound before the fields are transferred, because they live in the instance
    // that SetScript builds. A read passes on even an unchanged id: a nonzero one leaves the
    // instance as it is, while 0 over 0 logs the missing-script warning. A remap comes here only
    // when the id has changed.
    if (transfer.IsReading() || (transfer.IsRemapping() && script.instanceID != m_Script))
        SetScript(script.instanceID);
    // The asset unload's remap pass skips the fields of an instance the
    // managed walk already followed.
    if (transfer.IsRemapping() && (transfer.GetFlags() & kTransferScriptFieldsWalked))
        return;
    // The managed instance's fields follow; without an instance (a missing
    // script, or one that cannot be instantiated) only the header is
    // transferred.
    if (ScriptingObjectPtr instance = GetInstance())
        if (!(transfer.GetFlags() & kTransferCloneScriptFields) || !CanCopyScriptInstanceDirectly(GetScriptClass()))
            TransferScriptInstance(transfer, instance, GetScriptClass());
}

IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

const char* MonoBehaviour::GetName() const
{
    // A component on a game object goes by that object's name, and SetName then renames the object
    // and leaves m_Name alone. m_Name serves behaviours without a game object.
    if (Korva::GameObject* go = GetGameObjectPtr())
        return go->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    // Without a game object a null name empties m_Name; with one, the pointer is handed on as it
    // is.
    if (Korva::GameObject* go = GetGameObjectPtr())
        go->SetName(name);
    else
        m_Name = name ? name : "";
}

// ---- Binding a script --------------------------------------------------------

// A behaviour read on a loading thread binds its script there: the script
// asset is looked up under the object table's lock and, when it is not
// loaded yet, read for the main thread to make live with the rest of the
// load. A full load from that thread would register the script in the table
// while the thread still writes it, under the eyes of the main thread's
// lookups and walks of the table.
MonoScript* MonoBehaviour::GetScript() const
{
    // Id 0 skips the lookup. An id that leads to no object, or to one that is not a MonoScript,
    // also gives null, so callers test the result.
    return CastToClass<MonoScript>(m_Script ? ObjectFromInstanceIDAnyThread(m_Script) : nullptr);
}

ScriptingClassPtr MonoBehaviour::GetScriptClass() const
{
    // A class does not imply an instance: RebuildMonoInstance keeps the cache when the script's
    // kind is not valid or its instantiation fails.
    return m_ScriptCache ? m_ScriptCache->klass : nullptr;
}

ScriptingArrayPtr MonoBehaviour::GetRequiredComponentTypes() const
{
    return ::GetRequiredComponentTypes(GetScriptClass());
}

// The bound cache knows the kind. Without a cache, a script that can be found counts as not
// initialized and one that cannot be found as missing, the same split RebuildMonoInstance makes
// for its warning.
int MonoBehaviour::GetScriptKind() const
{
    if (m_ScriptCache)
        return m_ScriptCache->scriptKind;
    return GetScript() ? kScriptKindNotInitialized : kScriptKindMissing;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    MonoScript* script = GetScript();
    return script ? script->GetScriptClassName() : std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    MonoScript* script = GetScript();
    return script ? script->GetFullClassName() : std::string();
}

int MonoBehaviour::GetExecutionOrder() const
{
    MonoScript* script = GetScript();
    return script ? script->GetExecutionOrder() : 0;
}

// A given instance is an existing managed object to be bound in place of a newly constructed one.
// It is used only when the id changes; with the same id the present instance stays.
void MonoBehaviour::SetScript(int scriptInstanceID, ScriptingObjectPtr instance)
{
    if (scriptInstanceID != m_Script)
    {
        m_Script = scriptInstanceID;
        // A component in the manager leaves it under the old script and joins again under the new
        // one. RemoveFromManager needs the old method table to call OnDisable, remove the image
        // filter and cancel the pending start, so it has to run before the rebuild. During that
        // time m_Script already names the new script, while GetScriptClass still gives the old
        // class.
        bool joined = IsAddedToManager();
        if (joined)
        {
            // The old script's OnDisable may destroy this component.
            const int32_t id = GetInstanceID();
            RemoveFromManager();
            if (!StillExists(id))
                return;
        }
        RebuildMonoInstance(instance);
        if (joined)
            AddToManager();
        return;
    }
    if (scriptInstanceID == 0)
        EmitLogMessage("The referenced script on this Behaviour is missing!", 0, "", __LINE__, kLogModeBehaviourWarning,
                       GetInstanceID(), 0);
}

void MonoBehaviour::ReleaseMonoInstance()
{
    if (ScriptingObjectPtr instance = GetInstance())
    {
        // Both directions of the link are cut. The managed object may live on until it is
        // collected, and neither its id nor its cached pointer may lead back to this component by
        // then.
        SetScriptingObjectInstanceID(instance, 0);
        SetCachedNativePointer(instance, nullptr);
        SetManagedObject(nullptr);
    }
    // m_Methods points into the script cache, so it is cleared before the reference to the cache
    // is given up. Direct calls made by GetDirectCall carry the old instance and thunk and must
    // not be used any more.
    m_Methods = nullptr;
    InvalidateBehaviourDirectCalls();
    m_Binding.Unbind();
    // Gives back the reference taken in RebuildMonoInstance. With the pointer then set to null, a
    // second release does nothing here.
    if (m_ScriptCache)
        m_ScriptCache->Release();
    m_ScriptCache = nullptr;
}

void MonoBehaviour::RebuildMonoInstance(ScriptingObjectPtr instance)
{
    ReleaseMonoInstance();
    MonoScript* script = GetScript();
    int kind = kScriptKindMissing;
    if (script)
    {
        m_ScriptCache = script->GetScriptCache();
        // The component holds its own reference for as long as m_ScriptCache is set, because
        // m_Methods and the binding use the cache's data.
        if (m_ScriptCache)
            m_ScriptCache->Retain();
        kind = m_ScriptCache ? m_ScriptCache->scriptKind : kScriptKindNotInitialized;
    }
    // A kind that cannot run is reported and ends the binding. The cache stays, so GetScriptKind
    // still answers, but there is no instance and m_Methods stays null. The code below uses
    // m_ScriptCache untested, so IsValidScriptKind has to refuse the missing and not-initialized
    // kinds.
    if (!IsValidScriptKind(kind))
    {
        // The warning names the script asset if it has a nonempty name, else the class from the
        // cache, else nothing.
        std::string name = script && *script->GetName()                ? script->GetName()
                           : m_ScriptCache && m_ScriptCache->className ? m_ScriptCache->className
                                                                       : "";
        std::string message;
        GetScriptKindMessage(message, kind, name.c_str());
        EmitLogMessage(message.c_str(), 0, "", __LINE__, kLogModeBehaviourWarning, GetInstanceID(), 0);
        return;
    }

    if (instance)
        BindManagedWrapper(instance, this);
    else
    {
        instance = CreateScriptingInstance(m_ScriptCache->klass);
        if (!instance)
        {
            std::string text = "The script behaviour '" + GetScriptClassName() + "' could not be instantiated!";
            EmitLogMessage(text.c_str(), 0, "", __LINE__, kLogModeBehaviourWarning, GetInstanceID(), 0);
            return;
        }
        // The instance is bound before its constructor runs, so constructor code and field
        // initialisers that reach for the native side find this component.
        BindManagedWrapper(instance, this);
        ScriptingExceptionPtr exception = nullptr;
        // constructorFound says that the cache already holds the constructor, so it is passed
        // along.
        if (m_ScriptCache->constructorFound)
            RunFoundParameterlessConstructor(m_ScriptCache->constructor, instance, &exception);
        else
            RunParameterlessConstructor(instance, &exception);
        // An exception in the constructor is logged but does not undo the binding: the script goes
        // on with the fields it had set by then.
        if (exception)
            LogScriptingException(exception, GetInstanceID(), "");
    }
    m_Binding.Bind(GetInstance(), m_ScriptCache);
    m_Binding.SetInstanceID(GetInstanceID());
    // From here on GetMethod can find the script's methods. The table belongs to the cache and
    // stays valid through the reference taken above.
    m_Methods = &m_ScriptCache->methods;
    InvalidateBehaviourDirectCalls();
}

// ---- Calls -------------------------------------------------------------------

bool MonoBehaviour::CallMethod(ScriptingMethodHandle* method)
{
    // The id is read before the call because the exception is logged after it, when the component
    // may be gone. False means that the method threw. A method that destroyed its own component
    // still gives true, so callers ask StillExists as well.
    const int32_t id = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingArgumentList none;
    ScriptingMethodInvoke(method, GetInstance(), none, &exception);
    if (exception)
    {
        LogScriptingException(exception, id, "");
        return false;
    }
    return true;
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    // The result says whether a method without parameters was found and run. An exception in it is
    // logged and still gives true.
    if (!IsInstanceLinked() || !m_ScriptCache || !HasMonoManager())
        return false;
    ScriptingMethodHandle* method =
        GetMonoManager().GetMethodCache().FindMethodInClass(m_ScriptCache->klass, name, kScriptingMethodNoParameters);
    if (!method)
        return false;
    InvokeMethodAndStartCoroutine(method, nullptr);
    return true;
}

Coroutine* MonoBehaviour::InvokeMethodAndStartCoroutine(ScriptingMethodHandle* method, ScriptingObjectPtr argument)
{
    const int32_t id = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = m_Binding.InvokeWithOptionalArgument(method, argument, &exception);
    if (exception)
    {
        LogScriptingException(exception, id, "");
        return nullptr;
    }
    // A returned enumerator needs its component as owner, so it is dropped when the method
    // destroyed that component. Null from this function can thus mean an exception, a destroyed
    // component or simply no coroutine.
    if (!StillExists(id))
        return nullptr;
    return TryStartCoroutineFromResult(method, result);
}

Coroutine* MonoBehaviour::TryStartCoroutineFromResult(ScriptingMethodHandle* method, ScriptingObjectPtr result)
{
    if (!result || !HasMonoManager())
        return nullptr;
    ScriptingClassPtr enumerator = GetMonoManager().GetCommonClasses().iEnumerator;
    // The declared return type decides, not the class of the returned object. A method declared to
    // return object starts no coroutine even if it returns an enumerator, and neither does one
    // declared as a type derived from IEnumerator.
    if (!enumerator || GetScriptingMethodReturnClass(method->method) != enumerator)
        return nullptr;
    return StartCoroutineFromEnumerator(result, method);
}

void MonoBehaviour::HandleMessage(Object* receiver, int messageID, MessageArgument& data)
{
    const MessageHandlerTable* table = GetMessageHandlerTable();
    const MessageRecord* record = table ? table->GetMessageRecord(messageID) : nullptr;
    // The cast is unchecked: the handlers are registered under this class's id, so the receiver
    // has to be a MonoBehaviour.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    if (!record || !behaviour->IsInstanceLinked())
        return;
    // The binding has an enabled flag of its own, so the component's present state is copied in
    // before the message is handled.
    behaviour->m_Binding.SetEnabled(behaviour->GetEnabled());
    behaviour->m_Binding.HandleMessage(ToEngineMessage(*record), ToEngineMessageData(data));
}

bool MonoBehaviour::CanHandleMessage(Object* receiver, int messageID, MessageArgument&)
{
    const MessageHandlerTable* table = GetMessageHandlerTable();
    const MessageRecord* record = table ? table->GetMessageRecord(messageID) : nullptr;
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    // This asks only whether the script can take the message; the enabled flag is not brought up
    // to date here as it is in HandleMessage.
    return record && behaviour->m_Binding.CanHandleMessage(ToEngineMessage(*record));
}

// ---- Awake, enable and start -------------------------------------------------

void MonoBehaviour::PostLoad(int mode)
{
    // Which messages the component takes depends on its script, so the game object's set is worked
    // out again now that the script is bound.
    Korva::GameObject* go = GetGameObjectPtr();
    if (go)
        go->UpdateSupportedMessages();
    if (IsInstanceLinked())
    {
        const int32_t id = GetInstanceID();
        bool activeAndEnabled = GetEnabled() && go && go->IsActiveInHierarchy();
        // An active and enabled behaviour is left to AddToManager, which runs Awake and OnEnable
        // in order. A disabled one on an active object gets Awake here but no OnEnable. A
        // scriptable object without a game object gets both here, since go is null and
        // activeAndEnabled is therefore false. A plain script on an inactive object gets neither
        // and waits for its activation.
        if (!activeAndEnabled && !m_AwakeCalled)
        {
            int kind = GetScriptKind();
            bool scriptable = kind == kScriptKindScriptableObject || kind == kScriptKindScriptableAccepted;
            if ((go && go->IsActiveInHierarchy()) || scriptable)
            {
                CallAwake();
                // A script that destroyed or unbound itself in Awake ends the whole step; the base
                // class's PostLoad is not run either.
                if (!StillExists(id) || !IsInstanceLinked())
                    return;
            }
            if (scriptable)
            {
                if (ScriptingMethodHandle* onEnable = GetMethod(kScriptOnEnable))
                    CallMethod(onEnable);
                if (!StillExists(id) || !IsInstanceLinked())
                    return;
            }
        }
    }
    Behaviour::PostLoad(mode);
}

void MonoBehaviour::CallAwake()
{
    const int32_t id = GetInstanceID();
    // The flag is set before the call, so a script that gets activated again from within its Awake
    // does not run it twice. It is also set for a script without an Awake method, because
    // RemoveFromManager and WillDestroy call OnDisable and OnDestroy only once it is set.
    m_AwakeCalled = true;
    // An Awake that throws disables the component. AddToManager then finds GetEnabled false and
    // does not go on to OnEnable.
    if (ScriptingMethodHandle* awake = GetMethod(kScriptAwake))
        if (!CallMethod(awake) && StillExists(id))
            SetEnabled(false);
}

void MonoBehaviour::AddToManager()
{
    if (!IsInstanceLinked())
        return;
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    // The start is queued and not run here, so Awake and OnEnable below can come first. Each
    // activation queues it again; CallDelayedStart drops the call when the start has already run.
    if (HasStartMethod() && delayed)
        delayed->Schedule(&MonoBehaviour::CallDelayedStart, GetInstanceID(), -10.0f, nullptr, 0.0f, nullptr,
                          kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame);
    // The lists are joined before script code runs. If Awake or OnEnable disables the component,
    // RemoveFromManager finds it listed and can take it out.
    JoinMethodLists();
    const int32_t id = GetInstanceID();
    if (!m_AwakeCalled)
    {
        CallAwake();
        if (!StillExists(id) || !IsInstanceLinked() || !GetEnabled())
            return;
    }
    if (ScriptingMethodHandle* onEnable = GetMethod(kScriptOnEnable))
    {
        // Awake may have deactivated the game object, so its state is asked for again just before
        // the call.
        if (IsGameObjectActive())
            CallMethod(onEnable);
        if (!StillExists(id) || !IsInstanceLinked() || !GetEnabled())
            return;
    }
    SetupImageEffects();
}

void MonoBehaviour::JoinMethodLists()
{
    if (!BehaviourManagersExist())
        return;
    const int order = GetExecutionOrder();
    // A script is listed only for the methods it has, so one without Update costs nothing in the
    // update pass. The IsInList test makes joining twice harmless.
    if (GetMethod(kScriptUpdate) && !m_UpdateNode.IsInList())
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kScriptFixedUpdate) && !m_FixedUpdateNode.IsInList())
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kScriptLateUpdate) && !m_LateUpdateNode.IsInList())
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    ScriptRenderServices& render = GetScriptRenderServices();
    if (GetMethod(kScriptOnRenderObject) && render.addRenderObjectReceiver && !m_RenderObjectNode.IsInList())
        render.addRenderObjectReceiver(m_RenderObjectNode);
    ScriptGUIServices& gui = GetScriptGUIServices();
    if (GetMethod(kScriptOnGUI) && gui.addGUIScript && !m_GUINode.IsInList())
        gui.addGUIScript(m_GUINode);
}

// RemoveFromManager and the destructor both come here, and a script joins only some of the lists,
// so Unlink has to accept a node that is in no list.
void MonoBehaviour::LeaveMethodLists()
{
    // A node knows its list: leaving works even after the managers are gone.
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_GUINode.Unlink();
    m_RenderObjectNode.Unlink();
}

void MonoBehaviour::CallDelayedStart(Object* object, void*)
{
    // A per-frame call may have run the start before this call came due:
    // Start and Main run once per instance.
    MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(object);
    if (behaviour && !behaviour->m_StartCalled)
        behaviour->DoDelayedStart();
}

void MonoBehaviour::DoDelayedStart()
{
    const int32_t id = GetInstanceID();
    // Set before the calls, so an engine call that reaches the script from within Main or Start
    // does not start it a second time.
    m_StartCalled = true;
    if (ScriptingMethodHandle* main = GetMethod(kScriptCoroutineMain))
        InvokeMethodAndStartCoroutine(main, nullptr);
    if (!StillExists(id))
        return;
    // The table is read again: Main may have rebound or destroyed the script.
    if (ScriptingMethodHandle* start = GetMethod(kScriptCoroutineStart))
        InvokeMethodAndStartCoroutine(start, nullptr);
}

// ---- Per-frame calls ---------------------------------------------------------

// Inlined into each per-frame entry (Update, LateUpdate, FixedUpdate,
// RenderObject): these run once per script component and frame.
inline __attribute__((always_inline)) void MonoBehaviour::CallCachedMethod(int index)
{
    if (!IsInstanceLinked())
        return;
    const int32_t id = GetInstanceID();
    // When a per-frame call comes before the queued start, it runs the start itself, so a script
    // sees its Start before its first Update.
    if (!m_StartCalled)
    {
        DoDelayedStart();
        if (!StillExists(id))
            return;
    }
    // The method is looked up after the start, which may have rebound the script, released its
    // instance or deactivated the game object. The test below covers all three.
    ScriptingMethodHandle* method = GetMethod(index);
    if (!IsInstanceLinked() || !method || !IsGameObjectActive())
        return;
    // The table keeps per-frame methods only without parameters: no
    // argument list is built for the call, and its result is not used.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodCallDroppingResult(method, GetInstance(), &exception);
    if (exception)
        LogScriptingException(exception, id, "");
}

void MonoBehaviour::Update()
{
    CallCachedMethod(kScriptUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallCachedMethod(kScriptLateUpdate);
}

namespace
{
void LogDirectCallException(void* exception, int32_t instanceID)
{
    LogScriptingException(static_cast<ScriptingExceptionPtr>(exception), instanceID, "");
}
} // namespace

// What CallCachedMethod does once the start has run, while its checks hold:
// the runtime's thunk of the method on the instance.
bool MonoBehaviour::GetDirectCall(BehaviourCallKind kind, BehaviourDirectCall& out)
{
    // A kind other than Update or FixedUpdate is taken as LateUpdate, so a new kind needs its own
    // case here.
    const int index = kind == kBehaviourCallUpdate        ? kScriptUpdate
                      : kind == kBehaviourCallFixedUpdate ? kScriptFixedUpdate
                                                          : kScriptLateUpdate;
    ScriptingMethodHandle* method = GetMethod(index);
    // A direct call goes straight to the method and would pass over DoDelayedStart, so none is
    // given until the start has run. False therefore means no direct call for now, and the caller
    // can still use the normal entry.
    if (!IsInstanceLinked() || !m_StartCalled || !method || !IsGameObjectActive())
        return false;
    ScriptingFastCallThunk thunk = GetDroppedResultCallThunk(method);
    if (!thunk)
        return false;
    out.function = reinterpret_cast<void* (*)(void*, void**)>(thunk);
    // The raw instance pointer is good only while the present binding lasts, which is why
    // releasing or rebuilding it invalidates direct calls. The id goes along for the log, as the
    // component may be gone when an exception is reported.
    out.instance = GetInstance();
    out.onException = &LogDirectCallException;
    out.instanceID = GetInstanceID();
    return true;
}

void MonoBehaviour::FixedUpdate()
{
    CallCachedMethod(kScriptFixedUpdate);
}

void MonoBehaviour::RenderObject()
{
    CallCachedMethod(kScriptOnRenderObject);
}

void MonoBehaviour::RenderImageCallback(Object* owner, Object* source, Object* destination)
{
    // owner is the component that SetupImageEffects stored in the filter next to this callback.
    MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(owner);
    if (!behaviour || !behaviour->IsInstanceLinked())
        return;
    const int32_t id = behaviour->GetInstanceID();
    if (!behaviour->m_StartCalled)
    {
        behaviour->DoDelayedStart();
        if (!StillExists(id))
            return;
    }
    // Looked up only now, because the start may have changed or unbound the script.
    ScriptingMethodHandle* method = behaviour->GetMethod(kScriptOnRenderImage);
    if (!method || !behaviour->IsInstanceLinked())
        return;
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(source));
    arguments.AddObject(GetOrCreateManagedWrapper(destination));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodInvoke(method, behaviour->GetInstance(), arguments, &exception);
    if (exception)
        LogScriptingException(exception, id, "");
}

// ---- Immediate-mode GUI ------------------------------------------------------

ObjectGUIState* MonoBehaviour::GetOrCreateGUIState()
{
    // The state is made at the first GUI call and kept until the destructor, so it carries over
    // from one call to the next. It stays null without a create hook, and DoGUI tests for that.
    ScriptGUIServices& gui = GetScriptGUIServices();
    if (!m_GUIState && gui.createObjectGUIState)
        m_GUIState = gui.createObjectGUIState();
    return m_GUIState;
}

bool MonoBehaviour::DoGUI(int layoutMode, int skinMode)
{
    ScriptingMethodHandle* onGUI = GetMethod(kScriptOnGUI);
    if (!IsInstanceLinked() || !onGUI)
        return false;
    const int32_t instanceID = GetInstanceID();
    if (!m_StartCalled)
    {
        DoDelayedStart();
        if (!StillExists(instanceID))
            return false;
    }
    // The start may have unbound the script.
    onGUI = GetMethod(kScriptOnGUI);
    if (!IsInstanceLinked() || !onGUI)
        return false;

    // Three scopes are opened here: the GUI call, the component's GUI state and the managed
    // BeginGUI. A normal end closes them in reverse order with EndGUI, releaseObjectGUIState and
    // endOnGUI, so a step added to one side needs its partner on the other.
    ScriptGUIServices& gui = GetScriptGUIServices();
    if (gui.beginOnGUI)
        gui.beginOnGUI();
    ObjectGUIState* state = GetOrCreateGUIState();
    if (state && gui.setObjectGUIState)
        gui.setObjectGUIState(*state);

    // The managed arguments are not in DoGUI's order: layoutMode 0 and skinMode 1 on instance 42
    // are passed as 1, 42, 0.
    ScriptingInvocation begin("KorvaEngine", "GUIUtility", "BeginGUI");
    begin.arguments.AddInt(skinMode);
    begin.arguments.AddInt(instanceID);
    begin.arguments.AddInt(layoutMode);
    begin.InvokeDefault();

    ScriptingExceptionPtr exception = nullptr;
    ScriptingArgumentList none;
    // After this call only locals and the GUI hooks are used, since OnGUI may have destroyed the
    // component.
    ScriptingMethodInvoke(onGUI, GetInstance(), none, &exception);
    if (exception)
    {
        // The managed side closes its GUI state and says whether it dealt with the exception. On a
        // boxed true nothing is logged and the event check below still runs; on any other result
        // the exception is logged and the event counts as not used.
        ScriptingInvocation endFromException("KorvaEngine", "GUIUtility", "EndGUIFromException");
        endFromException.arguments.AddObject((ScriptingObjectPtr)exception);
        ScriptingObjectPtr handled = endFromException.InvokeDefault();
        if (gui.endOnGUIThroughException)
            gui.endOnGUIThroughException();
        if (gui.releaseObjectGUIState)
            gui.releaseObjectGUIState();
        if (!IsBoxedTrue(handled))
        {
            LogScriptingException(exception, instanceID, "");
            return false;
        }
    }
    else
    {
        ScriptingInvocation end("KorvaEngine", "GUIUtility", "EndGUI");
        end.arguments.AddInt(layoutMode);
        end.InvokeDefault();
        if (gui.releaseObjectGUIState)
            gui.releaseObjectGUIState();
        if (gui.endOnGUI)
            gui.endOnGUI();
    }
    // True tells the caller that the current event has been used up. Without the event hook the
    // answer is false.
    return gui.currentEventType && gui.currentEventType() == kGUIEventUsed;
}

// ---- Image and audio filters -------------------------------------------------

Object* MonoBehaviour::ImageFilterCamera() const
{
    if (!GetMethod(kScriptOnRenderImage))
        return nullptr;
    Korva::GameObject* go = GetGameObjectPtr();
    return go ? go->FindComponentDerivedFrom(kCameraClassID) : nullptr;
}

void MonoBehaviour::SetupImageEffects()
{
    ScriptRenderServices& render = GetScriptRenderServices();
    if (Object* camera = ImageFilterCamera(); camera && render.addImageFilter)
    {
        // ImageFilterCamera returns a camera only after it has found OnRenderImage, so the method
        // entry can be used here without a test.
        ScriptingMethodPtr method = GetMethod(kScriptOnRenderImage)->method;
        const CommonScriptingClasses& classes = GetMonoManager().GetCommonClasses();
        ImageFilter filter;
        filter.owner = this;
        filter.callback = &MonoBehaviour::RenderImageCallback;
        filter.transformsToLDR = ScriptingMethodHasAttribute(method, classes.imageEffectTransformsToLDR);
        filter.opaque = ScriptingMethodHasAttribute(method, classes.imageEffectOpaque);
        render.addImageFilter(*camera, filter);
    }
    // Clearing the bypass also creates the audio filter on first use, because SetAudioFilterBypass
    // goes through GetAudioFilterDSP.
    SetAudioFilterBypass(false);
}

void* MonoBehaviour::GetAudioFilterDSP()
{
    ScriptAudioServices& audio = GetScriptAudioServices();
    if (!audio.createScriptFilter)
        return nullptr;
    if (!m_AudioFilter)
    {
        // The script's method and an active object are needed only to create the filter. One that
        // exists is returned in any state, so RemoveFromManager can still bypass it while the
        // object is being deactivated.
        if (!GetMethod(kScriptOnAudioFilterRead) || !IsGameObjectActive())
            return nullptr;
        m_AudioFilter = audio.createScriptFilter(*this);
        if (!m_AudioFilter)
            return nullptr;
    }
    return audio.getFilterDSP ? audio.getFilterDSP(*m_AudioFilter) : nullptr;
}

void* MonoBehaviour::GetExistingAudioFilterDSP()
{
    ScriptAudioServices& audio = GetScriptAudioServices();
    // Asks without creating a filter, for callers that must not bring one into being.
    return m_AudioFilter && audio.getFilterDSP ? audio.getFilterDSP(*m_AudioFilter) : nullptr;
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    ScriptAudioServices& audio = GetScriptAudioServices();
    if (!audio.createScriptFilter)
        return;
    if (void* dsp = GetAudioFilterDSP(); dsp && audio.setDSPBypass)
        audio.setDSPBypass(dsp, bypass);
}

// ---- Disable and destroy -----------------------------------------------------

void MonoBehaviour::RemoveFromManager()
{
    // Done before the instance is tested, so a component that has lost its script does not stay in
    // a list.
    LeaveMethodLists();
    if (!IsInstanceLinked())
        return;
    ScriptRenderServices& render = GetScriptRenderServices();
    if (Object* camera = ImageFilterCamera(); camera && render.removeImageFilter)
    {
        // Both flags are false here, whatever the filter was added with, so the filter has to be
        // recognised by its owner and callback alone.
        ImageFilter filter = {this, &MonoBehaviour::RenderImageCallback, false, false};
        render.removeImageFilter(*camera, filter);
    }
    const int32_t id = GetInstanceID();
    // OnDisable is owed only to a script that has been through Awake.
    if (m_AwakeCalled)
    {
        if (ScriptingMethodHandle* onDisable = GetMethod(kScriptOnDisable))
        {
            CallMethod(onDisable);
            if (!StillExists(id))
                return;
        }
        // OnDisable may have unbound the script without destroying the component, so the link is
        // tested again before the next lookup.
        if (IsInstanceLinked())
            if (ScriptingMethodHandle* internal = GetMethod(kScriptOnDisableINTERNAL))
            {
                CallMethod(internal);
                if (!StillExists(id))
                    return;
            }
    }
    // A start that has not come due is cancelled by the same function and id it was queued with.
    // The next activation queues it again.
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    if (IsInstanceLinked() && HasStartMethod() && delayed)
        delayed->CancelCallInfo(GetInstanceID(), &MonoBehaviour::CallDelayedStart, nullptr, nullptr);
    // The filter is bypassed and kept, so enabling the component again only has to clear the
    // bypass. The destructor deletes it.
    if (IsInstanceLinked())
        SetAudioFilterBypass(true);
}

void MonoBehaviour::WillDestroy()
{
    // A script may ask for its own destruction from its OnDisable or OnDestroy. This flag stops
    // the nested call from running those methods again.
    if (m_BeingDestroyed)
    {
        ErrorString("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
        return;
    }
    m_BeingDestroyed = true;
    if (!IsInstanceLinked() || !m_AwakeCalled)
        return;
    int kind = GetScriptKind();
    // Scriptable objects get their OnDisable here, just before OnDestroy. For other scripts that
    // call belongs to RemoveFromManager.
    if (kind == kScriptKindScriptableObject || kind == kScriptKindScriptableAccepted)
    {
        if (ScriptingMethodHandle* onDisable = GetMethod(kScriptOnDisable))
            CallMethod(onDisable);
        if (IsInstanceLinked())
            if (ScriptingMethodHandle* internal = GetMethod(kScriptOnDisableINTERNAL))
                CallMethod(internal);
    }
    if (IsInstanceLinked())
        if (ScriptingMethodHandle* onDestroy = GetMethod(kScriptOnDestroy))
            CallMethod(onDestroy);
}

void MonoBehaviour::Deactivate(int mode)
{
    // Mode 1 leaves the coroutines running; with any other mode they are stopped before the base
    // class deactivates.
    if (mode != 1)
        StopAllCoroutines();
    Behaviour::Deactivate(mode);
}

bool MonoBehaviour::DisableScriptableObject()
{
    // With no script to call, the answer is true. False is left for a component that was destroyed
    // or unbound by its own callbacks, which the caller must not go on using as a linked one.
    if (!IsInstanceLinked() || !GetScript())
        return true;
    const int32_t id = GetInstanceID();
    int kind = GetScriptKind();
    if (kind == kScriptKindScriptableObject || kind == kScriptKindScriptableAccepted)
    {
        if (ScriptingMethodHandle* onDisable = GetMethod(kScriptOnDisable))
        {
            CallMethod(onDisable);
            if (!StillExists(id))
                return false;
        }
        if (IsInstanceLinked())
            if (ScriptingMethodHandle* internal = GetMethod(kScriptOnDisableINTERNAL))
            {
                CallMethod(internal);
                if (!StillExists(id))
                    return false;
            }
    }
    return IsInstanceLinked();
}

void MonoBehaviour::ResetWithDefaults()
{
    // The player is always playing: Reset is an editor-time call.
}

void MonoBehaviour::ResetAndAwakeFromCode()
{
    // PostLoad comes last because it may run the script's Awake, which has to see the values after
    // the reset.
    Reset();
    ResetWithDefaults();
    PostLoad(4);
}

// ---- Registration ------------------------------------------------------------

namespace
{
// The serialization hash of a loaded script class, for the bundles'
// compatibility check; false when no such script is loaded.
bool FindLoadedScriptHash(const char* className, const char* nameSpace, const char* assemblyName, uint32_t* hash)
{
    if (!HasMonoManager())
        return false;
    // Id 0 means that no such script was found. The hash is written only when the function returns
    // true, so the caller must not read it otherwise.
    const int id = GetMonoManager().FindScript(className, nameSpace, assemblyName);
    MonoScript* script = id ? CastToClass<MonoScript>(ObjectFromInstanceID(id)) : nullptr;
    if (!script)
        return false;
    *hash = script->GetPropertiesHash();
    return true;
}
} // namespace

void RegisterScriptingBridgeClasses()
{
    RegisterClassCallbacks(TextAsset::GetClassIDStatic(), &TextAsset::RegisterClassInfo, nullptr, nullptr, nullptr);
    // Of these classes only MonoBehaviour has set-up and cleanup callbacks, which install and take
    // back its engine hooks.
    RegisterClassCallbacks(MonoBehaviour::GetClassIDStatic(), &MonoBehaviour::RegisterClassInfo,
                           &MonoBehaviour::InitializeClass, nullptr, &MonoBehaviour::CleanupClass);
    RegisterClassCallbacks(MonoScript::GetClassIDStatic(), &MonoScript::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MonoManager::GetClassIDStatic(), &MonoManager::RegisterClassInfo, nullptr, nullptr, nullptr);
    SetAssetBundleScriptHashLookup(&FindLoadedScriptHash);
}

void RegisterAndInitializeScriptingEngineClasses(std::initializer_list<ModuleCallback> moreModules)
{
    // The order matters: the object model is set up first, the modules are registered next, and
    // only then are the classes recorded and initialized. The extra modules therefore have to be
    // in place before RecordAllClassEntries.
    ObjectModelStaticInitialize();
    RegisterPlayerClassModule();
    RegisterModuleCallbacks(&RegisterScriptingBridgeClasses, nullptr);
    for (ModuleCallback module : moreModules)
        RegisterModuleCallbacks(module, nullptr);
    RecordAllClassEntries();
    InitializeRecordedClasses();
}
