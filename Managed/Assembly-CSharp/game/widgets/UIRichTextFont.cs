using HtMarkup;
using KorvaEngine;

// A markup font drawn by a toolkit font: a clone of the font resource of
// its key, kept under one holder object across scene loads.
public class UIRichTextFont : MarkupFont
{
    public const string FontFolder = ProtocolNames.Widgets.RichFontFolder;
    public const string HolderName = ProtocolNames.Widgets.RichFontHolder;
    public const string MissingFontError = ProtocolNames.Widgets.RichNoFont;
    public const string RunName = ProtocolNames.Widgets.RichRunObject;
    // A space's width: the two-character sample less the one-character one.
    public const string SpaceSampleTwo = " x";
    public const string SpaceSampleOne = "x";

    public UIFontAsset fontAsset;
    public int spaceWidth;

    public UIRichTextFont(string face, int size, bool bold, bool italic) : base(face, size, bold, italic)
    {
        string key = ToString();
        GameObject resource = Resources.Load(FontFolder + key.ToLowerInvariant()) as GameObject;
        UIFontAsset source = resource != null ? resource.GetComponent<UIFontAsset>() : null;
        if (source == null)
        {
            Debug.LogError(MissingFontError + key);
            return;
        }
        GameObject clone = (GameObject)Object.Instantiate(resource);
        Object.DontDestroyOnLoad(clone);
        GameObject holder = GameObject.Find("/" + HolderName);
        if (holder == null)
            holder = new GameObject(HolderName);
        clone.transform.parent = holder.transform;
        clone.name = key;
        Object.DontDestroyOnLoad(holder);
        fontAsset = clone.GetComponent<UIFontAsset>();
        spaceWidth = (int)(fontAsset.MeasureText(SpaceSampleTwo, true, UISymbolMode.None).x * size) -
                     (int)(fontAsset.MeasureText(SpaceSampleOne, true, UISymbolMode.None).x * size);
    }

    public void Release()
    {
        if (fontAsset != null)
            Object.Destroy(fontAsset.gameObject);
        fontAsset = null;
    }

    // Without an asset (its resource is missing, or it was released) the
    // font measures nothing and draws nothing.
    public override HtSize Measure(string text)
    {
        if (fontAsset == null)
            return new HtSize(0, 0);
        Vector2 s = fontAsset.MeasureText(text, true, UISymbolMode.None);
        int size = fontAsset.GetSize();
        return new HtSize((int)(s.x * size), (int)(s.y * size));
    }

    public override int SpaceWidth() { return spaceWidth; }

    public override int LineHeight() { return fontAsset != null ? fontAsset.GetSize() + fontAsset.GetLineSpacing() : Size; }

    public override void DrawText(string id, HtRect rect, HtColor colour, string text, bool isEffect, TextEffect effect,
                                  HtColor effectColour, int effectAmount, string link, object userData)
    {
        if (isEffect || fontAsset == null)
            return;
        UITextWidget w = UIRichTextDevice.Place<UITextWidget>(string.IsNullOrEmpty(id) ? RunName : id, rect, 0f, userData, false);
        if (w == null)
            return;
        float s = fontAsset.GetSize();
        w.transform.localScale = new Vector3(s, s, 1f);
        w.SetOrigin(UIWidget.Origin.Center);
        w.SetEncoding(false);
        w.SetFont(fontAsset);
        w.SetText(text);
        Color c = UIRichTextDevice.ToColor(colour);
        w.SetColor(c);
        if (effect == TextEffect.Shadow)
            w.SetEffectStyle(UITextEffect.Shadow);
        else if (effect == TextEffect.Outline)
            w.SetEffectStyle(UITextEffect.Outline);
        w.SetEffectTint(UIRichTextDevice.ToColor(effectColour));
        w.SetEffectDistance(effectAmount, effectAmount);
        w.SnapToPixels();
        if (!string.IsNullOrEmpty(link))
            UIRichTextDevice.MakeLink(w.gameObject, link, new Vector3(w.GetUnitSize().x, 1f, 1f), (Transform)userData, c);
    }
}
