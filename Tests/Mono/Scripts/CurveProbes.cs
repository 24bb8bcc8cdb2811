using System;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Text;
using KorvaEngine;

namespace KorvaTests
{
    public static class CurveProbes
    {
        private static string Text(float value)
        {
            return value.ToString(CultureInfo.InvariantCulture);
        }

        private static string Keys(AnimationCurve curve)
        {
            StringBuilder text = new StringBuilder();
            foreach (Keyframe key in curve.keys)
                text.Append(Text(key.time)).Append(':').Append(Text(key.value)).Append(':')
                    .Append(Text(key.inTangent)).Append(':').Append(Text(key.outTangent)).Append(' ');
            return text.ToString();
        }

        // Keys given out of order are sorted; evaluation is the engine's.
        public static string Evaluations()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(1, 10), new Keyframe(0, 0, 0, 0));
            AnimationCurve empty = new AnimationCurve();
            AnimationCurve single = new AnimationCurve(new Keyframe(2, 7));
            return Keys(curve) + "| " + curve.length + " " + Text(curve.Evaluate(0)) + " " + Text(curve.Evaluate(1)) +
                   " " + Text(curve.Evaluate(5)) + " " + Text(empty.Evaluate(3)) + " " + Text(single.Evaluate(-4));
        }

        public static string EditKeys()
        {
            AnimationCurve curve = new AnimationCurve();
            int first = curve.AddKey(new Keyframe(2, 1, 0.5f, -0.5f));
            int before = curve.AddKey(new Keyframe(1, 3));
            int twice = curve.AddKey(new Keyframe(2, 9));
            Keyframe second = curve[1];
            curve.RemoveKey(0);
            string afterRemove = Keys(curve);
            curve.keys = null;
            return first + " " + before + " " + twice + " " + Text(second.value) + " " + Text(second.inTangent) + " | " +
                   afterRemove + "| " + curve.length;
        }

        // The exception type each bad index raises, in the order tried.
        public static string BadIndices()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0, 1));
            StringBuilder text = new StringBuilder();
            int[] indices = { -1, 1, 5 };
            foreach (int index in indices)
            {
                try
                {
                    curve.RemoveKey(index);
                    text.Append("none ");
                }
                catch (Exception e)
                {
                    text.Append(e.GetType().Name).Append(' ');
                }
                try
                {
                    Keyframe key = curve[index];
                    text.Append("got ").Append(Text(key.value)).Append(' ');
                }
                catch (Exception e)
                {
                    text.Append(e.GetType().Name).Append(' ');
                }
            }
            return text.Append(curve.length).ToString();
        }

        // The smoothing members: AddKey(time, value) smooths the new key and
        // its neighbours, MoveKey re-sorts, SmoothTangents weights one side.
        public static string Smoothing()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0, 0, 9, 9), new Keyframe(2, 4, 9, 9));
            int added = curve.AddKey(1, 1);
            int taken = curve.AddKey(2, 100);
            string smoothed = Keys(curve);
            int moved = curve.MoveKey(0, new Keyframe(3, 6));
            string afterMove = Keys(curve);
            curve.SmoothTangents(1, -1);
            return added + " " + taken + " | " + smoothed + "| " + moved + " " + afterMove + "| " + Keys(curve);
        }

        // Bad indices of the two index-taking calls raise; the key count stays.
        public static string SmoothingBadIndices()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0, 1), new Keyframe(1, 2));
            StringBuilder text = new StringBuilder();
            int[] indices = { -1, 2 };
            foreach (int index in indices)
            {
                try
                {
                    curve.MoveKey(index, new Keyframe(5, 5));
                    text.Append("none ");
                }
                catch (Exception e)
                {
                    text.Append(e.GetType().Name).Append(' ');
                }
                try
                {
                    curve.SmoothTangents(index, 0);
                    text.Append("none ");
                }
                catch (Exception e)
                {
                    text.Append(e.GetType().Name).Append(' ');
                }
            }
            return text.Append(curve.length).ToString();
        }

        // The two-key factories and the key's tangent mode, which keeps 0.
        public static string Factories()
        {
            Keyframe key = new Keyframe(1, 2);
            key.tangentMode = 5;
            return Keys(AnimationCurve.Linear(0, 0, 1, 2)) + "| " + Keys(AnimationCurve.EaseInOut(1, 3, 2, 5)) + "| " +
                   key.tangentMode;
        }

        // Once reads back as clamp forever; loop and ping-pong stay.
        public static string WrapModes()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 1));
            StringBuilder text = new StringBuilder();
            WrapMode[] modes = { WrapMode.Once, WrapMode.Loop, WrapMode.PingPong, WrapMode.ClampForever };
            foreach (WrapMode mode in modes)
            {
                curve.preWrapMode = mode;
                curve.postWrapMode = mode;
                text.Append((int)curve.preWrapMode).Append('/').Append((int)curve.postWrapMode).Append('=')
                    .Append(Text(curve.Evaluate(1.25f))).Append(' ');
            }
            return text.ToString();
        }
    }

    // A curve field between two plain fields.
    public class CurveField : MonoBehaviour
    {
        public int before = 0;
        public AnimationCurve curve;
        public int after = 0;

        public void Fill()
        {
            before = 5;
            curve = new AnimationCurve(new Keyframe(0, 1, 2, 3), new Keyframe(1, 4, 5, 6));
            curve.postWrapMode = WrapMode.Loop;
            after = 9;
        }

        public string Describe()
        {
            if (curve == null)
                return before + " null " + after;
            StringBuilder text = new StringBuilder();
            text.Append(before).Append(' ');
            foreach (Keyframe key in curve.keys)
                text.Append(key.time.ToString(CultureInfo.InvariantCulture)).Append(':')
                    .Append(key.value.ToString(CultureInfo.InvariantCulture)).Append(' ');
            return text.Append((int)curve.preWrapMode).Append('/').Append((int)curve.postWrapMode).Append(' ')
                .Append(after).ToString();
        }
    }

    public static class Collector
    {
        public static int Collections;

        public static int Count()
        {
            return Collections;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CollectEverything();
    }

    // Its constructor runs a full collection: reading a null field of it, or
    // an element of a list of it, collects in the middle of the walk.
    [Serializable]
    public class CollectingInner
    {
        public string label;
        public int value;

        public CollectingInner()
        {
            // Garbage first, so the collection has objects to move.
            for (int i = 0; i < 200; ++i)
                new byte[64].GetHashCode();
            Collector.CollectEverything();
            ++Collector.Collections;
        }
    }

    public class CollectingWalk : MonoBehaviour
    {
        public string first;
        public CollectingInner inner;
        public List<CollectingInner> items;
        public string[] names;
        public List<GameObject> targets;
        public AnimationCurve curve;
        public string last;

        public void Fill()
        {
            first = "first text";
            inner = new CollectingInner();
            inner.label = "inner";
            inner.value = 3;
            items = new List<CollectingInner>();
            for (int i = 0; i < 3; ++i)
            {
                CollectingInner item = new CollectingInner();
                item.label = "item " + i;
                item.value = 10 + i;
                items.Add(item);
            }
            names = new string[] { "a", "bb", "ccc" };
            targets = new List<GameObject> { gameObject, null };
            curve = new AnimationCurve(new Keyframe(0, 2));
            last = "last text";
        }

        public string Describe()
        {
            StringBuilder text = new StringBuilder();
            text.Append(first).Append('|');
            text.Append(inner == null ? "null" : inner.label + "=" + inner.value).Append('|');
            if (items != null)
                foreach (CollectingInner item in items)
                    text.Append(item == null ? "null" : item.label + "=" + item.value).Append(',');
            text.Append('|');
            if (names != null)
                text.Append(string.Join(",", names));
            text.Append('|');
            if (targets != null)
                foreach (GameObject target in targets)
                    text.Append(target == null ? "none" : target.name).Append(',');
            text.Append('|');
            text.Append(curve == null ? "no curve" : curve.Evaluate(0).ToString(CultureInfo.InvariantCulture));
            return text.Append('|').Append(last).ToString();
        }
    }
}
