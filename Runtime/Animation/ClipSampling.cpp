/*
 * Evaluates a clip's curves at one moment and writes the values into the hierarchy below a game
 * object. A lambda turns each curve's path, class, attribute and script into a key that the shared
 * binder resolves against the root transform. Rotations, positions and scales then go through
 * Transform setters, and the remaining float curves through the binder's generic write.
 */
#include "Runtime/Animation/ClipSampling.h"

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"

void SampleAnimationClip(Korva::GameObject& go, AnimationClip& clip, float time)
{
    Transform* root = static_cast<Transform*>(go.GetTransformPtr());
    if (!root)
        return;
    std::pair<float, float> range = clip.GetRange();
    const float t = WrapAnimationTime(time, range.first, range.second, clip.m_WrapMode);
    AnimationBinder& binder = GetAnimationBinder();
    auto bind =
        [&](const std::string& path, int classID, const std::string& attribute, int32_t script, LegacyBoundCurve& bound)
    {
        CurveBindingKey key;
        key.path = path;
        key.classID = classID;
        key.attribute = attribute;
        key.scriptInstanceID = script;
        // The hash is taken last because it is derived from the fields set above.
        ComputeCurveBindingKeyHash(key);
        return binder.BindCurve(key, *root, bound);
    };
    LegacyBoundCurve bound;
    // Curves without keys are dropped before binding; one that fails to bind is skipped and the
    // rest still run.
    for (RotationCurveRecord& r : clip.GetRotationCurves())
        if (r.curve.GetKeyCount() && bind(r.path, 4, "m_LocalRotation", 0, bound))
        {
            Quaternionf q = r.curve.EvaluateClamped(t);
            static_cast<Transform*>(bound.targetObject)->SetLocalRotation(q);
        }
    for (Vector3CurveRecord& r : clip.GetPositionCurves())
        if (r.curve.GetKeyCount() && bind(r.path, 4, "m_LocalPosition", 0, bound))
            static_cast<Transform*>(bound.targetObject)->SetLocalPosition(r.curve.EvaluateClamped(t));
    for (Vector3CurveRecord& r : clip.GetScaleCurves())
        if (r.curve.GetKeyCount() && bind(r.path, 4, "m_LocalScale", 0, bound))
            static_cast<Transform*>(bound.targetObject)->SetLocalScale(r.curve.EvaluateClamped(t));
    // The target is notified only when the value was really written.
    for (FloatCurve& r : clip.GetFloatCurves())
        if (r.curve.GetKeyCount() && bind(r.path, r.classID, r.attribute, r.script.GetInstanceID(), bound))
            if (SetBoundCurveValue(bound, r.curve.EvaluateClamped(t)))
                NotifyBoundCurveTarget(bound);
}
