using System;
using System.Collections.Generic;
using HtMarkup;
using HtMarkup.Core;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // A back end with exact metrics: every code unit 6 pixels wide, spaces 4,
    // lines 10 high; it records what it is asked to draw.
    sealed class FixedFont : MarkupFont
    {
        readonly RecordingDevice m_Device;

        public FixedFont(RecordingDevice device, string face, int size, bool bold, bool italic)
            : base(face, size, bold, italic)
        {
            m_Device = device;
        }

        public override void DrawText(string id, HtRect rect, HtColor colour, string text, bool isEffect, TextEffect effect,
            HtColor effectColour, int effectAmount, string link, object userData)
        {
            m_Device.Calls.Add(string.Format("text{0} '{1}' {2},{3} {4}", isEffect ? "-copy" : "", text, rect.X, rect.Y, link));
        }

        public override HtSize Measure(string text) { return new HtSize(text.Length * 6, 10); }
        public override int SpaceWidth() { return 4; }
        public override int LineHeight() { return 10; }
    }

    sealed class FixedImage : MarkupImage
    {
        public override void Draw(string id, HtRect rect, HtColor colour, string link, object userData) { }
        public override int Height() { return 20; }
        public override int Width() { return 30; }
    }

    sealed class RecordingDevice : MarkupDevice
    {
        public readonly List<string> Calls = new List<string>();
        readonly Dictionary<MarkupFontKey, MarkupFont> m_Fonts = new Dictionary<MarkupFontKey, MarkupFont>();

        public override void Release() { }

        public override void FillRect(HtRect rect, HtColor colour, object userData)
        {
            Calls.Add(string.Format("fill {0},{1} {2}x{3}", rect.X, rect.Y, rect.Width, rect.Height));
        }

        public override MarkupImage LoadImage(string source, int framesPerSecond) { return new FixedImage(); }

        public override MarkupFont LoadFont(string face, int size, bool bold, bool italic)
        {
            MarkupFontKey key = new MarkupFontKey(face, size, bold, italic);
            MarkupFont font;
            if (!m_Fonts.TryGetValue(key, out font))
                m_Fonts[key] = font = new FixedFont(this, face, size, bold, italic);
            return font;
        }
    }

    sealed class RecordingLogger : MarkupLogger
    {
        public readonly List<string> Lines = new List<string>();
        public override void Log(MarkupLogLevel level, string message) { Lines.Add(level + ": " + message); }
    }

    sealed class Poolable : PoolableObject
    {
        public static int Created;
        public Poolable() { ++Created; }
        public override void OnRelease() { }
        public override void OnAcquire() { }
    }

    public class MarkupTests
    {
        static RecordingDevice s_Device;
        static RecordingLogger s_Logger;

        static MarkupDocument Compile(string text, int width)
        {
            s_Device = new RecordingDevice();
            s_Logger = new RecordingLogger();
            MarkupEngine.SetDevice(s_Device);
            MarkupEngine.SetLogger(s_Logger);
            MarkupDocument document = MarkupEngine.NewDocument();
            document.Compile(text, width);
            return document;
        }

        static string Layout(MarkupDocument document)
        {
            List<string> lines = new List<string>();
            foreach (MarkupLine line in document.Lines)
            {
                List<string> chunks = new List<string>();
                foreach (MarkupChunk chunk in line.Chunks)
                    chunks.Add(string.Format("{0}@{1},{2}", chunk, chunk.X, chunk.Y));
                lines.Add(string.Join(" ", chunks.ToArray()));
            }
            return string.Join(" | ", lines.ToArray());
        }

        [Test]
        public static void PoolsGrowByDoubling()
        {
            ObjectPool<Poolable> pool = new ObjectPool<Poolable>(16);
            int before = Poolable.Created;
            List<Poolable> taken = new List<Poolable>();
            for (int i = 0; i < 16; ++i)
                taken.Add(pool.Take());
            Assert.AreEqual(before, Poolable.Created, "16 handed out without creating any");
            taken.Add(pool.Take());
            Assert.AreEqual(before + 16, Poolable.Created);
            Assert.AreEqual(32, pool.GrowCount);
            for (int i = 0; i < 15; ++i)
                taken.Add(pool.Take());
            Assert.AreEqual(before + 16, Poolable.Created);
            taken.Add(pool.Take());
            Assert.AreEqual(before + 48, Poolable.Created, "the 33rd creates 32");
            taken[0].Release();
            Assert.IsFalse(taken[0].IsPooledOut);
            int free = pool.FreeCount;
            taken[0].Release();
            Assert.AreEqual(free, pool.FreeCount, "a second release does nothing");
            Assert.AreEqual(1, new ObjectPool<Poolable>(-3).GrowCount);
        }

        [Test]
        public static void ColoursParseByLengthOrName()
        {
            HtColor fallback = new HtColor(1, 2, 3, 4);
            object[,] cases = {
                {"#f08", new HtColor(255, 0, 136, 255)}, {"#11223344", new HtColor(0x11, 0x22, 0x33, 0x44)},
                {"#00FF7F", new HtColor(0, 255, 127, 255)}, {"#12345", fallback}, {"#1234567", fallback},
                {"#gg0000", fallback}, {"white", new HtColor(255, 255, 255, 255)}, {"transparent", new HtColor(0, 0, 0, 0)},
                {"White", fallback}, {"", fallback}, {null, fallback},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1].ToString(), HtColor.Parse((string)cases[i, 0], fallback).ToString(),
                    (string)cases[i, 0] ?? "null");
            Assert.AreEqual(HtColor.Invalid.ToString(), HtColor.Parse("nope").ToString());
        }

        static List<string> Tokens(string text)
        {
            Reader reader = new Reader();
            reader.Init(text);
            MarkupTokenList list = ObjectPool<MarkupTokenList>.Get();
            list.Tokenize(reader);
            List<string> tokens = new List<string>();
            foreach (MarkupToken token in list.Tokens)
            {
                TagToken tag = token as TagToken;
                string attributes = "";
                if (tag != null)
                    foreach (KeyValuePair<string, string> a in tag.Attributes)
                        attributes += " " + a.Key + "=" + a.Value;
                tokens.Add(token + attributes);
            }
            list.Release();
            return tokens;
        }

        [Test]
        public static void TheTokeniserSplitsTagsAndWords()
        {
            s_Logger = new RecordingLogger();
            MarkupEngine.SetLogger(s_Logger);
            string[,] cases = {
                {"one   two\nthree ", "one,two,three"},
                {"</b>", "</b>"},
                {"<font size=3/>", "<font/> size=3"},
                {"<br>", "<br/>"},
                {"<link TARGET='a\\'b' id=x>", "<link> TARGET=a'b id=x"},
                {"<B>x", "x"},
                {"a < zz> c", "a,c"},
                {"<nope>x", "x"},
                {"&lt;&nbsp;&gt;", "< >"},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], string.Join(",", Tokens(cases[i, 0]).ToArray()), cases[i, 0]);
            Reader reader = new Reader();
            reader.Init("<link TARGET=x>");
            ObjectPool<TagToken>.Get().Also(t => {
                Assert.IsTrue(t.Read(reader));
                Assert.AreEqual("x", t.GetAttribute("target"), "attribute names ignore case");
            });
            Assert.IsTrue(s_Logger.Lines.Exists(l => l.Contains("nope")), "an unsupported tag is reported");
        }

        [Test]
        public static void WordsAreSpacedOnlyWhereTheSourceHadSpace()
        {
            // 'ab' is 12 + 3 wide, one space of 4 after it.
            Assert.AreEqual("ab cd@0,0", Layout(Compile("ab cd", 100)));
            MarkupDocument tight = Compile("ab<b></b>cd", 100);
            Assert.AreEqual("abcd@0,0", Layout(tight), "a tag clears the space before the next word");
            // Space written before or after a tag still parts the words: a
            // chat line's channel tag and the linked name after it.
            Assert.AreEqual("ab@0,0 cd@19,0", Layout(Compile("ab <b>cd</b>", 100)));
            Assert.AreEqual("[w]@0,0 ab@25,0 cd@44,0", Layout(Compile("[w] <link target=p:1>ab</link> cd", 100)));
            Assert.AreEqual(0, Compile("", 100).Height);
        }

        [Test]
        public static void LongWordsBreakWhereTheLineIsFull()
        {
            // width 40: 'abcdefghij' is 63 wide; six code units (36) fit.
            MarkupDocument document = Compile("abcdefghij", 40);
            Assert.AreEqual("abcdef@0,0 | ghij@0,10", Layout(document));
            MarkupDocument cjk = Compile("\u4e00\u4e01\u4e02\u4e03\u4e04\u4e05\u4e06\u4e07", 30);
            Assert.AreEqual("\u4e00\u4e01\u4e02\u4e03@0,0 | \u4e04\u4e05\u4e06\u4e07@0,10", Layout(cjk));
            // A word that fits a line of its own moves there whole; Latin and
            // right-to-left words alike, only ideographs break between characters.
            string[,] wraps = {
                {"ab cdefgh", "ab@0,0 | cdefgh@0,10"},
                {"ab \u05d0\u05d1\u05d2\u05d3\u05d4\u05d5", "ab@0,0 | \u05d0\u05d1\u05d2\u05d3\u05d4\u05d5@0,10"},
                {"ab \u4e00\u4e01\u4e02\u4e03", "ab \u4e00\u4e01\u4e02@0,0 | \u4e03@0,10"},
                {"ab abcdefghij", "ab abc@0,0 | defghi@0,10 | j@0,20"},
            };
            for (int i = 0; i < wraps.GetLength(0); ++i)
                Assert.AreEqual(wraps[i, 1], Layout(Compile(wraps[i, 0], 40)), wraps[i, 0]);
            MarkupDocument narrow = Compile("abc", 4);
            Assert.AreEqual("a@0,0 | b@0,10 | c@0,20", Layout(narrow), "wider than the line: one code unit a line");
        }

        [Test]
        public static void AlignmentOfFinishedLines()
        {
            // 'abcdef' is 39 wide; centred in 100 starts at (100 - 39) / 2 = 30.
            Assert.AreEqual("abcdef@30,0", Layout(Compile("<p align=center>abcdef", 100)));
            Assert.AreEqual("abcdef@61,0", Layout(Compile("<p align=RIGHT>abcdef", 100)));
            Assert.AreEqual("abcdef@0,0", Layout(Compile("<p align=justify>abcdef", 100)), "the last line is never justified");
            Assert.AreEqual("abcdef@0,0", Layout(Compile("<p align=sideways>abcdef", 100)));
            Assert.IsTrue(s_Logger.Lines.Exists(l => l.StartsWith("Warning") && l.Contains("sideways")));
            // Two words of different heights, bottom-aligned by default.
            Assert.AreEqual("a@0,10 image 30 x 20@9,0", Layout(Compile("a<img src=x>", 100)));
        }

        // The console back end: a 16-point default font whose code units and
        // spaces are 8 wide and whose lines are 16 high; images are 32 x 32.
        [Test]
        public static void TheConsoleBackEndLaysOutAtExactPositions()
        {
            MarkupEngine.SetDevice(new ConsoleMarkupDevice());
            s_Logger = new RecordingLogger();
            MarkupEngine.SetLogger(s_Logger);
            string[,] cases = {
                {"<p align=center>abc", "abc@36,0"},          // 3 x 8 + 3 = 27 wide in 100
                {"ab cd", "ab cd@0,0"},                       // one chunk, 19 + 8 + 19 wide
                {"a<img src=x>", "a@0,16 image 32 x 32@11,0"}, // bottom-aligned in a 32-high line
                {"abcdefghijklmnop", "abcdefghijkl@0,0 | mnop@0,16"}, // 12 x 8 + 3 = 99 fits in 100
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                MarkupDocument document = MarkupEngine.NewDocument();
                document.Compile(cases[i, 0], 100);
                Assert.AreEqual(cases[i, 1], Layout(document), cases[i, 0]);
                document.Release();
            }
        }

        [Test]
        public static void AskedSizesAreClamped()
        {
            MarkupDocument huge = Compile("<font size=99999>x</font><img src=x width=100000 height=9>", 100000);
            List<MarkupChunk> chunks = ((List<MarkupLine>)huge.Lines)[0].Chunks;
            Assert.AreEqual(MarkupLayout.MaxFontSize, chunks[0].Font.Size);
            Assert.AreEqual(MarkupLayout.MaxImageSide, chunks[1].Width);
            Assert.AreEqual(1, ((MarkupChunk)((List<MarkupLine>)Compile("<font size=-5>y</font>", 100).Lines)[0].Chunks[0]).Font.Size);
        }

        [Test]
        public static void ImagesAndBreaks()
        {
            MarkupDocument wide = Compile("<img src=x width=500>", 100);
            Assert.AreEqual(" | ", Layout(wide), "dropped after one retry on a new line");
            Assert.IsTrue(s_Logger.Lines.Exists(l => l.StartsWith("Error")));
            MarkupDocument breaks = Compile("a<br><br>b", 100);
            Assert.AreEqual("a@0,0 |  | b@0,20", Layout(breaks));
            Assert.AreEqual(30, breaks.Height);
            // aa (15) and bold bb (15) leave 70 of 100: the whole gap goes between them.
            MarkupDocument wrapped = Compile("<p align=justify>aa <b>bb</b><img src=x width=80>", 100);
            Assert.AreEqual("aa@0,0 bb@85,0 | image 80 x 20@0,10", Layout(wrapped), "a wrapped line is justified");
            Assert.AreEqual("a@0,0", Layout(Compile("a</block>b", 100)), "a closing block at the top ends the layout");
        }

        static string TextOf(MarkupDocument document)
        {
            System.Text.StringBuilder text = new System.Text.StringBuilder();
            foreach (MarkupLine line in document.Lines)
                foreach (MarkupChunk chunk in line.Chunks)
                    text.Append(chunk is WordChunk ? ((WordChunk)chunk).Text : "[" + chunk + "]");
            return text.ToString();
        }

        [Test]
        public static void BlocksNestedTooDeeplyFlowInline()
        {
            // Nested far past the bound: no stack overflow, and no text is lost.
            string deep = new System.Text.StringBuilder().Insert(0, "<block>", 100000).ToString();
            MarkupDocument document = Compile(deep + "x" + deep.Replace("<", "</") + " y", 100);
            Assert.IsTrue(s_Logger.Lines.Exists(l => l.StartsWith("Warning") && l.Contains("nest")),
                string.Join(";", s_Logger.Lines.ToArray()));
            List<string> words = new List<string>();
            CollectWords(document, words);
            Assert.AreEqual("x,y", string.Join(",", words.ToArray()), "the inner word and the word after the blocks");
            // Within the bound a block still holds its own document.
            MarkupDocument shallow = Compile("<block width=50><block width=40>a</block></block>b", 100);
            Assert.AreEqual("[block 50 x 10]b", TextOf(shallow));
            List<string> inner = new List<string>();
            CollectWords(shallow, inner);
            Assert.AreEqual("a,b", string.Join(",", inner.ToArray()));
        }

        static void CollectWords(MarkupDocument document, List<string> words)
        {
            foreach (MarkupLine line in document.Lines)
                foreach (MarkupChunk chunk in line.Chunks)
                {
                    if (chunk is BlockChunk)
                        CollectWords(((BlockChunk)chunk).Document, words);
                    else if (chunk is WordChunk)
                        words.Add(((WordChunk)chunk).Text);
                }
        }

        [Test]
        public static void AVeryLongWordKeepsEveryCodeUnit()
        {
            // 5000 code units of 6 pixels in lines of 100: 16 fit a line (96 + the 3-pixel padding).
            string word = new string('w', 5000);
            MarkupDocument document = Compile(word, 100);
            Assert.AreEqual(word, TextOf(document));
            IList<MarkupLine> lines = document.Lines;
            Assert.AreEqual((5000 + 15) / 16, lines.Count);
            Assert.AreEqual(16, ((WordChunk)lines[0].Chunks[0]).Text.Length);
            Assert.AreEqual(10 * (lines.Count - 1), lines[lines.Count - 1].Y);
        }

        [Test]
        public static void WordsOfOneStyleMergeAndLinksStayApart()
        {
            Assert.AreEqual("one two six@0,0", Layout(Compile("one two six", 200)));
            Assert.AreEqual("a@0,0 b@9,0", Layout(Compile("<link target=1>a</link><link target=2>b</link>", 200)));
            MarkupDocument linked = Compile("<link target=L>word</link> plain", 200);
            // The space written after the closing tag parts the two words.
            Assert.AreEqual("word@0,0 plain@31,0", Layout(linked));
            Assert.AreEqual("L", linked.GetLinkAt(0, 5));
            Assert.AreEqual("L", linked.GetLinkAt(26, 5));
            Assert.IsNull(linked.GetLinkAt(31, 5));
            // 'ab cd' merges to 34 pixels and keeps ab's trailing space of 4.
            MarkupDocument spaced = Compile("<link target=L>ab cd</link>", 200);
            Assert.AreEqual("L", spaced.GetLinkAt(37, 5), "the trailing space belongs to the linked word");
            Assert.IsNull(spaced.GetLinkAt(38, 5));
            MarkupDocument nested = Compile("<block width=50><link target=in>x</link></block>", 100);
            Assert.IsNull(nested.GetLinkAt(1, 1), "a block's links are its own");
            nested.Draw(0);
            Assert.IsTrue(s_Device.Calls.Contains("text 'x' 0,0 in"), string.Join(";", s_Device.Calls.ToArray()));
        }

        [Test]
        public static void DecorationsAndEffectsDraw()
        {
            MarkupDocument runs = Compile("<u>ab</u>cd<u>ef</u>", 200);
            runs.Draw(0);
            Assert.AreEqual("fill 0,8 15x1;text 'ab' 0,0 ;text 'cd' 15,0 ;fill 30,8 15x1;text 'ef' 30,0 ",
                string.Join(";", s_Device.Calls.ToArray()), "decoration runs stay apart");
            MarkupDocument spaced = Compile("<u>ab cd</u>", 200);
            spaced.Draw(0);
            Assert.AreEqual("fill 0,8 38x1", s_Device.Calls[0], "one underline over the merged words and the space after");
            MarkupDocument struck = Compile("<strike>ab</strike>", 200);
            struck.Draw(0);
            Assert.AreEqual("fill 0,4 15x1", s_Device.Calls[0]);
            MarkupDocument shadowed = Compile("<effect name=shadow amount=2>x</effect>", 200);
            shadowed.Draw(0);
            Assert.AreEqual("text-copy 'x' 2,2 ;text 'x' 0,0 ", string.Join(";", s_Device.Calls.ToArray()));
            MarkupDocument outlined = Compile("<effect amount=zz>y</effect>", 200);
            outlined.Draw(0);
            Assert.AreEqual(5, s_Device.Calls.Count, "four outline copies and the text");
            Assert.IsTrue(s_Logger.Lines.Exists(l => l.StartsWith("Error") && l.Contains("zz")));
        }
    }

    static class MarkupTestExtensions
    {
        public static void Also(this TagToken token, Action<TagToken> check)
        {
            check(token);
            token.Release();
        }
    }
}
