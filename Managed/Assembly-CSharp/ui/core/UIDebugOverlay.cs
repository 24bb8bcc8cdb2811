using System.Collections.Generic;
using KorvaEngine;
using Object = KorvaEngine.Object;

// Shows the toolkit's diagnostic lines on screen while the game runs (where
// no console is visible) and draws bounds as debug lines. The first line
// logged in play mode creates its one object, which survives level loads.
public class UIDebugOverlay : MonoBehaviour
{
    public const string ObjectName = "_UIDebugOverlay";
    // At most this many lines are kept, the oldest dropped first.
    public const int MaxLines = 21;

    static readonly List<string> s_Lines = new List<string>();
    static UIDebugOverlay s_Instance;

    public static List<string> Lines { get { return s_Lines; } }

    public static UIDebugOverlay Instance { get { return s_Instance; } }

    public static void Log(string text)
    {
        if (!Application.isPlaying)
        {
            Debug.Log(text);
            return;
        }
        if (s_Lines.Count > MaxLines - 1)
            s_Lines.RemoveAt(0);
        s_Lines.Add(text);
        if (s_Instance == null)
        {
            GameObject go = new GameObject(ObjectName);
            s_Instance = go.AddComponent<UIDebugOverlay>();
            Object.DontDestroyOnLoad(go);
        }
    }

    public static void DrawBounds(Bounds b)
    {
        Vector3 c = b.center;
        Vector3 min = b.center - b.extents;
        Vector3 max = b.center + b.extents;
        Color red = Color.red;
        Debug.DrawLine(new Vector3(min.x, min.y, c.z), new Vector3(max.x, min.y, c.z), red);
        Debug.DrawLine(new Vector3(min.x, min.y, c.z), new Vector3(min.x, max.y, c.z), red);
        Debug.DrawLine(new Vector3(max.x, min.y, c.z), new Vector3(max.x, max.y, c.z), red);
        Debug.DrawLine(new Vector3(min.x, max.y, c.z), new Vector3(max.x, max.y, c.z), red);
    }

    public void DrawLines()
    {
        for (int i = 0; i < s_Lines.Count; ++i)
            AutoLayout.PlaceLabel(s_Lines[i]);
    }

    void OnGUI() { DrawLines(); }
}
