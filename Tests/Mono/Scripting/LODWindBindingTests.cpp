/*
 * Checks LOD groups and wind zones by letting scripts create and change them and then reading the
 * native side. Probe methods return short texts for what the script sees, while the tests inspect
 * the native LODGroup and its record in the LOD group manager for what was stored. Groups live
 * until TearDown has the script destroy them, so a native pointer must not be used beyond its
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// LOD groups and wind zones as scripts use them, on the real runtime.
namespace
{
class ScriptedLODWindTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT has ended the test early, so objects made by the script do not
    // reach the next test.
    void TearDown() override { CallStatic("LODWindProbes", "DestroyMade"); }

    // A group made by a script with the given number of levels; the
    // native component is kept, never the managed address.
    LODGroup* MakeGroup(int levels)
    {
        ScriptingArgumentList arguments;
        arguments.AddInt(levels);
        ScriptingObjectPtr wrapper = CallStatic("LODWindProbes", "MakeGroup", &arguments);
        // Can yield null when the script returns no group, which is why the tests assert on the
        // pointer before using it.
        return static_cast<LODGroup*>(ScriptingObjectToObject(wrapper, LODGroup::GetClassIDStatic()));
    }
    // Asks the script to replace the levels with two of heights a and b. The answer is the level
    // count afterwards: 2 when they were applied, 3 when a three-level group refused them.
    std::string SetLevels(LODGroup& group, float a, float b)
    {
        ScriptingArgumentList arguments;
        // The wrapper is fetched anew for each call and not held between calls.
        arguments.AddObject(GetOrCreateManagedWrapper(&group));
        arguments.AddFloat(a);
        arguments.AddFloat(b);
        return CallStaticString("LODWindProbes", "SetLevels", &arguments);
    }
    std::string WithGroup(const char* method, LODGroup& group)
    {
        ScriptingArgumentList arguments;
        arguments.AddObject(GetOrCreateManagedWrapper(&group));
        return CallStaticString("LODWindProbes", method, &arguments);
    }
    void Force(LODGroup& group, int index)
    {
        ScriptingArgumentList arguments;
        arguments.AddObject(GetOrCreateManagedWrapper(&group));
        arguments.AddInt(index);
        CallStatic("LODWindProbes", "Force", &arguments);
    }
};
} // namespace

TEST_F(ScriptedLODWindTest, ScriptLevelArraysLongerThanTheTableAreCutToEightLevels)
{
    std::string logged;
    LODGroup* group = nullptr;
    {
        // The text is copied out and the capture closed before the checks, so it covers the script
        // call alone.
        LogCapture log;
        group = MakeGroup(10);
        logged = log.Text();
    }
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(1, CountOccurrences(logged, "SetLODs: Attempting to set more then the maximum number of LODS (8) clamping"));
    ASSERT_EQ(group->GetLODCount(), 8);
    // Heights start at 0.95 and fall by 0.1 per level, so index 7 has 0.25. This shows that the
    // first eight levels were kept and the last two dropped.
    EXPECT_FLOAT_EQ(group->GetLOD(7).screenRelativeHeight, 0.25f);
    // Each level's renderer and its null entry, as instance ids.
    EXPECT_EQ(group->GetLOD(0).renderers.size(), 2u);
    EXPECT_NE(group->GetLOD(0).renderers[0].renderer.m_InstanceID, 0);
    // A null renderer keeps its place in the list as instance id 0 and is not removed.
    EXPECT_EQ(group->GetLOD(0).renderers[1].renderer.m_InstanceID, 0);
    // Registered, with eight distances and no more.
    const int index = group->GetLODGroupManagerIndex();
    // A registered group has an index above zero, so this must hold before the record is read.
    ASSERT_GT(index, 0);
    EXPECT_EQ(GetLODGroupManager()->GetRecord(index).lodCount, 8);
    EXPECT_EQ(group->GetRegisteredRendererCount(), 3);
}

TEST_F(ScriptedLODWindTest, HeightsAreClampedAndAnOrderErrorChangesNothing)
{
    LODGroup* group = MakeGroup(3);
    ASSERT_NE(group, nullptr);
    const float sizeBefore = group->GetSize();
    std::string logged;
    {
        LogCapture log;
        // Equal heights already break the rule, since each level must be strictly lower than the
        // one before. The answer stays 3 because the whole array is refused.
        EXPECT_EQ("3", SetLevels(*group, 0.6f, 0.6f));
        logged = log.Text();
    }
    EXPECT_EQ(1, CountOccurrences(logged, "SetLODs: Attempting to set LOD where the screen relative size is greater "
                                          "then or equal to a higher detail LOD level."));
    EXPECT_FLOAT_EQ(group->GetLOD(2).screenRelativeHeight, 0.75f);
    EXPECT_EQ(group->GetSize(), sizeBefore);

    // Clamping comes before the order check: 1.5 becomes 1 and -0.2 becomes 0, which is a valid
    // falling pair.
    EXPECT_EQ("2", SetLevels(*group, 1.5f, -0.2f));
    EXPECT_EQ(group->GetLOD(0).screenRelativeHeight, 1.0f);
    EXPECT_EQ(group->GetLOD(1).screenRelativeHeight, 0.0f);
}

// Heights that are not numbers clamp to 0 like negative ones, so the stored
// levels only ever hold heights within 0..1; the order rule then applies.
TEST_F(ScriptedLODWindTest, NonFiniteHeightsClampBeforeTheOrderRule)
{
    struct Case
    {
        float a, b;
        bool applied;
        float storedA, storedB;
    };
    // Worked cases: infinities become 1 and 0 and are applied; NAN with 0.3 becomes 0 and 0.3,
    // which rises and is refused; two NANs become 0 and 0, which are equal and refused. The stored
    // heights are not read for refused rows.
    const Case cases[] = {
        {0.5f, NAN, true, 0.5f, 0.0f},
        {INFINITY, -INFINITY, true, 1.0f, 0.0f},
        {NAN, 0.3f, false, 0, 0},
        {NAN, NAN, false, 0, 0},
        {-NAN, -1.0f, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        // Each case gets its own three-level group, so a refused one must still show the initial
        // 0.95.
        LODGroup* group = MakeGroup(3);
        ASSERT_NE(group, nullptr);
        std::string logged;
        {
            LogCapture log;
            EXPECT_EQ(c.applied ? "2" : "3", SetLevels(*group, c.a, c.b));
            logged = log.Text();
        }
        EXPECT_EQ(c.applied ? 0 : 1, CountOccurrences(logged, "SetLODs: Attempting to set LOD where"));
        for (int i = 0; i < group->GetLODCount(); ++i)
        {
            const float h = group->GetLOD(i).screenRelativeHeight;
            // Written as a positive range test because a NAN fails both comparisons and so would
            // be caught.
            EXPECT_TRUE(h >= 0.0f && h <= 1.0f) << i;
        }
        if (c.applied)
        {
            EXPECT_EQ(c.storedA, group->GetLOD(0).screenRelativeHeight);
            EXPECT_EQ(c.storedB, group->GetLOD(1).screenRelativeHeight);
        }
        else
            EXPECT_FLOAT_EQ(0.95f, group->GetLOD(0).screenRelativeHeight);
    }
}

TEST_F(ScriptedLODWindTest, PropertiesAndForcedLevels)
{
    LODGroup* group = MakeGroup(3);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ("1,2,3 4 True False", WithGroup("Properties", *group));
    EXPECT_EQ(group->GetLocalReferencePoint().z, 3.0f);
    const int index = group->GetLODGroupManagerIndex();
    ASSERT_GT(index, 0);
    // A switching distance is the group's size divided by the level's height: 4 / 0.95 is about
    // 4.21.
    EXPECT_FLOAT_EQ(GetLODGroupManager()->GetRecord(index).distances[0], 4.0f / 0.95f);

    Force(*group, 2);
    // The mask has one bit per level, so level 2 gives 1 << 2 = 4. Index -1 clears it and returns
    // the choice to the distances.
    EXPECT_EQ(GetLODGroupManager()->GetRecord(index).forcedMask, 4u);
    Force(*group, -1);
    EXPECT_EQ(GetLODGroupManager()->GetRecord(index).forcedMask, 0u);
    std::string logged;
    {
        LogCapture log;
        // With three levels the highest valid index is 2, so 3 is just out of range: it is logged
        // and sets no bit.
        Force(*group, 3);
        logged = log.Text();
    }
    EXPECT_EQ(1, CountOccurrences(logged, "SetLODs: Attempting to force a LOD outside the number available LODs"));
    EXPECT_EQ(GetLODGroupManager()->GetRecord(index).forcedMask, 0u);
}

TEST_F(ScriptedLODWindTest, WindZoneFieldsRoundTripUnclampedAndDestroyedObjectsRaise)
{
    // Values such as -5 must come back exactly as written, which shows that the setters do not
    // limit them.
    EXPECT_EQ("Directional 20 1 1 0.5 0.01 / Spherical -5 2.5 0.25 3 0.5", CallStaticString("LODWindProbes", "WindRoundTrip"));
    EXPECT_EQ("NullReferenceException NullReferenceException NullReferenceException",
              CallStaticString("LODWindProbes", "AfterDestroy"));
}
