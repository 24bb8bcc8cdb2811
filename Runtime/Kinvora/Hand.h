#pragma once

#include <cstdint>

#include "Runtime/Kinvora/HumanPose.h"
#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/Skeleton.h"

// A hand: five fingers of three bones, moved by four muscles each (three
// stretches and a spread on the first bone); the map of its 15 bones onto
// skeleton nodes, their default axes and the conversion of a hand pose into
// finger rotations.
namespace kinvora
{
enum
{
    kFingerCount = 5,
    kPhalangeCount = 3,
    kFingerMuscleCount = 4,
    kHandBoneCount = 15,
    kHandMuscleCount = 20
};

struct Hand
{
    int32_t m_HandBoneIndex[kHandBoneCount];
    static const char* TypeName() { return "Hand"; }
    template <class C> void Transfer(C& c) { c.Field(AsStaticVector(m_HandBoneIndex), "m_HandBoneIndex"); }
};

// Names for fingers 0..4, phalanges 0..2 and finger muscles 0..3; "" out of
// range.
const char* FingerName(int32_t finger);
const char* PhalangeName(int32_t phalange);
const char* FingerMuscleName(int32_t muscle);
// -1 where the bone has no muscle on the axis (0 x, 1 y, 2 z) or an index is
// out of range.
int32_t HandMuscleFromBone(int32_t bone, int32_t axis);
int32_t HandBoneFromMuscle(int32_t muscle);
const AxesRow& GetHandBoneDefaultAxes(int32_t bone);

void InitHand(Hand& hand);
Hand* CreateHand(memory::Allocator& allocator);
void InitHandPose(HandPose& pose);
void CopyHandPoseMuscles(const HandPose& source, HandPose& destination);
void HandSetupAxes(const Hand& hand, const SkeletonPose& globalPose, Skeleton& skeleton, bool isLeft);
void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& pose,
                            SkeletonPose& skeletonPose);
} // namespace kinvora
