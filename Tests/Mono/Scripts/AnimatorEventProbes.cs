using KorvaEngine;

namespace KorvaTests
{
    // Takes the events of the clips its animator plays and the animator's
    // root-motion callback, counting both. An event also notes its place
    // among every probe's events so far and, when a transform is watched,
    // the w of that transform's local rotation as the event saw it.
    public class AnimatorEventProbe : MonoBehaviour
    {
        public int steps;
        public float lastValue;
        public int moves;
        public int order;
        public Transform watched;
        public float watchedW;
        static int events;

        void Step(float value)
        {
            steps++;
            lastValue = value;
            order = ++events;
            if (watched != null)
                watchedW = watched.localRotation.w;
        }

        void OnAnimatorMove()
        {
            moves++;
        }
    }
}

namespace KorvaTests
{
    // An event method that takes its own clip away: "Drop" removes the clip
    // by name, "Replace" adds the clip again under the same name, so the
    // firing state is destroyed in the middle of the event walk.
    public class AnimationClipChangeProbe : MonoBehaviour
    {
        public int drops;
        public int replaces;

        void Drop()
        {
            drops++;
            GetComponent<Animation>().RemoveClip("Walk");
        }

        void Replace()
        {
            replaces++;
            Animation animation = GetComponent<Animation>();
            animation.AddClip(animation.GetClip("Walk"), "Walk");
        }
    }
}
