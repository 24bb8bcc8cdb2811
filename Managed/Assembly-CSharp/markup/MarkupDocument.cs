using System;
using System.Collections.Generic;
using HtMarkup.Core;

namespace HtMarkup
{
    // A positioned piece of a laid-out document.
    public abstract class MarkupChunk : PoolableObject
    {
        // The one space the layout joins words with (also what the
        // non-breaking entity becomes).
        public const string WordSpace = " ";

        public MarkupFont Font;
        public int X, Y, Width, Height, TrailingSpace;

        public override void OnRelease() { }
        public override void OnAcquire() { }

        public abstract void Measure();
        public abstract void Draw(float deltaTime, string link, object userData);

        public int FullWidth { get { return Width + TrailingSpace; } }

        public bool Contains(int x, int y)
        {
            return x >= X && x < X + Width + TrailingSpace && y >= Y && y < Y + Height;
        }
    }

    public sealed class BlockChunk : MarkupChunk
    {
        public MarkupDocument Document;
        bool m_OffsetApplied;

        public override void OnAcquire()
        {
            Document = MarkupEngine.NewDocument();
            m_OffsetApplied = false;
        }

        public override void OnRelease()
        {
            if (Document != null)
                Document.Release();
            Document = null;
        }

        public override void Measure()
        {
            Width = Document.Width;
            Height = Document.Height;
        }

        public override void Draw(float deltaTime, string link, object userData)
        {
            if (!m_OffsetApplied)
            {
                Document.Offset(X, Y);
                m_OffsetApplied = true;
            }
            Document.Draw(deltaTime, userData);
        }

        public override string ToString() { return "block " + Width + " x " + Height; }
    }

    public sealed class ImageChunk : MarkupChunk
    {
        public MarkupImage Image;
        public string Id;
        public HtColor Tint = HtColor.White;

        public override void OnRelease()
        {
            Image = null;
            Id = null;
        }

        public override void Measure()
        {
            Width = Image.Width();
            Height = Image.Height();
        }

        public override void Draw(float deltaTime, string link, object userData)
        {
            Image.Draw(Id, new HtRect(X, Y, Width, Height), Tint, link, userData);
        }

        public override string ToString() { return "image " + Width + " x " + Height; }
    }

    public class WordChunk : MarkupChunk
    {
        public const string EmptyText = "(empty word)";
        // Measured words get a little room so neighbouring glyphs never touch.
        public const int MeasurePadding = 3;

        public string Text;
        public string Id;
        public TextDecoration Decoration;
        public bool DecorationBreak;
        public HtColor Color;
        public bool SpaceBefore;

        public override void OnRelease()
        {
            Text = null;
            Id = null;
            Font = null;
        }

        public override void Measure()
        {
            Width = Font.Measure(Text).Width + MeasurePadding;
            Height = Font.LineHeight();
        }

        protected void DrawDecorations(object userData)
        {
            int decorationWidth = DecorationBreak ? Width : Width + TrailingSpace;
            if ((Decoration & TextDecoration.Underline) != 0)
                MarkupEngine.Device.FillRect(new HtRect(X, Y + Height - 2, decorationWidth, 1), Color, userData);
            if ((Decoration & TextDecoration.Strike) != 0)
                MarkupEngine.Device.FillRect(new HtRect(X, Y + Height - Height / 2 - 1, decorationWidth, 1), Color, userData);
        }

        public override void Draw(float deltaTime, string link, object userData)
        {
            DrawDecorations(userData);
            Font.DrawText(Id, new HtRect(X, Y, Width, Height), Color, Text, false, TextEffect.None, HtColor.White, 0, link,
                userData);
        }

        public override string ToString() { return string.IsNullOrEmpty(Text) ? EmptyText : Text; }
    }

    public sealed class EffectWordChunk : WordChunk
    {
        public TextEffect Effect;
        public HtColor EffectColor;
        public int EffectAmount;

        void Copy(int dx, int dy, object userData)
        {
            Font.DrawText(null, new HtRect(X + dx, Y + dy, Width, Height), EffectColor, Text, true, Effect, EffectColor,
                EffectAmount, null, userData);
        }

        public override void Draw(float deltaTime, string link, object userData)
        {
            bool blank = Text != null && Text.Length == 1 && Text[0] <= ' ';
            if (!blank && Effect == TextEffect.Shadow)
                Copy(EffectAmount, EffectAmount, userData);
            else if (!blank && Effect == TextEffect.Outline)
            {
                Copy(EffectAmount, 0, userData);
                Copy(-EffectAmount, 0, userData);
                Copy(0, EffectAmount, userData);
                Copy(0, -EffectAmount, userData);
            }
            DrawDecorations(userData);
            Font.DrawText(Id, new HtRect(X, Y, Width, Height), Color, Text, false, Effect, EffectColor, EffectAmount, link,
                userData);
        }
    }

    // A compiled text: lines of positioned chunks for one width, drawn every
    // frame and asked which link lies under a touch.
    public sealed class MarkupDocument : PoolableObject
    {
        readonly Reader m_Reader = new Reader();
        MarkupLayout m_Layout;
        public int Width;
        public int Height;

        public override void OnAcquire() { m_Layout = ObjectPool<MarkupLayout>.Get(); }

        public override void OnRelease()
        {
            if (m_Layout != null)
                m_Layout.Release();
            m_Layout = null;
            ReleaseTokens();
            m_MergedTexts.Clear();
            Width = Height = 0;
        }

        public IList<MarkupLine> Lines
        {
            get
            {
                List<MarkupLine> lines = new List<MarkupLine>();
                foreach (MarkupLine line in m_Layout.Lines)
                    lines.Add(line);
                return lines;
            }
        }

        // The tokens of the text compiled last: a text compiled again (the
        // usual case, once per change of width or style) is not read again,
        // so a warm compile makes no garbage. Tokens are only read by layout.
        string m_TokenizedText;
        MarkupTokenList m_Tokens;

        void ReleaseTokens()
        {
            if (m_Tokens != null)
                m_Tokens.Release();
            m_Tokens = null;
            m_TokenizedText = null;
        }

        public void Compile(string text, int width)
        {
            if (m_Tokens == null || !string.Equals(text ?? "", m_TokenizedText, StringComparison.Ordinal))
            {
                ReleaseTokens();
                m_Reader.Init(text);
                m_Tokens = ObjectPool<MarkupTokenList>.Get();
                try
                {
                    m_Tokens.Tokenize(m_Reader);
                    m_TokenizedText = text ?? "";
                }
                catch
                {
                    ReleaseTokens();
                    throw;
                }
            }
            CompileTokens(m_Tokens.Tokens.GetEnumerator(), width, null, null, new HtColor(0, 0, 0, 0), TextAlign.Left,
                VertAlign.Bottom);
        }

        public void CompileTokens(IEnumerator<MarkupToken> tokens, int width, string id, MarkupFont font, HtColor colour,
            TextAlign align, VertAlign valign)
        {
            m_Layout.Clear();
            Width = width;
            m_Layout.Layout(tokens, width, id, font, colour, align, valign);
            MergeWords();
            PooledList<MarkupLine> lines = m_Layout.Lines;
            Height = lines.Count == 0 ? 0 : lines[lines.Count - 1].Y + lines[lines.Count - 1].Height;
        }

        public void Draw(float deltaTime) { Draw(deltaTime, null); }

        public void Draw(float deltaTime, object userData)
        {
            foreach (MarkupLine line in m_Layout.Lines)
                foreach (MarkupChunk chunk in line.Chunks)
                    chunk.Draw(deltaTime, m_Layout.LinkMap[chunk], userData);
        }

        public void Offset(int dx, int dy)
        {
            foreach (MarkupLine line in m_Layout.Lines)
                foreach (MarkupChunk chunk in line.Chunks)
                {
                    chunk.X += dx;
                    chunk.Y += dy;
                }
        }

        public string GetLinkAt(int x, int y)
        {
            foreach (KeyValuePair<MarkupChunk, string> linked in m_Layout.LinkMap)
                if (linked.Key.Contains(x, y))
                    return linked.Value;
            return null;
        }

        static bool SameStyle(WordChunk a, WordChunk b)
        {
            return ReferenceEquals(a.Font, b.Font) && a.Decoration == b.Decoration && a.Color.R == b.Color.R &&
                   a.Color.G == b.Color.G && a.Color.B == b.Color.B && a.Color.A == b.Color.A &&
                   !(!a.DecorationBreak && b.DecorationBreak);
        }

        static bool SameEffect(EffectWordChunk a, EffectWordChunk b)
        {
            return a.Effect == b.Effect && a.EffectAmount == b.EffectAmount && a.EffectColor.R == b.EffectColor.R &&
                   a.EffectColor.G == b.EffectColor.G && a.EffectColor.B == b.EffectColor.B &&
                   a.EffectColor.A == b.EffectColor.A;
        }

        readonly System.Text.StringBuilder m_MergedText = new System.Text.StringBuilder();

        // Joins neighbouring words of one style and one link into one chunk;
        // a run's text is built once, not word by word.
        void MergeWords()
        {
            m_MergedIndex = 0;
            foreach (MarkupLine line in m_Layout.Lines)
            {
                List<MarkupChunk> chunks = line.Chunks;
                if (chunks.Count == 0)
                    continue;
                MarkupChunk current = chunks[0];
                bool merging = false;
                int i = 1;
                while (i < chunks.Count)
                {
                    MarkupChunk next = chunks[i];
                    if (!Mergeable(current, next))
                    {
                        FinishRun(current, merging);
                        merging = false;
                        current = next;
                        ++i;
                        continue;
                    }
                    WordChunk a = (WordChunk)current, b = (WordChunk)next;
                    if (!merging)
                    {
                        m_MergedText.Length = 0;
                        m_MergedText.Append(a.Text);
                        merging = true;
                    }
                    if (b.SpaceBefore)
                    {
                        m_MergedText.Append(MarkupChunk.WordSpace).Append(b.Text);
                        a.Width += a.Font.SpaceWidth() + b.Width;
                    }
                    else
                    {
                        m_MergedText.Append(b.Text);
                        a.Width += b.Width;
                    }
                    chunks.RemoveAt(i);
                    m_Layout.LinkMap.Remove(next);
                    next.Release();
                }
                FinishRun(current, merging);
            }
        }

        // Merged texts of the last compile, in order: a run that comes out
        // the same as before reuses its string instead of making a new one.
        readonly List<string> m_MergedTexts = new List<string>();
        int m_MergedIndex;

        bool BuilderEquals(string text)
        {
            if (text == null || text.Length != m_MergedText.Length)
                return false;
            for (int i = 0; i < text.Length; ++i)
                if (text[i] != m_MergedText[i])
                    return false;
            return true;
        }

        void FinishRun(MarkupChunk current, bool merging)
        {
            if (!merging)
                return;
            string text;
            if (m_MergedIndex < m_MergedTexts.Count && BuilderEquals(m_MergedTexts[m_MergedIndex]))
                text = m_MergedTexts[m_MergedIndex];
            else
            {
                text = m_MergedText.ToString();
                if (m_MergedIndex < m_MergedTexts.Count)
                    m_MergedTexts[m_MergedIndex] = text;
                else
                    m_MergedTexts.Add(text);
            }
            ++m_MergedIndex;
            ((WordChunk)current).Text = text;
        }

        bool Mergeable(MarkupChunk current, MarkupChunk next)
        {
            if (m_Layout.LinkMap[current] != m_Layout.LinkMap[next])
                return false;
            WordChunk a = current as WordChunk, b = next as WordChunk;
            EffectWordChunk ea = current as EffectWordChunk, eb = next as EffectWordChunk;
            if (ea != null && eb != null)
                return SameStyle(a, b) && SameEffect(ea, eb);
            if (ea != null || eb != null || a == null || b == null)
                return false;
            return SameStyle(a, b);
        }
    }
}
