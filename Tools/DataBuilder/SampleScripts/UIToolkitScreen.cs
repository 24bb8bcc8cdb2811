using System;
using System.Collections.Generic;
using KorvaEngine;

// A toolkit screen of the sample level: a button, a scroll list of 50 rows
// in a clipped window, a drop-down list and a text entry, drawn by a UI
// camera (one unit a pixel, origin at the screen's centre) and answering
// touches through their box colliders. It logs what the player does
// ("UIToolkitScreen <what>"). Places, in pixels from the top left: the
// button 160 x 50 at (120, 60), the list window 200 x 200 at (120, 300),
// the drop-down 160 x 40 at (120, 480), the entry 200 x 40 at (120, 720)
// (the left of the screen, clear of the level's own GUI). The button and
// the drop-down click with the sample content's click sound: the button
// when clicked, the drop-down when it opens and when an item is picked.
public class UIToolkitScreen : MonoBehaviour
{
    public const int Layer = 8;

    GameObject m_Root;
    UIImageAtlas m_Atlas;
    UIFontAsset m_Font;
    UIImageWidget m_ButtonImage;
    AudioClip m_Click;

    static UIImageAtlas.Region Region(string name, float x)
    {
        UIImageAtlas.Region r = new UIImageAtlas.Region();
        r.name = name;
        r.outerRect = new Rect(x, 0, 1, 1);
        r.innerRect = new Rect(x, 0, 1, 1);
        return r;
    }

    UIImageAtlas MakeAtlas()
    {
        Color[] colours = { Color.red, Color.green, Color.blue, new Color(0.9f, 0.9f, 0.2f, 1f), Color.white,
                            new Color(0.3f, 0.3f, 0.3f, 1f) };
        string[] names = { "red", "green", "blue", "yellow", "white", "grey" };
        Texture2D texture = new Texture2D(8, 1, TextureFormat.RGBA32, false);
        texture.filterMode = FilterMode.Point;
        for (int i = 0; i < 8; ++i)
            texture.SetPixel(i, 0, i < colours.Length ? colours[i] : Color.black);
        texture.Apply();
        Material material = new Material(Shader.Find("UI/Unlit Vertex Colour"));
        material.mainTexture = texture;
        UIImageAtlas atlas = new GameObject("Screen Atlas").AddComponent<UIImageAtlas>();
        atlas.SetMaterial(material);
        List<UIImageAtlas.Region> regions = new List<UIImageAtlas.Region>();
        for (int i = 0; i < names.Length; ++i)
            regions.Add(Region(names[i], i));
        atlas.SetRegions(regions);
        return atlas;
    }

    Vector3 At(float x, float y) { return new Vector3(x - Screen.width * 0.5f, Screen.height * 0.5f - y, 0f); }

    GameObject Control(string name, Transform parent, Vector3 position, float w, float h, string image)
    {
        GameObject go = new GameObject(name);
        go.layer = Layer;
        go.transform.parent = parent;
        go.transform.localPosition = position;
        BoxCollider box = go.AddComponent<BoxCollider>();
        box.size = new Vector3(w, h, 1f);
        UIImageWidget face = UIToolbox.CreateImage(go, m_Atlas, image);
        face.SetOrigin(UIWidget.Origin.Center);
        face.transform.localScale = new Vector3(w, h, 1f);
        return go;
    }

    UITextWidget Label(GameObject parent, string text, float x)
    {
        GameObject go = new GameObject(parent.name + " Label");
        go.layer = Layer;
        go.transform.parent = parent.transform;
        go.transform.localPosition = new Vector3(x, 0f, -1f);
        go.transform.localScale = new Vector3(20f, 20f, 1f);
        UITextWidget label = go.AddComponent<UITextWidget>();
        label.SetFont(m_Font);
        label.SetOrigin(UIWidget.Origin.Left);
        label.SetMaxLines(1);
        label.SetColor(Color.black);
        label.SetText(text);
        label.SetDepth(5);
        return label;
    }

    void Start()
    {
        foreach (Camera c in FindObjectsOfType<Camera>())
            c.cullingMask &= ~(1 << Layer);
        GameObject cameraObject = new GameObject("Screen Camera");
        cameraObject.transform.position = new Vector3(0f, 0f, -100f);
        Camera ui = cameraObject.AddComponent<Camera>();
        ui.orthographic = true;
        ui.orthographicSize = Screen.height * 0.5f;
        ui.nearClipPlane = 1f;
        ui.farClipPlane = 200f;
        ui.clearFlags = CameraClearFlags.SolidColor;
        ui.backgroundColor = Color.black;
        ui.cullingMask = 1 << Layer;
        ui.depth = 50f;
        cameraObject.AddComponent<UICamera>();

        m_Root = new GameObject("Screen Root");
        m_Root.layer = Layer;
        m_Root.AddComponent<UIWidgetPanel>();
        m_Atlas = MakeAtlas();
        m_Font = new GameObject("Screen Font").AddComponent<UIFontAsset>();
        m_Font.DynamicFont = (Font)Resources.Load("UIText/DejaVuSans");
        m_Font.DynamicSize = 20;

        GameObject button = Control("Play Button", m_Root.transform, At(120, 60), 160, 50, "red");
        m_ButtonImage = button.GetComponentInChildren<UIImageWidget>();
        m_Click = Resources.Load("UISounds/Click") as AudioClip;
        if (m_Click == null)
            Console.WriteLine("UIToolkitScreen has no click sound");
        button.AddComponent<UITriggerSound>().clip = m_Click;
        UIEventCallbacks.For(button).whenClicked += delegate(GameObject go) {
            m_ButtonImage.SetImageName("green");
            Console.WriteLine("UIToolkitScreen clicked " + go.name);
        };

        MakeList();

        GameObject drop = Control("Colour Choice", m_Root.transform, At(120, 480), 160, 40, "white");
        UIDropdownList list = drop.AddComponent<UIDropdownList>();
        list.itemAtlas = m_Atlas;
        list.itemFont = m_Font;
        list.panelImageName = "grey";
        list.markerImageName = "yellow";
        list.captionLabel = Label(drop, "", -70f);
        list.choices.AddRange(new string[] { "Red", "Green", "Blue" });
        list.onChoice.Add(delegate(string choice) { Console.WriteLine("UIToolkitScreen picked " + choice); });
        drop.AddComponent<UISavedChoice>();
        drop.AddComponent<UITriggerSound>().clip = m_Click;

        GameObject entryObject = Control("Name Entry", m_Root.transform, At(120, 720), 200, 40, "white");
        Label(entryObject, "Your name", -90f);
        UITextEntry entry = entryObject.AddComponent<UITextEntry>();
        entry.maxLength = 12;
        entry.activeColour = Color.black;
        UIInputFilter filter = entryObject.AddComponent<UIInputFilter>();
        filter.filterMode = UIInputFilter.Mode.PersonName;
        entry.submitCallback = delegate(string text) { Console.WriteLine("UIToolkitScreen entered " + text); };
    }

    void MakeList()
    {
        GameObject listObject = new GameObject("Row List");
        listObject.layer = Layer;
        listObject.transform.parent = m_Root.transform;
        listObject.transform.localPosition = At(120, 300);
        UIWidgetPanel panel = listObject.AddComponent<UIWidgetPanel>();
        panel.SetClipMode(UIBatchRenderer.ClipMode.HardClip);
        panel.SetClipRect(new Vector4(0f, 0f, 200f, 200f));
        for (int i = 0; i < 50; ++i)
        {
            GameObject row = Control("Row " + i, listObject.transform, new Vector3(0f, 80f - 40f * i, 0f), 200, 36,
                                     i % 2 == 0 ? "blue" : "yellow");
            row.AddComponent<UIScrollRelay>();
            int index = i;
            UIEventCallbacks.For(row).whenClicked += delegate(GameObject go) {
                Console.WriteLine("UIToolkitScreen row " + index);
            };
        }
        listObject.AddComponent<UIScrollArea>().axisWeights = new Vector3(0f, 1f, 1f);
    }

    void Update()
    {
        if (Time.frameCount % 30 == 0)
        {
            UIScrollArea area = FindObjectsOfType<UIScrollArea>()[0];
            Console.WriteLine("UIToolkitScreen frame " + Time.frameCount + " list at " +
                              area.Panel().GetClipRect().y.ToString("0"));
        }
    }
}
