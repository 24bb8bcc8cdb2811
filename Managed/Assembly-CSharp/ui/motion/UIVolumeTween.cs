using KorvaEngine;

// Fades the volume of its object's audio source; the source plays only while
// its volume is above 0.01.
public class UIVolumeTween : UITweener
{
    public const string NoSourceError = "UIVolumeTween: the object has no audio source to fade; the tween stops";

    public float fromValue;
    public float toValue = 1f;

    AudioSource cachedSource;
    bool missingLogged;

    internal AudioSource CachedSource
    {
        get
        {
            if (cachedSource == null)
            {
                cachedSource = audio;
                if (cachedSource == null)
                    cachedSource = GetComponentInChildren<AudioSource>();
                if (cachedSource == null)
                {
                    // Logged once: the tween disables itself and stays so.
                    if (!missingLogged)
                        Debug.LogError(NoSourceError, this);
                    missingLogged = true;
                    enabled = false;
                }
            }
            return cachedSource;
        }
    }

    public float Current
    {
        get
        {
            AudioSource source = CachedSource;
            return source != null ? source.volume : 0f;
        }
    }

    public void SetCurrent(float v)
    {
        AudioSource source = CachedSource;
        if (source == null)
            return;
        source.volume = v;
        source.enabled = v > 0.01f;
    }

    public override void ApplyFactor(float v, bool finished) { SetCurrent(fromValue * (1f - v) + toValue * v); }

    public static UIVolumeTween Launch(GameObject go, float duration, float volume)
    {
        UIVolumeTween t = StartOn<UIVolumeTween>(go, duration);
        t.fromValue = t.Current;
        t.toValue = volume;
        if (duration <= 0f)
        {
            t.ApplyAtProgress(1f, true);
            t.enabled = false;
        }
        return t;
    }
}
