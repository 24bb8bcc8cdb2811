using System;
using System.Collections.Generic;
using KorvaEngine;

// Runs the UI toolkit's image widgets in the player: an atlas made at run
// time (a 16 x 16 texture of four coloured quarters, named regions) drawn
// through a widget panel by an orthographic UI camera (one unit a pixel,
// origin at the screen's centre) as a plain image, a half-filled image, a
// quarter of a full sweep and a texture widget; and checks the atlas's
// forwarding chain, the widgets' lookup, fill and snapping rules, the
// flipbook's timing and the texture widget's material handling, one line
// each ("ImageWidgetProbe check <name>: ok" or "ImageWidgetProbe FAILED ...").
public class ImageWidgetProbe : MonoBehaviour
{
    public const int UILayer = 8;

    // Where the probe draws, in pixels from the screen's centre (x right,
    // y up): each picture is 100 x 80 pixels round its point.
    public static readonly Vector2 PlainAt = new Vector2(-240, 150);
    public static readonly Vector2 HalfFilledAt = new Vector2(0, 150);
    public static readonly Vector2 SweepAt = new Vector2(-120, -130);
    public static readonly Vector2 TextureAt = new Vector2(-240, -150);

    int m_Checks;
    int m_Failures;
    GameObject m_Root;
    UIImageAtlas m_Atlas;
    Texture2D m_Texture;
    UIImageWidget m_Plain;

    void Check(string name, bool ok, string detail)
    {
        ++m_Checks;
        if (ok)
            Console.WriteLine("ImageWidgetProbe check " + name + ": ok");
        else
        {
            ++m_Failures;
            Console.WriteLine("ImageWidgetProbe FAILED " + name + ": " + detail);
        }
    }

    static UIImageAtlas.Region Region(string name, float x, float y, float w, float h)
    {
        UIImageAtlas.Region r = new UIImageAtlas.Region();
        r.name = name;
        r.outerRect = new Rect(x, y, w, h);
        r.innerRect = new Rect(x, y, w, h);
        return r;
    }

    static Color Quarter(int x, int y)
    {
        // SetPixel rows count from the bottom: the upper rows are the top of
        // the image, where pixel rectangles start.
        bool top = y >= 8, left = x < 8;
        if (top)
            return left ? Color.red : Color.green;
        return left ? Color.blue : Color.white;
    }

    Material MakeMaterial()
    {
        m_Texture = new Texture2D(16, 16, TextureFormat.RGBA32, false);
        m_Texture.filterMode = FilterMode.Point;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                m_Texture.SetPixel(x, y, Quarter(x, y));
        m_Texture.Apply();
        Material material = new Material(
            "Shader \"ImageWidgetProbe/Vertex Colour\" { Properties { _MainTex (\"Texture\", 2D) = \"white\" {} } " +
            "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Lighting Off Cull Off ZWrite Off ZTest Always " +
            "Fog { Mode Off } Blend SrcAlpha OneMinusSrcAlpha BindChannels { Bind \"Vertex\", vertex " +
            "Bind \"Color\", color Bind \"TexCoord\", texcoord } SetTexture [_MainTex] { combine texture * primary } } } }");
        material.mainTexture = m_Texture;
        return material;
    }

    T AddWidget<T>(string name, Vector2 at, Vector3 scale) where T : UIWidget
    {
        GameObject go = new GameObject(name);
        go.layer = UILayer;
        go.transform.parent = m_Root.transform;
        go.transform.localPosition = new Vector3(at.x, at.y, 0f);
        go.transform.localScale = scale;
        return go.AddComponent<T>();
    }

    UIImageAtlas MakeAtlas(string name, Material material, List<UIImageAtlas.Region> regions)
    {
        GameObject go = new GameObject(name);
        UIImageAtlas atlas = go.AddComponent<UIImageAtlas>();
        if (material != null)
            atlas.SetMaterial(material);
        if (regions != null)
            atlas.SetRegions(regions);
        return atlas;
    }

    void Start()
    {
        Camera main = Camera.main;
        if (main != null)
            main.cullingMask &= ~(1 << UILayer);
        GameObject cameraObject = new GameObject("UI Camera");
        cameraObject.layer = UILayer;
        cameraObject.transform.position = new Vector3(0f, 0f, -100f);
        Camera ui = cameraObject.AddComponent<Camera>();
        ui.orthographic = true;
        ui.orthographicSize = Screen.height * 0.5f;
        ui.nearClipPlane = 1f;
        ui.farClipPlane = 200f;
        ui.clearFlags = CameraClearFlags.Depth;
        ui.cullingMask = 1 << UILayer;
        ui.depth = 50f;
        // The toolkit finds the camera of a layer through its UI cameras.
        cameraObject.AddComponent<UICamera>();

        m_Root = new GameObject("UI Root");
        m_Root.layer = UILayer;
        m_Root.AddComponent<UIWidgetPanel>();

        List<UIImageAtlas.Region> regions = new List<UIImageAtlas.Region>();
        regions.Add(Region("red", 0, 0, 8, 8));
        regions.Add(Region("green", 8, 0, 8, 8));
        regions.Add(Region("blue", 0, 8, 8, 8));
        regions.Add(Region("white", 8, 8, 8, 8));
        regions.Add(Region("b_2", 0, 0, 2, 2));
        regions.Add(Region("b_10", 0, 0, 2, 2));
        regions.Add(Region("b_1", 0, 0, 2, 2));
        m_Atlas = MakeAtlas("Probe Atlas", MakeMaterial(), regions);

        // The pictures. The plain image draws through an atlas that forwards
        // to the real one.
        UIImageAtlas forwarder = MakeAtlas("Forwarding Atlas", null, null);
        forwarder.SetForwardTo(m_Atlas);
        m_Plain = AddWidget<UIImageWidget>("Plain Image", PlainAt, new Vector3(100, 80, 1));
        m_Plain.SetAtlas(forwarder);
        m_Plain.SetImageName("red");
        UIPartialImage half = AddWidget<UIPartialImage>("Half Filled", HalfFilledAt, new Vector3(100, 80, 1));
        half.SetAtlas(m_Atlas);
        half.SetImageName("green");
        half.SetFillMode(UIImageWidget.FillMode.Horizontal);
        half.SetFillRatio(0.5f);
        UIPartialImage sweep = AddWidget<UIPartialImage>("Sweep", SweepAt, new Vector3(100, 80, 1));
        sweep.SetAtlas(m_Atlas);
        sweep.SetImageName("white");
        sweep.SetFillRatio(0.25f);
        UITextureWidget texture = AddWidget<UITextureWidget>("Texture", TextureAt, new Vector3(100, 80, 1));
        texture.SetShader(m_Atlas.Material.shader);
        texture.SetTexRect(new Rect(0f, 0f, 0.5f, 0.5f));
        texture.SetTexture(m_Texture);

        CheckAtlas();
        CheckTextureWidget();
        CheckFlipbook();
    }

    // Saved data can hold a loop of three atlases (the setter never makes
    // one): every setter then acts on the one atlas where the walk stops
    // instead of forwarding round the loop for ever.
    void CheckStoredAtlasLoop()
    {
        UIImageAtlas d = MakeAtlas("D", null, null);
        UIImageAtlas e = MakeAtlas("E", null, null);
        UIImageAtlas g = MakeAtlas("G", null, null);
        System.Reflection.FieldInfo link = typeof(UIImageAtlas).GetField(
            "m_ForwardTo", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
        link.SetValue(d, e);
        link.SetValue(e, g);
        link.SetValue(g, d);
        float scale = 2f;
        d.SetPixelScale(scale);
        Material material = new Material(m_Atlas.Material);
        d.SetMaterial(material);
        d.SetUnits(UIImageAtlas.RectUnits.InTextureSpace);
        Check("a saved loop of three atlases is set on the atlas where it stops",
              d.Target == g && d.PixelScale == 2f && d.Material == material &&
                  d.Units == UIImageAtlas.RectUnits.InTextureSpace,
              "D's target " + d.Target + ", scale " + d.PixelScale + ", units " + d.Units);
        link.SetValue(g, null);
    }

    void CheckAtlas()
    {
        UIImageAtlas a = MakeAtlas("A", null, null);
        UIImageAtlas b = MakeAtlas("B", null, new List<UIImageAtlas.Region> { Region("only in b", 0, 0, 1, 1) });
        UIImageAtlas c = MakeAtlas("C", null, null);
        a.SetForwardTo(b);
        Check("forwarded lookup", a.FindRegion("only in b") != null, "A forwards to B but does not find B's region");
        float big = 10f, small = 0.1f;
        a.SetPixelScale(big);
        Check("forwarded pixel scale kept within 4", b.PixelScale == 4f, "B's pixel scale is " + b.PixelScale);
        a.SetPixelScale(small);
        Check("pixel scale kept within 0.25", b.PixelScale == 0.25f, "B's pixel scale is " + b.PixelScale);
        a.SetForwardTo(a);
        Check("forwarding to itself ends the forwarding", a.ForwardTo == null, "A still forwards");
        b.SetForwardTo(a);
        a.SetForwardTo(b);
        Check("two atlases never forward to each other", a.ForwardTo == b && b.ForwardTo == null,
              "A -> " + a.ForwardTo + ", B -> " + b.ForwardTo);
        // A -> B -> C, then C -> A would close a loop of three.
        b.SetForwardTo(c);
        c.SetForwardTo(a);
        bool noLoop = c.ForwardTo == a && a.ForwardTo == b && b.ForwardTo == null;
        Check("a chain of three never loops", noLoop,
              "A -> " + a.ForwardTo + ", B -> " + b.ForwardTo + ", C -> " + c.ForwardTo);
        if (noLoop)
            Check("queries end on the chain's end", c.FindRegion("only in b") != null && c.Target == b,
                  "C's target is " + c.Target);
        CheckStoredAtlasLoop();

        List<string> exact = m_Atlas.RegionNames("RED");
        Check("a name equal ignoring case matches alone", exact.Count == 1 && exact[0] == "red",
              string.Join(",", exact.ToArray()));
        List<string> words = m_Atlas.RegionNames("B 1");
        Check("every word must match, in stored order",
              words.Count == 2 && words[0] == "b_10" && words[1] == "b_1", string.Join(",", words.ToArray()));

        // The first material of an atlas is tested like every later one.
        Material premultiplied = new Material(
            "Shader \"ImageWidgetProbe/Premultiplied Colour\" { SubShader { Pass { Blend One OneMinusSrcAlpha " +
            "SetTexture [_MainTex] { combine texture * primary } } } }");
        UIImageAtlas pma = MakeAtlas("Premultiplied", premultiplied, null);
        Check("a premultiplied first material is seen", pma.IsPremultiplied && !m_Atlas.IsPremultiplied,
              "premultiplied " + pma.IsPremultiplied + ", plain " + m_Atlas.IsPremultiplied);
        UITextureWidget pmaTexture = AddWidget<UITextureWidget>("Premultiplied Texture", new Vector2(600, 600), Vector3.one);
        pmaTexture.SetShader(premultiplied.shader);
        pmaTexture.SetTexture(m_Texture);
        bool direct = pmaTexture.IsPremultiplied();
        // Without a material the widget makes its own again, lazily.
        pmaTexture.SetMaterial(null);
        bool remade = pmaTexture.GetMaterial() != null && pmaTexture.HasOwnMaterial();
        Check("a texture widget's own material with a premultiplied shader is seen",
              direct && remade && pmaTexture.IsPremultiplied(),
              "given " + direct + ", remade " + remade + ", then " + pmaTexture.IsPremultiplied());
        pmaTexture.gameObject.SetActive(false);

        UIImageAtlas bare = MakeAtlas("No Texture", null, new List<UIImageAtlas.Region> { Region("r", 1, 2, 3, 4) });
        bare.SetUnits(UIImageAtlas.RectUnits.InTextureSpace);
        Check("units need a texture", bare.Units == UIImageAtlas.RectUnits.InPixels &&
                                          bare.Regions[0].outerRect == new Rect(1, 2, 3, 4),
              "units " + bare.Units + ", rectangle " + bare.Regions[0].outerRect);

        UIImageAtlas converted = MakeAtlas("Converted", m_Atlas.Material,
                                           new List<UIImageAtlas.Region> { Region("r", 4, 8, 4, 8) });
        converted.SetUnits(UIImageAtlas.RectUnits.InTextureSpace);
        Rect uv = converted.Regions[0].outerRect;
        // Pixels 4..8 across and 8..16 down of 16: u 0.25..0.5, v 0..0.5.
        Check("pixel rectangles become texture coordinates", uv == new Rect(0.25f, 0f, 0.25f, 0.5f), uv.ToString());
        converted.SetUnits(UIImageAtlas.RectUnits.InPixels);
        Check("and back", converted.Regions[0].outerRect == new Rect(4, 8, 4, 8),
              converted.Regions[0].outerRect.ToString());
    }

    void CheckTextureWidget()
    {
        UITextureWidget w = AddWidget<UITextureWidget>("Texture Checks", new Vector2(600, 600), Vector3.one);
        Check("a texture widget shows the whole texture", w.GetTexRect() == new Rect(0, 0, 1, 1),
              w.GetTexRect().ToString());
        w.SetShader(m_Atlas.Material.shader);
        w.SetTexture(m_Texture);
        Material first = w.GetMaterial();
        Texture2D other = new Texture2D(256, 128, TextureFormat.RGBA32, false);
        w.SetTexture(other);
        Check("a second texture reuses the material", w.GetMaterial() == first && first.mainTexture == other &&
                                                          w.HasOwnMaterial(),
              "material " + w.GetMaterial() + ", texture " + first.mainTexture);
        w.SetTexRect(new Rect(0f, 0f, 0.5f, 1f));
        w.SnapToPixels();
        Vector3 scale = w.transform.localScale;
        Check("snapping takes the shown part's size", scale == new Vector3(128, 128, 1), scale.ToString());
        w.SetMaterial(new Material(first));
        Check("another material drops the widget's own", !w.HasOwnMaterial(), "it still has its own");
    }

    void CheckFlipbook()
    {
        GameObject go = new GameObject("Flipbook");
        UIImageWidget image = go.AddComponent<UIImageWidget>();
        image.SetAtlas(m_Atlas);
        Check("an unnamed widget takes the atlas's first image", image.GetImageName() == "red", image.GetImageName());
        image.SetImageName("blue");
        UIImageFlipbook book = go.AddComponent<UIImageFlipbook>();
        book.SetRegionPrefix("b_");
        List<string> frames = book.FrameNames();
        Check("frames in string order", string.Join(",", frames.ToArray()) == "b_1,b_10,b_2",
              string.Join(",", frames.ToArray()));
        float dt = 0.02f;
        book.Advance(dt);
        bool firstHeld = book.FrameIndex == 0 && image.GetImageName() == "blue";
        book.Advance(dt);
        Check("at 30 frames a second and 0.02 s the frame changes on the second update",
              firstHeld && book.FrameIndex == 1 && image.GetImageName() == "b_10" &&
                  Mathf.Abs(book.Elapsed - (0.04f - 1f / 30f)) < 1e-4f,
              "frame " + book.FrameIndex + ", image " + image.GetImageName() + ", carried " + book.Elapsed);
        book.Advance(1f);
        Check("a long frame advances one frame", book.FrameIndex == 2, "frame " + book.FrameIndex);
        book.SetRepeats(false);
        book.Advance(1f);
        Check("a non-looping flipbook stops after its last frame",
              !book.IsPlaying() && book.FrameIndex == 0 && image.GetImageName() == "b_2",
              "playing " + book.IsPlaying() + ", frame " + book.FrameIndex + ", image " + image.GetImageName());
        book.Restart();
        Check("restarting shows the first frame", book.IsPlaying() && image.GetImageName() == "b_1",
              image.GetImageName());

        // The same prefix again keeps the list (a region added since is not
        // picked up); a prefix of one region has nothing to advance.
        m_Atlas.Regions.Add(Region("b_3", 0, 0, 2, 2));
        book.SetRegionPrefix("b_");
        bool kept = book.FrameCount == 3;
        m_Atlas.Regions.RemoveAt(m_Atlas.Regions.Count - 1);
        book.SetRegionPrefix("white");
        book.Restart();
        book.Advance(1f);
        Check("the same prefix keeps the list, one frame never advances",
              kept && book.FrameCount == 1 && book.FrameIndex == 0 && image.GetImageName() == "white",
              "kept " + kept + ", frames " + book.FrameCount + ", image " + image.GetImageName());
    }

    void CheckWidgets()
    {
        // The panel rebuilt the plain image in the last frame: it is clean.
        bool wasClean = !m_Plain.IsDirty;
        m_Plain.SetImageName("red");
        Check("the same name changes nothing", wasClean && !m_Plain.IsDirty, "dirty " + m_Plain.IsDirty);
        Rect before = m_Plain.GetFullTexRect();
        m_Plain.SetImageName("not in the atlas");
        Check("an unknown name keeps the last image", !m_Plain.HasSprite() && m_Plain.GetFullTexRect() == before,
              m_Plain.GetFullTexRect().ToString());
        m_Plain.SetImageName("red");

        GameObject go = new GameObject("Widget Checks");
        go.layer = UILayer;
        UIImageWidget w = go.AddComponent<UIImageWidget>();
        w.SetAtlas(m_Atlas);
        float over = 1.5f, under = -0.2f;
        w.SetFillRatio(over);
        bool clampedHigh = w.GetFillRatio() == 1f;
        w.SetFillRatio(under);
        Check("fill ratios are kept within 0 and 1", clampedHigh && w.GetFillRatio() == 0f, w.GetFillRatio().ToString());

        UITiledImage tiled = go.AddComponent<UITiledImage>();
        Check("a tiled image is tiled and has no border",
              tiled.GetImageType() == UIImageWidget.ImageType.Tiled && !tiled.HasBorder(), tiled.GetImageType().ToString());

        // A 30 x 31 pixel region at pixel scale 1 and the centre origin.
        UIImageAtlas odd = MakeAtlas("Odd Sizes", m_Atlas.Material,
                                     new List<UIImageAtlas.Region> { Region("odd", 0, 0, 30, 31) });
        UIImageWidget plain = AddWidget<UIImageWidget>("Snapped", new Vector2(0, 0), new Vector3(3, 3, 3));
        plain.SetAtlas(odd);
        plain.transform.localPosition = new Vector3(10.3f, -7.6f, 0.4f);
        plain.SnapToPixels();
        Check("plain snapping takes the region's size and puts odd centred sides on half pixels",
              plain.transform.localScale == new Vector3(30, 31, 1) &&
                  plain.transform.localPosition == new Vector3(10f, -7.5f, 0f),
              "scale " + plain.transform.localScale + ", position " + plain.transform.localPosition);

        UIImageAtlas.Region framed = Region("framed", 0, 0, 16, 16);
        framed.innerRect = new Rect(2, 3, 10, 8);
        UIImageAtlas frames = MakeAtlas("Frames", m_Atlas.Material, new List<UIImageAtlas.Region> { framed });
        UINineSliceImage nine = AddWidget<UINineSliceImage>("Nine", new Vector2(0, 0), new Vector3(101, 37, 5));
        nine.SetAtlas(frames);
        Vector4 border = nine.GetBorder();
        Check("nine-slice borders: left, top, right, bottom", border == new Vector4(2, 3, 4, 5), border.ToString());
        nine.SnapToPixels();
        Check("nine-slice snapping rounds halves to even sizes", nine.transform.localScale == new Vector3(100, 36, 1),
              nine.transform.localScale.ToString());

        UIImageWidget made = UIToolbox.CreateImage(m_Root, frames, "framed");
        UIImageWidget flat = UIToolbox.CreateImage(m_Root, m_Atlas, "white");
        Check("the toolbox makes bordered regions nine-sliced",
              made.GetImageType() == UIImageWidget.ImageType.NineSlice && made.GetImageName() == "framed" &&
                  flat.GetImageType() == UIImageWidget.ImageType.Plain && flat.GetImageName() == "white" &&
                  flat.gameObject.layer == UILayer,
              made.GetImageType() + " " + made.GetImageName() + ", " + flat.GetImageType() + " " + flat.GetImageName());
        made.gameObject.SetActive(false);
        flat.gameObject.SetActive(false);
    }

    int m_Updates;

    void Update()
    {
        if (++m_Updates != 3)
            return;
        CheckWidgets();
        Console.WriteLine("ImageWidgetProbe checks done: " + m_Checks + ", failed: " + m_Failures);
    }
}
