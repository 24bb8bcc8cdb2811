#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Player/Behaviour/BehaviourManager.h"
#include "Runtime/Player/Utilities/InputEventRecord.h"

class MonoBehaviour;
class ObjectGUIState;
struct GUIControlIDList;
struct GUIWindowState;
struct GUIState;

// The GUI state that outlives one pass: kept here between events, moved
// into the GUI state for the duration of a pass.
struct GUIKeyboardState
{
    int keyboardControl = 0;
    int focusAllowed = 1;
    std::unique_ptr<GUIWindowState> windows;
    std::unique_ptr<std::map<std::string, struct GUINamedControl>> namedControls;

    GUIKeyboardState();
    ~GUIKeyboardState();
    void MoveInto(GUIState& state);
    void MoveOutOf(GUIState& state);
};

// Owner of the immediate-mode GUI's input: the behaviours with OnGUI, the
// queue of input events and the state that survives between GUI events. For
// each event it runs the GUI pass over every GUI behaviour (and window) in
// depth order, and stops handing an input event on once it is used.
class GUIManager
{
public:
    GUIManager();
    ~GUIManager();

    void AddGUIScript(BehaviourListNode& node);
    void QueueEvent(const InputEventRecord& event);
    void ProcessQueuedEvents();
    void Repaint();
    void DoGUIEvent(InputEventRecord& event, bool frontToBack);

    float GetLastInputEventTime() const { return m_LastInputEventTime; }
    void SetDidGUIWindowsEatLastEvent(bool eat) { m_DidGUIWindowsEatLastEvent = eat; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_DidGUIWindowsEatLastEvent; }
    bool GetMouseUsed() const { return m_MouseUsed; }
    uint32_t GetMouseButtonsHeld() const { return m_MouseButtonsHeld; }
    size_t GetQueuedEventCount() const { return m_Queue.size(); }
    const InputEventRecord& GetLastEvent() const { return m_LastEvent; }
    GUIKeyboardState& GetKeyboardState() { return m_KeyboardState; }

    // Makes the managed master event current and points the GUI state's
    // current event at its record; installed by the managed event binding
    // (null: the GUI state's own record is used).
    static void (*s_MakeMasterEventCurrent)();

private:

    BehaviourListNode m_Behaviours;
    std::deque<InputEventRecord> m_Queue;
    InputEventRecord m_LastEvent;
    bool m_MouseUsed = false;
    bool m_DidGUIWindowsEatLastEvent = false;
    uint32_t m_MouseButtonsHeld = 0;
    float m_LastInputEventTime = 0;
    GUIKeyboardState m_KeyboardState;
    // Reused for every event, so that building the order costs no heap
    // allocation once it has grown to the number of GUI behaviours.
    struct OrderNode
    {
        int depth;
        int behaviour; // instance id
    };
    std::vector<OrderNode> m_Order;
    std::vector<int> m_Calls;
};

void InitializeGUIManager();
void CleanupGUIManager();
GUIManager& GetGUIManager();
GUIManager* GetGUIManagerPtr();

// Installs the GUI's parts of the frame and of script behaviours: the GUI
// services of the scripting bridge, the input dispatch, the repaint after the
// cameras, the text mesh cache's eviction, and the GUI clip's device hooks.
void InstallIMGUIServices();

// A behaviour's control-id list (created on first use, owned by its GUI
// state).
GUIControlIDList& GetControlIDList(ObjectGUIState& state);
