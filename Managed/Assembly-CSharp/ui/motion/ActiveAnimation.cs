using System;
using KorvaEngine;

// Plays the clips of a key-frame animation forwards or backwards on real
// time, so that menu animations run while the game's time scale is 0. It
// takes the animation's own playback over (the component is disabled and
// the driver advances the states' times and samples them), and reports the
// end once: by callback, by a message, and optionally by deactivating its
// object.
public class ActiveAnimation : UIRealTimeBehaviour
{
    public enum Direction
    {
        Backward = -1,
        Opposite = 0,
        Onward = 1
    }

    public enum StartRule
    {
        IgnoreInactive = 0,
        ActivateFirst = 1
    }

    public enum EndRule
    {
        DeactivateAfterBackward = -1,
        KeepActive = 0,
        DeactivateAfterOnward = 1
    }

    public Action<ActiveAnimation> finishCallback;
    public GameObject finishReceiver;
    public string finishMessage;

    Animation drivenAnimation;
    UIAnimationPlayback playback;
    Direction playedDirection;
    EndRule deactivateDirection;
    bool endPending;

    internal Animation DrivenAnimation { get { return drivenAnimation; } }
    internal UIAnimationPlayback Playback { get { return playback; } }
    public Direction PlayedDirection { get { return playedDirection; } }
    internal bool EndPending { get { return endPending; } }

    public static ActiveAnimation Launch(Animation animation, Direction direction)
    {
        return Launch(animation, null, direction, StartRule.IgnoreInactive, EndRule.KeepActive);
    }

    public static ActiveAnimation Launch(Animation animation, string clip, Direction direction)
    {
        return Launch(animation, clip, direction, StartRule.IgnoreInactive, EndRule.KeepActive);
    }

    public static ActiveAnimation Launch(Animation animation, string clip, Direction direction, StartRule startRule,
                                         EndRule endRule)
    {
        if (animation == null)
            return null;
        return LaunchOn(animation.gameObject, animation, UIAnimationPlayback.For(animation), clip, direction, startRule,
                        endRule);
    }

    // The launch over any playback of the object's animation.
    public static ActiveAnimation LaunchOn(GameObject go, Animation animation, UIAnimationPlayback p, string clip,
                                           Direction direction, StartRule startRule, EndRule endRule)
    {
        if (!UIToolbox.IsActive(go))
        {
            if (startRule != StartRule.ActivateFirst)
                return null;
            UIToolbox.SetBranchActive(go, true);
            UIWidgetPanel[] panels = go.GetComponentsInChildren<UIWidgetPanel>();
            for (int i = 0; i < panels.Length; ++i)
                panels[i].RefreshAll();
        }
        ActiveAnimation a = go.GetComponent<ActiveAnimation>();
        if (a == null)
            a = go.AddComponent<ActiveAnimation>();
        a.drivenAnimation = animation;
        a.playback = p;
        a.deactivateDirection = endRule;
        a.finishReceiver = null;
        a.finishMessage = null;
        a.finishCallback = null;
        a.PlayClip(clip, direction);
        return a;
    }

    public void PlayClip(string clip, Direction direction)
    {
        if (playback == null)
            return;
        enabled = true;
        playback.Enabled = false;
        if (direction == Direction.Opposite)
            direction = playedDirection == Direction.Onward ? Direction.Backward : Direction.Onward;
        bool noClip = string.IsNullOrEmpty(clip);
        if (noClip)
        {
            if (!playback.IsPlaying())
                playback.Play();
        }
        else if (!playback.IsPlaying(clip))
            playback.Play(clip);
        for (int i = 0, n = playback.StateCount; i < n; ++i)
        {
            if (!noClip && playback.StateName(i) != clip)
                continue;
            playback.SetSpeed(i, Mathf.Abs(playback.GetSpeed(i)) * (int)direction);
            float time = playback.GetTime(i), length = playback.GetLength(i);
            if (direction == Direction.Backward && time == 0f)
                playback.SetTime(i, length);
            else if (direction == Direction.Onward && time == length)
                playback.SetTime(i, 0f);
        }
        playedDirection = direction;
        endPending = true;
        playback.Sample();
    }

    public bool IsPlaying()
    {
        if (playback == null)
            return false;
        for (int i = 0, n = playback.StateCount; i < n; ++i)
        {
            if (!playback.IsPlaying(playback.StateName(i)))
                continue;
            if (playedDirection == Direction.Onward)
            {
                if (playback.GetTime(i) < playback.GetLength(i))
                    return true;
            }
            else if (playedDirection == Direction.Backward)
            {
                if (playback.GetTime(i) > 0f)
                    return true;
            }
            else
                return true;
        }
        return false;
    }

    public void ResetToStart()
    {
        if (playback == null)
            return;
        for (int i = 0, n = playback.StateCount; i < n; ++i)
        {
            if (playedDirection == Direction.Backward)
                playback.SetTime(i, playback.GetLength(i));
            else if (playedDirection == Direction.Onward)
                playback.SetTime(i, 0f);
        }
    }

    void Update() { Step(AdvanceRealTime()); }

    // One frame of playback over a real-time step.
    public void Step(float d)
    {
        if (d == 0f)
            return;
        if (playback == null)
        {
            enabled = false;
            return;
        }
        bool playing = false;
        for (int i = 0, n = playback.StateCount; i < n; ++i)
        {
            if (!playback.IsPlaying(playback.StateName(i)))
                continue;
            float m = playback.GetSpeed(i) * d;
            float time = playback.GetTime(i) + m;
            if (m < 0f)
            {
                if (time > 0f)
                    playing = true;
                else
                    time = 0f;
            }
            else if (time < playback.GetLength(i))
                playing = true;
            else
                time = playback.GetLength(i);
            playback.SetTime(i, time);
        }
        playback.Sample();
        if (playing)
            return;
        enabled = false;
        if (!endPending)
            return;
        endPending = false;
        if (finishCallback != null)
            finishCallback(this);
        if (finishReceiver != null && !string.IsNullOrEmpty(finishMessage))
            finishReceiver.SendMessage(finishMessage, this, SendMessageOptions.DontRequireReceiver);
        if (deactivateDirection != EndRule.KeepActive && (int)deactivateDirection == (int)playedDirection)
            UIToolbox.SetBranchActive(gameObject, false);
    }
}
