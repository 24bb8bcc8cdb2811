using System;
using System.Collections;
using System.Collections.Generic;
using KorvaEngine;

// Refills the dynamic font's texture while labels of two font assets (32
// and 16 pixels, one engine font) are shown, and compares the texture
// coordinates each label holds and its panel draws with the same label laid
// out afresh: a refill by a label of a panel that fills after the labels'
// panel, a refill by a label of the labels' own panel, and a label whose
// object is inactive during a refill and shown afterwards.
public class GlyphRefillProbe : MonoBehaviour
{
    public const int UILayer = 8;

    UIWidgetPanel m_First;
    UIWidgetPanel m_Second;
    UIFontAsset m_Large;
    UITextWidget m_Title;
    UITextWidget m_Level;
    UITextWidget m_Hidden;
    UITextWidget m_SameFiller;
    UITextWidget m_OtherFiller;
    UIFontAsset m_FillerA;
    UIFontAsset m_FillerB;
    string m_Many;

    static UIFontAsset DynamicFont(string name, int size)
    {
        UIFontAsset font = new GameObject(name).AddComponent<UIFontAsset>();
        font.DynamicFont = (Font)Resources.Load("UIText/DejaVuSans");
        font.DynamicSize = size;
        return font;
    }

    static UITextWidget Label(Transform parent, string name, UIFontAsset font, string text, int depth, float y)
    {
        GameObject go = new GameObject(name);
        go.layer = UILayer;
        go.transform.parent = parent;
        UITextWidget label = go.AddComponent<UITextWidget>();
        label.SetOrigin(UIWidget.Origin.TopLeft);
        label.SetFont(font);
        label.SnapToPixels();
        label.SetDepth(depth);
        label.transform.localPosition = new Vector3(-280f, y, 0f);
        label.SetText(text);
        return label;
    }

    static UIWidgetPanel Panel(Transform root, string name)
    {
        GameObject go = new GameObject(name);
        go.layer = UILayer;
        go.transform.parent = root;
        go.transform.localScale = Vector3.one;
        return go.AddComponent<UIWidgetPanel>();
    }

    void Start()
    {
        foreach (Camera c in FindObjectsOfType<Camera>())
            c.cullingMask &= ~(1 << UILayer);
        GameObject cameraObject = new GameObject("UI Camera");
        cameraObject.transform.position = new Vector3(0f, 0f, -10f);
        Camera ui = cameraObject.AddComponent<Camera>();
        ui.orthographic = true;
        ui.orthographicSize = 1f;
        ui.nearClipPlane = 0.1f;
        ui.farClipPlane = 100f;
        ui.depth = 50f;
        ui.clearFlags = CameraClearFlags.Depth;
        ui.cullingMask = 1 << UILayer;
        cameraObject.AddComponent<UICamera>();

        GameObject rootObject = new GameObject("UI Root");
        rootObject.layer = UILayer;
        float unit = 2f / Screen.height;
        rootObject.transform.localScale = new Vector3(unit, unit, unit);
        Transform root = rootObject.transform;
        m_First = Panel(root, "First Panel");
        m_Second = Panel(root, "Second Panel");

        m_Large = DynamicFont("Large Font", 32);
        UIFontAsset small = DynamicFont("Small Font", 16);
        // Two sizes near the largest, so that each refill case asks for
        // glyphs the texture does not hold.
        m_FillerA = DynamicFont("Filler Font A", 128);
        m_FillerB = DynamicFont("Filler Font B", 127);
        System.Text.StringBuilder many = new System.Text.StringBuilder();
        for (char c = '!'; c <= '~'; ++c)
            many.Append(c);
        for (char c = (char)0xC0; c <= (char)0xFF; ++c)
            many.Append(c);
        m_Many = many.ToString();

        m_Title = Label(m_First.transform, "Title", m_Large, "Friend requests", 1, 200f);
        m_Level = Label(m_First.transform, "Level", small, "Level 18", 2, 150f);
        m_Hidden = Label(m_First.transform, "Accept", m_Large, "Accept", 3, 100f);
        m_Hidden.gameObject.SetActive(false);
        m_SameFiller = Label(m_First.transform, "Same Panel Filler", m_FillerB, "", 9, -100f);
        m_OtherFiller = Label(m_Second.transform, "Other Panel Filler", m_FillerA, "", 1, -100f);
        StartCoroutine(Run());
    }

    static IEnumerator Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            yield return null;
    }

    Vector2 GlyphPlace(char c)
    {
        CharacterInfo info;
        m_Large.DynamicFont.GetCharacterInfo(c, out info, m_Large.DynamicSize);
        return new Vector2(info.uv.x, info.uv.y);
    }

    // Whether the label's stored geometry has the texture coordinates of the
    // same label laid out now.
    static bool HoldsFreshGlyphs(UITextWidget label, List<Vector2> fresh)
    {
        GrowList<Vector3> verts = new GrowList<Vector3>();
        GrowList<Vector2> uvs = new GrowList<Vector2>();
        GrowList<Color32> colours = new GrowList<Color32>();
        label.FillGeometry(verts, uvs, colours);
        for (int i = 0; i < uvs.count; ++i)
            fresh.Add(uvs[i]);
        GrowList<Vector2> held = label.FillBuffer.uvs;
        if (uvs.count == 0 || held.count != uvs.count)
            return false;
        for (int i = 0; i < uvs.count; ++i)
            if (held[i] != uvs[i])
                return false;
        return true;
    }

    static int Order(Vector2 a, Vector2 b)
    {
        int x = a.x.CompareTo(b.x);
        return x != 0 ? x : a.y.CompareTo(b.y);
    }

    // Whether the first panel's batches draw exactly the fresh coordinates.
    bool DrawsFresh(List<Vector2> fresh)
    {
        List<Vector2> drawn = new List<Vector2>();
        GrowList<UIBatchRenderer> batches = m_First.GetBatches();
        for (int i = 0; i < batches.count; ++i)
            if (batches[i] != null && batches[i].CurrentMesh != null)
                drawn.AddRange(batches[i].CurrentMesh.uv);
        if (drawn.Count != fresh.Count)
            return false;
        drawn.Sort(Order);
        fresh.Sort(Order);
        for (int i = 0; i < drawn.Count; ++i)
            if (drawn[i] != fresh[i])
                return false;
        return true;
    }

    void Report(string name, bool refilled, params UITextWidget[] labels)
    {
        List<Vector2> fresh = new List<Vector2>();
        System.Text.StringBuilder line = new System.Text.StringBuilder("GlyphRefillProbe " + name + ": refilled " + refilled);
        foreach (UITextWidget label in labels)
            line.Append(", " + label.name + " " + HoldsFreshGlyphs(label, fresh));
        // The filler's own quads are drawn by the first panel too.
        if (m_SameFiller.Text.Length > 0)
            HoldsFreshGlyphs(m_SameFiller, fresh);
        line.Append(", drawn " + DrawsFresh(fresh));
        Console.WriteLine(line.ToString());
    }

    IEnumerator Run()
    {
        yield return StartCoroutine(Frames(3));

        // The labels' panel has filled this frame's batches when a label of
        // another panel refills the texture.
        Vector2 before = GlyphPlace('F');
        m_First.LateRefresh();
        m_OtherFiller.SetText(m_Many);
        m_Second.LateRefresh();
        Report("earlier panel", GlyphPlace('F') != before, m_Title, m_Level);
        yield return StartCoroutine(Frames(2));
        m_OtherFiller.SetText("");
        yield return StartCoroutine(Frames(2));

        // A label after them in their own panel refills it.
        before = GlyphPlace('F');
        m_SameFiller.SetText(m_Many);
        m_First.LateRefresh();
        Report("same panel", GlyphPlace('F') != before, m_Title, m_Level);
        yield return StartCoroutine(Frames(2));
        m_SameFiller.SetText("");
        yield return StartCoroutine(Frames(2));

        // A label inactive during a refill, shown afterwards.
        before = GlyphPlace('F');
        m_OtherFiller.SetText(m_Many);
        yield return null;
        bool refilled = GlyphPlace('F') != before;
        m_OtherFiller.SetText("");
        m_Hidden.gameObject.SetActive(true);
        yield return StartCoroutine(Frames(2));
        Report("shown after", refilled, m_Hidden, m_Title, m_Level);
    }
}
