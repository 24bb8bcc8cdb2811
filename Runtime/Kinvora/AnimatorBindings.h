#pragma once

#include <cstdint>

#include "Runtime/Kinvora/AnimationSet.h"
#include "Runtime/Kinvora/GenericBinding.h"
#include "Runtime/Kinvora/AvatarRecords.h"
#include "Runtime/Kinvora/ControllerEvaluation.h"

class Object;
class Transform;
struct TransformChangeMessages;

// What an animator's evaluation writes to the scene: the transforms bound to
// avatar skeleton nodes, and the transform, generic and reference values of
// the controller's animation set. Built when the animator binds, from the
// animator's kinvora allocator. Every bound transform and target object is
// watched: when one is destroyed its entries are cleared before it is
// freed, and the writers skip them.

// The objects a binding record watches for destruction (each once).
struct AnimatorWatchList
{
    uint32_t count = 0;
    uint32_t capacity = 0;
    Object** objects = nullptr;
};

struct ExposedTransform
{
    Transform* transform = nullptr;
    int32_t skeletonNameIndex = -1;
    // The skeleton node whose global pose this transform receives.
    int32_t poseNode = -1;
};

struct AvatarBindings
{
    uint32_t nodeCount = 0;
    Transform** nodeTransforms = nullptr;
    uint32_t changeBits = 0;
    uint32_t exposedCount = 0;
    ExposedTransform* exposed = nullptr;
    AnimatorWatchList watched;
};

struct BoundTransform
{
    uint32_t kind = 0; // 1 position, 2 rotation, 3 scale
    Transform* transform = nullptr;
};

struct ControllerBindings
{
    // The transform bindings written (without a hierarchy: none).
    uint32_t transformCount = 0;
    BoundTransform* transforms = nullptr;
    // The transform bindings evaluated: the animated ones and the constant
    // ones up to the last that differs from the scene.
    uint32_t evaluatedTransformCount = 0;
    uint32_t genericCount = 0;
    GenericBoundCurve* genericCurves = nullptr;
    uint32_t referenceCount = 0;
    GenericBoundCurve* referenceCurves = nullptr;
    uint32_t changeBits = 0;
    // Handed to the evaluation: the value layout, the storage with the
    // defaults, per skeleton node its three value indices, per layer whether
    // it moves the root.
    kinvora::ControllerBindingSet* outputs = nullptr;
    bool constantsInScene = true;
    AnimatorWatchList watched;
};

// With a transform hierarchy below `root`: node transforms of a human's
// skeleton (its bones and their ancestors). Null when memory runs out.
AvatarBindings* CreateAvatarBindings(Transform& root, const kinvora::AvatarConstant& avatar,
                                     kinvora::memory::Allocator& allocator);
// Without one: the root's direct children that name skeleton nodes, written
// in world space.
AvatarBindings* CreateOptimizedAvatarBindings(Transform& root, const kinvora::AvatarConstant& avatar,
                                              kinvora::memory::Allocator& allocator);
void DestroyAvatarBindings(AvatarBindings* bindings, kinvora::memory::Allocator& allocator);

ControllerBindings* CreateControllerBindings(const AnimationSetBindings& set, Transform& root,
                                             const kinvora::AvatarConstant& avatar,
                                             const kinvora::ControllerConstant& controller,
                                             kinvora::memory::Allocator& allocator);
ControllerBindings* CreateOptimizedControllerBindings(const AnimationSetBindings& set, Transform& root,
                                                      const kinvora::AvatarConstant& avatar,
                                                      const kinvora::ControllerConstant& controller,
                                                      kinvora::memory::Allocator& allocator);
void DestroyControllerBindings(ControllerBindings* bindings, kinvora::memory::Allocator& allocator);

// Worker-thread writers (one job per animator, no notification sent).
void WriteSkeletonPose(const AvatarBindings& bindings, const kinvora::SkeletonPose& localPose);
void WriteTransformValues(const ControllerBindings& bindings, const kinvora::ValueArray& values,
                          const Transform* excluded);

// Main-thread writers.
void WriteExposedTransforms(const AvatarBindings& bindings, const kinvora::SkeletonPose& globalPose);
void NotifyAnimatedTransforms(Transform& root, const ControllerBindings* controller, const AvatarBindings* avatar,
                              bool childrenOnly);
// The first half of NotifyAnimatedTransforms (Transform::MarkHierarchyChanged)
// over the same transforms, for the write-back job; the messages they owe
// go to `owed`, for the main thread.
void MarkAnimatedTransforms(Transform& root, const ControllerBindings* controller, const AvatarBindings* avatar,
                            bool childrenOnly, TransformChangeMessages& owed);
void ApplyGenericValues(const ControllerBindings& bindings, const kinvora::ValueArray& values);
void ApplyReferenceValues(const ControllerBindings& bindings, const kinvora::ValueArray& values);
