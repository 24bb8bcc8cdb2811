#include <gtest/gtest.h>

#include <string>

#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Keys given out of order are kept sorted by time; evaluation is the
// engine's curve (0 without keys, the key's value with one, clamped past
// the last key by default).
TEST(AnimationCurveBindings, KeysAreSortedAndEvaluatedByTheEngineCurve)
{
    EXPECT_EQ("0:0:0:0 1:10:0:0 | 2 0 10 10 0 7", CallStaticString("CurveProbes", "Evaluations"));
}

// Adding keeps time order and refuses a second key at the same time; a key
// is read and removed by index; null keys leave the curve empty.
TEST(AnimationCurveBindings, KeysAreAddedReadAndRemoved)
{
    EXPECT_EQ("0 0 -1 1 0.5 | 2:1:0.5:-0.5 | 0", CallStaticString("CurveProbes", "EditKeys"));
}

TEST(AnimationCurveBindings, BadKeyIndicesRaiseAndChangeNothing)
{
    EXPECT_EQ("IndexOutOfRangeException IndexOutOfRangeException IndexOutOfRangeException IndexOutOfRangeException "
              "IndexOutOfRangeException IndexOutOfRangeException 1",
              CallStaticString("CurveProbes", "BadIndices"));
}

// Play once is stored as clamp; loop and ping-pong wrap the time past the
// last key: 1.25 gives the value at 0.25 and at 0.75, on a segment with flat
// slopes (3t^2 - 2t^3: 0.15625 and 0.84375).
TEST(AnimationCurveBindings, WrapModesReadBackAsStoredAndShapeTheEvaluation)
{
    EXPECT_EQ("8/8=1 2/2=0.15625 4/4=0.84375 8/8=1 ", CallStaticString("CurveProbes", "WrapModes"));
}

// AddKey(time, value) gives the new key (1, 1) the blend of its segments'
// slopes (1 and 3) and its neighbours their one segment's; a taken time adds
// nothing. The first key moved to time 3 goes to the end; smoothing the
// middle key with weight -1 uses only its slope towards the next key (2).
TEST(AnimationCurveBindings, SmoothingMembersReachTheNativeCurveEdits)
{
    EXPECT_EQ("1 -1 | 0:0:1:1 1:1:2:2 2:4:3:3 | 2 1:1:2:2 2:4:3:3 3:6:0:0 | 1:1:2:2 2:4:2:2 3:6:0:0 ",
              CallStaticString("CurveProbes", "Smoothing"));
    EXPECT_EQ("IndexOutOfRangeException IndexOutOfRangeException IndexOutOfRangeException IndexOutOfRangeException 2",
              CallStaticString("CurveProbes", "SmoothingBadIndices"));
    EXPECT_EQ("0:0:0:2 1:2:2:0 | 1:3:0:0 2:5:0:0 | 0", CallStaticString("CurveProbes", "Factories"));
}

// The managed override controller over its native object: creation, the
// base reference, lookups without base clips and the errors of the pair
// list and of a destroyed controller.
TEST(AnimatorOverrideControllerBindings, CreatesItsNativeObjectAndRaisesOnNullPairsAndDestroyedControllers)
{
    EXPECT_EQ("True True True True True True 0 0 0 NullReferenceException NullReferenceException True "
              "NullReferenceException NullReferenceException",
              CallStaticString("OverrideControllerProbes", "Lifecycle"));
}
