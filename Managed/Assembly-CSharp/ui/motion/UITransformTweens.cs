using KorvaEngine;

// Moves its object's local position.
public class UIPositionTween : UITweener
{
    public Vector3 fromValue;
    public Vector3 toValue;

    Transform cachedTransform;

    internal Transform CachedTransform
    {
        get
        {
            if (cachedTransform == null)
                cachedTransform = transform;
            return cachedTransform;
        }
    }

    public Vector3 Current { get { return CachedTransform.localPosition; } }

    public void SetCurrent(Vector3 v) { CachedTransform.localPosition = v; }

    public override void ApplyFactor(float v, bool finished) { SetCurrent(fromValue * (1f - v) + toValue * v); }

    public static UIPositionTween Launch(GameObject go, float duration, Vector3 position)
    {
        UIPositionTween t = StartOn<UIPositionTween>(go, duration);
        t.fromValue = t.Current;
        t.toValue = position;
        if (duration <= 0f)
        {
            t.ApplyAtProgress(1f, true);
            t.enabled = false;
        }
        return t;
    }
}

// Turns its object's local rotation; the ends are Euler angles in degrees.
public class UIRotationTween : UITweener
{
    public Vector3 fromValue;
    public Vector3 toValue;

    Transform cachedTransform;

    internal Transform CachedTransform
    {
        get
        {
            if (cachedTransform == null)
                cachedTransform = transform;
            return cachedTransform;
        }
    }

    public Quaternion Current { get { return CachedTransform.localRotation; } }

    public void SetCurrent(Quaternion q) { CachedTransform.localRotation = q; }

    public override void ApplyFactor(float v, bool finished)
    {
        SetCurrent(Quaternion.Slerp(Quaternion.Euler(fromValue), Quaternion.Euler(toValue), v));
    }

    public static UIRotationTween Launch(GameObject go, float duration, Quaternion rotation)
    {
        UIRotationTween t = StartOn<UIRotationTween>(go, duration);
        t.fromValue = t.Current.eulerAngles;
        t.toValue = rotation.eulerAngles;
        if (duration <= 0f)
        {
            t.ApplyAtProgress(1f, true);
            t.enabled = false;
        }
        return t;
    }
}

// Scales its object; optionally asks the table layout above it to arrange
// its children again after each change.
public class UIScaleTween : UITweener
{
    public Vector3 fromValue = Vector3.one;
    public Vector3 toValue = Vector3.one;
    public bool relayoutParent;

    UITableLayout parentLayout;
    Transform cachedTransform;

    internal Transform CachedTransform
    {
        get
        {
            if (cachedTransform == null)
                cachedTransform = transform;
            return cachedTransform;
        }
    }

    public Vector3 Current { get { return CachedTransform.localScale; } }

    public void SetCurrent(Vector3 v) { CachedTransform.localScale = v; }

    public override void ApplyFactor(float v, bool finished)
    {
        SetCurrent(fromValue * (1f - v) + toValue * v);
        if (!relayoutParent)
            return;
        if (parentLayout == null)
        {
            parentLayout = UIToolbox.FindInAncestors<UITableLayout>(gameObject);
            if (parentLayout == null)
            {
                relayoutParent = false;
                return;
            }
        }
        parentLayout.relayoutPending = true;
    }

    public static UIScaleTween Launch(GameObject go, float duration, Vector3 scale)
    {
        UIScaleTween t = StartOn<UIScaleTween>(go, duration);
        t.fromValue = t.Current;
        t.toValue = scale;
        if (duration <= 0f)
        {
            t.ApplyAtProgress(1f, true);
            t.enabled = false;
        }
        return t;
    }
}

// Moves, turns and scales its object between two other transforms (or from
// where it stood when the tween first applied), and can re-parent it under
// the end transform when it finishes.
public class UITransformTween : UITweener
{
    public Transform fromTransform;
    public Transform toTransform;
    public bool parentWhenFinished;

    Transform cachedTransform;
    Vector3 startPosition;
    Quaternion startRotation;
    Vector3 startScale;

    public override void ApplyFactor(float v, bool finished)
    {
        if (toTransform == null)
            return;
        if (cachedTransform == null)
        {
            cachedTransform = transform;
            startPosition = cachedTransform.position;
            startRotation = cachedTransform.rotation;
            startScale = cachedTransform.localScale;
        }
        Vector3 fromPosition = fromTransform != null ? fromTransform.position : startPosition;
        Vector3 fromScale = fromTransform != null ? fromTransform.localScale : startScale;
        Quaternion fromRotation = fromTransform != null ? fromTransform.rotation : startRotation;
        cachedTransform.position = fromPosition * (1f - v) + toTransform.position * v;
        cachedTransform.localScale = fromScale * (1f - v) + toTransform.localScale * v;
        cachedTransform.rotation = Quaternion.Slerp(fromRotation, toTransform.rotation, v);
        if (parentWhenFinished && finished)
            cachedTransform.parent = toTransform;
    }

    public static UITransformTween Launch(GameObject go, float duration, Transform to)
    {
        return Launch(go, duration, null, to);
    }

    public static UITransformTween Launch(GameObject go, float duration, Transform from, Transform to)
    {
        UITransformTween t = StartOn<UITransformTween>(go, duration);
        t.fromTransform = from;
        t.toTransform = to;
        if (duration <= 0f)
        {
            t.ApplyAtProgress(1f, true);
            t.enabled = false;
        }
        return t;
    }
}
