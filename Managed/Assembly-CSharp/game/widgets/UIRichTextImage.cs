using System;
using HtMarkup;
using KorvaEngine;

// A markup picture: a sprite of a toolkit atlas ("atlas/sprite"), an
// animation over the sprites of a name prefix, or the clock pseudo-image
// that shows the local time.
public class UIRichTextImage : MarkupImage
{
    public const string ClockSource = ProtocolNames.Widgets.RichClockSource;
    public const string ClockFace = ProtocolNames.Widgets.RichClockFace;
    public const string ClockId = ProtocolNames.Widgets.RichClockId;
    public const string TimeFormat = "HH:mm:ss.fff";
    public const string AtlasFolder = ProtocolNames.Widgets.RichAtlasFolder;
    public const string NoSlashWarning = ProtocolNames.Widgets.RichNoSlash;
    public const string MissingAtlasError = ProtocolNames.Widgets.RichNoAtlas;
    public const string ImageName = ProtocolNames.Widgets.RichImageObject;

    public UIRichTextFont clockFont;
    public UIImageAtlas atlas;
    public string spriteName;
    public bool isClock;
    public bool animated;
    public int framesPerSecond;

    public UIRichTextImage(string source, int fps)
    {
        if (string.Equals(source, ClockSource, StringComparison.OrdinalIgnoreCase))
        {
            isClock = true;
            clockFont = MarkupEngine.Device.LoadFont(ClockFace, 16, false, false) as UIRichTextFont;
            return;
        }
        int slash = string.IsNullOrEmpty(source) ? -1 : source.LastIndexOf('/');
        if (slash < 0)
        {
            Debug.LogWarning(NoSlashWarning + source);
            return;
        }
        string atlasName = source.Substring(0, slash);
        spriteName = source.Substring(slash + 1);
        animated = fps >= 0;
        framesPerSecond = fps;
        GameObject resource = Resources.Load(AtlasFolder + atlasName) as GameObject;
        atlas = resource != null ? resource.GetComponent<UIImageAtlas>() : null;
        if (atlas == null)
            Debug.LogError(MissingAtlasError + atlasName);
    }

    internal static string ClockText() { return DateTime.Now.ToString(TimeFormat, System.Globalization.CultureInfo.InvariantCulture); }

    UIImageAtlas.Region FindSprite()
    {
        if (atlas == null)
            return null;
        if (!animated)
            return atlas.FindRegion(spriteName);
        foreach (UIImageAtlas.Region r in atlas.Regions)
            if (r.name != null && r.name.StartsWith(spriteName ?? "", StringComparison.Ordinal))
                return r;
        return null;
    }

    public override int Width()
    {
        if (isClock)
            return 120;
        UIImageAtlas.Region r = FindSprite();
        return r != null ? (int)r.outerRect.width : 1;
    }

    public override int Height()
    {
        if (isClock)
            return 20;
        UIImageAtlas.Region r = FindSprite();
        return r != null ? (int)r.outerRect.height : 1;
    }

    public override void Draw(string id, HtRect rect, HtColor colour, string link, object userData)
    {
        if (isClock)
        {
            if (clockFont != null)
                clockFont.DrawText(ClockId, rect, colour, ClockText(), false, TextEffect.None, HtColor.White, 0, link, userData);
            return;
        }
        if (atlas == null)
            return;
        UIImageWidget w = UIRichTextDevice.Place<UIImageWidget>(string.IsNullOrEmpty(id) ? ImageName : id, rect, -1f, userData, false);
        if (w == null)
            return;
        w.SetOrigin(UIWidget.Origin.Center);
        w.SetAtlas(atlas);
        Color c = UIRichTextDevice.ToColor(colour);
        w.SetColor(c);
        if (animated)
        {
            UIImageFlipbook book = w.gameObject.AddComponent<UIImageFlipbook>();
            book.SetFrameRate(framesPerSecond);
            book.SetRegionPrefix(spriteName);
        }
        else
        {
            w.SetImageName(spriteName);
            w.SnapToPixels();
            Transform t = w.transform;
            if (t.localScale.y == 0f)
                t.localScale = new Vector3(t.localScale.x, 1f, 1f);
        }
        if (!string.IsNullOrEmpty(link))
            UIRichTextDevice.MakeLink(w.gameObject, link, Vector3.one, (Transform)userData, c);
    }
}
