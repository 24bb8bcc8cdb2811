using KorvaEngine;

// Narrows the main camera's viewport so that the visible area keeps an
// aspect ratio between 1.499 and 1.78: a pillarbox on wider screens, a
// letterbox on narrower ones.
public class AspectLetterbox : MonoBehaviour
{
    public const string CameraName = ProtocolNames.Widgets.LetterboxCamera;
    public const float MinAspect = 1.499f;
    public const float MaxAspect = 1.78f;

    public float step = 0.9f;
    public bool pending;

    public void FitNow() { Fit(); }

    public void FitIfPending()
    {
        if (!pending)
            return;
        pending = false;
        Fit();
    }

    public void Fit()
    {
        GameObject go = GameObject.Find(CameraName);
        Camera camera = go != null ? go.GetComponent<Camera>() : null;
        if (camera == null)
            return;
        Rect r;
        if (ViewportFor(Screen.width, Screen.height, step, out r))
            camera.rect = r;
    }

    // The viewport for a screen; false (and the view left as it is) when
    // the aspect is already inside the range, when a side is zero, infinite
    // or not a number, or when the step would never shrink the side: the
    // shrinking loops would never end on those.
    static bool IsSide(float v) { return v > 0f && !float.IsInfinity(v); }

    public static bool ViewportFor(float width, float height, float step, out Rect viewport)
    {
        viewport = new Rect(0f, 0f, 1f, 1f);
        if (!IsSide(width) || !IsSide(height) || !(step > 0f) || !(step < 1f))
            return false;
        float a = width / height;
        if (a >= MinAspect && a <= MaxAspect)
            return false;
        float f = 1f;
        if (a > MaxAspect)
        {
            float w = width;
            while (a > MaxAspect)
            {
                w *= step;
                a = w / height;
                f *= step;
            }
            viewport = new Rect((1f - f) / 2f, 0f, f, 1f);
            return true;
        }
        float h = height;
        while (a < MinAspect)
        {
            h *= step;
            a = width / h;
            f *= step;
        }
        viewport = new Rect(0f, (1f - f) / 2f, 1f, f);
        return true;
    }
}
