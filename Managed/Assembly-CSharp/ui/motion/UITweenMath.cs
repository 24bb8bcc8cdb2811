using KorvaEngine;

// The timing arithmetic of the tweens, apart from the engine: the easing
// formulas and the progress step with its play styles.
public static class UITweenMath
{
    public const float HalfPi = 1.5707964f;
    public const float TwoPi = 6.2831855f;

    // The bounce curve; its first segment rises with 7.5685, the others with
    // 7.5625.
    public static float Bounce(float v)
    {
        if (v < 0.363636f)
            return 7.5685f * v * v;
        float u;
        if (v < 0.727272f)
        {
            u = v - 0.545454f;
            return 7.5625f * u * u + 0.75f;
        }
        if (v < 0.90909f)
        {
            u = v - 0.818181f;
            return 7.5625f * u * u + 0.9375f;
        }
        u = v - 0.954545f;
        return 7.5625f * u * u + 0.984375f;
    }

    // The eased value of a progress (clamped to 0..1 first).
    public static float Ease(float progress, UITweener.Easing easing, bool sharp)
    {
        float v = Mathf.Clamp01(progress);
        switch (easing)
        {
            case UITweener.Easing.SlowStart:
                v = 1f - Mathf.Sin(HalfPi * (1f - v));
                if (sharp)
                    v = v * v;
                break;
            case UITweener.Easing.SlowEnd:
                v = Mathf.Sin(HalfPi * v);
                if (sharp)
                {
                    v = 1f - v;
                    v = 1f - v * v;
                }
                break;
            case UITweener.Easing.SlowBoth:
                v = v - Mathf.Sin(TwoPi * v) / TwoPi;
                if (sharp)
                {
                    v = v * 2f - 1f;
                    float s = v >= 0f ? 1f : -1f;
                    v = 1f - Mathf.Abs(v);
                    v = 1f - v * v;
                    v = s * v * 0.5f + 0.5f;
                }
                break;
            case UITweener.Easing.BounceStart:
                v = Bounce(v);
                break;
            case UITweener.Easing.BounceEnd:
                v = 1f - Bounce(1f - v);
                break;
        }
        return v;
    }

    // Progress change per second for a pass duration: 1000 for a duration
    // of 0 or less, so such a tween ends in its first frame with any time.
    public static float StepFor(float passDuration)
    {
        return passDuration > 0f ? Mathf.Abs(1f / passDuration) : 1000f;
    }

    // Moves the progress by one step and applies the play style's rule at
    // the ends; back and forth turns the direction round. True when a
    // single pass went past one of its ends (the progress is then clamped).
    public static bool StepProgress(ref float progress, ref float stepPerSecond, float step, float elapsed,
                                    UITweener.PlayStyle style)
    {
        progress += step * elapsed;
        if (style == UITweener.PlayStyle.Repeat)
        {
            if (progress > 1f)
                progress -= Mathf.Floor(progress);
        }
        else if (style == UITweener.PlayStyle.BackAndForth)
        {
            if (progress > 1f)
            {
                progress = 1f - (progress - Mathf.Floor(progress));
                stepPerSecond = -stepPerSecond;
            }
            else if (progress < 0f)
            {
                progress = -progress;
                progress -= Mathf.Floor(progress);
                stepPerSecond = -stepPerSecond;
            }
        }
        if (style == UITweener.PlayStyle.Single && (progress > 1f || progress < 0f))
        {
            progress = Mathf.Clamp01(progress);
            return true;
        }
        return false;
    }
}
