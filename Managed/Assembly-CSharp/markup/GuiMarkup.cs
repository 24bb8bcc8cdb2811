using System;
using System.Collections.Generic;
using KorvaEngine;

namespace HtMarkup
{
    // The markup back end over the engine's immediate-mode GUI: text through a
    // GUI style, images from the engine's resources, lines as a stretched
    // one-pixel white texture.
    public sealed class GuiMarkupDevice : MarkupDevice
    {
        // Texts choose faces, sizes and image sources freely: the caches start
        // over when full instead of growing with every new name.
        public const int MaxCachedFonts = 64;
        public const int MaxCachedImages = 64;

        readonly Dictionary<MarkupFontKey, GuiMarkupFont> m_Fonts = new Dictionary<MarkupFontKey, GuiMarkupFont>();
        readonly Dictionary<string, GuiMarkupImage> m_Images = new Dictionary<string, GuiMarkupImage>();

        public int CachedFonts { get { return m_Fonts.Count; } }
        public int CachedImages { get { return m_Images.Count; } }
        static Texture2D s_White;

        public override void Release() { }

        public override MarkupFont LoadFont(string face, int size, bool bold, bool italic)
        {
            MarkupFontKey key = new MarkupFontKey(face, size, bold, italic);
            GuiMarkupFont font;
            if (!m_Fonts.TryGetValue(key, out font))
            {
                if (m_Fonts.Count >= MaxCachedFonts)
                    m_Fonts.Clear();
                m_Fonts[key] = font = new GuiMarkupFont(face, size, bold, italic);
            }
            return font;
        }

        public override MarkupImage LoadImage(string source, int framesPerSecond)
        {
            string key = source ?? "";
            GuiMarkupImage image;
            if (!m_Images.TryGetValue(key, out image))
            {
                if (m_Images.Count >= MaxCachedImages)
                    m_Images.Clear();
                m_Images[key] = image = new GuiMarkupImage(key);
            }
            return image;
        }

        public override void FillRect(HtRect rect, HtColor colour, object userData)
        {
            if (s_White == null)
            {
                s_White = new Texture2D(1, 1, TextureFormat.RGBA32, false);
                s_White.SetPixel(0, 0, Color.white);
                s_White.Apply(false, true);
            }
            Color saved = GUI.color;
            GUI.color = GuiMarkup.ToColor(colour);
            GUI.DrawTexture(new Rect(rect.X, rect.Y, rect.Width, rect.Height), s_White);
            GUI.color = saved;
        }
    }

    static class GuiMarkup
    {
        internal static Color ToColor(HtColor c) { return new Color(c.R / 255f, c.G / 255f, c.B / 255f, c.A / 255f); }
        internal static Rect ToRect(HtRect r) { return new Rect(r.X, r.Y, r.Width, r.Height); }
    }

    public sealed class GuiMarkupFont : MarkupFont
    {
        public const string FontFolder = "MarkupFonts/";
        public const string MissingFontMessage = "Markup: no font resource ";
        // The width of one space: a space between two marks, less one mark.
        const string MeasurePair = "x x";
        const string MeasureOne = "xx";

        readonly GUIStyle m_Style = new GUIStyle();
        readonly GUIContent m_Content = new GUIContent();
        readonly int m_SpaceWidth;

        public GuiMarkupFont(string face, int size, bool bold, bool italic) : base(face, size, bold, italic)
        {
            string name = FontFolder + TextOf(face, size, bold, italic);
            Font font = Resources.Load(name, typeof(Font)) as Font;
            if (font == null)
                Debug.LogError(MissingFontMessage + name);
            m_Style.font = font;
            m_Style.wordWrap = false;
            m_SpaceWidth = (int)m_Style.CalcSize(new GUIContent(MeasurePair)).x - (int)m_Style.CalcSize(new GUIContent(MeasureOne)).x;
        }

        public override int LineHeight() { return (int)m_Style.lineHeight; }
        public override int SpaceWidth() { return m_SpaceWidth; }

        // The style's measure leaves out trailing spaces; they are added back.
        public override HtSize Measure(string text)
        {
            m_Content.text = text;
            Vector2 size = m_Style.CalcSize(m_Content);
            int trailing = 0;
            for (int i = text.Length - 1; i >= 0 && text[i] == ' '; --i)
                ++trailing;
            return new HtSize((int)size.x + trailing * m_SpaceWidth, (int)size.y);
        }

        public override void DrawText(string id, HtRect rect, HtColor colour, string text, bool isEffect, TextEffect effect,
            HtColor effectColour, int effectAmount, string link, object userData)
        {
            if (!string.IsNullOrEmpty(id))
                GUI.SetNextControlName(id);
            m_Content.text = text;
            m_Style.normal.textColor = GuiMarkup.ToColor(colour);
            m_Style.Draw(GuiMarkup.ToRect(rect), m_Content, false, false, false, false);
        }

        // Compiles and draws a text in one call, timing both steps.
        public static void DrawQuick(Rect rect, string text)
        {
            if (string.IsNullOrEmpty(text))
                return;
            MarkupDocument document = MarkupEngine.NewDocument();
            try
            {
                float start = Time.realtimeSinceStartup;
                document.Compile(text, (int)rect.width);
                GuiMarkupStats.LayoutSeconds = Time.realtimeSinceStartup - start;
                start = Time.realtimeSinceStartup;
                GUI.BeginGroup(rect);
                document.Draw(Time.deltaTime);
                GUI.EndGroup();
                GuiMarkupStats.DrawSeconds = Time.realtimeSinceStartup - start;
            }
            finally
            {
                document.Release();
            }
        }
    }

    public static class GuiMarkupStats
    {
        public static float LayoutSeconds;
        public static float DrawSeconds;
    }

    public sealed class GuiMarkupImage : MarkupImage
    {
        public const string ClockName = "clock";
        public const string ClockFont = "MarkupFonts/Default16";
        public const string MissingImageMessage = "Markup: no texture resource ";
        const string ClockFormat = "{0:00}:{1:00}:{2:00}.{3:000}";

        readonly GUIStyle m_LabelStyle;
        readonly Texture2D m_Texture;
        readonly bool m_Clock;

        public GuiMarkupImage(string source)
        {
            if (string.Equals(source, ClockName, StringComparison.OrdinalIgnoreCase))
            {
                m_Clock = true;
                m_LabelStyle = new GUIStyle();
                m_LabelStyle.font = Resources.Load(ClockFont, typeof(Font)) as Font;
                m_LabelStyle.fontSize = 16;
                m_LabelStyle.fontStyle = FontStyle.Normal;
                m_LabelStyle.normal.textColor = Color.white;
                m_LabelStyle.alignment = TextAnchor.MiddleCenter;
                return;
            }
            m_Texture = Resources.Load(source, typeof(Texture2D)) as Texture2D;
            if (m_Texture == null)
                Debug.LogError(MissingImageMessage + source);
        }

        public bool IsClock { get { return m_Clock; } }

        public override int Width() { return m_Clock ? 120 : m_Texture == null ? 1 : m_Texture.width; }
        public override int Height() { return m_Clock ? 20 : m_Texture == null ? 1 : m_Texture.height; }

        public override void Draw(string id, HtRect rect, HtColor colour, string link, object userData)
        {
            if (m_Clock)
            {
                DateTime now = DateTime.Now;
                GUI.Label(GuiMarkup.ToRect(rect), string.Format(ClockFormat, now.Hour, now.Minute, now.Second, now.Millisecond),
                    m_LabelStyle);
                return;
            }
            if (m_Texture == null)
                return;
            Color saved = GUI.color;
            if (!string.IsNullOrEmpty(id))
                GUI.SetNextControlName(id);
            GUI.color = GuiMarkup.ToColor(colour);
            GUI.DrawTexture(GuiMarkup.ToRect(rect), m_Texture);
            GUI.color = saved;
        }
    }

    // Markup log lines into the engine's script log, from the engine's
    // minimum level up.
    public sealed class GuiMarkupLogger : MarkupLogger
    {
        static readonly string[] s_Prefixes = {"[markup debug] ", "[markup info] ", "[markup warning] ", "[markup error] "};

        public override void Log(MarkupLogLevel level, string message)
        {
            int l = (int)level;
            if (l < MarkupEngine.MinimumLogLevel || l < 0 || l > 3)
                return;
            string line = s_Prefixes[l] + message;
            if (l <= 1)
                Debug.Log(line);
            else if (l == 2)
                Debug.LogWarning(line);
            else
                Debug.LogError(line);
        }
    }
}
