using System;
using System.Collections.Generic;
using HtMarkup;
using KorvaEngine;

// Draws the markup engine's output with the UI toolkit: every text run,
// picture and rectangle becomes a child object of the label being drawn
// (the transform handed as user data), and every linked run a clickable
// object that reports its link to the label's object.
public class UIRichTextDevice : MarkupDevice
{
    public const string RectName = ProtocolNames.Widgets.RichRectObject;
    public const string RectAtlasPath = ProtocolNames.ContentResources.KitAtlas;
    public const string RectSprite = ProtocolNames.Widgets.RichRectSprite;
    public const string NotATransformError = ProtocolNames.Widgets.RichNotATransform;
    // Markup chooses sizes and frame rates freely; they are kept in range.
    public const int MinFontSize = 6;
    public const int MaxFontSize = 96;
    public const int MaxFramesPerSecond = 60;
    // Markup chooses faces and sources freely: the caches start over when
    // full instead of growing with every new name.
    public const int MaxCachedFonts = 64;
    public const int MaxCachedImages = 64;

    public readonly Dictionary<string, UIRichTextFont> fontCache = new Dictionary<string, UIRichTextFont>();
    public readonly Dictionary<string, UIRichTextImage> imageCache = new Dictionary<string, UIRichTextImage>();

    public static int ClampSize(int size) { return size < MinFontSize ? MinFontSize : (size > MaxFontSize ? MaxFontSize : size); }

    public override void Release()
    {
        foreach (UIRichTextFont f in fontCache.Values)
            f.Release();
    }

    public override MarkupFont LoadFont(string face, int size, bool bold, bool italic)
    {
        size = ClampSize(size);
        string key = MarkupFont.TextOf(face, size, bold, italic);
        UIRichTextFont font;
        if (!fontCache.TryGetValue(key, out font))
        {
            if (fontCache.Count >= MaxCachedFonts)
                fontCache.Clear();
            fontCache[key] = font = new UIRichTextFont(face, size, bold, italic);
        }
        return font;
    }

    public override MarkupImage LoadImage(string source, int framesPerSecond)
    {
        string key = source ?? "";
        UIRichTextImage image;
        if (!imageCache.TryGetValue(key, out image))
        {
            if (imageCache.Count >= MaxCachedImages)
                imageCache.Clear();
            if (framesPerSecond > MaxFramesPerSecond)
                framesPerSecond = MaxFramesPerSecond;
            imageCache[key] = image = new UIRichTextImage(key, framesPerSecond);
        }
        return image;
    }

    public override void FillRect(HtRect rect, HtColor colour, object userData)
    {
        UIImageWidget w = Place<UIImageWidget>(RectName, rect, -1f, userData, true);
        if (w == null)
            return;
        w.SetImageType(UIImageWidget.ImageType.NineSlice);
        w.SetOrigin(UIWidget.Origin.Center);
        GameObject atlas = Resources.Load(RectAtlasPath) as GameObject;
        w.SetAtlas(atlas != null ? atlas.GetComponent<UIImageAtlas>() : null);
        w.SetImageName(RectSprite);
        w.SetColor(ToColor(colour));
        w.SnapToPixels();
        Transform t = w.transform;
        if (t.localScale.y == 0f)
            t.localScale = new Vector3(t.localScale.x, 2f, 1f);
    }

    internal static Color ToColor(HtColor c) { return new Color32(c.R, c.G, c.B, c.A); }

    // Makes the object of one drawn piece under the label's transform;
    // null (with an error line) when the user data is no transform.
    public static T Place<T>(string name, HtRect rect, float z, object userData, bool isRect) where T : Component
    {
        Transform parent = userData as Transform;
        if (parent == null)
        {
            MarkupEngine.Log(MarkupLogLevel.Error, NotATransformError);
            return null;
        }
        GameObject go = new GameObject(name);
        go.layer = parent.gameObject.layer;
        Transform t = go.transform;
        t.parent = parent;
        float y = -rect.Y - rect.Height / 2 - (isRect ? 2 : 0);
        t.localPosition = new Vector3(rect.X + rect.Width / 2, y, z);
        t.localRotation = Quaternion.identity;
        t.localScale = new Vector3(rect.Width, rect.Height, 1f);
        return go.AddComponent<T>();
    }

    // Makes a drawn object clickable when its link is one the game opens.
    internal static void MakeLink(GameObject go, string link, Vector3 colliderSize, Transform label, Color colour)
    {
        if (!RichTextLinks.IsAllowed(link))
        {
            MarkupEngine.Log(MarkupLogLevel.Warning, RichTextLinks.RefusedLine + link);
            return;
        }
        BoxCollider box = go.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.center = new Vector3(0f, 0f, -0.25f);
        box.size = colliderSize;
        RichTextLink l = go.AddComponent<RichTextLink>();
        l.linkText = link;
        UIPressTint tint = go.AddComponent<UIPressTint>();
        tint.tintTarget = go;
        tint.hoverColor = ToColor(MarkupEngine.LinkHoverColor);
        float f = MarkupEngine.LinkPressFactor;
        tint.pressColor = new Color(colour.r * f, colour.g * f, colour.b * f, colour.a);
        tint.fadeTime = 0f;
        UITriggerMessage click = go.AddComponent<UITriggerMessage>();
        click.messageTarget = label.gameObject;
        click.messageName = MarkupEngine.LinkMessageName;
        click.when = UITriggerMessage.When.Click;
    }
}
