// The GUI manager's pass over real script behaviours with OnGUI, through the
// embedded runtime: which behaviours see an event, in which order, and what
// the pass leaves in the manager.
#include <string>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ScriptBehaviourModules.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

namespace
{
// The GUI module's services for the test's lifetime, as the player installs
// them at start-up.
struct InstalledGUI
{
    // Both tables are copied in the initialiser list, so the copies exist before the constructor
    // body installs the GUI module's services. Moving the install ahead of them would save the
    // installed services instead of the previous ones.
    InstalledGUI() : gui(GetScriptGUIServices()), frame(GetPlayerFrameServices())
    {
        InstallIMGUIServices();
        // Discards trace text left by earlier scripts, so the first comparison starts from an
        // empty trace.
        TakeTrace();
    }
    ~InstalledGUI()
    {
        // Restores both global tables on every exit from the test, including an early return, so
        // later tests find the services they had before.
        GetScriptGUIServices() = gui;
        GetPlayerFrameServices() = frame;
    }
    ScriptGUIServices gui;
    PlayerFrameServices frame;
};

InputEventRecord Event(int type, float x = 10, float y = 10)
{
    InputEventRecord e;
    e.type = type;
    e.mousePosition[0] = x;
    e.mousePosition[1] = y;
    return e;
}

// The trace entry expected from one OnGUI call. Both behaviours run the same script, so the
// instance ID is what makes their order visible.
std::string OnGUIOf(MonoBehaviour* behaviour)
{
    return "OnGUI:" + std::to_string(behaviour->GetInstanceID()) + ":0;";
}
} // namespace

TEST(GUIManagerPass, InputGoesFrontToBackAndRepaintBackToFront)
{
    InstalledGUI installed;
    TestGameObject object;
    ScriptingInvocation set(TestClass("GUIProbe"), "SetMode");
    set.arguments.AddString("plain");
    set.InvokeDefault();
    // The order of these two calls is the list order that the expected traces below rely on.
    MonoBehaviour* first = object.AddScript("GUIProbe");
    MonoBehaviour* second = object.AddScript("GUIProbe");
    GUIManager& manager = GetGUIManager();
    manager.GetKeyboardState().keyboardControl = 0;
    first->DoGUI(1, 0); // the pending starts run outside the traced passes
    second->DoGUI(1, 0);
    TakeTrace();

    manager.QueueEvent(Event(kGUIMouseMove, 40, 30));
    EXPECT_EQ(0u, manager.GetQueuedEventCount()) << "a mouse move is never queued";
    EXPECT_FLOAT_EQ(40, manager.GetLastEvent().mousePosition[0]);

    // Any nonzero value works here: it makes the reset to 0 after the unused press observable.
    manager.GetKeyboardState().keyboardControl = 42;
    manager.QueueEvent(Event(kGUIMouseDown));
    // The held state changes as the press is queued, before dispatch; the release further down
    // clears it the same way.
    EXPECT_EQ(1u, manager.GetMouseButtonsHeld());
    GetPlayerFrameServices().guiDispatchInput();
    // Reused for the repaint below, since a layout event precedes it too. The press therefore
    // yields four entries: first, second, first, second.
    const std::string layout = OnGUIOf(first) + OnGUIOf(second);
    EXPECT_EQ(layout + OnGUIOf(first) + OnGUIOf(second), TakeTrace())
        << "layout in list order, then the press in depth order (equal depths keep the list order)";
    EXPECT_EQ(0, manager.GetKeyboardState().keyboardControl) << "a press nobody used drops the keyboard focus";
    EXPECT_FALSE(manager.GetMouseUsed());

    // The x of 55 differs from the earlier move (40) and the press (10), so the repaint's position
    // can only come from this move.
    manager.QueueEvent(Event(kGUIMouseMove, 55, 30));
    GetPlayerFrameServices().guiRepaint();
    EXPECT_EQ(layout + OnGUIOf(second) + OnGUIOf(first), TakeTrace()) << "repaint draws in reverse order";
    EXPECT_EQ(kGUIRepaint, GetGUIState().Event().type);
    EXPECT_FLOAT_EQ(55, GetGUIState().Event().mousePosition[0]) << "the repaint carries the last pointer position";

    manager.QueueEvent(Event(kGUIMouseUp));
    EXPECT_EQ(0u, manager.GetMouseButtonsHeld());
    manager.QueueEvent(Event(kGUIIgnore));
    // The one queued event is the release from above; the ignored event added nothing to it.
    EXPECT_EQ(1u, manager.GetQueuedEventCount()) << "ignored events are dropped";
    manager.ProcessQueuedEvents();
    EXPECT_EQ(0u, manager.GetQueuedEventCount());
    TakeTrace();

    second->SetEnabled(false);
    first->SetEnabled(false);
    manager.QueueEvent(Event(kGUIMouseDown));
    manager.ProcessQueuedEvents();
    EXPECT_EQ("", TakeTrace()) << "disabled behaviours leave the list";
    EXPECT_FALSE(manager.GetMouseUsed());
}
