#pragma once

#include <string>
#include <vector>

class AnimationClip;
class AnimatorController;
class Object;

// The sample character: the chain rig (a root with "Bone1" and
// "Bone1/Bone2") played by a two-state controller. "Idle" holds Bone1
// straight; "Swing" turns it a quarter turn about z, so Bone2, one unit up
// Bone1, swings to one unit along -x. Idle goes over to Swing by exit time
// at the end of its one-second clip; Swing goes back to Idle on the trigger
// "Rest". Built from the evaluation core's constructors, without a
// transform hierarchy: fixtures for tests and the sample data's assets.
enum SampleCharacterClip
{
    kSampleCharacterIdle,
    kSampleCharacterSwing
};

// The trigger that sends Swing back to Idle.
extern const char* const kSampleCharacterTrigger;

// Makes the clip an animator clip of the rig: a dense two-frame clip whose
// four curves are Bone1's local rotation.
bool FillSampleCharacterClip(AnimationClip& clip, SampleCharacterClip which);
// Installs the controller over the two clips (Idle first).
bool FillSampleCharacterController(AnimatorController& controller, AnimationClip& idle, AnimationClip& swing);

// The sample data's character assets (controller, then the Idle and Swing
// clips) as objects of the first level's shared assets under path ids 2130
// onwards; empty for any other file.
std::vector<Object*> MakeSampleCharacterAssetsForFile(const std::string& fileName);
bool IsSampleCharacterObject(const std::string& fileName, int pathID);
