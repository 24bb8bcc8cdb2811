// GUI windows declared by real scripts in OnGUI, through the embedded
// runtime and the GUI manager's pass: which window an event reaches, what
// the scripts behind it see, the modal window, focus and depth changes by
// script and by click, and dragging.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ScriptBehaviourModules.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Tests/Mono/Scripting/InstalledGUIServices.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

namespace
{

void CallWindowPassWithString(const char* method, const char* value)
{
    ScriptingInvocation call(TestClass("WindowScript"), method);
    call.arguments.AddString(value);
    call.InvokeDefault();
}

struct PressCase
{
    const char* point;
    const char* trace;
};

// A press (and its release) at a GUI point "x,y", dispatched at once; the
// trace of the press.
std::string Press(const char* point)
{
    float x = 0, y = 0;
    std::sscanf(point, "%f,%f", &x, &y);
    GUIManager& manager = GetGUIManager();
    InputEventRecord e;
    e.type = kGUIMouseDown;
    e.mousePosition[0] = x;
    e.mousePosition[1] = y;
    manager.QueueEvent(e);
    manager.ProcessQueuedEvents();
    std::string trace = TakeTrace();
    e.type = kGUIMouseUp;
    manager.QueueEvent(e);
    manager.ProcessQueuedEvents();
    TakeTrace();
    return trace;
}

// A mouse event of the kind at a GUI point, dispatched at once.
void Mouse(int type, float x, float y)
{
    InputEventRecord e;
    e.type = type;
    e.mousePosition[0] = x;
    e.mousePosition[1] = y;
    GetGUIManager().QueueEvent(e);
    GetGUIManager().ProcessQueuedEvents();
}

std::string KeyDown(uint16_t character = 'a', int modifiers = 0)
{
    InputEventRecord e;
    e.type = kGUIKeyDown;
    e.keycode = character;
    e.character = character;
    e.modifiers = modifiers;
    GetGUIManager().QueueEvent(e);
    GetGUIManager().ProcessQueuedEvents();
    return TakeTrace();
}

// The window call a script makes in its next GUI event, then a repaint
// that runs it.
void WindowCommand(const char* command)
{
    CallWindowPassWithString("Command", command);
    GetPlayerFrameServices().guiRepaint();
    TakeTrace();
}

std::string Repaint()
{
    GetPlayerFrameServices().guiRepaint();
    return TakeTrace();
}

MonoBehaviour* AddWindowScript(TestGameObject& object, const char* mode)
{
    CallWindowPassWithString("SetMode", mode);
    MonoBehaviour* script = object.AddScript("WindowScript");
    script->DoGUI(1, 0);
    TakeTrace();
    return script;
}

} // namespace

// Each press first runs the layout event, which calls the windows front to
// back: its trace shows the order.
TEST(GUIWindowPass, PressesReachTheFrontWindowUnderThePointerAndStopThere)
{
    InstalledGUIServices installed;
    TestGameObject object;
    AddWindowScript(object, "pair");
    Repaint();
    const PressCase cases[] = {
        // Declaration order, the first in front: the overlap belongs to
        // window 1, and its used press reaches the script behind as used.
        {"75,75", "w1:Layout;w2:Layout;w1:MouseDown;hit1;script:Used;"},
        // A press on the part of window 2 outside window 1 brings it to the
        // front; from then on it owns the overlap.
        {"140,140", "w1:Layout;w2:Layout;w2:MouseDown;hit2;script:Used;"},
        {"75,75", "w2:Layout;w1:Layout;w2:MouseDown;hit2;script:Used;"},
        // Outside every window the script sees the press itself.
        {"300,300", "w2:Layout;w1:Layout;script:MouseDown;"},
    };
    for (const PressCase& c : cases)
        EXPECT_EQ(c.trace, Press(c.point)) << c.point;
    // Repaint draws back to front: the window behind first.
    const std::string repaint = Repaint();
    EXPECT_LT(repaint.find("w1:Repaint"), repaint.find("w2:Repaint")) << repaint;
}

// While a modal window shows it takes every press, inside it or not (one
// outside its area reads as ignored there), and nothing behind it sees the
// press: not the other window, and the script only as used or not at all.
// The modal window is laid out first and drawn last.
TEST(GUIWindowPass, AModalWindowTakesEveryPress)
{
    InstalledGUIServices installed;
    TestGameObject object;
    AddWindowScript(object, "modal");
    Repaint();
    const PressCase cases[] = {
        {"50,50", "w3:Layout;w1:Layout;w3:Ignore;"},
        {"320,320", "w3:Layout;w1:Layout;w3:MouseDown;hit3;script:Used;"},
        {"600,900", "w3:Layout;w1:Layout;w3:Ignore;"},
    };
    for (const PressCase& c : cases)
        EXPECT_EQ(c.trace, Press(c.point)) << c.point;
    const std::string repaint = Repaint();
    EXPECT_LT(repaint.find("w1:Repaint"), repaint.find("w3:Repaint")) << repaint;
}

// Scripts reorder windows (to the back, to the front) and move the keyboard
// focus: key events go to the focused window only.
TEST(GUIWindowPass, ScriptsReorderWindowsAndMoveTheFocus)
{
    InstalledGUIServices installed;
    TestGameObject object;
    AddWindowScript(object, "pair");
    Repaint();
    WindowCommand("back:1");
    EXPECT_EQ("w2:Layout;w1:Layout;w2:MouseDown;hit2;script:Used;", Press("75,75")) << "window 1 went behind";
    WindowCommand("front:1");
    EXPECT_EQ("w1:Layout;w2:Layout;w1:MouseDown;hit1;script:Used;", Press("75,75")) << "window 1 back in front";
    EXPECT_EQ("w1:Layout;w2:Layout;w1:KeyDown;", KeyDown()) << "the press focused window 1";
    WindowCommand("focus:2");
    EXPECT_EQ("w1:Layout;w2:Layout;w2:KeyDown;", KeyDown());
    WindowCommand("unfocus");
    EXPECT_EQ("w1:Layout;w2:Layout;", KeyDown()) << "no window focused: no window sees keys";
    // A press outside every window drops the focus too.
    WindowCommand("focus:2");
    Press("300,300");
    EXPECT_EQ("w1:Layout;w2:Layout;", KeyDown());
}

// A window dragged by its area follows the pointer; the script's next
// declaration with the rect it got back keeps the dragged position.
TEST(GUIWindowPass, AWindowDraggedByItsAreaFollowsThePointer)
{
    InstalledGUIServices installed;
    TestGameObject object;
    AddWindowScript(object, "drag");
    Repaint();
    Mouse(kGUIMouseDown, 10, 10);
    Mouse(kGUIMouseDrag, 60, 30);
    Mouse(kGUIMouseUp, 60, 30);
    Repaint();
    ScriptingArgumentList window;
    window.AddInt(1);
    EXPECT_EQ("50,20", CallStaticString("WindowScript", "RectOf", &window));
    TakeTrace();
}

// Windows sit between the scripts in front of them (GUI depth -5) and those
// behind (depth 5): a press reaches the front script, then the windows, and
// the script behind sees it used; repaint goes the other way.
TEST(GUIWindowPass, WindowsSitBetweenScriptsInFrontAndBehind)
{
    InstalledGUIServices installed;
    TestGameObject object;
    AddWindowScript(object, "front");
    AddWindowScript(object, "behind");
    Repaint();
    EXPECT_EQ("w4:Layout;w5:Layout;scriptfront:MouseDown;w4:MouseDown;hit4;scriptbehind:Used;", Press("450,50"));
    EXPECT_EQ("w4:Layout;w5:Layout;scriptfront:MouseDown;scriptbehind:MouseDown;", Press("300,300"));
    const std::string repaint = Repaint();
    const size_t behind = repaint.find("scriptbehind:Repaint"), window = repaint.find("w4:Repaint"),
                 front = repaint.find("scriptfront:Repaint");
    EXPECT_LT(behind, window) << repaint;
    EXPECT_LT(window, front) << repaint;
}

// Tab moves the keyboard focus to the next control of the focused window,
// wrapping round; Shift-Tab to the previous one. The controls of the other
// window are never reached while this one has the focus.
TEST(GUIWindowPass, TabCyclesThroughTheFocusedWindowsControls)
{
    InstalledGUIServices installed;
    TestGameObject object;
    AddWindowScript(object, "tab");
    Repaint();
    Press("10,10"); // focuses window 1
    const PressCase steps[] = {
        {"tab", "focus1a;"}, {"tab", "focus1b;"}, {"tab", "focus1a;"}, {"shift-tab", "focus1b;"},
        {"shift-tab", "focus1a;"},
    };
    for (const PressCase& step : steps)
    {
        KeyDown('\t', std::string(step.point) == "shift-tab" ? 1 : 0);
        EXPECT_EQ(step.trace, Repaint()) << step.point;
    }
    Press("140,140"); // focuses window 2; the press leaves no keyboard control
    EXPECT_EQ("", Repaint());
    KeyDown('\t');
    EXPECT_EQ("focus2a;", Repaint());
}
