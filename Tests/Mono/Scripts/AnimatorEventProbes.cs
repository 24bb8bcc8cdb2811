using KorvaEngine;

namespace KorvaTests
{
    // Takes the events of the clips its animator plays and the animator's
    // root-motion callback, counting both.
    public class AnimatorEventProbe : MonoBehaviour
    {
        public int steps;
        public float lastValue;
        public int moves;

        void Step(float value)
        {
            steps++;
            lastValue = value;
        }

        void OnAnimatorMove()
        {
            moves++;
        }
    }
}
