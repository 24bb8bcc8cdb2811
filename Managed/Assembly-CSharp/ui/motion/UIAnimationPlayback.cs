using System.Collections.Generic;
using KorvaEngine;

// The key-frame animation operations the toolkit drives (the animation
// driver, and the layout behaviours that pause while an animation plays):
// whether clips play, starting them, sampling, and the states' names,
// times, lengths and speeds.
//
// An engine animation component is driven through EngineAnimationPlayback;
// other playbacks (a test's) drive the same code.
public abstract class UIAnimationPlayback
{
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

    // The playback of an engine animation component, or null without one.
    public static UIAnimationPlayback For(Animation animation)
    {
        return animation == null ? null : new EngineAnimationPlayback(animation);
    }

    // True while one of the component's clips plays.
    public static bool IsPlaying(Animation animation)
    {
        return animation != null && animation.isPlaying;
    }
}

// The playback of an engine Animation component; its states are numbered in
// the order the component lists them. StateCount takes that list afresh (the
// driver reads it before each walk over the states); the per-state calls
// index the list it took, so a walk enumerates the component once.
public sealed class EngineAnimationPlayback : UIAnimationPlayback
{
    readonly Animation animation;
    readonly List<AnimationState> states = new List<AnimationState>();

    public EngineAnimationPlayback(Animation animation) { this.animation = animation; }

    public override bool Enabled { get { return animation.enabled; } set { animation.enabled = value; } }
    public override bool IsPlaying() { return animation.isPlaying; }
    public override bool IsPlaying(string clip) { return animation.IsPlaying(clip); }
    public override void Play() { animation.Play(); }
    public override void Play(string clip) { animation.Play(clip); }
    public override void Sample() { animation.Sample(); }
    public override int StateCount
    {
        get
        {
            states.Clear();
            foreach (AnimationState s in animation)
                states.Add(s);
            return states.Count;
        }
    }
    public override string StateName(int state) { return states[state].name; }
    public override float GetTime(int state) { return states[state].time; }
    public override void SetTime(int state, float time) { states[state].time = time; }
    public override float GetLength(int state) { return states[state].length; }
    public override float GetSpeed(int state) { return states[state].speed; }
    public override void SetSpeed(int state, float speed) { states[state].speed = speed; }
}
