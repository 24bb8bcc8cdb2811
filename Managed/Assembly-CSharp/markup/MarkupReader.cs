using System;
using System.Collections.Generic;
using System.Text;

namespace HtMarkup.Core
{
    // A cursor over a text for the markup tokeniser. The position only moves
    // forwards; with auto-skip on, every read and advance steps over white
    // space (any code unit up to 0x20) first.
    public sealed class Reader
    {
        public const string EndMarker = "<end>";

        string m_Text = "";
        readonly StringBuilder m_Buffer = new StringBuilder(100);
        public bool AutoSkipWhitespace;
        int m_Start;
        int m_End;
        int m_Position;

        public void Init(string text)
        {
            m_Text = text ?? "";
            m_Start = 0;
            m_End = m_Text.Length;
            m_Position = m_Start;
        }

        static bool IsWhite(char c) { return c <= ' '; }

        char At(int index) { return index >= m_Start && index < m_End ? m_Text[index] : '\0'; }
        public char Current() { return At(m_Position); }
        internal char Next() { return At(m_Position + 1); }
        internal char Previous() { return At(m_Position - 1); }

        public long Length { get { return m_End - m_Start; } }
        internal long Position { get { return m_Position - m_Start; } }
        public long Remaining { get { return m_End - m_Position; } }
        public bool AtEnd { get { return m_Position >= m_End; } }
        public string Rest { get { return AtEnd ? EndMarker : m_Text.Substring(m_Position); } }

        public bool SkipWhitespace()
        {
            int from = m_Position;
            while (m_Position < m_End && IsWhite(m_Text[m_Position]))
                ++m_Position;
            return m_Position != from;
        }

        public void SkipIgnorable()
        {
            // Markup has no comments: only white space is ignorable.
            if (AutoSkipWhitespace)
                SkipWhitespace();
        }

        public void Advance(int n)
        {
            m_Position = Math.Min(m_Position + n, m_End);
            SkipIgnorable();
        }

        public bool SkipTo(char c, bool consume)
        {
            SkipIgnorable();
            while (m_Position < m_End && m_Text[m_Position] != c)
                ++m_Position;
            if (consume && m_Position < m_End)
                ++m_Position;
            SkipIgnorable();
            return m_Position < m_End;
        }

        static bool Same(char a, char b, bool ignoreCase)
        {
            return ignoreCase ? char.ToLowerInvariant(a) == char.ToLowerInvariant(b) : a == b;
        }

        // What ends a collected run: one code unit, any of a set, a text, or
        // white space (optionally or one code unit). Kept as fields rather than
        // closures so reading allocates nothing but the collected text.
        enum Stop
        {
            Char,
            AnyOf,
            Text,
            White,
            WhiteOrChar,
        }

        bool StopsAt(int i, Stop stop, char c, string set, bool ignoreCase)
        {
            char here = m_Text[i];
            switch (stop)
            {
                case Stop.Char: return Same(here, c, ignoreCase);
                case Stop.AnyOf:
                    for (int k = 0; k < set.Length; ++k)
                        if (Same(here, set[k], ignoreCase))
                            return true;
                    return false;
                case Stop.Text: return MatchesAt(i, set, ignoreCase);
                case Stop.White: return IsWhite(here);
                default: return IsWhite(here) || here == c;
            }
        }

        string Collect(Stop stop, char c, string set, bool ignoreCase)
        {
            SkipIgnorable();
            int from = m_Position;
            while (m_Position < m_End && !StopsAt(m_Position, stop, c, set, ignoreCase))
                ++m_Position;
            string collected = m_Text.Substring(from, m_Position - from);
            SkipIgnorable();
            return collected;
        }

        public string ReadUntil(char c, bool ignoreCase) { return Collect(Stop.Char, c, null, ignoreCase); }
        public string ReadUntilAny(string set, bool ignoreCase) { return Collect(Stop.AnyOf, '\0', set, ignoreCase); }
        internal string ReadUntilText(string text, bool ignoreCase) { return Collect(Stop.Text, '\0', text, ignoreCase); }
        internal string ReadUntilWhitespace() { return Collect(Stop.White, '\0', null, false); }
        public string ReadUntilWhitespaceOr(char c) { return Collect(Stop.WhiteOrChar, c, null, false); }

        public string ReadQuoted()
        {
            SkipIgnorable();
            char quote = Current();
            if (m_Position < m_End)
                ++m_Position;
            m_Buffer.Length = 0;
            while (m_Position < m_End && m_Text[m_Position] != quote)
            {
                if (m_Text[m_Position] == '\\' && At(m_Position + 1) == quote)
                {
                    m_Buffer.Append(quote);
                    m_Position += 2;
                    continue;
                }
                m_Buffer.Append(m_Text[m_Position++]);
            }
            if (m_Position < m_End)
                ++m_Position;
            return m_Buffer.ToString();
        }

        bool MatchesAt(int index, string text, bool ignoreCase)
        {
            if (index + text.Length > m_End)
                return false;
            for (int k = 0; k < text.Length; ++k)
                if (!Same(m_Text[index + k], text[k], ignoreCase))
                    return false;
            return true;
        }

        internal bool Is(char c, bool ignoreCase = false) { return Same(Current(), c, ignoreCase); }
        internal bool IsAny(string set) { return set.IndexOf(Current()) >= 0 && !AtEnd; }
        internal bool IsQuote() { return Current() == '\'' || Current() == '"'; }
        internal bool IsDigit() { return char.IsDigit(Current()); }
        internal bool IsLetter() { return char.IsLetter(Current()); }
        internal bool IsLetterOrDigit() { return char.IsLetterOrDigit(Current()); }
        internal bool Matches(string text, bool ignoreCase = false) { return MatchesAt(m_Position, text, ignoreCase); }
    }
}

namespace HtMarkup
{
    using HtMarkup.Core;

    public abstract class MarkupToken : PoolableObject
    {
    }

    // One tag: its name, whether it closes, whether it closes itself, and
    // its attributes (names compared without regard to case).
    public sealed class TagToken : MarkupToken
    {
        public const string UnsupportedTagMessage = "Markup: unsupported tag dropped: {0}";

        // The vocabulary of the layout.
        public const string Block = "block";
        public const string Effect = "effect";
        public const string Underline = "u";
        public const string Strike = "s";
        public const string StrikeLong = "strike";
        public const string Mono = "mono";
        public const string Bold = "b";
        public const string Italic = "i";
        public const string Link = "link";
        public const string Font = "font";
        public const string LineBreak = "br";
        public const string Image = "img";
        public const string Paragraph = "p";

        static readonly string[] s_AlwaysSelfClosing = {LineBreak, Image, "rule", "spacer"};
        static readonly string[] s_Supported = {
            Block, Effect, Underline, Strike, StrikeLong, Mono, Bold, Italic, Link, Font, LineBreak, Image, Paragraph};

        static bool IsOneOf(string name, string[] names) { return name != null && Array.IndexOf(names, name) >= 0; }
        const string NameStops = " />";
        const string AttributeNameStops = " =";

        public readonly Dictionary<string, string> Attributes =
            new Dictionary<string, string>(StringComparer.OrdinalIgnoreCase);
        public string Name;
        public bool Closing;
        public bool SelfClosing;

        public override void OnRelease() { Attributes.Clear(); }
        public override void OnAcquire() { }

        public string GetAttribute(string name)
        {
            string value;
            return Attributes.TryGetValue(name, out value) ? value : null;
        }

        public bool Read(Reader reader)
        {
            reader.AutoSkipWhitespace = true;
            reader.SkipWhitespace();
            if (!reader.Is('<'))
                return false;
            reader.Advance(1);
            Closing = false;
            if (reader.Is('/'))
            {
                Closing = true;
                reader.Advance(1);
            }
            Name = reader.ReadUntilAny(NameStops, false);
            while (!reader.AtEnd && reader.IsLetter())
            {
                string attribute = reader.ReadUntilAny(AttributeNameStops, false);
                reader.ReadUntil('=', false);
                reader.Advance(1);
                string value = reader.IsQuote() ? reader.ReadQuoted() : reader.ReadUntilAny(NameStops, false);
                Attributes[attribute] = value;
                reader.SkipWhitespace();
            }
            SelfClosing = IsOneOf(Name, s_AlwaysSelfClosing) || reader.Is('/');
            reader.ReadUntil('>', false);
            if (!reader.Is('>'))
                return false;
            // The white space after the tag is left to the tokeniser, which
            // notes it as space before the next word.
            reader.AutoSkipWhitespace = false;
            reader.Advance(1);
            return IsSupported();
        }

        public bool IsSupported()
        {
            if (IsOneOf(Name, s_Supported))
                return true;
            MarkupEngine.Log(MarkupLogLevel.Warning, UnsupportedTagMessage, Name);
            return false;
        }

        public override string ToString()
        {
            return string.Format("<{0}{1}{2}>", Closing ? "/" : "", Name, SelfClosing ? "/" : "");
        }
    }

    // A run of text without white space. SpacedBefore tells whether white
    // space stood between it and the text before it in the source, also
    // when tags stand between the two.
    public sealed class TextToken : MarkupToken
    {
        public const string NonBreakingEntity = "&nbsp;";
        public const string LessThanEntity = "&lt;";
        public const string GreaterThanEntity = "&gt;";

        public string Text;
        public bool SpacedBefore;

        public override void OnRelease()
        {
            Text = null;
            SpacedBefore = false;
        }
        public override void OnAcquire() { }

        public bool Read(Reader reader)
        {
            reader.AutoSkipWhitespace = false;
            Text = reader.ReadUntilWhitespaceOr('<');
            if (Text.Length == 0)
                return false;
            Text = Text.Replace(NonBreakingEntity, MarkupChunk.WordSpace).Replace(LessThanEntity, "<")
                       .Replace(GreaterThanEntity, ">");
            return true;
        }

        public override string ToString() { return Text; }
    }

    public sealed class MarkupTokenList : PoolableObject
    {
        public readonly List<MarkupToken> Tokens = new List<MarkupToken>();

        void ReleaseTokens()
        {
            foreach (MarkupToken token in Tokens)
                token.Release();
            Tokens.Clear();
        }

        public override void OnRelease() { ReleaseTokens(); }
        public override void OnAcquire() { }

        public void Tokenize(Reader reader)
        {
            ReleaseTokens();
            bool spaced = false;
            while (!reader.AtEnd)
            {
                if (reader.SkipWhitespace())
                    spaced = true;
                if (reader.Is('<') && !reader.AtEnd)
                {
                    TagToken tag = ObjectPool<TagToken>.Get();
                    if (tag.Read(reader))
                        Tokens.Add(tag);
                    else
                        tag.Release();
                }
                else
                {
                    TextToken text = ObjectPool<TextToken>.Get();
                    if (!text.Read(reader))
                    {
                        text.Release();
                        break;
                    }
                    text.SpacedBefore = spaced;
                    spaced = false;
                    Tokens.Add(text);
                }
            }
        }
    }
}
