/*
 * Maps finger bones and finger muscles onto each other and turns hand poses into skeleton
 * rotations. Bones are numbered 3 * finger + phalanx and muscles 4 * finger + muscle, and the
 * tables and loops here rely on that layout. A hand starts with no bones mapped; once its node
 * indices are filled in, HandSetupAxes prepares the skeleton's axes, and HandPoseToSkeletonPose
 * can then apply poses through them. Unmapped bones are skipped in both steps.
 */
#include "Runtime/Kinvora/Hand.h"

namespace kinvora
{
namespace
{
const char* const kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalangeNames[kPhalangeCount] = {"Proximal", "Intermediate", "Distal"};
const char* const kFingerMuscleNames[kFingerMuscleCount] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
// Finger muscle of each phalanx on (z, y, x).
const int32_t kPhalangeMuscles[kPhalangeCount][3] = {{0, 1, -1}, {2, -1, -1}, {3, -1, -1}};
// The inverse of kPhalangeMuscles spread over the five fingers; both must change together. The
// first bone of a finger appears twice, for its stretch and its spread.
const int32_t kHandMuscleBone[kHandMuscleCount] = {0, 0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12, 13, 14};

// Limits on x are fixed at 0, as no finger muscle turns about x. The fourth pre value is fixed at
// 1, so these four values are not of unit length when the others are non-zero.
#define KINVORA_HAND_ROW(px, py, pz, mx, my, mz, miny, minz, maxy, maxz, sx, sy, sz)                                   \
    {{px, py, pz, 1}, {mx, my, mz}, {0, miny, minz}, {0, maxy, maxz}, {sx, sy, sz}, 1, 0}
// Three rows per finger, thumb first. Only the first row of each finger has a range on y, matching
// the spread muscle.
const AxesRow kHandAxesRows[kHandBoneCount] = {
    KINVORA_HAND_ROW(0, 0.125f, 0.125f, 0, 1, 0, -25, -20, 25, 20, -1, -1, 1),
    KINVORA_HAND_ROW(0, -0.2f, 0, 0, 1, 0, 0, -40, 0, 35, -1, 1, 1),
    KINVORA_HAND_ROW(0, -0.2f, 0, 0, 1, 0, 0, -40, 0, 35, -1, 1, 1),
    KINVORA_HAND_ROW(0, 0.08f, 0.3f, 0, 0, 1, -20, -50, 20, 50, -1, -1, -1),
    KINVORA_HAND_ROW(0, 0, 0.33f, 0, 0, 1, 0, -45, 0, 45, -1, 1, -1),
    KINVORA_HAND_ROW(0, 0, 0.33f, 0, 0, 1, 0, -45, 0, 45, -1, 1, -1),
    KINVORA_HAND_ROW(0, 0.04f, 0.3f, 0, 0, 1, -7.5f, -50, 7.5f, 50, -1, -1, -1),
    KINVORA_HAND_ROW(0, 0, 0.33f, 0, 0, 1, 0, -45, 0, 45, -1, 1, -1),
    KINVORA_HAND_ROW(0, 0, 0.33f, 0, 0, 1, 0, -45, 0, 45, -1, 1, -1),
    KINVORA_HAND_ROW(0, -0.04f, 0.3f, 0, 0, 1, -7.5f, -50, 7.5f, 50, -1, 1, -1),
    KINVORA_HAND_ROW(0, 0, 0.33f, 0, 0, 1, 0, -45, 0, 45, -1, 1, -1),
    KINVORA_HAND_ROW(0, 0, 0.33f, 0, 0, 1, 0, -45, 0, 45, -1, 1, -1),
    KINVORA_HAND_ROW(0, -0.08f, 0.3f, 0, 0, 1, -20, -50, 20, 50, -1, 1, -1),
    KINVORA_HAND_ROW(0, 0, 0.33f, 0, 0, 1, 0, -45, 0, 45, -1, 1, -1),
    KINVORA_HAND_ROW(0, 0, 0.33f, 0, 0, 1, 0, -45, 0, 45, -1, 1, -1),
};
#undef KINVORA_HAND_ROW
} // namespace

const char* FingerName(int32_t finger) { return finger >= 0 && finger < kFingerCount ? kFingerNames[finger] : ""; }
const char* PhalangeName(int32_t phalange)
{
    return phalange >= 0 && phalange < kPhalangeCount ? kPhalangeNames[phalange] : "";
}
const char* FingerMuscleName(int32_t muscle)
{
    return muscle >= 0 && muscle < kFingerMuscleCount ? kFingerMuscleNames[muscle] : "";
}

// Finds the muscle within the finger, then adds the finger's block. Bone 4 on z is phalanx 1 of
// finger 1: muscle 2 there, so 2 + 4 * 1 = 6, which HandBoneFromMuscle maps back to 4.
int32_t HandMuscleFromBone(int32_t bone, int32_t axis)
{
    if (bone < 0 || bone >= kHandBoneCount || axis < 0 || axis > 2)
        return -1;
    const int32_t muscle = kPhalangeMuscles[bone % kPhalangeCount][2 - axis];
    return muscle < 0 ? -1 : muscle + kFingerMuscleCount * (bone / kPhalangeCount);
}

int32_t HandBoneFromMuscle(int32_t muscle)
{
    return muscle >= 0 && muscle < kHandMuscleCount ? kHandMuscleBone[muscle] : -1;
}

const AxesRow& GetHandBoneDefaultAxes(int32_t bone)
{
    // An index out of range yields the first thumb bone's row, so the returned reference is valid
    // for any input.
    return kHandAxesRows[bone >= 0 && bone < kHandBoneCount ? bone : 0];
}

void InitHand(Hand& hand)
{
    // -1 marks a bone without a skeleton node; an index of 0 would name a real node.
    for (int32_t& index : hand.m_HandBoneIndex)
        index = -1;
}

Hand* CreateHand(memory::Allocator& allocator)
{
    Hand* hand = memory::Construct<Hand>(allocator, 4);
    if (hand)
        InitHand(*hand);
    return hand;
}

void InitHandPose(HandPose& pose)
{
    pose.m_GrabX = xform();
    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
        pose.m_DoFArray[i] = 0;
    pose.m_Override = pose.m_CloseOpen = pose.m_InOut = pose.m_Grab = 0;
}

// Copies the finger muscles only; the destination keeps its own grab transform and its override,
// close-open, in-out and grab values.
void CopyHandPoseMuscles(const HandPose& source, HandPose& destination)
{
    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

// Gives each mapped finger bone its axes, using a neighbouring bone as reference. One table serves
// both hands, so isLeft is passed on.
void HandSetupAxes(const Hand& hand, const SkeletonPose& globalPose, Skeleton& skeleton, bool isLeft)
{
    for (int32_t f = 0; f < kFingerCount; ++f)
    {
        auto node = [&](int32_t j) { return hand.m_HandBoneIndex[3 * f + j]; };
        for (int32_t j = 0; j < kPhalangeCount; ++j)
        {
            if (node(j) < 0)
                continue;
            // With no mapped neighbour that fits, the reference stays -1 and the factor 1. A first
            // phalanx looks only at the second, even if the third is mapped.
            int32_t reference = -1;
            float factor = 1;
            if (j == 0 && node(1) >= 0)
                reference = node(1);
            else if (j == 1 && node(2) >= 0)
                reference = node(2);
            else if (j == 1 && node(0) >= 0)
            {
                reference = node(0);
                // Here the reference lies before the bone instead of after it, hence the negative
                // factor.
                factor = -0.75f;
            }
            else if (j == 2 && node(1) >= 0)
            {
                reference = node(1);
                factor = -0.75f;
            }
            SetupAxes(skeleton, globalPose, kHandAxesRows[3 * f + j], node(j), reference, isLeft, factor);
        }
    }
}

void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& pose,
                            SkeletonPose& skeletonPose)
{
    for (int32_t f = 0; f < kFingerCount; ++f)
        for (int32_t j = 0; j < kPhalangeCount; ++j)
        {
            const int32_t node = hand.m_HandBoneIndex[3 * f + j];
            // Bones without a node or without axes keep whatever rotation the skeleton pose
            // already holds.
            if (node < 0 || skeleton.m_Node[node].m_AxesId < 0)
                continue;
            const float spread = j == 0 ? pose.m_DoFArray[4 * f + 1] : 0.0f;
            // Muscle 1 is the spread, so the stretches of phalanges 0, 1 and 2 are muscles 0, 2
            // and 3. For finger 1 and phalanx 2 this reads entry 4 + 3 = 7.
            const int32_t stretchMuscle = j == 0 ? 0 : j + 1;
            const float stretch = pose.m_DoFArray[4 * f + stretchMuscle];
            // The x angle is 0, as fingers have no twist muscle.
            AxesToRotation(skeleton, skeletonPose, float4(0, spread, stretch, 0), node);
        }
}
} // namespace kinvora
