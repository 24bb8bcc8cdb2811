using System;
using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // The engine's controller base: what an animator plays. Scripts only
    // pass it around.
    public class RuntimeAnimatorController : Object
    {
        public RuntimeAnimatorController()
        {
        }
    }

    // One original clip of the overridden controller and the clip played in
    // its place (null when there is none).
    public sealed class ClipOverridePair
    {
        public AnimationClip originalClip;
        public AnimationClip overrideClip;
    }

    // Plays another controller with some of its clips replaced; pairs are
    // found by the original clip's name.
    public sealed class AnimatorOverrideController : RuntimeAnimatorController
    {
        public AnimatorOverrideController()
        {
            Internal_CreateAnimationSet(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateAnimationSet(AnimatorOverrideController self);

        public extern RuntimeAnimatorController runtimeAnimatorController { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public AnimationClip this[string name]
        {
            get { return Internal_GetClipByName(name, true); }
            set { Internal_SetClipByName(name, value); }
        }

        public AnimationClip this[AnimationClip clip]
        {
            get { return Internal_GetClip(clip, true); }
            set { Internal_SetClip(clip, value); }
        }

        // Every original clip with its own override (null when it has none).
        public ClipOverridePair[] clips
        {
            get
            {
                AnimationClip[] originals = GetOriginalClips();
                ClipOverridePair[] result = new ClipOverridePair[originals.Length];
                for (int i = 0; i < originals.Length; i++)
                {
                    result[i] = new ClipOverridePair();
                    result[i].originalClip = originals[i];
                    result[i].overrideClip = Internal_GetClip(originals[i], false);
                }
                return result;
            }
            set
            {
                for (int i = 0; i < value.Length; i++)
                    Internal_SetClip(value[i].originalClip, value[i].overrideClip);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern AnimationClip Internal_GetClipByName(string name, bool returnEffectiveClip);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetClipByName(string name, AnimationClip clip);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern AnimationClip Internal_GetClip(AnimationClip originalClip, bool returnEffectiveClip);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetClip(AnimationClip originalClip, AnimationClip overrideClip);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationClip[] GetOriginalClips();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationClip[] GetOverrideClips();
    }
}
