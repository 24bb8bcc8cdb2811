/*
 * Poses a hierarchy from one clip at one moment. The animator on the game object gets the first
 * try, and when there is none or it declines, the rotation, position, scale and float curves are
 * handled in that order. Each curve is bound, evaluated, written into the target's memory and
 * announced to the target before the next one starts, with a single binding record reused
 * throughout.
 */
#include "Runtime/Kinvora/OneShotSampling.h"

#include <cmath>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Kinvora/Animator.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"

namespace
{
bool OneShotBind(AnimationBinder& binder, Transform& root, const std::string& path, int classID,
                 const std::string& attribute, int32_t script, LegacyBoundCurve& bound)
{
    CurveBindingKey key;
    key.path = path;
    key.classID = classID;
    key.attribute = attribute;
    key.scriptInstanceID = script;
    // The hash comes last because it is computed from the filled key. A binding without an address
    // or object counts as failed, since the callers dereference both.
    ComputeCurveBindingKeyHash(key);
    return binder.BindCurve(key, root, bound) && bound.targetAddress && bound.targetObject;
}

void OneShotWriteVector(const LegacyBoundCurve& bound, const Vector3f& v)
{
    float* target = static_cast<float*>(bound.targetAddress);
    target[0] = v.x;
    target[1] = v.y;
    target[2] = v.z;
    // The floats went straight into the object's memory, so this call is what lets it react to
    // them.
    bound.targetObject->PostLoad(0);
}
} // namespace

void SampleClipOnGameObject(Korva::GameObject& go, AnimationClip& clip, float time, int wrapMode)
{
    const std::pair<float, float> range = clip.GetRange();
    const float t = WrapAnimationTime(time, range.first, range.second, wrapMode);
    Transform* root = static_cast<Transform*>(go.GetTransformPtr());
    // A false result from the animator is not final: control falls through to the curves.
    if (Animator* animator = static_cast<Animator*>(go.FindComponentDerivedFrom(Animator::GetClassIDStatic())))
        if (animator->SampleAnimationClip(clip, time))
            return;
    if (!root)
        return;
    AnimationBinder& binder = GetAnimationBinder();
    LegacyBoundCurve bound;
    for (RotationCurveRecord& r : clip.GetRotationCurves())
    {
        if (r.curve.GetKeyCount() < 2 || !OneShotBind(binder, *root, r.path, 4, "m_LocalRotation", 0, bound))
            continue;
        Quaternionf q = r.curve.EvaluateClamped(t);
        // Interpolated components need not form a unit quaternion. (0, 0, 0.6, 0.6) has length
        // 0.849 and becomes (0, 0, 0.707, 0.707); a length near zero gives the identity instead of
        // a division by almost nothing.
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = length < 0.00001f ? Quaternionf(0, 0, 0, 1)
                              : Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
        float* target = static_cast<float*>(bound.targetAddress);
        target[0] = q.x;
        target[1] = q.y;
        target[2] = q.z;
        target[3] = q.w;
        bound.targetObject->PostLoad(0);
    }
    for (Vector3CurveRecord& r : clip.GetPositionCurves())
        if (r.curve.GetKeyCount() >= 2 && OneShotBind(binder, *root, r.path, 4, "m_LocalPosition", 0, bound))
            OneShotWriteVector(bound, r.curve.EvaluateClamped(t));
    for (Vector3CurveRecord& r : clip.GetScaleCurves())
        if (r.curve.GetKeyCount() >= 2 && OneShotBind(binder, *root, r.path, 4, "m_LocalScale", 0, bound))
            OneShotWriteVector(bound, r.curve.EvaluateClamped(t));
    for (FloatCurve& r : clip.GetFloatCurves())
        if (r.curve.GetKeyCount() >= 2 &&
            OneShotBind(binder, *root, r.path, r.classID, r.attribute, r.script.GetInstanceID(), bound))
            if (SetBoundCurveValue(bound, r.curve.EvaluateClamped(t)))
                NotifyBoundCurveTarget(bound);
}
