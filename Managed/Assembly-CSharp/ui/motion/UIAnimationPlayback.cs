using KorvaEngine;

// The key-frame animation operations the toolkit drives (the animation
// driver, and the layout behaviours that pause while an animation plays):
// whether clips play, starting them, sampling, and the states' names,
// times, lengths and speeds.
//
// This player's engine has no key-frame animation yet, so For() finds no
// playback for an engine animation component: nothing counts as playing and
// the driver reports that it cannot play. Other playbacks (a test's) drive
// the same code.
public abstract class UIAnimationPlayback
{
    public const string Unavailable = "ActiveAnimation: key-frame animation is not available in this player; nothing is played";

    public abstract bool Enabled { get; set; }
    public abstract bool IsPlaying();
    public abstract bool IsPlaying(string clip);
    public abstract void Play();
    public abstract void Play(string clip);
    public abstract void Sample();
    public abstract int StateCount { get; }
    public abstract string StateName(int state);
    public abstract float GetTime(int state);
    public abstract void SetTime(int state, float time);
    public abstract float GetLength(int state);
    public abstract float GetSpeed(int state);
    public abstract void SetSpeed(int state, float speed);

    // The playback of an engine animation component, or null.
    public static UIAnimationPlayback For(Animation animation) { return null; }

    // True while one of the component's clips plays.
    public static bool IsPlaying(Animation animation)
    {
        if (animation == null)
            return false;
        UIAnimationPlayback p = For(animation);
        return p != null && p.IsPlaying();
    }
}
