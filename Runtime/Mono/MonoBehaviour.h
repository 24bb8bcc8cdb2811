#pragma once

#include <cstdint>
#include <initializer_list>

#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptBehaviourBinding.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Player/Behaviour/Behaviour.h"
#include "Runtime/Player/Behaviour/BehaviourManager.h"

class AudioCustomFilter;
class MonoScript;
class ObjectGUIState;
struct Coroutine;
struct MessageArgument;

// The component that carries one managed script instance: it binds a script
// (MonoScript) to an object of the script's class, and turns the engine's
// life cycle (load, enable, the update lists, disable, destroy) into calls
// of the script's Awake, OnEnable, Start, Update, LateUpdate, FixedUpdate,
// OnDisable and OnDestroy, plus the engine messages the script implements.
// Without a game object and with a ScriptableObject script it carries a
// scriptable object.
class MonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour, 114, "MonoBehaviour", false)
public:
    MonoBehaviour(MemLabel label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    static void InitializeClass();
    static void CleanupClass();
    // The old field names of script-carried classes (run by class set-up).
    static void RegisterFieldRenames();

    void PostLoad(int mode) override;
    void ResetWithDefaults() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptBehaviour() const override { return true; }
    DECLARE_OBJECT_SERIALIZE()

    uint32_t GetMessageInterest() const override { return uint32_t(GetSupportedMessageMask()); }
    void OwnerDestructionStarted() override { WillDestroy(); }
    void Deactivate(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    bool GetDirectCall(BehaviourCallKind kind, BehaviourDirectCall& out) override;
    // Called by the render manager for the receivers of OnRenderObject.
    void RenderObject();
    // A camera's image filter of a behaviour with OnRenderImage: calls it with
    // the wrappers of the two render textures.
    static void RenderImageCallback(Object* owner, Object* source, Object* destination);
    // One OnGUI call for the GUI manager; whether the current GUI event ended
    // as used.
    bool DoGUI(int layoutMode, int skinMode);
    ObjectGUIState* GetOrCreateGUIState();
    // The DSP of the script's audio filter, made on first use while an audio
    // module runs and the script has OnAudioFilterRead; null otherwise.
    void* GetAudioFilterDSP();
    void* GetExistingAudioFilterDSP();
    void SetAudioFilterBypass(bool bypass);

    // Binds a script by instance id; with an instance (cloning, creation
    // from managed code) that object becomes the script instance.
    void SetScript(int scriptInstanceID, ScriptingObjectPtr instance = nullptr);
    int GetScriptInstanceID() const { return m_Script; }
    MonoScript* GetScript() const;
    ScriptingClassPtr GetScriptClass() const;
    int GetScriptKind() const;
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;

    ScriptingObjectPtr GetInstance() const { return (ScriptingObjectPtr)GetManagedObject(); }
    // The class's method cache (null while the script is not bound).
    const MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    bool IsInstanceLinked() const { return GetManagedObject() != nullptr; }
    ScriptingMethodHandle* GetMethod(int index) const
    {
        return m_Methods && index < int(m_Methods->size()) ? (*m_Methods)[index] : nullptr;
    }

    bool CallMethod(ScriptingMethodHandle* method);
    ScriptingMethodHandle* FindMethod(const char* name) const { return m_Binding.FindMethod(name); }
    bool CallMethodByName(const char* name);
    // Calls a method with an optional argument; a returned enumerator starts
    // a coroutine, which comes back (null when none, or when it finished in
    // its first step).
    Coroutine* InvokeMethodAndStartCoroutine(ScriptingMethodHandle* method, ScriptingObjectPtr argument);
    Coroutine* TryStartCoroutineFromResult(ScriptingMethodHandle* method, ScriptingObjectPtr result);
    int GetSupportedMessageMask() const { return m_Binding.GetSupportedMessageMask(); }

    void ResetAndAwakeFromCode();
    bool DisableScriptableObject();
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    bool IsAwakeCalled() const { return m_AwakeCalled; }
    bool IsStartCalled() const { return m_StartCalled; }
    // Set on the first WillDestroy.
    bool IsBeingDestroyed() const { return m_BeingDestroyed; }
    // The component types the script class requires (managed array of
    // System.Type, entries may be null); null when unbound or none.
    ScriptingArrayPtr GetRequiredComponentTypes() const;

    // Coroutines (Coroutine.cpp).
    Coroutine* StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator, ScriptingMethodHandle* method);
    ScriptingObjectPtr StartCoroutineManaged(ScriptingObjectPtr enumerator);
    Coroutine* StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutineByNameManaged(const char* name, ScriptingObjectPtr argument);
    static ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine);
    void StopCoroutine(const char* name);
    void StopAllCoroutines();
    Coroutine* GetFirstCoroutine() const { return m_Coroutines; }
    void LinkCoroutine(Coroutine& coroutine);
    void UnlinkCoroutine(Coroutine& coroutine);

    // Invoke family: delayed calls of a script method by name.
    void Invoke(const char* name, float delay) { InvokeRepeating(name, delay, 0.0f); }
    // False (nothing scheduled) for a repeat rate that is neither 0 nor
    // above 0.00001; the managed caller raises the exception.
    bool InvokeRepeating(const char* name, float delay, float rate);
    void CancelInvoke(const char* name);
    void CancelAllInvokes();
    bool IsInvoking(const char* name);
    bool IsInvokingAny();

    static void CallDelayedStart(Object* object, void* userData);
    // The engine-message handler and predicate of script components.
    static void HandleMessage(Object* receiver, int messageID, MessageArgument& data);
    static bool CanHandleMessage(Object* receiver, int messageID, MessageArgument& data);

    // Unlinks the managed instance and drops the method table and the
    // script cache (assembly reloads, destruction).
    void ReleaseMonoInstance();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void RebuildMonoInstance(ScriptingObjectPtr instance);
    void CallAwake();
    void DoDelayedStart();
    void CallCachedMethod(int index);
    void WillDestroy();
    void JoinMethodLists();
    void LeaveMethodLists();
    int GetExecutionOrder() const;
    bool HasStartMethod() const { return GetMethod(kScriptCoroutineStart) || GetMethod(kScriptCoroutineMain); }
    // The game object's camera component, when the script has OnRenderImage.
    Object* ImageFilterCamera() const;
    void SetupImageEffects();

    int32_t m_Script = 0;
    EngineString m_Name;
    ScriptBehaviourBinding m_Binding;
    MonoScriptCache* m_ScriptCache = nullptr;
    const dynamic_array<ScriptingMethodHandle*>* m_Methods = nullptr;
    Coroutine* m_Coroutines = nullptr;
    // Links in the Update, FixedUpdate and LateUpdate lists, held only for
    // the methods the script defines.
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    // Links in the GUI manager's list (OnGUI) and the render manager's list
    // of OnRenderObject receivers.
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    ObjectGUIState* m_GUIState = nullptr;
    AudioCustomFilter* m_AudioFilter = nullptr;
    bool m_AwakeCalled = false;
    bool m_StartCalled = false;
    bool m_UseGUILayout = true;
    bool m_BeingDestroyed = false;
};

// Registers the scripting bridge's engine classes (text assets, scripts,
// script components, the managed runtime's manager) with the class registry;
// the player's class list calls it at its place.
void RegisterScriptingBridgeClasses();
// What a tool, test or benchmark hosting scripts runs first: records the
// object model's, the player's and the scripting bridge's classes (then any
// further modules) and initialises them.
void RegisterAndInitializeScriptingEngineClasses(std::initializer_list<ModuleCallback> moreModules = {});
