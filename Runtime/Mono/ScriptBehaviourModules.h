#pragma once

struct BehaviourListNode;
class MonoBehaviour;
class Object;

// What script components need of the modules above the scripting bridge:
// the immediate-mode GUI (the list of behaviours with OnGUI and the GUI
// state an OnGUI call runs in), the render manager's OnRenderObject
// receivers, cameras' image filters and the audio module's script filters.
// Each module fills its part when it starts; a null entry skips that step,
// so a build without the module simply has no such calls.

// The immediate-mode GUI state a behaviour keeps between its OnGUI calls;
// made and destroyed through the GUI services.
class ObjectGUIState;

struct ScriptGUIServices
{
    // Appends the behaviour's GUI node to the GUI manager's list of
    // behaviours that have OnGUI.
    void (*addGUIScript)(BehaviourListNode& node);
    ObjectGUIState* (*createObjectGUIState)();
    void (*destroyObjectGUIState)(ObjectGUIState* state);
    // The GUI clip stack of the current GUI state, for the current event.
    void (*beginOnGUI)();
    void (*endOnGUI)();
    void (*endOnGUIThroughException)();
    // Installs a behaviour's own state as the current per-object state, and
    // removes it again.
    void (*setObjectGUIState)(ObjectGUIState& state);
    void (*releaseObjectGUIState)();
    // The type of the current GUI event (12: used).
    int (*currentEventType)();
};

// One image filter of a camera: the behaviour that owns it and the call that
// runs it with the source and destination render textures.
typedef void (*ImageFilterCallback)(Object* owner, Object* source, Object* destination);
struct ImageFilter
{
    Object* owner;
    ImageFilterCallback callback;
    bool transformsToLDR;
    bool opaque;
};

struct ScriptRenderServices
{
    // Appends the node to the render manager's list of OnRenderObject
    // receivers.
    void (*addRenderObjectReceiver)(BehaviourListNode& node);
    void (*addImageFilter)(Object& camera, const ImageFilter& filter);
    // Removes the filter with the same owner and callback.
    void (*removeImageFilter)(Object& camera, const ImageFilter& filter);
};

// The script-driven DSP of a behaviour with OnAudioFilterRead. The audio
// module makes it; the behaviour owns it and destroys it through this
// destructor.
class AudioCustomFilter
{
public:
    virtual ~AudioCustomFilter() = default;
};

struct ScriptAudioServices
{
    // Set while an audio module is running; the rest is used only then.
    AudioCustomFilter* (*createScriptFilter)(MonoBehaviour& behaviour);
    void* (*getFilterDSP)(AudioCustomFilter& filter);
    void (*setDSPBypass)(void* dsp, bool bypass);
};

ScriptGUIServices& GetScriptGUIServices();
ScriptRenderServices& GetScriptRenderServices();
ScriptAudioServices& GetScriptAudioServices();
