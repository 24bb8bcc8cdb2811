/*
 * Exercises the stack of GUI clip areas: how a push cuts an area to its parent and shifts the
 * pointer into local coordinates, and how a pop undoes that. GUIClip's functions work on a
 * GUIClipState and an event passed in by the caller, so the tests inspect both directly.
 * BeginOnGUI puts the root on the stack, pushes and pops nest above it, and EndOnGUI closes the
 * pass. The device is reached through replaceable hooks, which lets the projection be checked
 * without a window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Player/Utilities/InputEventRecord.h"
#include "Tests/IMGUI/IMGUITestSupport.h"

namespace
{
InputEventRecord EventAt(int type, float x, float y)
{
    InputEventRecord e;
    e.type = type;
    e.mousePosition[0] = x;
    e.mousePosition[1] = y;
    return e;
}

// Compares field by field with a tolerance of a few rounding steps, and the label tells which case
// of a table failed.
void ExpectRect(const Rectf& expected, const Rectf& actual, const std::string& what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.width, actual.width) << what;
    EXPECT_FLOAT_EQ(expected.height, actual.height) << what;
}
} // namespace

TEST(GUIClip, PushCutsToTheParentAndReExpressesThePointer)
{
    struct Case
    {
        const char* what;
        Rectf parent; // pushed first on the root, or empty
        Rectf rect;
        Rectf physical;
        Vector2f scroll;
    };
    // The cut moves from the rectangle into the scroll offset: x from -20 to 80 in a parent
    // starting at 0 leaves 0 to 80, with scroll -20, so content keeps its place. An area wholly
    // outside keeps its position but gets zero size, never a negative one.
    const Case cases[] = {
        {"inside the root", Rectf(), Rectf(10, 10, 100, 50), Rectf(10, 10, 100, 50), Vector2f(0, 0)},
        {"cut at the left", Rectf(0, 0, 200, 200), Rectf(-20, 0, 100, 50), Rectf(0, 0, 80, 50), Vector2f(-20, 0)},
        {"cut at the top", Rectf(0, 0, 200, 200), Rectf(5, -30, 10, 40), Rectf(5, 0, 10, 10), Vector2f(0, -30)},
        {"outside the parent", Rectf(0, 0, 50, 50), Rectf(80, 90, 10, 10), Rectf(80, 90, 0, 0), Vector2f(0, 0)},
    };
    for (const Case& c : cases)
    {
        GUIClipState state;
        InputEventRecord e = EventAt(0, 15, 20);
        GUIClip::BeginOnGUI(state, e);
        // A case without a parent leaves this push out, so its rectangle is cut by the root alone.
        if (c.parent.width > 0)
            GUIClip::Push(state, e, c.parent, Vector2f(0, 0), Vector2f(0, 0), false);
        GUIClip::Push(state, e, c.rect, Vector2f(0, 0), Vector2f(0, 0), false);
        ExpectRect(c.physical, GUIClip::GetTopmostRect(state), c.what);
        EXPECT_FLOAT_EQ(c.scroll.x, state.stack.back().scrollOffset.x) << c.what;
        EXPECT_FLOAT_EQ(c.scroll.y, state.stack.back().scrollOffset.y) << c.what;
        EXPECT_GE(GUIClip::GetTopmostRect(state).width, 0) << c.what;
    }

    GUIClipState state;
    InputEventRecord e = EventAt(0, 15, 20);
    GUIClip::BeginOnGUI(state, e);
    EXPECT_FLOAT_EQ(15, e.mousePosition[0]) << "root coordinates are screen coordinates";
    GUIClip::Push(state, e, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    // The pointer is now relative to the area's corner: 15 - 10 = 5 and 20 - 10 = 10.
    EXPECT_FLOAT_EQ(5, e.mousePosition[0]);
    EXPECT_FLOAT_EQ(10, e.mousePosition[1]);
    EXPECT_TRUE(state.enabled);
    ExpectRect(Rectf(0, 0, 100, 50), GUIClip::GetVisibleRect(state), "visible rect");
    // In the outer area's coordinates this one spans x from 50 to 60, while the pointer is at x =
    // 5. Popping it must bring the outer area's enabled state back.
    GUIClip::Push(state, e, Rectf(50, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_FALSE(state.enabled) << "the pointer is outside the inner area";
    GUIClip::Pop(state, e);
    EXPECT_TRUE(state.enabled);
    GUIClip::Pop(state, e);
    GUIClip::EndOnGUI(state, e);
    EXPECT_FLOAT_EQ(15, e.mousePosition[0]) << "the end restores the absolute position";
    EXPECT_TRUE(state.stack.empty());
}

TEST(GUIClip, MisuseIsReportedAndChangesNothing)
{
    LogLines log;
    GUIClipState state;
    InputEventRecord e = EventAt(7, 0, 0);
    GUIClip::BeginOnGUI(state, e);
    // Only the root is on the stack, and Pop must refuse to remove it; that is left to EndOnGUI.
    GUIClip::Pop(state, e);
    EXPECT_EQ(1u, state.stack.size());
    EXPECT_TRUE(log.Has("Invalid GUIClip stack popping"));

    Matrix4x4f flat;
    // A z scale of 0 makes the matrix singular, so it has no inverse and must be turned down.
    flat.SetScale(Vector3f(2, 2, 0));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    GUIClip::SetMatrix(state, e, scale);
    GUIClip::SetMatrix(state, e, flat);
    EXPECT_TRUE(log.Has("Ignoring invalid matrix assinged to GUI.matrix"));
    EXPECT_FLOAT_EQ(2, GUIClip::GetMatrix(state).Get(0, 0));
    // Both matrices hold 2 at (0, 0), so it is this element, 1 against 0, that tells which one is
    // in force.
    EXPECT_FLOAT_EQ(1, GUIClip::GetMatrix(state).Get(2, 2)) << "the old matrix stays in force";

    GUIClip::Push(state, e, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    for (int kind : {11, 12})
    {
        // Each kind is tried on a copy, because EndOnGUI changes the stack and the original must
        // keep its unmatched push for the check after the loop.
        GUIClipState copy = state;
        InputEventRecord used = EventAt(kind, 0, 0);
        log.Clear();
        GUIClip::EndOnGUI(copy, used);
        EXPECT_FALSE(log.Has("GUI Error")) << "kind " << kind;
    }
    // The three calls meet different stacks: first an unpopped clip above the root, then the root
    // itself, then nothing at all.
    GUIClip::EndOnGUI(state, e);
    EXPECT_TRUE(log.Has("You are pushing more GUIClips than you are popping"));
    GUIClip::EndOnGUI(state, e); // the root
    log.Clear();
    GUIClip::EndOnGUI(state, e);
    EXPECT_TRUE(log.Has("You are popping more GUIClips than you are pushing"));
    GUIClip::Push(state, e, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_TRUE(log.Has("GUIClip pushing empty stack not allowed."));
    EXPECT_TRUE(state.stack.empty());
}

TEST(GUIClip, ClipTextureMatrixMapsTheVisibleRectOntoTheOpaqueInside)
{
    GUIClipState state;
    // The rectangle's edges land on 1/16 and 15/16. Across, the scale is 0.875 / 100 = 0.00875 and
    // the offset 0.0625 - 10 * 0.00875 = -0.025, so x = 110 gives 0.9375.
    GUIClip::SetClipTextureMatrix(state, Rectf(10, 20, 100, 50));
    const Matrix4x4f& m = state.clipTextureMatrix;
    auto map = [&](float x, float y) { return GUIClip::TransformPoint(m, Vector2f(x, y)); };
    EXPECT_FLOAT_EQ(0.0625f, map(10, 20).x);
    EXPECT_FLOAT_EQ(0.0625f, map(10, 20).y);
    EXPECT_FLOAT_EQ(0.9375f, map(110, 70).x);
    EXPECT_FLOAT_EQ(0.9375f, map(110, 70).y);
    // A width of zero makes the scale 0.875 / 0, which is infinity in floating point; the test
    // holds the code to that result.
    GUIClip::SetClipTextureMatrix(state, Rectf(0, 0, 0, 5));
    EXPECT_TRUE(std::isinf(state.clipTextureMatrix.Get(0, 0)));
}

TEST(GUIClip, RepaintSetsUpTheDeviceSoLocalPointsLandOnTheirPixels)
{
    // Static because the hook lambda captures nothing and could not reach a local variable
    // otherwise.
    static Matrix4x4f s_Projection;
    GUIClipDeviceHooks saved = GetGUIClipDeviceHooks();
    GetGUIClipDeviceHooks().getTargetSize = [](float* w, float* h) { *w = 200, *h = 100; };
    GetGUIClipDeviceHooks().applyDevice = [](const Rectf&, const Matrix4x4f& p) { s_Projection = p; };
    GUIClipState state;
    InputEventRecord e = EventAt(7, 0, 0);
    GUIClip::BeginOnGUI(state, e);
    GUIClip::Push(state, e, Rectf(20, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    // The hooks are global, so they are put back as soon as the push has delivered its projection,
    // ahead of the checks.
    GetGUIClipDeviceHooks() = saved;
    // Local (0, 0) is screen pixel (20, 10): normalised (-0.8, 0.8) with y down.
    const Vector3f p = s_Projection.MultiplyPoint3(Vector3f(0, 0, 0));
    EXPECT_NEAR(-1 + 2 * 20.0f / 200, p.x, 1e-5);
    EXPECT_NEAR(1 - 2 * 10.0f / 100, p.y, 1e-5);
}
