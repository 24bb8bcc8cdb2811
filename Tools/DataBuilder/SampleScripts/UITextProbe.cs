using System;
using System.Collections.Generic;
using System.Reflection;
using KorvaEngine;

// Runs the UI toolkit's fonts and labels in the player: a dynamic-font label
// with colour codes and an outline, a bitmap-font label made from the data
// builder's glyph sheet, a localised label that the text catalog relabels
// when the language switches (to German, then to Hebrew, shaped right to
// left), a symbol resolved from an atlas region, and a replacement-font cycle
// that is refused.
public class UITextProbe : MonoBehaviour
{
    public const int UILayer = 8;

    UITextCatalog m_Catalog;
    UITextWidget m_Dynamic;
    UITextWidget m_Pixel;
    UITextWidget m_Localized;
    UITextEntry m_Entry;
    UITextWidget m_EntryLabel;
    UIFontAsset m_SymbolFont;
    Transform m_Root;
    GameObject m_SecondCatalog;

    // One unit below the root is one screen pixel; the labels hang from the
    // top left. The screen reports its final size from the first frame on.
    void Place()
    {
        float unit = 2f / Screen.height;
        m_Root.localScale = new Vector3(unit, unit, unit);
        float left = -Screen.width / 2f + 20f, top = Screen.height / 2f - 20f;
        m_Dynamic.transform.localPosition = new Vector3(left, top, 0f);
        m_Pixel.transform.localPosition = new Vector3(left, top - 60f, 0f);
        m_Localized.transform.localPosition = new Vector3(left, top - 160f, 0f);
    }

    // The data builder's glyph table: "size", "texture", "glyph" and "kern" lines.
    static UIBitmapFontData ReadGlyphTable(string table)
    {
        UIBitmapFontData data = new UIBitmapFontData();
        string[] lines = table.Split('\n');
        for (int i = 0; i < lines.Length; ++i)
        {
            string[] f = lines[i].Split(' ');
            if (f[0] == "size")
                data.fontSize = int.Parse(f[2]);
            else if (f[0] == "texture")
            {
                data.textureWidth = int.Parse(f[1]);
                data.textureHeight = int.Parse(f[2]);
            }
            else if (f[0] == "glyph")
            {
                BMGlyph g = data.GetGlyph(int.Parse(f[1]), true);
                g.rectX = int.Parse(f[2]);
                g.rectY = int.Parse(f[3]);
                g.rectWidth = int.Parse(f[4]);
                g.rectHeight = int.Parse(f[5]);
                g.drawOffsetX = int.Parse(f[6]);
                g.drawOffsetY = int.Parse(f[7]);
                g.advanceX = int.Parse(f[8]);
            }
            else if (f[0] == "kern")
                data.GetGlyph(int.Parse(f[2]), true).SetKerning(int.Parse(f[1]), int.Parse(f[3]));
        }
        return data;
    }

    static UIFontAsset PixelFont(string name)
    {
        GameObject holder = new GameObject(name);
        UIFontAsset font = holder.AddComponent<UIFontAsset>();
        UIBitmapFontData read = ReadGlyphTable(((TextAsset)Resources.Load("UIText/PixelFontGlyphs")).text);
        UIBitmapFontData data = font.GetBitmapFont();
        data.fontSize = read.fontSize;
        data.textureWidth = read.textureWidth;
        data.textureHeight = read.textureHeight;
        data.glyphList.AddRange(read.glyphList);
        font.SetMaterial((Material)Resources.Load("UIText/PixelFontMaterial"));
        return font;
    }

    UITextWidget Label(Transform root, string name, UIFontAsset font)
    {
        GameObject go = new GameObject(name);
        go.layer = UILayer;
        go.transform.parent = root;
        UITextWidget label = go.AddComponent<UITextWidget>();
        label.SetOrigin(UIWidget.Origin.TopLeft);
        label.SetFont(font);
        label.SnapToPixels();
        return label;
    }

    static string Quads(UITextWidget label, out GrowList<Color32> colours)
    {
        GrowList<Vector3> verts = new GrowList<Vector3>();
        GrowList<Vector2> uvs = new GrowList<Vector2>();
        colours = new GrowList<Color32>();
        label.FillGeometry(verts, uvs, colours);
        return (verts.count / 4).ToString();
    }

    void Start()
    {
        PlayerPrefs.DeleteKey(UITextCatalog.LanguageKey);
        GameConfig.Instance.localeCode1 = GameConfig.DefaultLocale;

        // The UI camera draws layer 8 on top of the level, one unit per pixel
        // below the root.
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
        // The toolkit finds the camera of a layer through its UI cameras.
        cameraObject.AddComponent<UICamera>();

        GameObject rootObject = new GameObject("UI Root");
        rootObject.layer = UILayer;
        // Clamped to the screen's own height, the scaler keeps one unit a
        // pixel below the root.
        rootObject.AddComponent<UIScreenScaler>().mode = UIScreenScaler.Mode.ScreenClamped;
        rootObject.AddComponent<UIWidgetPanel>();
        Transform root = rootObject.transform;
        m_Root = root;

        UIFontAsset dynamicFont = new GameObject("Body Font").AddComponent<UIFontAsset>();
        dynamicFont.DynamicFont = (Font)Resources.Load("UIText/DejaVuSans");
        dynamicFont.DynamicSize = 32;
        m_Dynamic = Label(root, "Coloured Label", dynamicFont);
        m_Dynamic.SetEffectStyle(UITextEffect.Outline);
        m_Dynamic.EffectColor = Color.black;
        m_Dynamic.SetText("[FF2020]RED[-] and [20FF20]GREEN[-]");

        UIFontAsset pixelFont = PixelFont("Pixel Font");
        m_Pixel = Label(root, "Pixel Label", pixelFont);
        m_Pixel.LineWidth = 120;
        m_Pixel.SetText("Pixel font wraps here");

        m_Catalog = UITextCatalog.Instance;
        // A second catalog removes its own game object when it wakes.
        m_SecondCatalog = new GameObject("Second Catalog");
        m_SecondCatalog.AddComponent<UITextCatalog>();
        m_Localized = Label(root, "Localised Label", dynamicFont);
        m_Localized.SetText("Greeting");
        m_Localized.gameObject.AddComponent<UILocalizedText>();
        // A text entry's label: the localised text becomes the entry's
        // default text and leaves what the player typed.
        m_EntryLabel = Label(root, "Entry Label", dynamicFont);
        m_EntryLabel.SetText("Greeting");
        m_Entry = m_EntryLabel.gameObject.AddComponent<UITextEntry>();
        m_Entry.label = m_EntryLabel;
        m_EntryLabel.gameObject.AddComponent<UILocalizedText>();

        // A symbol over a 10 x 12 pixel region whose margins put its offsets
        // and advance on halves: 0.25 x 10 = 2.5 and 0.125 x 12 = 1.5 go to
        // the even 2 and 2; the advance 10 + 0.375 x 10 = 13.75 becomes 14.
        GameObject atlasObject = new GameObject("Symbol Atlas");
        UIImageAtlas atlas = atlasObject.AddComponent<UIImageAtlas>();
        atlas.SetMaterial((Material)Resources.Load("UIText/PixelFontMaterial"));
        UIImageAtlas.Region sheet = new UIImageAtlas.Region();
        sheet.name = "sheet";
        sheet.outerRect = new Rect(0f, 0f, atlas.Texture.width, atlas.Texture.height);
        UIImageAtlas.Region smile = new UIImageAtlas.Region();
        smile.name = "smile";
        smile.outerRect = new Rect(1f, 1f, 10f, 12f);
        smile.marginLeft = 0.25f;
        smile.marginRight = 0.125f;
        smile.marginTop = 0.125f;
        atlas.SetRegions(new List<UIImageAtlas.Region> { sheet, smile });
        m_SymbolFont = PixelFont("Symbol Font");
        m_SymbolFont.SpriteName = "sheet";
        m_SymbolFont.SetAtlas(atlas);
        m_SymbolFont.DefineSymbol(":)", "smile");
        Place();
        UIFontSymbol symbol = m_SymbolFont.SymbolAt(":)", 0, 2);
        Console.WriteLine("UITextProbe symbol: " + symbol.DrawOffsetX + " " + symbol.DrawOffsetY + " " +
                          symbol.PixelWidth + " " + symbol.PixelHeight + " " + symbol.AdvanceX);
        GrowList<Vector3> sv = new GrowList<Vector3>();
        GrowList<Vector2> su = new GrowList<Vector2>();
        GrowList<Color32> sc = new GrowList<Color32>();
        m_SymbolFont.EmitGlyphs("A:)B", new Color32(255, 255, 255, 255), sv, su, sc, true, UISymbolMode.Plain,
                                UITextAlignment.Left, 0, false);
        Console.WriteLine("UITextProbe symbol quads: " + sv.count / 4);

        // Three fonts in a chain: closing it into a ring is refused.
        UIFontAsset a = PixelFont("Chain A"), b = PixelFont("Chain B"), c3 = PixelFont("Chain C");
        a.SetReplacementFont(b);
        b.SetReplacementFont(c3);
        c3.SetReplacementFont(a);
        Console.WriteLine("UITextProbe ring refused: " + (c3.Replacement == null) + ", A prints at size " + a.GetSize());
        // A ring that saved data brings along ends before the repeat.
        typeof(UIFontAsset).GetField("m_Replacement", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(c3, a);
        a.MarkFontChanged();
        Console.WriteLine("UITextProbe loaded ring: size " + a.GetSize() + ", measures " + a.MeasureText("AB", false, UISymbolMode.None).x.ToString("F2"));
        typeof(UIFontAsset).GetField("m_Replacement", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(c3, null);

        CheckFontRules(dynamicFont, atlas);
        CheckLabelRules(root, pixelFont);
    }

    static void CheckFontRules(UIFontAsset dynamicFont, UIImageAtlas atlas)
    {
        UIFontAsset f = PixelFont("Rules Font");
        f.DynamicSize = 200;
        f.PixelSize = 0.1f;
        f.SetReplacementFont(f);
        string self = f.Replacement == null ? "none" : "set";
        UIFontAsset g = PixelFont("Rules Font 2");
        f.SetReplacementFont(g);
        g.SetReplacementFont(f);
        string pair = (f.Replacement == null && g.Replacement == f) ? "broken" : "kept";
        UIFontAsset twin = new GameObject("Twin Font").AddComponent<UIFontAsset>();
        twin.DynamicFont = dynamicFont.DynamicFont;
        bool shares = UIFontAsset.SharesSource(twin, dynamicFont);
        // Leaving the atlas keeps its material and the glyph sheet's place.
        UIFontAsset inAtlas = PixelFont("Atlas Font");
        inAtlas.SpriteName = "smile";
        inAtlas.SetAtlas(atlas);
        Rect before = inAtlas.GetTextureRect();
        inAtlas.SetAtlas(null);
        bool kept = inAtlas.GetMaterial() == atlas.Material && inAtlas.GetTextureRect() == before && before.width < 0.5f;
        Console.WriteLine("UITextProbe font rules: dynamic " + f.DynamicSize + ", pixel " + f.PixelSize + ", self " + self +
                          ", pair " + pair + ", twins share " + shares + ", leaving the atlas keeps " + kept);
    }

    static void CheckLabelRules(Transform root, UIFontAsset font)
    {
        GameObject go = new GameObject("Rules Label");
        go.layer = UILayer;
        go.transform.parent = root;
        UITextWidget label = go.AddComponent<UITextWidget>();
        label.SetFont(font);
        label.SnapToPixels();
        label.Password = true;
        label.ShowLastPasswordChar = true;
        label.SetText("abc");
        string masked = label.GetLayoutText();
        string single = label.MaxLines + " " + label.SupportsEncoding;
        label.MultiLine = true;
        string unmasked = label.Password.ToString();
        label.Password = false;
        label.SetEncoding(true);
        // Auto-resize with two lines allowed: the scale shrinks until two lines fit.
        label.SetLineWidth(100);
        label.SetMaxLines(2);
        go.transform.localScale = new Vector3(23f, 23f, 1f);
        label.SetAutoResize(true);
        label.SetText("Several words that need three lines at this size");
        label.GetLayoutText();
        float shrunk = go.transform.localScale.x;
        int lines = label.GetLayoutText().Split('\n').Length;
        go.transform.localScale = Vector3.zero;
        label.SetAutoResize(false);
        string zero = "[" + label.GetLayoutText() + "] " + go.transform.localScale.x.ToString("F2");
        Console.WriteLine("UITextProbe label rules: masked " + masked + ", single line " + single + ", multi-line unmasks " +
                          (unmasked == "False") + ", shrunk to " + shrunk + " in " + lines + " lines, zero scale " + zero);
    }

    void Update()
    {
        int frame = Time.frameCount;
        if (frame <= 2)
            Place();
        if (frame == 3)
        {
            GrowList<Color32> colours;
            string quads = Quads(m_Dynamic, out colours);
            int n = colours.count / 4;
            Color32 clean = colours[colours.count - 4 * (n / 5)];
            Console.WriteLine("UITextProbe outline quads: " + quads + ", first copy " + colours[0] + ", clean text " + clean);
            Console.WriteLine("UITextProbe pixel layout: " + m_Pixel.GetLayoutText().Replace("\n", "|"));
            Console.WriteLine("UITextProbe localised " + m_Catalog.GetLanguage() + ": " + m_Localized.Text);
            Console.WriteLine("UITextProbe second catalog gone: " + (m_SecondCatalog == null) + ", the first kept: " +
                              (UITextCatalog.Instance == m_Catalog));
        }
        if (frame == 4)
        {
            m_EntryLabel.SetText("typed by the player");
            m_Catalog.SetLanguage("Deutsch");
        }
        if (frame == 5)
        {
            Console.WriteLine("UITextProbe localised " + m_Catalog.GetLanguage() + ": " + m_Localized.Text);
            Console.WriteLine("UITextProbe stored language: " + PlayerPrefs.GetString(UITextCatalog.LanguageKey));
            Console.WriteLine("UITextProbe entry default " + m_Entry.GetDefaultText() + ", label " + m_EntryLabel.Text);
        }
        if (frame == 6)
        {
            GameConfig.Instance.localeCode1 = GameConfig.RightToLeftLocale;
            m_Catalog.SetLanguage("Hebrew");
        }
        if (frame == 7)
        {
            Console.WriteLine("UITextProbe localised " + m_Catalog.GetLanguage() + ": " + m_Localized.Text);
            m_Catalog.SetLanguage("Klingon");
            Console.WriteLine("UITextProbe missing language keeps " + m_Catalog.GetLanguage() + ", key now " +
                              m_Catalog.Get("Greeting"));
            // Asking for the kept language again reads its file once more.
            m_Catalog.SetLanguage("Hebrew");
            Console.WriteLine("UITextProbe back to Hebrew, greeting translated: " + (m_Catalog.Get("Greeting") != "Greeting"));
            GameConfig.Instance.localeCode1 = GameConfig.DefaultLocale;
            m_Catalog.SetLanguage("English");
            Console.WriteLine("UITextProbe suffixed key: " + m_Catalog.Get("Menu.Play"));
        }
    }
}
