/*
 * Queues input events, runs the immediate-mode GUI passes for them and plugs those passes into the
 * player frame and the scripting bridge. A queued event and a repaint both end in DoGUIEvent,
 * which moves the stored keyboard and window state into the shared GUI state, runs a layout pass
 * to learn the behaviours' depths, then runs them front to back for input or back to front for
 * drawing, and moves the state out again. The bridge functions work on that same shared GUI state.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include <algorithm>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/UserAuthorization/UserAuthorizationManager.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindow.h"
#include "Runtime/IMGUI/TextMeshGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptBehaviourModules.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"

// The per-behaviour GUI state: the behaviour's control-id list.
class ObjectGUIState
{
public:
    GUIControlIDList idList;
};

namespace
{
GUIManager* s_Manager = nullptr;

// The list is circular with the head as sentinel: a head that points at itself is an empty list,
// which is the test DoGUIEvent makes.
void MakeHead(BehaviourListNode& head)
{
    head.prev = head.next = &head;
}

bool CursorLocked()
{
    ScreenManager* screen = GetScreenManagerIfCreated();
    return screen && screen->GetLockCursor();
}

float RealTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? float(time->GetRealtimeSinceStartup()) : 0.0f;
}

// Behaviours are held by instance id during a pass: one may destroy
// another inside its OnGUI.
MonoBehaviour* Resolve(int instanceID)
{
    return PPtr<MonoBehaviour>(instanceID).Dereference();
}

// The id is resolved right before the call; a behaviour that is gone counts as not having used the
// event.
bool RunBehaviour(int instanceID, int layout)
{
    MonoBehaviour* behaviour = Resolve(instanceID);
    return behaviour && behaviour->DoGUI(layout, 0);
}

// ---- scripting bridge services -------------------------------------------------

void BridgeBeginOnGUI()
{
    GUIState& state = GetGUIState();
    GUIClip::BeginOnGUI(state.clipState, state.Event());
}

void BridgeEndOnGUI()
{
    GUIState& state = GetGUIState();
    GUIClip::EndOnGUI(state.clipState, state.Event());
}

void BridgeEndOnGUIThroughException()
{
    // An exception can leave clips pushed without their pops, so the stack is cleared rather than
    // closed by EndOnGUI.
    GUIClip::Clear(GetGUIState().clipState);
}

// The GUI state keeps a pointer to the id list until BridgeReleaseObjectGUIState, so the object
// has to live until then.
void BridgeSetObjectGUIState(ObjectGUIState& object)
{
    BeginGUIPass(GetGUIState(), object.idList);
}

void BridgeReleaseObjectGUIState()
{
    EndGUIPass(GetGUIState());
}

int BridgeCurrentEventType()
{
    return HasGUIState() ? GetGUIState().Event().type : kGUIIgnore;
}

// ---- device hooks of the clip stack ------------------------------------------------

void TargetSize(float* width, float* height)
{
    // An active render texture takes precedence over the screen, and the screen over the render
    // manager's window. With none of them the outputs keep the values the caller put there.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        *width = float(active->GetPixelWidth());
        *height = float(active->GetPixelHeight());
        return;
    }
    if (ScreenManager* screen = GetScreenManagerIfCreated())
    {
        *width = float(screen->GetWidth());
        *height = float(screen->GetHeight());
    }
    else if (HasRenderManager())
    {
        const Rectf r = GetRenderManager().GetWindowRect();
        *width = r.width;
        *height = r.height;
    }
}

void ApplyDevice(const Rectf& viewport, const Matrix4x4f& projection)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(int(viewport.x), int(viewport.y), int(viewport.width), int(viewport.height));
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
}

// The clip matrix is one of the device's built-in matrices: the GUI shaders
// read it from there, like every other built-in. The global value keeps it
// readable by name.
void SetClipMatrix(const Matrix4x4f& matrix)
{
    static FastPropertyName name;
    if (name.index == -1)
        name.SetFromString("_GUIClipTextureMatrix");
    Glimweave::GetGlobalProperties().SetValueArray(name.index, 16, matrix.GetPtr());
    static const int builtin = CameraBuiltinMatrix("_GUIClipTextureMatrix");
    SetBuiltinMatrix(builtin, matrix);
}
} // namespace

void (*GUIManager::s_MakeMasterEventCurrent)() = nullptr;

GUIControlIDList& GetControlIDList(ObjectGUIState& state)
{
    return state.idList;
}

// ---- keyboard state ------------------------------------------------------------------

GUIKeyboardState::GUIKeyboardState() = default;
GUIKeyboardState::~GUIKeyboardState() = default;

// Hands over ownership: until MoveOutOf runs, windows and namedControls are null here. Without the
// matching MoveOutOf, the next MoveInto would overwrite the state's pointers with null and so
// destroy what they own.
void GUIKeyboardState::MoveInto(GUIState& state)
{
    state.keyboardControl = keyboardControl;
    state.keyboardFocusAllowed = focusAllowed != 0;
    state.windows = std::move(windows);
    state.namedControls = std::move(namedControls);
}

void GUIKeyboardState::MoveOutOf(GUIState& state)
{
    keyboardControl = state.keyboardControl;
    focusAllowed = state.keyboardFocusAllowed ? 1 : 0;
    windows = std::move(state.windows);
    namedControls = std::move(state.namedControls);
}

// ---- manager -------------------------------------------------------------------------

GUIManager::GUIManager()
{
    MakeHead(m_Behaviours);
}

GUIManager::~GUIManager()
{
    while (m_Behaviours.next != &m_Behaviours)
        m_Behaviours.next->Unlink();
    m_Behaviours.prev = m_Behaviours.next = nullptr;
}

void GUIManager::AddGUIScript(BehaviourListNode& node)
{
    node.InsertBefore(m_Behaviours);
}

void GUIManager::QueueEvent(const InputEventRecord& event)
{
    const int kind = event.type;
    // One bit per button: pressing button 2 sets bit value 4 and releasing it clears it. The range
    // check keeps the shift within the 32 bits of the mask.
    if (kind == kGUIMouseDown && event.button >= 0 && event.button < 32)
        m_MouseButtonsHeld |= 1u << event.button;
    if (kind == kGUIMouseUp && event.button >= 0 && event.button < 32)
        m_MouseButtonsHeld &= ~(1u << event.button);
    if (kind == kGUIMouseDown || kind == kGUIMouseUp || kind == kGUIKeyDown)
        m_LastInputEventTime = RealTime();
    if (kind == kGUIIgnore)
        return;
    // Stored before mouse moves are dropped, so Repaint gets the latest pointer position even
    // though a move is not queued.
    m_LastEvent = event;
    if (kind == kGUIMouseMove)
        return;
    m_Queue.push_back(event);
}

void GUIManager::ProcessQueuedEvents()
{
    while (!m_Queue.empty())
    {
        // A copy: dispatch may queue further events and grow the queue.
        InputEventRecord event = m_Queue.front();
        DoGUIEvent(event, true);
        m_Queue.pop_front();
    }
}

void GUIManager::Repaint()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    InputEventRecord event = m_LastEvent;
    event.type = kGUIRepaint;
    DoGUIEvent(event, false);
}

void GUIManager::DoGUIEvent(InputEventRecord& source, bool frontToBack)
{
    GUIState& state = GetGUIState();
    // The hook can repoint the state's current event, so it has to run before the reference to
    // that event is taken.
    if (s_MakeMasterEventCurrent)
        s_MakeMasterEventCurrent();
    InputEventRecord& e = state.Event();
    e = source;

    // While a permission request is pending its dialog is the only GUI
    // behaviour that runs; the manager makes it on demand and removes it
    // once the request is answered.
    Korva::Component* dialogComponent = GetUserAuthorizationManager().GetAuthorizationDialog();
    MonoBehaviour* dialog = CastToClass<MonoBehaviour>(dialogComponent);
    if (m_Behaviours.next == &m_Behaviours && !dialog)
    {
        m_MouseUsed = false;
        return;
    }
    m_KeyboardState.MoveInto(state);
    // A locked cursor is moved far off the screen so that controls do not react to it. Only the
    // event in hand changes; m_LastEvent keeps the real position.
    if (CursorLocked())
        e.mousePosition[0] = e.mousePosition[1] = -10000.0f;

    // Saved because the layout pass and the controls both overwrite e.type.
    const int kind = e.type;
    int tab = 0;
    if (kind == kGUIKeyDown && (e.character == 9 || e.character == 25))
        tab = (e.modifiers & 1) ? -1 : 1;

    // The behaviours that take part; those without automatic layout run at
    // once, until one of them uses the event.
    m_Calls.clear();
    bool used = false;
    if (dialog)
        m_Calls.push_back(dialog->GetInstanceID());
    // With a dialog the walk starts at the end of the list, so no other behaviour is run or
    // collected.
    BehaviourListNode* node = dialog ? &m_Behaviours : m_Behaviours.next;
    while (node != &m_Behaviours)
    {
        BehaviourListNode* next = node->next;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(node->owner);
        if (behaviour && behaviour->GetUseGUILayout())
            m_Calls.push_back(behaviour->GetInstanceID());
        else if (behaviour && !used)
            used = RunBehaviour(behaviour->GetInstanceID(), 0);
        // A behaviour that destroyed itself took its node out of the list;
        // its successor is still linked.
        node = next->prev == nullptr && next != &m_Behaviours ? &m_Behaviours : next;
    }

    const bool modal = HasModalWindow(state);
    m_Order.clear();
    if (!m_Calls.empty())
    {
        e.type = kGUILayout;
        BeginWindows(state, true, !modal);
        for (int behaviour : m_Calls)
        {
            RunBehaviour(behaviour, 1);
            // A pass starts at depth 1 and may change it, so the value has to be read right after
            // the run, before the next behaviour resets it.
            m_Order.push_back(OrderNode{state.depth, behaviour});
        }
        GUIClip::BeginOnGUI(state.clipState, e);
        EndWindows(state, !modal);
        GUIClip::EndOnGUI(state.clipState, e);
        // Lower depth is nearer the front, and equal depths keep the order of the list. Behaviours
        // A, B, C with depths 1, 0, 1 become B, A, C: input visits them in that order, and repaint
        // runs C, A, B, so B is painted on top.
        std::stable_sort(m_Order.begin(), m_Order.end(),
                         [](const OrderNode& a, const OrderNode& b) { return a.depth < b.depth; });
        e.type = kind;
    }

    if (frontToBack)
    {
        // Carried over from the previous event, so a press or release used by the GUI stays
        // reported across later input events.
        state.mouseUsed = m_MouseUsed;
        bool windowsDone = false;
        for (size_t i = 0; i < m_Order.size() && !used; ++i)
        {
            const bool last = i + 1 == m_Order.size();
            // Windows take their turn with the first behaviour deeper than 0, with the last one if
            // there is none, or with the first one while a modal window is open. With depths -1,
            // 0, 1, 2 that is the third, so a behaviour at -1 or 0 can use the event before the
            // windows get it.
            const bool windowsNow = !windowsDone && (modal || last || m_Order[i].depth > 0);
            if (windowsNow)
            {
                windowsDone = true;
                BeginWindows(state, true, !modal);
            }
            used = RunBehaviour(m_Order[i].behaviour, 1);
            if (windowsNow)
                EndWindows(state, !modal);
        }
        if (kind == kGUIMouseDown && !used)
            state.keyboardControl = 0;
        if (kind == kGUIMouseDown || kind == kGUIMouseUp)
            state.mouseUsed = state.mouseUsed || used;
    }
    else
    {
        state.mouseUsed = false;
        m_MouseUsed = false;
        BeginWindows(state, true, !modal);
        bool windowsDrawn = false;
        for (size_t i = m_Order.size(); i-- > 0;)
        {
            RunBehaviour(m_Order[i].behaviour, 1);
            // The mirror image of the input order: depths -1, 0, 1, 2 run as 2, 1, windows, 0, -1,
            // because at i = 2 the entry in front has depth 0. At i = 0 the windows are drawn at
            // the latest.
            if (!windowsDrawn && (i == 0 || m_Order[i - 1].depth <= 0))
            {
                windowsDrawn = true;
                GUIClip::BeginOnGUI(state.clipState, e);
                EndWindows(state, !modal);
                GUIClip::EndOnGUI(state.clipState, e);
            }
        }
        // Asked again because the behaviours have run since modal was read and may have opened or
        // closed one. Drawn last, it covers the rest.
        if (HasModalWindow(state))
        {
            GUIClip::BeginOnGUI(state.clipState, e);
            DrawModalWindow(state);
            GUIClip::EndOnGUI(state.clipState, e);
        }
    }

    // Tab moves the focus only when nothing used the key. The id lists were filled by the passes
    // just run; a focused window limits the move to its own controls.
    if (tab != 0 && !used && e.type != kGUIUsed && !m_Order.empty())
    {
        std::vector<GUIControlIDList*> lists;
        if (GUIWindow* focused = GetFocusedWindow(state))
            lists.push_back(&focused->controlIDs);
        else
            for (const OrderNode& o : m_Order)
                if (MonoBehaviour* behaviour = Resolve(o.behaviour))
                    if (ObjectGUIState* object = behaviour->GetOrCreateGUIState())
                        lists.push_back(&object->idList);
        state.keyboardControl = NextKeyboardControl(lists, tab);
    }

    // Has to come before MoveOutOf, which takes the windows out of the state.
    ReleaseWindowReferences(state);
    m_KeyboardState.MoveOutOf(state);
    m_MouseUsed = state.mouseUsed;
    source = e;
}

// ---- process-wide --------------------------------------------------------------------

void InitializeGUIManager()
{
    if (s_Manager)
        return;
    CreateGUIState();
    s_Manager = new GUIManager();
}

void CleanupGUIManager()
{
    delete s_Manager;
    s_Manager = nullptr;
    DestroyGUIState();
}

GUIManager& GetGUIManager()
{
    if (!s_Manager)
        InitializeGUIManager();
    return *s_Manager;
}

GUIManager* GetGUIManagerPtr()
{
    return s_Manager;
}

void InstallIMGUIServices()
{
    InitializeGUIManager();
    InstallTextMeshLayout();
    ScriptGUIServices& gui = GetScriptGUIServices();
    // The lambdas look the manager up on each call instead of capturing it, so they stay valid
    // after the manager has been cleaned up and made again.
    gui.addGUIScript = [](BehaviourListNode& node) { GetGUIManager().AddGUIScript(node); };
    gui.createObjectGUIState = []() { return new ObjectGUIState(); };
    gui.destroyObjectGUIState = [](ObjectGUIState* state) { delete state; };
    gui.beginOnGUI = &BridgeBeginOnGUI;
    gui.endOnGUI = &BridgeEndOnGUI;
    gui.endOnGUIThroughException = &BridgeEndOnGUIThroughException;
    gui.setObjectGUIState = &BridgeSetObjectGUIState;
    gui.releaseObjectGUIState = &BridgeReleaseObjectGUIState;
    gui.currentEventType = &BridgeCurrentEventType;

    PlayerFrameServices& frame = GetPlayerFrameServices();
    frame.guiCacheUpdate = &TextMeshGenerator::GarbageCollect;
    frame.guiDispatchInput = [] { GetGUIManager().ProcessQueuedEvents(); };
    frame.getMouseUsedByGUI = [] { return GetGUIManager().GetMouseUsed(); };
    frame.guiRepaint = [] { GetGUIManager().Repaint(); };

    // A key press counts as typed into a text field while a GUI window of
    // the current GUI state has the focus.
    SetFocusedGUIWindowQuery([] { return HasGUIState() && GetFocusedWindow(GetGUIState()) != nullptr; });

    GUIClipDeviceHooks& device = GetGUIClipDeviceHooks();
    device.getTargetSize = &TargetSize;
    device.applyDevice = &ApplyDevice;
    device.setClipTextureMatrix = &SetClipMatrix;
}
