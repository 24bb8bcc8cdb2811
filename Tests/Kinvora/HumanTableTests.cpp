/*
 * Pins down the fixed numbering of bones, muscles and animation curves, with their names, default
 * limits and masses. Body entries come first, then the left hand, then the right, and the tests
 * check both the borders between these blocks and the indexes just outside them. Maps that run in
 * both directions are checked against each other. The last tests cover the defaults of new hands
 * and humans, the moving of mass from missing bones, and the curve lookup by hash.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Kinvora/Crc32.h"
#include "Runtime/Kinvora/Hand.h"
#include "Runtime/Kinvora/Human.h"
#include "Runtime/Kinvora/HumanTrait.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;

TEST(KinvoraHumanTables, MuscleAndBoneNameLists)
{
    const std::vector<std::string>& muscles = HumanTraitMuscleNames();
    const std::vector<std::string>& bones = HumanTraitBoneNames();
    // 52 body muscles plus 20 for each hand make 92, and 24 body bones plus 15 for each hand make
    // 54. These are assertions because the rows below index into the lists.
    ASSERT_EQ(92u, muscles.size());
    ASSERT_EQ(54u, bones.size());
    struct Entry
    {
        size_t index;
        const char* name;
    } muscleRows[] = {{0, "Spine Front-Back"},      {16, "Jaw Close"},
                      {21, "Left Lower Leg Stretch"}, {51, "Right Hand In-Out"},
                      {52, "Left Thumb 1 Stretched"}, {53, "Left Thumb Spread"},
                      {71, "Left Little 3 Stretched"}, {72, "Right Thumb 1 Stretched"},
                      {91, "Right Little 3 Stretched"}},
      boneRows[] = {{0, "Hips"},
                    {8, "Chest"},
                    {23, "Jaw"},
                    {24, "Left Thumb Proximal"},
                    {38, "Left Little Distal"},
                    {39, "Right Thumb Proximal"},
                    {43, "Right Index Intermediate"},
                    {53, "Right Little Distal"}};
    for (const Entry& e : muscleRows)
        EXPECT_EQ(e.name, muscles[e.index]) << e.index;
    for (const Entry& e : boneRows)
        EXPECT_EQ(e.name, bones[e.index]) << e.index;
    // A set drops duplicates, so its size matches the list's only if no name occurs twice.
    EXPECT_EQ(92u, std::set<std::string>(muscles.begin(), muscles.end()).size()) << "names are distinct";
    EXPECT_EQ(54u, std::set<std::string>(bones.begin(), bones.end()).size());
    EXPECT_STREQ("", BoneName(24));
    EXPECT_STREQ("", MuscleName(-1));
}

TEST(KinvoraHumanTables, BoneMuscleMapsAndRequiredBones)
{
    struct Row
    {
        // Axes 0, 1 and 2 are x, y and z. A muscle of -1 means that the bone has none on that
        // axis; an axis or bone out of range gives the same answer.
        int32_t bone, axis, muscle;
    } rows[] = {{kSpine, 0, 2}, {kSpine, 2, 0}, {kHips, 0, -1}, {kHips, 1, -1}, {kHips, 2, -1},
                {kLeftLowerLeg, 2, 21}, {kLeftLowerLeg, 1, -1}, {kLeftLowerLeg, 0, 22}, {kLeftShoulder, 1, 35},
                {kLeftToes, 2, 25}, {kLeftToes, 0, -1}, {kSpine, 3, -1}, {-1, 0, -1}};
    for (const Row& row : rows)
        EXPECT_EQ(row.muscle, MuscleFromBone(row.bone, row.axis)) << row.bone << " " << row.axis;
    for (int32_t m = 0; m < kHumanMuscleCount; ++m)
    {
        // The two maps must agree: the bone found for a muscle has to lead back to it on one of
        // its axes. Muscle 21, for instance, belongs to the left lower leg and is found again on
        // axis 2.
        const int32_t bone = BoneFromMuscle(m);
        bool found = false;
        for (int32_t axis = 0; axis < 3; ++axis)
            found = found || MuscleFromBone(bone, axis) == m;
        EXPECT_TRUE(found) << m;
    }
    int required = 0;
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
        required += RequiredBone(b) ? 1 : 0;
    // The other nine of the 24 body bones are optional.
    EXPECT_EQ(15, required);
    // The casts give the list a single element type; without one the loop could not deduce it
    // where enumerators and plain integers are mixed.
    for (int32_t b : {int32_t(kHips), int32_t(kLeftUpperLeg), int32_t(kRightFoot), int32_t(kSpine), int32_t(kHead),
                      int32_t(kLeftUpperArm), int32_t(kRightLowerArm), int32_t(kLeftHand)})
        EXPECT_TRUE(RequiredBone(b)) << b;
    // The last three numbers are not body bones, and the answer for them must be false too.
    for (int32_t b : {int32_t(kChest), int32_t(kNeck), int32_t(kLeftShoulder), int32_t(kLeftToes), int32_t(kJaw), 24, 40, -3})
        EXPECT_FALSE(RequiredBone(b)) << b;

    // Script numbering: hands after the body.
    EXPECT_EQ(52, HumanTraitMuscleFromBone(24, 2));
    EXPECT_EQ(24, HumanTraitBoneFromMuscle(52));
    // The right hand's bones start at 24 + 15 = 39 and its muscles at 52 + 20 = 72, so bone 53 is
    // finger bone 14, with hand muscle 19.
    EXPECT_EQ(72 + 19, HumanTraitMuscleFromBone(53, 2));
    EXPECT_EQ(53, HumanTraitBoneFromMuscle(91));
    EXPECT_EQ(-1, HumanTraitMuscleFromBone(25, 1)) << "an intermediate bone has no spread";
    EXPECT_EQ(-1, HumanTraitMuscleFromBone(54, 0));
    EXPECT_EQ(-1, HumanTraitBoneFromMuscle(92));
    EXPECT_EQ(-1, HumanTraitBoneFromMuscle(-1));
    EXPECT_TRUE(HumanTraitRequiredBone(0));
    EXPECT_FALSE(HumanTraitRequiredBone(24));

    // Default limits: body rows from the muscle table, hand rows from the
    // hand table.
    EXPECT_EQ(-90, HumanTraitMuscleDefaultMin(18));
    EXPECT_EQ(50, HumanTraitMuscleDefaultMax(18));
    EXPECT_EQ(15, HumanTraitMuscleDefaultMax(12));
    EXPECT_EQ(-20, HumanTraitMuscleDefaultMin(52)) << "thumb 1 stretched on z";
    EXPECT_EQ(25, HumanTraitMuscleDefaultMax(53)) << "thumb spread on y";
    // One past the last muscle gives 0 instead of reading beyond the table.
    EXPECT_EQ(0, HumanTraitMuscleDefaultMin(92));
    // The hips have limits in the axes table although no muscle drives them.
    const AxesRow& hips = GetBoneDefaultAxes(kHips);
    EXPECT_EQ(-40, hips.m_Min[1]);
    EXPECT_EQ(-1, GetBoneDefaultAxes(kRightUpperLeg).m_Sgn[1]);
}

TEST(KinvoraHumanTables, HandMaps)
{
    EXPECT_EQ(1, HandMuscleFromBone(0, 1));
    // A finger has three bones and four muscles, two of them on its first bone. The second finger
    // starts at bone 3 with muscles 4 and 5, so bone 4 stretches with muscle 6.
    EXPECT_EQ(6, HandMuscleFromBone(4, 2));
    EXPECT_EQ(-1, HandMuscleFromBone(5, 0));
    EXPECT_EQ(14, HandBoneFromMuscle(19));
    EXPECT_EQ(3, HandBoneFromMuscle(5));
    EXPECT_EQ(-1, HandBoneFromMuscle(20));

    memory::ChainedAllocator allocator(4096);
    Hand* hand = CreateHand(allocator);
    for (int32_t index : hand->m_HandBoneIndex)
        EXPECT_EQ(-1, index);
    HandPose a, b;
    InitHandPose(a);
    InitHandPose(b);
    a.m_DoFArray[7] = 0.5f;
    a.m_Grab = 3;
    // The source comes first here, unlike in the human pose functions, where the destination
    // leads.
    CopyHandPoseMuscles(a, b);
    EXPECT_EQ(0.5f, b.m_DoFArray[7]);
    EXPECT_EQ(0, b.m_Grab) << "only the muscles";
}

TEST(KinvoraHumanTables, HumanDefaultsAndMass)
{
    memory::ChainedAllocator allocator(1 << 14);
    // No skeleton or reference is needed for the defaults. The counts ask for two handles and
    // three colliders, and the checks below read the last element of each array.
    Human* human = CreateHuman(nullptr, nullptr, 2, 3, allocator);
    ASSERT_NE(nullptr, human);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(human) % 16);
    float total = 0;
    for (float m : human->m_HumanBoneMass)
        total += m;
    EXPECT_NEAR(1, total, 1e-5f);
    // Masses are stored as shares of the total of 82.5, which is why they add up to 1.
    EXPECT_NEAR(24 / 82.5f, human->m_HumanBoneMass[kChest], 1e-6f);
    EXPECT_EQ(-1, human->m_HumanBoneIndex[5]);
    EXPECT_EQ(1u, human->m_ColliderArray[2].m_Type);
    EXPECT_EQ(0xFFFFFFFFu, human->m_Handles[1].m_ID);
    EXPECT_EQ(0.5f, human->m_LegTwist);
    EXPECT_EQ(0.05f, human->m_ArmStretch);

    // Without Chest (and Neck and shoulders), their mass ends on Spine.
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
        human->m_HumanBoneIndex[b] = b;
    for (int32_t missing : {int32_t(kChest), int32_t(kNeck), int32_t(kLeftShoulder), int32_t(kRightShoulder),
                            int32_t(kLeftToes)})
        human->m_HumanBoneIndex[missing] = -1;
    HumanAdjustMass(*human);
    // Mass climbs past missing parents: neck and shoulders would stop at the chest, but that is
    // missing too, so all of it reaches the spine, 28.5 / 82.5 = 0.345.
    EXPECT_NEAR((2.5f + 24 + 1 + 0.5f + 0.5f) / 82.5f, human->m_HumanBoneMass[kSpine], 1e-6f);
    EXPECT_EQ(0, human->m_HumanBoneMass[kChest]);
    EXPECT_NEAR((0.8f + 0.2f) / 82.5f, human->m_HumanBoneMass[kLeftFoot], 1e-6f);
    EXPECT_NEAR(0.2f / 82.5f, human->m_HumanBoneMass[kRightToes], 1e-6f) << "a present bone keeps its mass";
}

TEST(KinvoraHumanTables, HumanCurveNames)
{
    // The names and the hash index are filled by this call, so it has to come before any lookup.
    InitHumanCurveNames();
    struct Row
    {
        int32_t curve;
        // Motion and root take seven curves each and the four goals 28, so the body muscles start
        // at 42. The left hand follows at 42 + 52 = 94 and the right hand at 114, which puts its
        // last muscle at 133.
        const char* name;
    } rows[] = {{0, "MotionT.x"},         {13, "RootQ.w"},
                {14, "LeftFootT.x"},      {41, "RightHandQ.w"},
                {42, "Spine Front-Back"}, {93, "Right Hand In-Out"},
                {94, "LeftHand.Thumb.1 Stretched"}, {95, "LeftHand.Thumb.Spread"},
                {113, "LeftHand.Little.3 Stretched"}, {133, "RightHand.Little.3 Stretched"}};
    for (const Row& row : rows)
        EXPECT_STREQ(row.name, GetHumanCurveName(row.curve)) << row.curve;
    const HumanCurveHash* index = GetHumanCurveHashIndex();
    for (int32_t i = 0; i < kHumanCurveCount; ++i)
    {
        EXPECT_EQ(StringToHash(GetHumanCurveName(index[i].m_CurveIndex)), index[i].m_Hash);
        // Strictly ascending hashes allow a search by halving and also prove that no two curve
        // names share a hash.
        if (i > 0)
            EXPECT_LT(index[i - 1].m_Hash, index[i].m_Hash);
    }
    EXPECT_EQ(95, FindHumanCurve(StringToHash("LeftHand.Thumb.Spread")));
    EXPECT_EQ(-1, FindHumanCurve(StringToHash("Nothing")));
    InitHumanCurveNames();
    EXPECT_STREQ("MotionT.x", GetHumanCurveName(0)) << "a second start changes nothing";
}
