using System;
using KorvaEngine;

namespace KorvaTests
{
    public static class OverrideControllerProbes
    {
        // A new override controller is a native object of its own; its base
        // round-trips as the same managed object; without clips in the base
        // every lookup is null and the pair list is empty; a null pair array
        // or a destroyed controller raise null-reference exceptions.
        public static string Lifecycle()
        {
            AnimatorOverrideController first = new AnimatorOverrideController();
            AnimatorOverrideController second = new AnimatorOverrideController();
            AnimationClip clip = new AnimationClip();
            string text = (first.GetInstanceID() != 0 && first.GetInstanceID() != second.GetInstanceID()) + " ";
            text += (first.runtimeAnimatorController == null) + " ";
            second.runtimeAnimatorController = first;
            text += ReferenceEquals(second.runtimeAnimatorController, first) + " ";
            second["Walk"] = clip;
            second[clip] = clip;
            text += (second["Walk"] == null) + " " + (second[clip] == null) + " " + (second[(AnimationClip)null] == null) + " ";
            text += second.clips.Length + " " + second.GetOriginalClips().Length + " " + second.GetOverrideClips().Length + " ";
            second.clips = new ClipOverridePair[] { new ClipOverridePair() };
            text += Outcome.TypeOf(() => second.clips = null) + " ";
            text += Outcome.TypeOf(() => second.clips = new ClipOverridePair[] { null }) + " ";
            second.runtimeAnimatorController = null;
            text += (second.runtimeAnimatorController == null) + " ";
            KorvaEngine.Object.DestroyImmediate(second);
            text += Outcome.TypeOf(() => second["Walk"] = clip) + " " + Outcome.TypeOf(() => { var c = second.clips; });
            return text;
        }
    }
}
