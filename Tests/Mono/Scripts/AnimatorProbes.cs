using System;
using KorvaEngine;

namespace KorvaTests
{
    public static class AnimatorProbes
    {
        static Animator NewAnimator(RuntimeAnimatorController controller)
        {
            Animator animator = new GameObject("Hero").AddComponent<Animator>();
            animator.runtimeAnimatorController = controller;
            return animator;
        }

        static string Vec(Vector3 v)
        {
            return v.x + "," + v.y + "," + v.z;
        }

        static string Quat(Quaternion q)
        {
            return q.x + "," + q.y + "," + q.z + "," + q.w;
        }

        // Parameters by name and hash on the two-state controller, with a
        // wrong type and a missing parameter that only warn.
        public static string Parameters(RuntimeAnimatorController controller)
        {
            Animator animator = NewAnimator(controller);
            string text = (animator.runtimeAnimatorController == controller) + " " + animator.layerCount + " " +
                          animator.GetLayerName(0) + " " + animator.GetFloat("Speed") + " ";
            animator.SetFloat("Speed", 2.5f);
            text += animator.GetFloat(Animator.StringToHash("Speed")) + " ";
            animator.SetFloat("Jump", 1f);
            animator.SetFloat(123, 1f);
            animator.SetFloat("Speed", 4.5f, 1f, 1f);
            text += animator.GetFloat("Speed") + " " + animator.GetBool("Jump") + " ";
            animator.SetTrigger("Jump");
            text += animator.GetBool("Jump") + " " + animator.IsParameterControlledByCurve("Speed") + " ";
            animator.ResetTrigger(Animator.StringToHash("Jump"));
            text += animator.GetBool("Jump") + " | ";
            text += Vec(animator.GetVector("Speed")) + " " + Quat(animator.GetQuaternion(7)) + " " +
                    animator.IsControlled(animator.transform);
            return text;
        }

        // The state and transition records as scripts read them, before,
        // during and after the trigger's transition.
        public static string States(RuntimeAnimatorController controller)
        {
            Animator animator = NewAnimator(controller);
            animator.Update(0.1f);
            AnimatorStateInfo current = animator.GetCurrentAnimatorStateInfo(0);
            AnimatorStateInfo next = animator.GetNextAnimatorStateInfo(0);
            AnimatorTransitionInfo none = animator.GetAnimatorTransitionInfo(0);
            string text = current.IsName("Idle") + " " + current.IsName("Walk") + " " + current.loop + " " +
                          (current.normalizedTime > 0) + " " + next.IsName("") + " " + next.IsName(null) + " " + next.loop +
                          " " + next.pathHash + " " + none.nameHash + " " + none.normalizedTime + " ";
            AnimationInfo[] clips = animator.GetCurrentAnimationClipState(0);
            text += clips.Length + " " + clips[0].clip.name + " " + clips[0].weight + " " +
                    animator.GetNextAnimationClipState(0).Length + " | ";
            animator.SetTrigger("Jump");
            animator.Update(0.1f);
            animator.Update(0.05f);
            AnimatorTransitionInfo running = animator.GetAnimatorTransitionInfo(0);
            text += animator.IsInTransition(0) + " " + running.IsName("Idle -> Walk") + " " +
                    (running.normalizedTime > 0) + " " + animator.GetNextAnimatorStateInfo(0).IsName("Walk") + " " +
                    animator.GetNextAnimationClipState(0)[0].clip.name + " | ";
            for (int i = 0; i < 5; i++)
                animator.Update(0.1f);
            text += animator.IsInTransition(0) + " " + animator.GetCurrentAnimatorStateInfo(0).IsName("Walk") + " ";
            animator.Play("Idle", 0, 0f);
            animator.Update(0.1f);
            animator.Update(0.1f);
            text += animator.GetCurrentAnimatorStateInfo(0).IsName("Idle") + " ";
            animator.CrossFade("Nowhere", 0.2f);
            text += animator.IsInTransition(0);
            return text;
        }

        // An animator without a controller answers zeros, identity and null.
        public static string Unbound()
        {
            Animator animator = new GameObject("Empty").AddComponent<Animator>();
            AnimatorStateInfo state = animator.GetCurrentAnimatorStateInfo(0);
            string text = animator.GetFloat("Speed") + " " + animator.GetLayerWeight(0) + " " + animator.GetLayerWeight(1) +
                          " " + animator.layerCount + " " + state.IsName("") + " " + state.length + " " +
                          animator.GetCurrentAnimationClipState(0).Length + " " + Vec(animator.GetIKPosition(AvatarIKGoal.LeftHand)) +
                          " " + Quat(animator.GetIKRotation(AvatarIKGoal.RightFoot)) + " " +
                          (animator.GetBoneTransform(HumanBodyBones.Hips) == null) + " " + Vec(animator.bodyPosition) + " " +
                          Quat(animator.rootRotation) + " " + animator.isHuman + " " + animator.humanScale + " " +
                          animator.isMatchingTarget + " " + (animator.avatarRoot == animator.transform) + " ";
            animator.recorderStartTime = 5f;
            text += animator.recorderStartTime + " " + animator.playbackTime;
            return text;
        }

        // Each call kind on a null and on a destroyed animator raises.
        public static string NullAndDestroyed()
        {
            string text = "";
            Animator[] animators = { null, new GameObject("Gone").AddComponent<Animator>() };
            KorvaEngine.Object.DestroyImmediate(animators[1]);
            foreach (Animator animator in animators)
            {
                text += Raises(() => animator.SetTrigger("Jump")) + Raises(() => animator.GetFloat(3)) +
                        Raises(() => animator.SetIKPosition(AvatarIKGoal.LeftFoot, Vector3.zero)) +
                        Raises(() => animator.MatchTarget(Vector3.zero, Quaternion.identity, AvatarTarget.Root,
                                                           new MatchTargetWeightMask(Vector3.one, 0f), 0f)) +
                        Raises(() => animator.GetCurrentAnimatorStateInfo(0)) + Raises(() => animator.rootPosition = Vector3.one) +
                        " ";
            }
            return text.Trim();
        }

        static string Raises(Action action)
        {
            try
            {
                action();
                return "-";
            }
            catch (NullReferenceException)
            {
                return "N";
            }
        }

        // The weight mask's two properties, as a script sets and reads them.
        public static string WeightMask()
        {
            MatchTargetWeightMask mask = new MatchTargetWeightMask(Vector3.one, 0.5f);
            string text = mask.positionWeight.x + "," + mask.rotationWeight;
            mask.positionWeight = new Vector3(0f, 1f, 0f);
            mask.rotationWeight = 0.25f;
            return text + " " + mask.positionWeight.x + "," + mask.positionWeight.y + "," + mask.rotationWeight;
        }

        public static string Hashes()
        {
            return Animator.StringToHash(null) + " " + Animator.StringToHash("") + " " + Animator.StringToHash("Idle") + " " +
                   Animator.StringToHash("\u00c4rger");
        }
    }
}
