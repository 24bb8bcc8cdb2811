using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.Text;
using System.Threading;
using HtMarkup;
using KorvaEngine;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The game widgets' plain parts, run without the engine: the banned-word
    // mask, the label's line breaking and effect copies, the letterbox, the
    // recycling window, the counting colours, clock texts, the right-to-left
    // fixers (against GNU FriBidi where they must agree), the rich-text link
    // check and the small layout sums.
    public class WidgetTests
    {
        [Test]
        public void TheFilterMasksByCaseCultureBackslashAndLongestWord()
        {
            string[,] cases = {
                { "", "" },
                { "Hello There", "hello there" },
                { "You IDIOT", "you *" },
                { "what a dumbass", "what a *" },
                { "idiots and morons", "* and *" },
                { "visit x.com now", "visit x* now" },
                { "xcom is fine", "xcom is fine" },
                { "a\\b", "a&bs;b" },
                { "a&bs;b", "ab" },
                { "a&esc;b", "ab" },
                { "&b&bs;s;", "" },
                { "&b&esc;s;", "" },
                { "&&b&esc;s;esc;", "" },
                { "&e&bs;sc;\\", "&bs;" },
                { "noooooooooo", "n*" },
                { "FREE GEMS here", "* here" },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], TextFilter.Mask(cases[i, 0]), "mask of '" + cases[i, 0] + "'");
            Assert.AreEqual("FREE GEMS", TextFilter.Mask("FREE GEMS", false), "the chat variant keeps the case");
            Assert.AreEqual("*", TextFilter.Mask("free gems", false));
        }

        [Test]
        public void TheFilterFoldsCaseTheSameInEveryCulture()
        {
            CultureInfo saved = Thread.CurrentThread.CurrentCulture;
            try
            {
                CultureInfo turkish = new CultureInfo("tr-TR");
                Thread.CurrentThread.CurrentCulture = turkish;
                Assert.AreNotEqual("admin", "ADMIN".ToLower(turkish), "the dotless i makes the culture matter");
                Assert.AreEqual("*", TextFilter.Mask("ADMIN"));
                Assert.AreEqual("the *", TextFilter.Mask("THE MODERATOR"));
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = saved;
            }
        }

        [Test]
        public void TheFilterPatternsAreEscapedAlternationsLongestFirst()
        {
            Assert.AreEqual("dumbass|dumb|a\\.b", TextFilter.Alternation(new[] { "dumb", "A.B", "dumbass", "" }));
            Assert.IsTrue(TextFilter.Pattern1.StartsWith("bloody|dammit|"), TextFilter.Pattern1);
            // A long hostile text is masked in one call, flood included. The
            // game's patterns are matched without their time-out here: how
            // fast they are is the benchmark's to show, and a loaded machine
            // must not turn this check into the time-out's answer.
            string hostile = new string('a', 20000) + " idiot";
            System.TimeSpan unbounded = System.Text.RegularExpressions.Regex.InfiniteMatchTimeout;
            Assert.AreEqual("* *", TextFilter.MaskWith(hostile, true, TextFilter.PlainPatterns(unbounded), TextFilter.IgnoreCasePatterns(unbounded)));
        }

        // Every character 10 pixels wide.
        static int Tens(string text, int start, int length, char previous) { return length * 10; }

        static string Wrap(string text, int width, int lines, bool markup)
        {
            return GameTextWrap.Wrap(text, width, lines, markup, Tens, null);
        }

        [Test]
        public void WrappingKeepsColourCodesWordsAndBreaksIdeographs()
        {
            object[,] cases = {
                // text, width, lines, markup, expected
                { "[FF0000]abc[-]", 30, 0, true, "[FF0000]abc[-]" },
                { "[ff8000]abc[-]", 30, 0, true, "[ff8000]abc[-]" },
                { "一二三", 20, 0, true, "一二\n三" },
                { "一二三四", 30, 0, true, "一二三\n四" },
                { "xx abc,", 60, 0, true, "xx\nabc," },
                { "x 12ab", 50, 0, true, "x 12\nab" },
                { "abc def ghi", 50, 1, true, "abc d" },
                { "one\ntwo\nthree", 1000, 2, true, "one\ntwo" },
                { "short", 0, 0, true, "short" },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                string text = (string)cases[i, 0];
                string got = Wrap(text, (int)cases[i, 1], (int)cases[i, 2], (bool)cases[i, 3]);
                Assert.AreEqual(cases[i, 4], got, "wrap of '" + text + "'");
            }
            string notACode = Wrap("[GGGGGG]ab", 30, 0, true);
            Assert.IsTrue(notACode.Contains("\n"), "a bracket pair round no colour is measured as text: " + notACode);
            Assert.AreEqual("[GGGGGG]ab", notACode.Replace("\n", ""));
            string oneLine = Wrap("a very long line of words to cut", 100, 1, true);
            Assert.IsFalse(oneLine.Contains("\n"), oneLine);
            Assert.IsTrue(oneLine.Length <= 11, oneLine);
        }

        // "<t>" is an inline tag that shows "T".
        static int TagT(string text, int i, out string shown)
        {
            bool tag = string.CompareOrdinal(text, i, "<t>", 0, 3) == 0;
            shown = tag ? "T" : null;
            return tag ? 3 : 0;
        }

        [Test]
        public void InlineTagsShowTheirTextAndBreakLikeOneCharacter()
        {
            Assert.AreEqual("abT\ncd", GameTextWrap.Wrap("ab<t>cd", 30, 0, true, Tens, TagT));
            Assert.AreEqual("abc\nT", GameTextWrap.Wrap("abc<t>", 30, 0, true, Tens, TagT), "a tag past the width starts the next line");
            Assert.AreEqual("a<t>", GameTextWrap.Wrap("a<t>", 100, 0, false, Tens, TagT), "without markup a tag is text");
        }

        [Test]
        public void TheWordRuleFollowsTheCharacterClasses()
        {
            Assert.IsTrue(GameTextLabel.IsSameWord('c', ','), "a comma stays with the letters");
            Assert.IsFalse(GameTextLabel.IsSameWord(',', ','), "two punctuation marks part");
            Assert.IsFalse(GameTextLabel.IsSameWord('2', 'a'), "digits and letters part");
            Assert.IsTrue(GameTextLabel.IsSameWord('α', 'ж'), "Greek and Cyrillic are word letters");
            Assert.IsFalse(GameTextLabel.IsSameWord('一', '二'), "each ideograph is a word");
            Assert.IsFalse(GameTextLabel.IsSameWord('a', ' '));
            Assert.IsTrue(GameTextLabel.IsSameWord('ש', 'ל'), "Hebrew letters are word letters");
            // A Hebrew word past the width moves to the next line whole.
            Assert.AreEqual("שלום\nעולם", Wrap("שלום עולם", 60, 0, true));
            char[] chars = { ' ', ',', '7', 'Q', 'ω', 'Ԯ', '一', '\u0530', 'א', '\u05B8' };
            int[] classes = { 0, 0, 2, 3, 3, 3, 4, 4, 3, 3 };
            for (int i = 0; i < chars.Length; ++i)
                Assert.AreEqual(classes[i], GameTextLabel.CharClass(chars[i]), "class of U+" + ((int)chars[i]).ToString("X4"));
            Assert.AreEqual(8, GameTextWrap.ColorCodeLength("[12ab9F]", 0));
            Assert.AreEqual(3, GameTextWrap.ColorCodeLength("x[-]", 1));
            Assert.AreEqual(0, GameTextWrap.ColorCodeLength("[12ab9G]", 0));
        }

        static GrowList<Vector3> Quads(int n, GrowList<Vector2> uvs, GrowList<Color32> colours)
        {
            GrowList<Vector3> verts = new GrowList<Vector3>();
            for (int i = 0; i < n * 4; ++i)
            {
                verts.Add(new Vector3(i, i, 0f));
                uvs.Add(new Vector2(i, 0f));
                colours.Add(new Color32(255, 255, 255, 255));
            }
            return verts;
        }

        [Test]
        public void AnOutlineGivesFiveTimesTheVerticesWithTheTextOnTop()
        {
            Color32 shadow = new Color32(0, 0, 0, 255);
            GrowList<Vector2> uvs = new GrowList<Vector2>();
            GrowList<Color32> colours = new GrowList<Color32>();
            GrowList<Vector3> verts = Quads(2, uvs, colours);
            GameTextLabel.AddEffects(verts, uvs, colours, 0, 2, 0.5f, 0.25f, shadow);
            Assert.AreEqual(40, verts.count);
            Assert.AreEqual(40, uvs.count);
            Assert.AreEqual(40, colours.count);
            for (int i = 0; i < 8; ++i)
            {
                Assert.AreEqual(new Vector3(i, i, 0f), verts.items[32 + i], "the text itself is drawn last, unmoved");
                Assert.AreEqual((Color32)new Color32(255, 255, 255, 255), colours.items[32 + i]);
                Assert.AreEqual(shadow, colours.items[i]);
            }
            Assert.AreEqual(new Vector3(0.5f, -0.25f, 0f), verts.items[0], "the first copy is the shadow offset");

            uvs = new GrowList<Vector2>();
            colours = new GrowList<Color32>();
            verts = Quads(3, uvs, colours);
            GameTextLabel.AddEffects(verts, uvs, colours, 4, 1, 1f, 1f, shadow);
            Assert.AreEqual(12 + 8, verts.count, "a shadow copies only the vertices from the start on");
        }

        [Test]
        public void PasswordTextAndTheFittedScale()
        {
            Assert.AreEqual("****", GameTextLabel.PasswordText("abcd", false));
            Assert.AreEqual("***d", GameTextLabel.PasswordText("abcd", true));
            Assert.AreEqual("", GameTextLabel.PasswordText("", true));
            // A text 30 font sizes wide fits 300 pixels at scale 10.
            Assert.AreApproximatelyEqual(10.0, GameTextLabel.FittedScale(300, 20f, 30f), 1e-6);
            Assert.AreApproximatelyEqual(20.0, GameTextLabel.FittedScale(300, 20f, 0.5f), 1e-6);
            Assert.AreEqual(4, GameTextLabel.LocaleIndex("he"));
            Assert.AreEqual(2, GameTextLabel.LocaleIndex("zh-TW"));
            Assert.AreEqual(-1, GameTextLabel.LocaleIndex("de"));
        }

        [Test]
        public void TheLetterboxKeepsTheAspectBetweenTheLimitsAndStopsOnZeroSides()
        {
            Rect r;
            Assert.IsFalse(AspectLetterbox.ViewportFor(1499f, 1000f, 0.9f, out r), "1.499 is inside");
            Assert.IsFalse(AspectLetterbox.ViewportFor(1780f, 1000f, 0.9f, out r), "1.78 is inside");
            Assert.IsFalse(AspectLetterbox.ViewportFor(1136f, 640f, 0.9f, out r), "16:9 is inside");
            Assert.IsTrue(AspectLetterbox.ViewportFor(1024f, 768f, 0.9f, out r), "4:3 gets a letterbox");
            Assert.AreApproximatelyEqual(0.81, r.height, 1e-5);
            Assert.AreApproximatelyEqual(0.095, r.y, 1e-5);
            Assert.AreApproximatelyEqual(1.0, r.width, 1e-6);
            Assert.AreApproximatelyEqual(1.646, 1024.0 / (768.0 * r.height), 1e-3);
            Assert.IsTrue(AspectLetterbox.ViewportFor(2000f, 1000f, 0.9f, out r), "2:1 gets a pillarbox");
            Assert.AreApproximatelyEqual(0.81, r.width, 1e-5);
            Assert.AreApproximatelyEqual(0.095, r.x, 1e-5);
            float[,] broken = { { 0f, 768f }, { 1024f, 0f }, { float.NaN, 768f }, { 1024f, float.PositiveInfinity } };
            for (int i = 0; i < broken.GetLength(0); ++i)
                Assert.IsFalse(AspectLetterbox.ViewportFor(broken[i, 0], broken[i, 1], 0.9f, out r), "no fit for case " + i);
            Assert.IsFalse(AspectLetterbox.ViewportFor(1024f, 768f, 1f, out r), "a step that shrinks nothing");
        }

        static List<RecyclingSlot> Window()
        {
            List<RecyclingSlot> slots = new List<RecyclingSlot>();
            for (int i = 0; i < 10; ++i)
                slots.Add(new RecyclingSlot(null, i));
            return slots;
        }

        static string Indices(List<RecyclingSlot> slots)
        {
            StringBuilder b = new StringBuilder();
            foreach (RecyclingSlot s in slots)
                b.Append(s.index).Append(' ');
            return b.ToString().Trim();
        }

        [Test]
        public void TheRecyclingWindowMovesSlotsOneStepEachAndComesBackToTheTop()
        {
            List<RecyclingSlot> slots = Window();
            List<int> shown = new List<int>();
            Assert.AreEqual(0, RecyclingList.Recycle(slots, 2, true, s => shown.Add(s.index)), "two rows down moves nothing");
            int moved = RecyclingList.Recycle(slots, 7, true, s => shown.Add(s.index));
            Assert.AreEqual(5, moved, "a fast scroll moves several slots in one check");
            Assert.AreEqual("10 11 12 13 14", string.Join(" ", shown.ConvertAll(i => i.ToString()).ToArray()));
            Assert.AreEqual("5 6 7 8 9 10 11 12 13 14", Indices(slots));
            RecyclingList.Recycle(slots, 0, false, s => { });
            Assert.AreEqual("0 1 2 3 4 5 6 7 8 9", Indices(slots), "back at the top no slot goes below the first element");
            Assert.AreEqual(0, RecyclingList.Recycle(new List<RecyclingSlot>(), 5, true, s => { }));
            Assert.AreEqual(3, RecyclingList.RowOf(-350f, -50f, -100f));
            Assert.AreEqual(-2, RecyclingList.RowOf(-250f, -50f, 100f), "rows truncate towards zero");
        }

        [Test]
        public void CountingColoursFollowTheRatioAndAZeroMaximumIsEmpty()
        {
            int[,] bands = { { 101, 0 }, { 100, 1 }, { 31, 1 }, { 30, 2 }, { 16, 2 }, { 15, 3 }, { 0, 3 } };
            for (int i = 0; i < bands.GetLength(0); ++i)
                Assert.AreEqual(bands[i, 1], CountingLabel.ColorBand(bands[i, 0], 100), "band of " + bands[i, 0]);
            Assert.AreEqual(3, CountingLabel.ColorBand(0, 0), "0 of 0 is the empty state, not NaN");
            Assert.AreEqual(3, CountingLabel.ColorBand(5, 0), "a number without a maximum is no overflow");
            Assert.AreEqual(5, CountingLabel.CountValue(10, 10, 0.5f, 1f));
            Assert.AreEqual(10, CountingLabel.CountValue(10, 10, 1f, 1f));
            Assert.AreEqual(7, CountingLabel.CountValue(-6, 4, 0.5f, 1f), "counting down truncates towards zero");
            Assert.AreEqual("Lv 12%", CountingLabel.TextOf("Lv ", 12, "%"));
            Assert.AreEqual("-3", CountingLabel.TextOf("", -3, null));
        }

        [Test]
        public void ClockAndDurationTexts()
        {
            string units = CountdownLabel.DurationFormatOf("d ", "h ", "min");
            Assert.AreEqual("d :h :min", units);
            Assert.AreEqual("1h 2min", TimeFormat.FormatDuration(3725, units));
            Assert.AreEqual("1min", TimeFormat.FormatDuration(65, units));
            Assert.AreEqual("", TimeFormat.FormatDuration(59, units));
            Assert.AreEqual("01:02:05", TimeFormat.FormatSeconds(3725, TimeFormat.ClockFormat));
            Assert.AreEqual("00:01:05", TimeFormat.FormatSeconds(65, TimeFormat.ClockFormat));
            Assert.AreEqual("00:00:00", TimeFormat.FormatSeconds(-5, TimeFormat.ClockFormat));
            Assert.AreEqual("::", CountdownLabel.DurationFormatOf(null, null, null), "missing unit words leave the separators");
        }

        [Test]
        public void TailMarkerRowAndWidthSums()
        {
            Assert.AreEqual(150f, TextTailMarker.MarkerX(120f, 30f, "en"));
            Assert.AreEqual(664f, TextTailMarker.MarkerX(120f, 30f, "he"), "the right-to-left locale fixes the marker");
            Assert.AreEqual(664f, TextTailMarker.MarkerX(0f, -400f, "he"));
            for (int align = 0; align < 3; ++align)
                Assert.AreEqual(50f, CenteredRow.RowX(50f, 120f, 1, align), "one child stays at the origin");
            Assert.AreEqual(-100f, CenteredRow.RowX(50f, 100f, 4, 0));
            Assert.AreEqual(-250f, CenteredRow.RowX(50f, 100f, 4, 1));
            Assert.AreEqual(190, LabelWidthFitter.WidthFor(300f, 100f));
            Assert.AreEqual(0, LabelWidthFitter.WidthFor(110f, 100f));
            Assert.AreEqual(-40, LabelWidthFitter.WidthFor(80f, 110.5f), "a negative width is passed on");
            Assert.AreApproximatelyEqual(1136.0 / 960.0 * 400.0, ScreenWidthPanel.WidthFor(1136, 640, 0, 400f, 1f), 1e-3);
            Assert.AreEqual(576f, ScreenWidthPanel.WidthFor(1136, 640, 1, 400f, 1f));
            Assert.AreEqual(0f, ScreenWidthPanel.WidthFor(640, 960, 1, 400f, 1f), "a portrait screen leaves no room, not less");
            Assert.AreEqual(77f, ScreenWidthPanel.WidthFor(1136, 640, 2, 400f, 77f));
            Assert.AreEqual(400f, ScreenWidthPanel.WidthFor(0, 0, 0, 400f, 1f), "no screen yet keeps the layout width");
            Assert.AreEqual(-50f, ScreenWidthPanel.XFor(2, 100f));
        }

        static string FriBidi(string logical)
        {
            ProcessStartInfo info = new ProcessStartInfo("fribidi", "--nopad --nobreak --rtl");
            info.UseShellExecute = false;
            info.RedirectStandardInput = true;
            info.RedirectStandardOutput = true;
            info.StandardOutputEncoding = Encoding.UTF8;
            using (Process p = Process.Start(info))
            {
                byte[] input = Encoding.UTF8.GetBytes(logical + "\n");
                p.StandardInput.BaseStream.Write(input, 0, input.Length);
                p.StandardInput.Close();
                string output = p.StandardOutput.ReadToEnd();
                p.WaitForExit();
                Assert.AreEqual(0, p.ExitCode, "fribidi runs");
                return output.TrimEnd('\n');
            }
        }

        [Test]
        public void CharacterReversalAgreesWithFriBidiOnRightToLeftLines()
        {
            string[] lines = {
                "שלום עולם",
                "אבג דהו זחט",
                "מה שלומך",
            };
            foreach (string line in lines)
                Assert.AreEqual(FriBidi(line + RtlLabelFixer.DirectionMark), RtlLabelFixer.FixReversed(line), line);
            // A line-break escape, which FriBidi leaves backwards, is mended.
            Assert.AreEqual(RtlLabelFixer.DirectionMark + "ב\\nא", RtlLabelFixer.FixReversed("א\\nב"));
            Assert.AreEqual("c\U0001F600ba", RtlLabelFixer.Reverse("ab\U0001F600c"), "a surrogate pair stays whole");
        }

        [Test]
        public void AWrappedRightToLeftParagraphReadsTopLineFirst()
        {
            // A label's text is in display order when it wraps (shaped by the
            // label or by its screen). Broken into lines, each line must read
            // as the paragraph's next piece in reading order, shaped as
            // FriBidi shapes that piece alone: the first words on top,
            // numbers and a Latin run in order, a word broken between lines
            // with its first letters above.
            object[,] cases = {
                // reading-order paragraph, width, most lines
                { "מנהיג הקבוצה מאשר 12 חברים חדשים", 130, 0 },
                { "מנהיג הקבוצה מאשר 12 חברים חדשים", 130, 1 },
                { "שלום abc def עולם", 80, 0 },
                { "שלום abc def ghi עולם", 100, 0 },
                { "טיפ: מנהיג הקבוצה", 70, 0 },
                { "שלום 12 34 עולם\nאבג דהו זחט", 60, 0 },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                string logical = (string)cases[i, 0];
                int width = (int)cases[i, 1], lines = (int)cases[i, 2];
                List<string> expected = new List<string>();
                foreach (string line in Wrap(logical, width, lines, true).Split('\n'))
                    expected.Add(FriBidi(line.Trim(' ')));
                string display = RtlShaper.Shape(logical, true, false, false, 0);
                string wrapped = GameTextLabel.WrapDisplayLines(display, lines, line => Wrap(line, width, lines, true));
                Assert.AreEqual(string.Join("\n", expected.ToArray()), wrapped, logical + " at " + width);
                Assert.IsTrue(wrapped.IndexOf('\n') > 0 || lines == 1, "the case wraps: " + logical);
            }
            // A left-to-right line wraps as it stands, in the right-to-left
            // locale too.
            Assert.AreEqual("abc def\nghi", GameTextLabel.WrapDisplayLines("abc def ghi", 0, line => Wrap(line, 70, 0, true)));
        }

        [Test]
        public void RunPiecesKeepTheReadingOrderOfLeftToRightRuns()
        {
            // Shaped, a left-to-right run already reads in order (FriBidi's
            // visual order), whatever its number of words: the run step keeps
            // it so, its words and the spaces between them included.
            string[] agree = { "שלום עולם", "שלום abc עולם", "מספר 12 כאן", "(שלום) עולם", "שלום abc def עולם",
                               "שלום one two three עולם", "abc def שלום", "שלום 12 34 עולם", "שלום abc 1 2 עולם" };
            foreach (string logical in agree)
            {
                string visual = FriBidi(logical);
                Assert.AreEqual(visual, RtlTextUtil.ShapeKeepingRuns(logical, true, false, 0, false), logical);
                Assert.AreEqual(visual, RtlTextUtil.ReverseRunPieces(visual, false), logical);
            }
            Assert.AreEqual("םלוע abc def םולש", RtlTextUtil.ReverseRunPieces("םלוע abc def םולש", false),
                            "the words of a longer run stay in reading order");
            Assert.AreEqual("   ", RtlTextUtil.ReverseRunPieces("   ", false), "a run of spaces is never rewritten");
            Assert.AreEqual("abc def", RtlTextUtil.ReverseRunPieces("abc def", true), "with skipWhole a whole-text run stays");
            Assert.AreEqual("abc def", RtlTextUtil.ReverseRunPieces("abc def", false));
        }

        [Test]
        public void OnlyRegistryScreenLinksWithPlainArgumentsAreClickable()
        {
            object[,] cases = {
                { "title", true }, { "message:hello", true }, { "widgets:row_42-b", true },
                { "", false }, { null, false }, { "http://example.com", false }, { "title:", false },
                { "title:a b", false }, { "title:../../x", false }, { "Title", false }, { "shop", false },
                { "message:" + new string('a', 33), false }, { "message:" + new string('a', 32), true },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], RichTextLinks.IsAllowed((string)cases[i, 0]), "link " + cases[i, 0]);
            Assert.AreEqual("a &lt;b&gt;x&lt;/b&gt;", RichTextLinks.Escape("a <b>x</b>"));
            Assert.AreEqual("plain", RichTextLinks.Escape("plain"));
        }

        [Test]
        public void EscapedPlayerTextLaysOutAsTextWithoutTags()
        {
            MarkupDocument document = MarkupEngine.NewDocument();
            try
            {
                document.Compile(RichTextLinks.Escape("<link target=main>x</link><font size=900>big</font>"), 400);
                StringBuilder words = new StringBuilder();
                foreach (MarkupLine line in document.Lines)
                    foreach (MarkupChunk chunk in line.Chunks)
                        words.Append(chunk.ToString());
                Assert.AreEqual("<link target=main>x</link><font size=900>big</font>", words.ToString());
                Assert.IsNull(document.GetLinkAt(1, 1), "no link was made from the text");
            }
            finally
            {
                document.Release();
            }
        }

        [Test]
        public void MarkupSizesAreClampedAndLabelColoursAreOpaqueBytes()
        {
            Assert.AreEqual(96, UIRichTextDevice.ClampSize(900));
            Assert.AreEqual(6, UIRichTextDevice.ClampSize(-4));
            Assert.AreEqual(24, UIRichTextDevice.ClampSize(24));
            HtColor c = UIRichTextLabel.EngineColor(new Color(1f, 0.5f, 0f, 0.2f));
            Assert.AreEqual("255 127 0 255", c.R + " " + c.G + " " + c.B + " " + c.A);
            Assert.AreEqual(5, RichTextDemoPanel.ButtonIndex("Sample5"));
            Assert.AreEqual(-1, RichTextDemoPanel.ButtonIndex("Other"));
            Assert.AreEqual(-1, RichTextDemoPanel.ButtonIndex(null));
        }
    }
}
