/*
 * Checks control ids, keyboard focus, per-control event filtering and buttons by playing single
 * events into a GUIState. Each Pass object writes one event, opens clipping and the id list, and
 * closes both when its scope ends, so a block of braces stands for one run of GUI code. The
 * GUIControlIDList outlives the passes and carries ids from one to the next, while the hot
 * control, the keyboard control and the enabled flag stay in the GUIState. The order of the blocks
 * within a test therefore matters.
 */
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindow.h"

namespace
{
// One pass of a behaviour's GUI code under the given event kind.
struct Pass
{
    // The event is filled in first because BeginOnGUI is handed it; the id list is opened inside
    // the clip.
    Pass(GUIState& s, GUIControlIDList& list, int kind, float x = 0, float y = 0) : state(s)
    {
        s.Event().type = kind;
        s.Event().mousePosition[0] = x;
        s.Event().mousePosition[1] = y;
        GUIClip::BeginOnGUI(s.clipState, s.Event());
        BeginGUIPass(s, list);
    }
    // Closes in the reverse order of the constructor, id list before clip, even when a failed
    // ASSERT leaves the scope early.
    ~Pass()
    {
        EndGUIPass(state);
        GUIClip::EndOnGUI(state.clipState, state.Event());
    }
    GUIState& state;
};

const int kOtherHint = 77;
} // namespace

TEST(GUIState, ControlIdsStayTheSameInEveryPassOfAFrame)
{
    GUIState state;
    GUIControlIDList list;
    int first[2];
    {
        Pass pass(state, list, kGUILayout);
        first[0] = GetControlID(state, kGUIButtonHint, kGUIFocusNative);
        first[1] = GetControlID(state, kGUIButtonHint, kGUIFocusNative);
    }
    // The same two requests in the same order must find the ids given at layout, whatever the
    // event kind; the kind is printed on failure.
    for (int kind : {kGUIMouseDown, kGUIKeyDown, kGUIRepaint})
    {
        Pass pass(state, list, kind);
        EXPECT_EQ(first[0], GetControlID(state, kGUIButtonHint, kGUIFocusNative)) << kind;
        EXPECT_EQ(first[1], GetControlID(state, kGUIButtonHint, kGUIFocusNative)) << kind;
        // A control of its own hint asked for on repaint only joins the end
        // and leaves the button ids alone.
        if (kind == kGUIRepaint)
            GetControlID(state, kOtherHint, kGUIFocusNative);
    }
    {
        Pass pass(state, list, kGUILayout);
        EXPECT_EQ(first[0], GetControlID(state, kGUIButtonHint, kGUIFocusNative));
        EXPECT_EQ(first[1], GetControlID(state, kGUIButtonHint, kGUIFocusNative));
        // Two button entries plus the one that the repaint pass added with kOtherHint. This layout
        // pass asks for two ids only, yet the third entry stays in the list.
        EXPECT_EQ(3u, list.entries.size());
    }
    {
        Pass pass(state, list, kGUIUsed);
        EXPECT_EQ(-1, GetControlID(state, kGUIButtonHint, kGUIFocusNative)) << "a used event gives no ids";
    }
    const int permanent = GetControlID(state, kGUIButtonHint, kGUIFocusNative);
    EXPECT_GT(permanent, first[1]) << "outside a pass: the next permanent id";
}

TEST(GUIState, TabMovesThroughFocusableControlsOfEveryList)
{
    GUIState state;
    GUIControlIDList a, b;
    // Replays one list as a key-down pass with count focusable controls and writes their ids to
    // ids. The passive control comes last, so a search that wrongly counted it would show up when
    // stepping backwards from no focus.
    auto scan = [&](GUIControlIDList& list, int count, int* ids)
    {
        Pass pass(state, list, kGUIKeyDown);
        for (int i = 0; i < count; ++i)
            ids[i] = GetControlID(state, 5, kGUIFocusKeyboard);
        GetControlID(state, 6, kGUIFocusPassive); // never focusable
    };
    int idsA[2], idsB[2];
    scan(a, 2, idsA);
    scan(b, 2, idsB);
    const std::vector<GUIControlIDList*> lists = {&a, &b};
    EXPECT_EQ(idsA[0], NextKeyboardControl(lists, 1)) << "no focus: the first of the first list";
    EXPECT_EQ(idsB[1], NextKeyboardControl(lists, -1)) << "no focus: the last of the last list";

    // The focus is set before both lists are scanned again, so the passes run with it in place.
    // From the second control of a, forwards leads to the first of b and backwards to the first of
    // a.
    state.keyboardControl = idsA[1];
    scan(a, 2, idsA);
    scan(b, 2, idsB);
    EXPECT_EQ(idsB[0], NextKeyboardControl(lists, 1)) << "past the end of a list into the next";
    EXPECT_EQ(idsA[0], NextKeyboardControl(lists, -1));

    state.keyboardControl = idsB[1];
    scan(a, 2, idsA);
    scan(b, 2, idsB);
    EXPECT_EQ(idsA[0], NextKeyboardControl(lists, 1)) << "wraps round";
}

TEST(GUIState, EventKindsAreFilteredPerControl)
{
    GUIState state;
    GUIControlIDList list;
    // This one pass stays open for the whole test; the loop rewrites the event and the state
    // inside it instead of opening a pass per case.
    Pass pass(state, list, kGUIMouseDown, 5, 5);
    struct Case
    {
        int kind;
        bool enabled;
        bool inside;
        int hot;
        int control;
        int expected;
    };
    // Drags follow the hot control: with hot 3, control 3 gets the drag even outside the clip and
    // control 4 gets nothing. Keys follow keyboardControl, here 9, so hot 3 does not stop control
    // 9. Repaint reaches a disabled control, and layout passes with everything against it.
    const Case cases[] = {
        {kGUIMouseDown, true, true, 0, 1, kGUIMouseDown},  {kGUIMouseDown, true, false, 0, 1, kGUIIgnore},
        {kGUIMouseDown, false, true, 0, 1, kGUIIgnore},    {kGUIRepaint, false, true, 0, 1, kGUIRepaint},
        {kGUIMouseDrag, true, false, 3, 3, kGUIMouseDrag}, {kGUIMouseDrag, true, false, 3, 4, kGUIIgnore},
        {kGUIKeyDown, true, false, 3, 9, kGUIKeyDown},     {kGUIKeyDown, true, false, 3, 4, kGUIIgnore},
        {kGUILayout, false, false, 3, 4, kGUILayout},
    };
    state.keyboardControl = 9;
    for (const Case& c : cases)
    {
        state.Event().type = c.kind;
        state.enabled = c.enabled;
        state.clipState.enabled = c.inside;
        state.SetHotControl(c.hot);
        EXPECT_EQ(c.expected, GetEventTypeForControl(state, state.Event(), c.control))
            << "kind " << c.kind << " enabled " << c.enabled << " inside " << c.inside << " hot " << c.hot;
    }
    // Put back before the pass closes, since its destructor runs after this line.
    state.SetHotControl(0);
    state.enabled = true;
}

TEST(GUIState, ButtonsClickOnReleaseInsideAndOnSpaceWithFocus)
{
    GUIState state;
    GUIControlIDList list;
    GUIStyle style;
    GUIContent content;
    const Rectf rect(0, 0, 50, 20);
    {
        Pass pass(state, list, kGUIMouseDown, 10, 10);
        EXPECT_FALSE(DoButton(state, rect, content, style));
        EXPECT_EQ(kGUIUsed, state.Event().type);
        EXPECT_NE(0, state.GetHotControl());
    }
    {
        // A release outside still uses up the event and clears the hot control, but does not count
        // as a click. That is why the next block has to press again before the release that
        // clicks.
        Pass pass(state, list, kGUIMouseUp, 200, 10);
        EXPECT_FALSE(DoButton(state, rect, content, style)) << "released outside";
        EXPECT_EQ(kGUIUsed, state.Event().type);
        EXPECT_EQ(0, state.GetHotControl());
    }
    {
        Pass pass(state, list, kGUIMouseDown, 10, 10);
        DoButton(state, rect, content, style);
    }
    {
        Pass pass(state, list, kGUIMouseUp, 12, 12);
        EXPECT_TRUE(DoButton(state, rect, content, style));
        EXPECT_TRUE(state.changed);
    }
    // The button is the only control in this list, so entry 0 is its id, and the key passes below
    // find the same one.
    state.keyboardControl = list.entries[0].id;
    for (uint16_t key : {uint16_t(13), uint16_t(32)})
    {
        Pass pass(state, list, kGUIKeyDown);
        state.Event().character = key;
        // Only the space, 32, clicks; character 13 reaches the focused button and returns false.
        EXPECT_EQ(key == 32, DoButton(state, rect, content, style)) << "key " << key;
    }
    {
        Pass pass(state, list, kGUIMouseDown, 10, 10);
        // Disabled after the pass has begun, as GUI code would do it half way through its own run.
        state.enabled = false;
        EXPECT_FALSE(DoButton(state, rect, content, style));
        EXPECT_EQ(kGUIMouseDown, state.Event().type) << "a disabled GUI lets the press through unused";
    }
}

TEST(GUIState, NamedControlsTakeTheFocus)
{
    GUIState state;
    GUIControlIDList list;
    int id;
    {
        Pass pass(state, list, kGUILayout);
        // The name goes to the next id asked for, so nothing may request an id between these two
        // calls.
        SetNextControlName(state, "name field");
        id = GetControlID(state, 5, kGUIFocusKeyboard);
    }
    FocusControl(state, "name field");
    EXPECT_EQ(id, state.keyboardControl);
    EXPECT_EQ("name field", GetNameOfFocusedControl(state));
    // An unknown name does not keep the old focus: it drops to 0, and the focused name becomes
    // empty.
    FocusControl(state, "nobody");
    EXPECT_EQ(0, state.keyboardControl);
    EXPECT_EQ("", GetNameOfFocusedControl(state));
}
