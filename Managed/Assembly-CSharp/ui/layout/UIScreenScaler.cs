using System.Collections.Generic;
using KorvaEngine;

// The root of a UI hierarchy: scales its transform to 2 / the active height
// so that, under an orthographic UI camera of size 1, one unit below it is
// one virtual pixel. The active height follows the screen within limits, or
// is a fixed design height. It also answers the ratio of virtual to real
// pixels and broadcasts messages to every UI root.
public class UIScreenScaler : MonoBehaviour
{
    public enum Mode
    {
        ScreenClamped = 0,
        FixedHeight = 1,
        FixedHeightAlt = 2
    }

    public const string FitterWarning =
        "UIScreenScaler: a camera size fitter below the screen scaler is switched off; the scaler drives the camera";
    public const string NullArgumentError = "UIScreenScaler: a broadcast with an argument was given none";

    public Mode mode = Mode.FixedHeight;
    public bool legacyAuto;
    public int designHeight = 720;
    public int minHeight = 320;
    public int maxHeight = 1536;

    Transform cachedTransform;

    static List<UIScreenScaler> allScalers = new List<UIScreenScaler>();

    public static List<UIScreenScaler> All { get { return allScalers; } }

    // The active height for a screen height (0 and 1 count as 2).
    public int ActiveHeightFor(int screenHeight)
    {
        int h = Mathf.Max(2, screenHeight);
        if (mode != Mode.ScreenClamped)
            return designHeight;
        if (h < minHeight)
            return minHeight;
        if (h > maxHeight)
            return maxHeight;
        return h;
    }

    public int GetActiveHeight() { return ActiveHeightFor(Screen.height); }

    public float GetVirtualPixelFactorForHeight(int height)
    {
        float b = Mathf.Max(2, height);
        if (mode != Mode.ScreenClamped)
            return (float)designHeight / b;
        if (b < minHeight)
            return (float)minHeight / b;
        if (b > maxHeight)
            return (float)maxHeight / b;
        return 1f;
    }

    public float GetVirtualPixelFactor() { return GetVirtualPixelFactorForHeight(Screen.height); }

    public static float VirtualPixelFactorFor(GameObject go)
    {
        UIScreenScaler s = UIToolbox.FindInAncestors<UIScreenScaler>(go);
        return s != null ? s.GetVirtualPixelFactor() : 1f;
    }

    public static void BroadcastToAll(string message)
    {
        for (int i = 0; i < allScalers.Count; ++i)
            if (allScalers[i] != null)
                allScalers[i].BroadcastMessage(message, null, SendMessageOptions.DontRequireReceiver);
    }

    public static void BroadcastToAllWithArgument(string message, object argument)
    {
        if (argument == null)
        {
            Debug.LogError(NullArgumentError);
            return;
        }
        for (int i = 0; i < allScalers.Count; ++i)
            if (allScalers[i] != null)
                allScalers[i].BroadcastMessage(message, argument, SendMessageOptions.DontRequireReceiver);
    }

    void Awake() { OnAwake(); }
    void OnAwake()
    {
        cachedTransform = transform;
        allScalers.Add(this);
        if (legacyAuto)
        {
            mode = Mode.ScreenClamped;
            legacyAuto = false;
        }
    }

    void OnDestroy() { OnDestroyed(); }
    void OnDestroyed() { allScalers.Remove(this); }

    void Start() { OnStarted(); }
    void OnStarted()
    {
        UICameraSizeFitter fitter = GetComponentInChildren<UICameraSizeFitter>();
        if (fitter != null)
        {
            Debug.LogWarning(FitterWarning, fitter);
            Camera cam = fitter.GetComponent<Camera>();
            fitter.enabled = false;
            if (cam != null)
                cam.orthographicSize = 1f;
        }
    }

    void Update() { OnFrame(); }
    void OnFrame()
    {
        if (cachedTransform == null)
            return;
        float h = GetActiveHeight();
        if (h <= 0f)
            return;
        float s = 2f / h;
        Vector3 ls = cachedTransform.localScale;
        if (ls.x != s || ls.y != s || ls.z != s)
            cachedTransform.localScale = new Vector3(s, s, s);
    }
}

// Makes its camera draw only the screen region spanned by two scene objects,
// with an orthographic size that follows the region's height.
public class UIRegionCamera : MonoBehaviour
{
    public Camera referenceCamera;
    public Transform topLeftCorner;
    public Transform bottomRightCorner;
    public float sizeFactor = 1f;

    Camera ownCamera;

    // The viewport rectangle of the region between two screen points.
    public static Rect ViewportOf(Vector3 topLeft, Vector3 bottomRight, float screenWidth, float screenHeight)
    {
        return new Rect(topLeft.x / screenWidth, bottomRight.y / screenHeight, (bottomRight.x - topLeft.x) / screenWidth,
                        (topLeft.y - bottomRight.y) / screenHeight);
    }

    void Start() { OnStarted(); }
    void OnStarted()
    {
        ownCamera = GetComponent<Camera>();
        if (referenceCamera == null)
            referenceCamera = Camera.main;
    }

    void Update() { OnFrame(); }
    void OnFrame()
    {
        if (topLeftCorner == null || bottomRightCorner == null)
            return;
        // Without a camera to project through, or one to set, the frame is
        // skipped.
        if (referenceCamera == null || ownCamera == null)
            return;
        Vector3 a = referenceCamera.WorldToScreenPoint(topLeftCorner.position);
        Vector3 b = referenceCamera.WorldToScreenPoint(bottomRightCorner.position);
        Rect r = ViewportOf(a, b, Screen.width, Screen.height);
        float size = sizeFactor * r.height;
        if (r != ownCamera.rect)
            ownCamera.rect = r;
        if (ownCamera.orthographicSize != size)
            ownCamera.orthographicSize = size;
    }
}
