using System;
using System.Collections.Generic;
using System.Globalization;
using HtMarkup.Core;

namespace HtMarkup.Core
{
    public enum TextAlign
    {
        Left = 0,
        Right = 1,
        Center = 2,
        Justify = 3,
    }

    public enum VertAlign
    {
        Top = 0,
        Middle = 1,
        Bottom = 2,
    }
}

namespace HtMarkup
{
    [Flags]
    public enum TextDecoration
    {
        None = 0,
        Underline = 1,
        Strike = 2,
    }

    public enum TextEffect
    {
        None = 0,
        Shadow = 1,
        Outline = 2,
    }

    // One line of positioned chunks.
    public sealed class MarkupLine : PoolableObject
    {
        public readonly List<MarkupChunk> Chunks = new List<MarkupChunk>();
        public bool Wrapped;
        public int Y;
        public int Width;
        public int Used;
        public int Height;

        public override void OnRelease()
        {
            foreach (MarkupChunk chunk in Chunks)
                chunk.Release();
            Chunks.Clear();
            Wrapped = false;
            Y = Width = Used = Height = 0;
        }

        public override void OnAcquire() { }

        MarkupChunk Last { get { return Chunks.Count == 0 ? null : Chunks[Chunks.Count - 1]; } }

        int NextX()
        {
            MarkupChunk last = Last;
            return last == null ? 0 : last.X + last.Width + last.Font.SpaceWidth();
        }

        public bool TryAdd(MarkupChunk chunk, bool spaceBefore)
        {
            int x = NextX();
            if (x + chunk.Width > Width)
                return false;
            Place(chunk, x, spaceBefore);
            return true;
        }

        // Adds a chunk whatever its width: a single code unit wider than the
        // whole line still gets a line of its own instead of being lost.
        internal void PlaceAnyway(MarkupChunk chunk, bool spaceBefore) { Place(chunk, NextX(), spaceBefore); }

        void Place(MarkupChunk chunk, int x, bool spaceBefore)
        {
            MarkupChunk last = Last;
            if (last != null && spaceBefore)
            {
                last.TrailingSpace = last.Font.SpaceWidth();
                Used += last.TrailingSpace;
            }
            chunk.X = x;
            chunk.Y = Y;
            chunk.TrailingSpace = 0;
            Used += chunk.Width;
            Height = Math.Max(Height, chunk.Height);
            Chunks.Add(chunk);
        }

        public int RemainingWidth() { return Chunks.Count == 0 ? Width : Width - NextX(); }

        public void AlignHorizontally(TextAlign align)
        {
            if (align == TextAlign.Justify && !(Wrapped && Chunks.Count >= 2 && Width - Used >= 1))
                align = TextAlign.Left;
            if (align == TextAlign.Justify)
            {
                float gap = (float)(Width - Used) / (Chunks.Count - 1);
                float fx = 0;
                foreach (MarkupChunk chunk in Chunks)
                {
                    chunk.X = (int)fx;
                    fx += chunk.Width + chunk.TrailingSpace + gap;
                }
                return;
            }
            int x = align == TextAlign.Right ? Width - Used : align == TextAlign.Center ? (Width - Used) / 2 : 0;
            foreach (MarkupChunk chunk in Chunks)
            {
                chunk.X = x;
                x += chunk.Width + chunk.TrailingSpace;
            }
        }

        public void AlignVertically(VertAlign valign)
        {
            foreach (MarkupChunk chunk in Chunks)
            {
                if (valign == VertAlign.Top)
                    chunk.Y = Y;
                else if (valign == VertAlign.Middle)
                    chunk.Y = Y + Height / 2 - chunk.Height / 2;
                else
                    chunk.Y = Y + Height - chunk.Height;
            }
        }
    }

    // Walks the tokens once: keeps the style as tags come, turns text into
    // word chunks, fills lines of a fixed width and aligns each finished line.
    public sealed class MarkupLayout : PoolableObject
    {
        public const string UnknownAlignMessage = "Markup: unknown alignment '{0}'";
        public const string BlockWidthMessage = "Markup: a block has no usable width ({0})";
        public const string UnplacedChunkMessage = "Markup: cannot place {0} even on a new line";
        public const string UnhandledTagMessage = "Markup: no handler for tag {0}";
        public const string BadAmountMessage = "Markup: unreadable effect amount '{0}'";
        public const string BlockDepthMessage = "Markup: blocks nest deeper than {0}; the deeper ones flow inline";

        public const string IdAttribute = "id";
        public const string WidthAttribute = "width";
        public const string HeightAttribute = "height";
        public const string AlignAttribute = "align";
        public const string VAlignAttribute = "valign";
        public const string NameAttribute = "name";
        public const string AmountAttribute = "amount";
        public const string ColorAttribute = "color";
        public const string TargetAttribute = "target";
        public const string FaceAttribute = "face";
        public const string SizeAttribute = "size";
        public const string SourceAttribute = "src";
        public const string FramesAttribute = "fps";
        // Sizes a text asks for are held to what a screen can show.
        public const int MaxFontSize = 256;
        public const int MaxImageSide = 4096;
        // Each block lays out its text in a nested call; deeper blocks than
        // this are laid out as plain text of the block around them, so no
        // text can run the layout out of stack.
        public const int MaxBlockDepth = 32;
        [ThreadStatic] static int t_BlockDepth;
        public const string ShadowEffect = "shadow";
        public const string OutlineEffect = "outline";
        static readonly string[] s_AlignWords = {"left", "right", "center", "justify"};
        static readonly string[] s_VAlignWords = {"top", "middle", "bottom"};

        public readonly PooledList<MarkupLine> Lines = new PooledList<MarkupLine>();
        readonly PooledList<MarkupFont> m_FontStack = new PooledList<MarkupFont>();
        readonly PooledList<HtColor> m_ColorStack = new PooledList<HtColor>();
        readonly PooledList<object> m_UnusedStackA = new PooledList<object>();
        readonly PooledList<object> m_UnusedStackB = new PooledList<object>();
        public readonly PooledMap<MarkupChunk, string> LinkMap = new PooledMap<MarkupChunk, string>();

        // The style of the running layout call.
        int m_Width;
        MarkupFont m_DefaultFont;
        MarkupFont m_Font;
        HtColor m_Color;
        TextDecoration m_Decoration;
        TextEffect m_Effect;
        HtColor m_EffectColor;
        int m_EffectAmount;
        string m_Link;
        string m_Id;
        TextAlign m_Align;
        VertAlign m_VAlign;
        bool m_SpaceBefore;
        MarkupLine m_Line;
        WordChunk m_LastWord;
        // Blocks opened past the depth bound whose closing tags are still to come.
        int m_InlineBlocks;

        internal void Clear()
        {
            foreach (MarkupLine line in Lines)
                line.Release();
            Lines.Clear();
            m_FontStack.Clear();
            m_ColorStack.Clear();
            m_UnusedStackA.Clear();
            m_UnusedStackB.Clear();
            LinkMap.Clear();
        }

        public override void OnRelease() { Clear(); }
        public override void OnAcquire() { }

        public void Layout(IEnumerator<MarkupToken> tokens, int width, string id, MarkupFont font, HtColor colour,
            TextAlign align, VertAlign valign)
        {
            Clear();
            m_Width = width;
            m_DefaultFont = MarkupEngine.Device.LoadFont(MarkupEngine.DefaultFontFace, MarkupEngine.DefaultFontSize, false, false);
            m_Font = font ?? m_DefaultFont;
            m_Color = colour.R == 0 && colour.G == 0 && colour.B == 0 && colour.A == 0 ? MarkupEngine.DefaultTextColor : colour;
            m_Decoration = TextDecoration.None;
            m_Effect = TextEffect.None;
            m_EffectColor = MarkupEngine.DefaultTextColor;
            m_EffectAmount = 1;
            m_Link = null;
            m_SpaceBefore = false;
            m_Line = null;
            m_LastWord = null;
            m_Id = id;
            m_Align = align;
            m_VAlign = valign;
            m_InlineBlocks = 0;

            while (tokens.MoveNext())
            {
                TextToken text = tokens.Current as TextToken;
                if (text != null)
                {
                    // A tag clears the space before the next word, but white
                    // space written around the tag still parts the words.
                    if (text.SpacedBefore)
                        m_SpaceBefore = true;
                    LayoutText(text.Text);
                    m_SpaceBefore = true;
                    continue;
                }
                m_SpaceBefore = false;
                TagToken tag = (TagToken)tokens.Current;
                if (tag.Name == TagToken.Block && tag.Closing)
                {
                    if (m_InlineBlocks == 0)
                        break;
                    --m_InlineBlocks;
                    continue;
                }
                HandleTag(tag, tokens);
            }
            if (m_Line != null)
                FinishLine(m_Line, m_Align, m_VAlign);
        }

        static void FinishLine(MarkupLine line, TextAlign align, VertAlign valign)
        {
            line.AlignHorizontally(align);
            line.AlignVertically(valign);
        }

        MarkupLine NewLine(MarkupLine previous, int width, TextAlign align, VertAlign valign)
        {
            MarkupLine line = ObjectPool<MarkupLine>.Get();
            if (previous != null)
            {
                FinishLine(previous, align, valign);
                line.Y = previous.Y + previous.Height;
            }
            line.Width = width;
            Lines.Add(line);
            m_Line = line;
            return line;
        }

        void StartNewLine() { NewLine(m_Line, m_Width, m_Align, m_VAlign); }

        // A word chunk from its pool, an effect word's while an effect is on.
        WordChunk NewWord(string text, bool decorationBreak)
        {
            if (m_Effect != TextEffect.None)
                return NewEffectWord(text, decorationBreak);
            return SetUpWord(ObjectPool<WordChunk>.Get(), text, decorationBreak);
        }

        WordChunk NewEffectWord(string text, bool decorationBreak)
        {
            EffectWordChunk effectWord = ObjectPool<EffectWordChunk>.Get();
            effectWord.Effect = m_Effect;
            effectWord.EffectColor = m_EffectColor;
            effectWord.EffectAmount = m_EffectAmount;
            return SetUpWord(effectWord, text, decorationBreak);
        }

        // The current style on a pooled word, then its measure.
        WordChunk SetUpWord(WordChunk word, string text, bool decorationBreak)
        {
            word.Text = text;
            word.Id = m_Id;
            word.Font = m_Font;
            word.Color = m_Color;
            word.Decoration = m_Decoration;
            word.DecorationBreak = decorationBreak;
            word.SpaceBefore = m_SpaceBefore;
            word.Measure();
            if (m_Link != null && !LinkMap.ContainsKey(word))
                LinkMap[word] = m_Link;
            return word;
        }

        void Drop(MarkupChunk chunk)
        {
            LinkMap.Remove(chunk);
            chunk.Release();
        }

        // Offers a piece of a broken word to the current line; a piece the
        // line cannot take goes to a new line (alone, if need be) so no text
        // is lost.
        WordChunk OfferPiece(string text)
        {
            WordChunk piece = NewWord(text, false);
            if (m_Line.TryAdd(piece, m_SpaceBefore))
                return piece;
            if (m_Line.Chunks.Count > 0)
            {
                StartNewLine();
                if (m_Line.TryAdd(piece, m_SpaceBefore))
                    return piece;
            }
            m_Line.PlaceAnyway(piece, m_SpaceBefore);
            return piece;
        }

        void LayoutText(string text)
        {
            if (m_Line == null)
                NewLine(null, m_Width, m_Align, m_VAlign);
            bool decorationBreak = m_LastWord != null && m_LastWord.Decoration != m_Decoration;
            WordChunk whole = NewWord(text, decorationBreak);
            if (m_Line.TryAdd(whole, m_SpaceBefore))
            {
                m_LastWord = whole;
                return;
            }
            // A word that fits a line of its own goes whole to the next line;
            // only a word wider than the line, or text of scripts written
            // without word spaces, is broken between characters.
            if (m_Line.Chunks.Count > 0 && whole.Width <= m_Width && !BreaksBetweenCharacters(text))
            {
                StartNewLine();
                if (m_Line.TryAdd(whole, m_SpaceBefore))
                {
                    m_LastWord = whole;
                    return;
                }
            }
            m_SpaceBefore = true;
            Drop(whole);

            // A head up to the first space or wide code unit, when it fits.
            int cut = -1;
            for (int i = 0; i < text.Length; ++i)
                if (text[i] > '\u00FF' || text[i] == MarkupChunk.WordSpace[0])
                {
                    cut = i;
                    break;
                }
            if (cut > 0)
            {
                WordChunk head = NewWord(text.Substring(0, cut), false);
                if (m_Line.TryAdd(head, m_SpaceBefore))
                    text = text.Substring(cut);
                else
                    Drop(head);
            }

            // Code unit by code unit: break where the line is full. The budget
            // keeps the padding a measured word gets, so each piece fits its line.
            // The pieces are cut from the text by position, so a long word costs
            // time in proportion to its length.
            int left = m_Line.RemainingWidth() - WordChunk.MeasurePadding;
            int start = 0, at = 0;
            while (at < text.Length)
            {
                left -= m_Font.Measure(CodeUnitText(text[at])).Width;
                if (left >= 0)
                {
                    ++at;
                    continue;
                }
                if (at == start && m_Line.Chunks.Count == 0)
                    ++at; // wider than a whole line: alone on its line
                if (at > start)
                    m_LastWord = OfferPiece(text.Substring(start, at - start));
                start = at;
                if (start < text.Length)
                    StartNewLine();
                left = m_Line.RemainingWidth() - WordChunk.MeasurePadding;
            }
            if (start < text.Length)
                m_LastWord = OfferPiece(text.Substring(start));
        }

        // Whether the text holds a code unit of a script that wraps between
        // any two characters (Chinese, Japanese kana and ideographs, their
        // full-width forms and punctuation).
        internal static bool BreaksBetweenCharacters(string text)
        {
            foreach (char c in text)
                if ((c >= '\u2E80' && c <= '\uA4CF') || (c >= '\uF900' && c <= '\uFAFF') || (c >= '\uFE30' && c <= '\uFE4F')
                    || (c >= '\uFF00' && c <= '\uFFEF'))
                    return true;
            return false;
        }

        // One-code-unit texts for measuring, made once per code unit.
        static readonly string[] s_CodeUnitTexts = new string[65536];

        static string CodeUnitText(char c)
        {
            return s_CodeUnitTexts[c] ?? (s_CodeUnitTexts[c] = new string(c, 1));
        }

        static bool ReadInt(TagToken tag, string name, out int value)
        {
            return int.TryParse(tag.GetAttribute(name), NumberStyles.Integer, CultureInfo.InvariantCulture, out value);
        }

        void ReadAlignment(TagToken tag, ref TextAlign align, ref VertAlign valign)
        {
            string h = tag.GetAttribute(AlignAttribute);
            if (h != null)
            {
                int k = Array.IndexOf(s_AlignWords, h.ToLowerInvariant());
                if (k < 0)
                    MarkupEngine.Log(MarkupLogLevel.Warning, UnknownAlignMessage, h);
                align = k < 0 ? TextAlign.Left : (TextAlign)k;
            }
            string v = tag.GetAttribute(VAlignAttribute);
            if (v != null)
            {
                int k = Array.IndexOf(s_VAlignWords, v.ToLowerInvariant());
                if (k < 0)
                    MarkupEngine.Log(MarkupLogLevel.Warning, UnknownAlignMessage, v);
                valign = k < 0 ? VertAlign.Bottom : (VertAlign)k;
            }
        }

        MarkupFont PopFont() { return m_FontStack.Count > 0 ? m_FontStack.Pop() : m_DefaultFont; }

        void PushFont(string face, int size, bool bold, bool italic)
        {
            m_FontStack.Push(m_Font);
            m_Font = MarkupEngine.Device.LoadFont(face, size, bold, italic);
        }

        void HandleTag(TagToken tag, IEnumerator<MarkupToken> tokens)
        {
            string name = tag.Name;
            if (name == TagToken.LineBreak)
            {
                if (m_Line == null)
                    NewLine(null, m_Width, m_Align, m_VAlign);
                else
                    StartNewLine();
                m_Line.Height = m_Font.LineHeight();
                return;
            }
            if (name == TagToken.Paragraph)
            {
                if (tag.Closing)
                {
                    m_Id = null;
                    return;
                }
                m_Id = tag.GetAttribute(IdAttribute);
                if (m_Line == null)
                    NewLine(null, m_Width, m_Align, m_VAlign);
                else
                    StartNewLine();
                ReadAlignment(tag, ref m_Align, ref m_VAlign);
                return;
            }
            if (name == TagToken.Image)
            {
                if (!tag.Closing)
                    LayoutImage(tag);
                return;
            }
            if (tag.SelfClosing && !tag.Closing)
            {
                if (IsStyleTag(name))
                    return;
            }
            switch (name)
            {
                case TagToken.Block:
                    LayoutBlock(tag, tokens);
                    break;
                case TagToken.Effect:
                    if (tag.Closing)
                        m_Effect = TextEffect.None;
                    else
                        ApplyEffect(tag);
                    break;
                case TagToken.Underline:
                    m_Decoration = tag.Closing ? m_Decoration & ~TextDecoration.Underline : m_Decoration | TextDecoration.Underline;
                    break;
                case TagToken.Strike:
                case TagToken.StrikeLong:
                    m_Decoration = tag.Closing ? m_Decoration & ~TextDecoration.Strike : m_Decoration | TextDecoration.Strike;
                    break;
                case TagToken.Mono:
                    if (tag.Closing)
                        m_Font = PopFont();
                    else
                        PushFont(name, m_Font.Size, m_Font.Bold, m_Font.Italic);
                    break;
                case TagToken.Bold:
                    if (tag.Closing)
                        m_Font = PopFont();
                    else
                        PushFont(m_Font.Face, m_Font.Size, true, m_Font.Italic);
                    break;
                case TagToken.Italic:
                    if (tag.Closing)
                        m_Font = PopFont();
                    else
                        PushFont(m_Font.Face, m_Font.Size, m_Font.Bold, true);
                    break;
                case TagToken.Link:
                    if (tag.Closing)
                    {
                        m_Id = null;
                        m_Link = null;
                        if (m_ColorStack.Count > 0)
                            m_Color = m_ColorStack.Pop();
                    }
                    else
                    {
                        m_Id = tag.GetAttribute(IdAttribute);
                        m_Link = tag.GetAttribute(TargetAttribute);
                        m_ColorStack.Push(m_Color);
                        m_Color = MarkupEngine.LinkColor;
                    }
                    break;
                case TagToken.Font:
                    if (tag.Closing)
                    {
                        m_Font = PopFont();
                        m_Color = m_ColorStack.Count > 0 ? m_ColorStack.Pop() : MarkupEngine.DefaultTextColor;
                    }
                    else
                    {
                        int size;
                        string face = tag.GetAttribute(FaceAttribute) ?? m_Font.Face;
                        if (!ReadInt(tag, SizeAttribute, out size))
                            size = m_Font.Size;
                        size = Math.Max(1, Math.Min(size, MaxFontSize));
                        m_ColorStack.Push(m_Color);
                        PushFont(face, size, m_Font.Bold, m_Font.Italic);
                        m_Color = HtColor.Parse(tag.GetAttribute(ColorAttribute), m_Color);
                    }
                    break;
                default:
                    MarkupEngine.Log(MarkupLogLevel.Error, UnhandledTagMessage, name);
                    break;
            }
        }

        static bool IsStyleTag(string name)
        {
            return name == TagToken.Block || name == TagToken.Effect || name == TagToken.Underline ||
                   name == TagToken.Strike || name == TagToken.StrikeLong || name == TagToken.Mono ||
                   name == TagToken.Bold || name == TagToken.Italic || name == TagToken.Link || name == TagToken.Font;
        }

        void ApplyEffect(TagToken tag)
        {
            string effect = tag.GetAttribute(NameAttribute);
            if (effect == null || effect == OutlineEffect)
            {
                m_Effect = TextEffect.Outline;
                m_EffectColor = new HtColor(255, 255, 255, 80);
                m_EffectAmount = 1;
            }
            else if (effect == ShadowEffect)
            {
                m_Effect = TextEffect.Shadow;
                m_EffectColor = new HtColor(0, 0, 0, 80);
                m_EffectAmount = 1;
            }
            string amount = tag.GetAttribute(AmountAttribute);
            if (amount != null && !int.TryParse(amount, NumberStyles.Integer, CultureInfo.InvariantCulture, out m_EffectAmount))
            {
                MarkupEngine.Log(MarkupLogLevel.Error, BadAmountMessage, amount);
                m_EffectAmount = 0;
            }
            string colour = tag.GetAttribute(ColorAttribute);
            if (colour != null)
                m_EffectColor = HtColor.Parse(colour);
        }

        // Places an image or block chunk: on the current line, or once more
        // on a new line; what fits on no line is logged and dropped.
        void PlaceBox(MarkupChunk chunk)
        {
            if (m_Line == null)
                NewLine(null, m_Width, m_Align, m_VAlign);
            if (m_Line.TryAdd(chunk, m_SpaceBefore))
                return;
            m_Line.Wrapped = true;
            StartNewLine();
            if (m_Line.TryAdd(chunk, m_SpaceBefore))
                return;
            MarkupEngine.Log(MarkupLogLevel.Error, UnplacedChunkMessage, chunk);
            Drop(chunk);
        }

        void LayoutImage(TagToken tag)
        {
            int width, height, fps;
            if (!ReadInt(tag, WidthAttribute, out width))
                width = -1;
            if (!ReadInt(tag, HeightAttribute, out height))
                height = -1;
            if (!ReadInt(tag, FramesAttribute, out fps))
                fps = -1;
            MarkupImage image = MarkupEngine.Device.LoadImage(tag.GetAttribute(SourceAttribute), fps);
            if (width < 0)
                width = image.Width();
            if (height < 0)
                height = image.Height();
            width = Math.Min(width, MaxImageSide);
            height = Math.Min(height, MaxImageSide);
            ImageChunk chunk = ObjectPool<ImageChunk>.Get();
            chunk.Image = image;
            chunk.Width = width;
            chunk.Height = height;
            chunk.Font = m_Font;
            chunk.Id = tag.GetAttribute(IdAttribute);
            if (m_Link != null)
                LinkMap[chunk] = m_Link;
            PlaceBox(chunk);
        }

        void LayoutBlock(TagToken tag, IEnumerator<MarkupToken> tokens)
        {
            if (tag.Closing)
                return; // handled by the token loop
            if (t_BlockDepth >= MaxBlockDepth)
            {
                if (m_InlineBlocks++ == 0)
                    MarkupEngine.Log(MarkupLogLevel.Warning, BlockDepthMessage, MaxBlockDepth);
                return;
            }
            m_Id = tag.GetAttribute(IdAttribute);
            ReadAlignment(tag, ref m_Align, ref m_VAlign);
            BlockChunk block = ObjectPool<BlockChunk>.Get();
            block.Font = m_Font;
            int width;
            if (!ReadInt(tag, WidthAttribute, out width))
                width = 0;
            if (width == 0)
                width = m_Line != null ? m_Line.RemainingWidth() - m_Font.SpaceWidth() : m_Width;
            if (width < 1)
            {
                MarkupEngine.Log(MarkupLogLevel.Warning, BlockWidthMessage, width);
                block.Release();
                return;
            }
            if (width > m_Width)
                width = m_Width;
            ++t_BlockDepth;
            try
            {
                block.Document.CompileTokens(tokens, width, m_Id, m_Font, m_Color, m_Align, m_VAlign);
            }
            finally
            {
                --t_BlockDepth;
            }
            block.Measure();
            PlaceBox(block);
        }
    }
}
