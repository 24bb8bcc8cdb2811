/*
 * Plays frames of GUI windows and checks order, focus, modality and rects. Declare stands for a
 * layout frame: windows are declared between BeginWindows and EndWindows, and those left out are
 * dropped. Mouse presses are handed out by BeginWindows and repaint by EndWindows, which is why
 * the tests call one or the other on its own. A callback shared by all windows writes each call to
 * s_Calls, the record that the tests compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindow.h"

namespace
{
// At file scope because the callback captures nothing and could not reach a fixture member. Each
// call adds "id:kind " with the trailing space, so "2:0 " is window 2 seeing event kind 0.
std::string s_Calls;

// Windows whose callbacks record their id and the event kind they saw.
class GUIWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callbacks are shared by the whole program, so the old set is kept here and put back
        // in TearDown; otherwise later tests would call into this recorder.
        saved = GetGUIWindowCallbacks();
        s_Calls.clear();
        GetGUIWindowCallbacks().callWindow = [](GUIState& s, GUIWindow& w)
        { s_Calls += std::to_string(w.id) + ":" + std::to_string(s.Event().type) + " "; };
        GetGUIWindowCallbacks().releaseReferences = nullptr;
    }
    void TearDown() override { GetGUIWindowCallbacks() = saved; }

    // A frame's layout: the script declares the windows, then the pass lays
    // them out.
    void Declare(std::initializer_list<std::pair<int, Rectf>> windows, int modal = -1)
    {
        state.Event().type = kGUILayout;
        // The event kind must be layout before this call, since BeginWindows acts on the current
        // event.
        BeginWindows(state, true, true);
        GUIWindowReferences refs;
        refs.callback = 1;
        for (const auto& w : windows)
            DoWindow(state, w.first, w.second, refs, GUIContent(), nullptr, false, w.first == modal);
        GUIClip::BeginOnGUI(state.clipState, state.Event());
        EndWindows(state, true);
        GUIClip::EndOnGUI(state.clipState, state.Event());
        // Drops what the layout pass itself recorded, so that a test sees only the calls its own
        // events cause.
        s_Calls.clear();
    }
    void Click(float x, float y)
    {
        state.Event().type = kGUIMouseDown;
        state.Event().mousePosition[0] = x;
        state.Event().mousePosition[1] = y;
        BeginWindows(state, true, true);
    }

    GUIState state;
    GUIWindowCallbacks saved;
};
} // namespace

TEST_F(GUIWindowTest, ClickingAWindowBehindBringsItToTheFrontAndFocusesIt)
{
    Declare({{1, Rectf(0, 0, 100, 100)}, {2, Rectf(50, 50, 100, 100)}});
    ASSERT_EQ(2u, state.windows->windows.size());
    // Window 2 covers 50 to 150 on both axes and window 1 ends at 100, so the point 120, 120 lies
    // in window 2 alone.
    Click(120, 120);
    EXPECT_EQ("2:0 ", s_Calls) << "only the window under the pointer sees the press";
    EXPECT_EQ(2, state.windows->focusedWindow);
    EXPECT_EQ(2, state.windows->windows.front()->id) << "the clicked window is in front";

    s_Calls.clear();
    state.Event().type = kGUIRepaint;
    // The pointer is moved off both windows to show that repaint does not depend on it. Window 2
    // is now in front and is therefore drawn last.
    state.Event().mousePosition[0] = state.Event().mousePosition[1] = 500;
    EndWindows(state, true);
    EXPECT_EQ("1:7 2:7 ", s_Calls) << "repaint draws back to front";
}

TEST_F(GUIWindowTest, AWindowNotDeclaredDisappearsAndTakesTheFocusWithIt)
{
    Declare({{1, Rectf(0, 0, 100, 100)}, {2, Rectf(200, 0, 50, 50)}});
    Click(210, 10);
    EXPECT_EQ(2, state.windows->focusedWindow);
    // Window 2 is missing from this frame, so it is removed, and the focus it held falls back to
    // -1 instead of passing to window 1.
    Declare({{1, Rectf(0, 0, 100, 100)}});
    EXPECT_EQ(1u, state.windows->windows.size());
    EXPECT_EQ(-1, state.windows->focusedWindow);
}

TEST_F(GUIWindowTest, AModalWindowTakesEveryClick)
{
    Declare({{1, Rectf(0, 0, 100, 100)}, {3, Rectf(300, 300, 50, 50)}}, 3);
    ASSERT_TRUE(HasModalWindow(state));
    // The point lies inside window 1 and outside window 3, yet only the modal window 3 is called.
    Click(10, 10);
    EXPECT_EQ("3:0 ", s_Calls) << "the modal window gets the click outside it";
    EXPECT_EQ(kGUIIgnore, state.Event().type) << "nothing behind the modal window sees it";
}

TEST_F(GUIWindowTest, DraggingWinsOverTheDeclaredRectAndBoundsCoverAllWindows)
{
    Declare({{1, Rectf(10, 10, 100, 50)}, {2, Rectf(200, 30, 20, 20)}});
    // The union runs from x 10 to max(110, 220) = 220 and from y 10 to max(60, 50) = 60, hence 210
    // x 50.
    const Rectf bounds = GetWindowsBounds(state);
    EXPECT_FLOAT_EQ(10, bounds.x);
    EXPECT_FLOAT_EQ(10, bounds.y);
    EXPECT_FLOAT_EQ(210, bounds.width);
    EXPECT_FLOAT_EQ(50, bounds.height);

    Declare({{1, Rectf(-300, -200, 100, 50)}, {2, Rectf(-150, -100, 20, 20)}});
    // Right edges are -200 and -130 and bottom edges -150 and -80, so the width is -130 + 300 =
    // 170 and the height -80 + 200 = 120. A maximum started at 0 would give 300 and 200.
    const Rectf offScreen = GetWindowsBounds(state);
    EXPECT_FLOAT_EQ(-300, offScreen.x);
    EXPECT_FLOAT_EQ(170, offScreen.width) << "windows left of the origin end where they end, not at 0";
    EXPECT_FLOAT_EQ(120, offScreen.height);

    Declare({{1, Rectf(10, 10, 100, 50)}, {2, Rectf(200, 30, 20, 20)}});
    MoveWindow(state, 1, Rectf(40, 40, 100, 50));
    state.Event().type = kGUILayout;
    GUIWindowReferences refs;
    refs.callback = 1;
    // The moved rect is returned once, in place of the declared x of 10; the second call below
    // finds the move spent and takes the declared rect again.
    const Rectf kept = DoWindow(state, 1, Rectf(10, 10, 100, 50), refs, GUIContent(), nullptr, false, false);
    EXPECT_FLOAT_EQ(40, kept.x) << "the move wins for this frame";
    EXPECT_FLOAT_EQ(10, DoWindow(state, 1, Rectf(10, 10, 100, 50), refs, GUIContent(), nullptr, false, false).x);
}
