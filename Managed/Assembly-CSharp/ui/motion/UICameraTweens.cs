using KorvaEngine;

// Tweens the field of view of its object's camera.
public class UIFieldOfViewTween : UITweener
{
    public float fromValue;
    public float toValue;

    Camera cachedCamera;

    internal Camera CachedCamera
    {
        get
        {
            if (cachedCamera == null)
                cachedCamera = GetComponent<Camera>();
            return cachedCamera;
        }
    }

    public float Current { get { return CachedCamera.fieldOfView; } }

    public void SetCurrent(float v) { CachedCamera.fieldOfView = v; }

    public override void ApplyFactor(float v, bool finished) { SetCurrent(fromValue * (1f - v) + toValue * v); }

    public static UIFieldOfViewTween Launch(GameObject go, float duration, float fieldOfView)
    {
        UIFieldOfViewTween t = StartOn<UIFieldOfViewTween>(go, duration);
        t.fromValue = t.Current;
        t.toValue = fieldOfView;
        if (duration <= 0f)
        {
            t.ApplyAtProgress(1f, true);
            t.enabled = false;
        }
        return t;
    }
}

// Tweens the orthographic size of its object's camera.
public class UIOrthoSizeTween : UITweener
{
    public float fromValue;
    public float toValue;

    Camera cachedCamera;

    internal Camera CachedCamera
    {
        get
        {
            if (cachedCamera == null)
                cachedCamera = GetComponent<Camera>();
            return cachedCamera;
        }
    }

    public float Current { get { return CachedCamera.orthographicSize; } }

    public void SetCurrent(float v) { CachedCamera.orthographicSize = v; }

    public override void ApplyFactor(float v, bool finished) { SetCurrent(fromValue * (1f - v) + toValue * v); }

    public static UIOrthoSizeTween Launch(GameObject go, float duration, float size)
    {
        UIOrthoSizeTween t = StartOn<UIOrthoSizeTween>(go, duration);
        t.fromValue = t.Current;
        t.toValue = size;
        if (duration <= 0f)
        {
            t.ApplyAtProgress(1f, true);
            t.enabled = false;
        }
        return t;
    }
}
