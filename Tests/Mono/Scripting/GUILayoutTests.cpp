// Automatic layout on the real runtime: the measurement and placement of
// layout trees, and OnGUI scripts whose requests are recorded in the layout
// event and replayed in later events.
#include <gtest/gtest.h>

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
std::string GUILayoutRunCase(const char* name)
{
    ScriptingArgumentList arguments;
    arguments.AddString(name);
    return CallStaticString("GUILayoutProbes", "Run", &arguments);
}

struct LayoutCase
{
    const char* name;
    const char* expected;
};
} // namespace

// Each case places a small tree; children are "x,y,width,height".
TEST(GUILayoutTrees, MeasureAndPlace)
{
    const LayoutCase cases[] = {
        // Margins of 4 between neighbours collapse to one gap of 4, and an
        // unstyled row passes its children's outer margins up.
        {"gap", "0,0,30,20 34,0,30,20 | range 64-64 margin 4,4,4,4"},
        // A visible style insets by max(padding, margin) and keeps its own margin.
        {"gapPadded", "4,0,30,0 38,0,30,0 | range 72-72 margin 1,1"},
        // Surplus goes by stretch weight; below the maxima the range is interpolated.
        {"weights300", "0,0,100,10 100,0,200,10"},
        {"weights120", "0,0,70,10 70,0,50,10"},
        // Placed values round half to even; the running position stays unrounded.
        {"round", "0,0,33,10 33,0,33,10 67,0,33,10"},
        // The same as columns.
        {"gapColumn", "0,0,20,30 0,34,20,30 | range 64-64 margin 4,4,4,4"},
        {"gapPaddedColumn", "0,4,0,30 0,38,0,30 | range 72-72 margin 1,1"},
        {"weightsColumn300", "0,0,10,100 0,100,10,200"},
        {"weightsColumn120", "0,0,10,70 0,70,10,50"},
        {"roundColumn", "0,0,10,33 0,33,10,33 0,67,10,33"},
        {"halves", "0,0,2,1 2,0,4,1"},
        {"grid", "3 rows 124-124 x 68-68"},
        {"maxWidth", "stretch 0 range 60-60"},
        {"styleStretch", "stretch 4"},
        {"emptyPadded", "8-8 x 3-3"},
        {"rowHeight", "20-20 margin 4,4"},
        {"aspect", "0,0,150,75"},
        {"scroll", "reported 32 needsH True client 500 own 300 child 500"},
        {"wrongValue", "invalid cast"},
        {"cursor", "last before 0,0,1,1 past end raises"},
    };
    for (const LayoutCase& c : cases)
        EXPECT_EQ(c.expected, GUILayoutRunCase(c.name)) << c.name;
}

namespace
{
InputEventRecord MouseEvent(int type, float x, float y)
{
    InputEventRecord e;
    e.type = type;
    e.mousePosition[0] = x;
    e.mousePosition[1] = y;
    return e;
}

void SetMode(const char* className, const char* mode)
{
    ScriptingInvocation set(TestClass(className), "SetMode");
    set.arguments.AddString(mode);
    set.InvokeDefault();
}

// The trace of one repaint (its layout event, then the repaint) of a layout
// script in the given mode.
std::string RepaintTrace(const char* mode)
{
    InstalledGUIServices installed;
    TestGameObject object;
    SetMode("LayoutScript", mode);
    MonoBehaviour* script = object.AddScript("LayoutScript");
    script->DoGUI(1, 0);
    TakeTrace();
    GetPlayerFrameServices().guiRepaint();
    return TakeTrace();
}
} // namespace

// Requests get the dummy rect in the layout event and the placed rects in
// the repaint; a request sequence that differs raises, naming the event.
TEST(GUILayoutPass, RequestsReplayThePlacedRects)
{
    const LayoutCase cases[] = {
        {"column", "Layout:0,0,1,1;Layout:0,0,1,1;Layout:0,0,1,1;"
                   "Repaint:0,0,50,20;Repaint:0,22,50,20;Repaint:0,44,50,20;"},
        {"extra", "Repaint:raised:names event;"},
        {"mismatch", "Repaint:raised:names event;"},
        // An area's controls are placed relative to its corner.
        {"area", "Layout:0,0,1,1;Repaint:0,0,50,20;"},
        // Four 50-wide buttons with margins 2: 50 * 4 + 2 + 2 + 2 + 2 + 2.
        {"bar", "Layout:0,0,1,1;Repaint:0,0,210,20;"},
        // The filler takes the surplus: the second button ends at 300.
        // A fixed width keeps the children's top margins inside the row.
        {"filler", "Layout:0,0,1,1;Repaint:250,2,50,20;"},
    };
    for (const LayoutCase& c : cases)
        EXPECT_EQ(c.expected, RepaintTrace(c.name)) << c.name;
}

// A press on the trough beside the thumb pages at once, again 250 ms later,
// then every 30 ms on repaint, until the thumb reaches the mouse and lets go.
TEST(GUISliderPaging, PagesOnTheClockUntilTheThumbReachesTheMouse)
{
    InstalledGUIServices installed;
    TestGameObject object;
    CallStatic("PagingSlider", "Reset");
    MonoBehaviour* slider = object.AddScript("PagingSlider");
    slider->DoGUI(1, 0);
    TakeTrace();
    GUIManager& manager = GetGUIManager();
    auto advance = [](int ms)
    {
        ScriptingArgumentList arguments;
        arguments.AddInt(ms);
        CallStatic("PagingSlider", "Advance", &arguments);
    };
    auto repaint = [&]
    {
        manager.QueueEvent(MouseEvent(kGUIMouseMove, 150, 10));
        GetPlayerFrameServices().guiRepaint();
        return TakeTrace();
    };

    manager.QueueEvent(MouseEvent(kGUIMouseDown, 150, 10));
    manager.ProcessQueuedEvents();
    EXPECT_EQ("MouseDown:9:hot;", TakeTrace()) << "0.9 of the thumb at once";
    EXPECT_EQ("Repaint:9:hot;", repaint()) << "no step before 250 ms";
    advance(249);
    EXPECT_EQ("Repaint:9:hot;", repaint());
    advance(1);
    EXPECT_EQ("Repaint:18:hot;", repaint());
    advance(29);
    EXPECT_EQ("Repaint:18:hot;", repaint()) << "then every 30 ms";
    const char* steps[] = {"27", "36", "45", "54", "63", "72"};
    advance(1);
    for (const char* step : steps)
    {
        EXPECT_EQ(std::string("Repaint:") + step + ":hot;", repaint());
        advance(30);
    }
    // The thumb (144 to 164) now lies under the mouse: paging ends.
    EXPECT_EQ("Repaint:72;", repaint());
    advance(30);
    EXPECT_EQ("Repaint:72;", repaint());

    manager.QueueEvent(MouseEvent(kGUIMouseUp, 150, 10));
    manager.ProcessQueuedEvents();
    EXPECT_EQ("", TakeTrace()) << "a release is not traced";
    EXPECT_EQ(0, GetGUIState().GetHotControl()) << "the release leaves no hot control";
    // With no GUI behaviour left, an event clears the manager's used-mouse
    // flag for later passes.
    slider->SetEnabled(false);
    manager.QueueEvent(MouseEvent(kGUIMouseDown, 150, 10));
    manager.ProcessQueuedEvents();
    EXPECT_FALSE(manager.GetMouseUsed());
}

// A script that stops drawing keeps its layout cache through 2 frames; the
// first layout of a later frame releases it, while a script that draws every
// frame keeps its own. Drawing again starts from a fresh cache that the next
// layout event fills.
TEST(GUILayoutCaches, ACacheUnusedForMoreThanTwoFramesIsReleased)
{
    InstalledGUIServices installed;
    auto scriptCaches = []
    {
        ScriptingArgumentList arguments;
        arguments.AddBoolean(false);
        return UnboxInt(CallStatic("GUILayoutProbes", "CacheCount", &arguments));
    };
    TestGameObject object;
    SetMode("LayoutScript", "column");
    MonoBehaviour* steady = object.AddScript("LayoutScript");
    MonoBehaviour* stopping = object.AddScript("LayoutScript");
    steady->DoGUI(1, 0);
    stopping->DoGUI(1, 0);
    // Frames in which both draw: caches left by earlier scripts go first.
    for (int frame = 0; frame < 3; ++frame)
    {
        RunPlayerFrame(0.02f);
        GetPlayerFrameServices().guiRepaint();
    }
    const int both = scriptCaches();
    ASSERT_GE(both, 2);

    stopping->SetEnabled(false);
    for (int frame = 1; frame <= 2; ++frame)
    {
        RunPlayerFrame(0.02f);
        GetPlayerFrameServices().guiRepaint();
        EXPECT_EQ(both, scriptCaches()) << "still kept " << frame << " frames after its last use";
    }
    RunPlayerFrame(0.02f);
    GetPlayerFrameServices().guiRepaint();
    EXPECT_EQ(both - 1, scriptCaches()) << "released once unused for more than 2 frames";
    TakeTrace();
    GetPlayerFrameServices().guiRepaint();
    EXPECT_EQ("Layout:0,0,1,1;Layout:0,0,1,1;Layout:0,0,1,1;Repaint:0,0,50,20;Repaint:0,22,50,20;Repaint:0,44,50,20;",
              TakeTrace())
        << "the steady script still lays out from its kept cache";

    stopping->SetEnabled(true);
    stopping->DoGUI(1, 0);
    GetPlayerFrameServices().guiRepaint();
    EXPECT_EQ(both, scriptCaches()) << "a fresh cache for the script drawing again";
    TakeTrace();
}
