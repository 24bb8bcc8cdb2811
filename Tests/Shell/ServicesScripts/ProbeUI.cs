using KorvaEngine;

// The probes' UI root: the screen scaler with a UI camera that draws over the
// level (the root's scale makes one unit below it one virtual pixel under an
// orthographic size of 1).
public static class ProbeUI
{
    public static void MakeRoot()
    {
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
