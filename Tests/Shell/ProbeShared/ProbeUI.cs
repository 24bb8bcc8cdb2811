using KorvaEngine;

// The probes' UI root: the screen scaler with a UI camera that draws over the
// level (the root's scale makes one unit below it one virtual pixel under an
// orthographic size of 1). The level's own camera draws nothing: the probes
// read the screens, not the level's scene, whose drawing was most of each
// frame's time.
public static class ProbeUI
{
    public static void MakeRoot()
    {
        Camera main = Camera.main;
        if (main != null)
            main.cullingMask = 0;
        GameObject root = new GameObject("UI Root");
        root.AddComponent<UIScreenScaler>();
        GameObject cameraObject = new GameObject("UI Camera");
        cameraObject.transform.parent = root.transform;
        Camera ui = cameraObject.AddComponent<Camera>();
        ui.orthographic = true;
        ui.orthographicSize = 1f;
        ui.clearFlags = CameraClearFlags.Depth;
        ui.depth = 50f;
        cameraObject.AddComponent<UICamera>();
    }
}
