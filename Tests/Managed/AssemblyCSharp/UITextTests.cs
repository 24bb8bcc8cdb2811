using System;
using System.Collections.Generic;
using System.Text;
using KorvaEngine;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The toolkit's bitmap font records, the text layout over a bitmap font's
    // metrics, the language-file reader and the right-to-left shaping call,
    // all without the engine.
    public class UITextTests
    {
        // Three glyphs in a 100 x 50 texture, font size 10:
        //   'A' rect (0, 0) 8 x 10, offset (0, 0), advance 9, full colour (0)
        //   'B' rect (10, 20) 6 x 8, offset (1, 2), advance 7, kerning -1 after 'A', full colour (15)
        //   ' ' advance 4, no rectangle
        static UIBitmapFontData ThreeGlyphs()
        {
            UIBitmapFontData data = new UIBitmapFontData();
            data.fontSize = 10;
            data.textureWidth = 100;
            data.textureHeight = 50;
            BMGlyph a = data.GetGlyph('A', true);
            a.rectWidth = 8;
            a.rectHeight = 10;
            a.advanceX = 9;
            BMGlyph b = data.GetGlyph('B', true);
            b.rectX = 10;
            b.rectY = 20;
            b.rectWidth = 6;
            b.rectHeight = 8;
            b.drawOffsetX = 1;
            b.drawOffsetY = 2;
            b.advanceX = 7;
            b.channelMask = 15;
            b.SetKerning('A', -1);
            data.GetGlyph(' ', true).advanceX = 4;
            return data;
        }

        static UITextLayout Layout(int size)
        {
            UITextLayout layout = new UITextLayout();
            layout.bitmap = ThreeGlyphs();
            layout.size = size;
            return layout;
        }

        static UITextLayout Layout() { return Layout(10); }

        sealed class Quads
        {
            public readonly GrowList<Vector3> verts = new GrowList<Vector3>();
            public readonly GrowList<Vector2> uvs = new GrowList<Vector2>();
            public readonly GrowList<Color32> colours = new GrowList<Color32>();
        }

        static Quads Emit(UITextLayout layout, string text, Color32 colour, bool encoding, UITextAlignment alignment,
                          int lineWidth)
        {
            Quads q = new Quads();
            layout.EmitGlyphs(text, colour, q.verts, q.uvs, q.colours, encoding, UISymbolMode.None, alignment, lineWidth, false);
            return q;
        }

        static void ExpectPoints(float[] expected, int stride, int count, Func<int, int, float> actual, string what)
        {
            Assert.AreEqual(expected.Length / stride, count, what + " count");
            for (int i = 0; i < count; ++i)
                for (int k = 0; k < stride; ++k)
                    Assert.AreApproximatelyEqual(expected[i * stride + k], actual(i, k), 1e-5,
                                                 string.Format("{0} {1} component {2}", what, i, k));
        }

        static float V3(GrowList<Vector3> v, int i, int k) { return k == 0 ? v[i].x : k == 1 ? v[i].y : v[i].z; }

        static float V2(GrowList<Vector2> v, int i, int k) { return k == 0 ? v[i].x : v[i].y; }

        // The golden tables follow the quad rules by hand: corners (x1, y0),
        // (x1, y1), (x0, y1), (x0, y0); x0 = (pen + offset) / size, y0 =
        // -offset y / size; texture u0 = (rect x / 100, 1 - rect y / 50).
        // Colour codes go in one pass, as removing them one at a time from
        // the front would: a code that a removal brings together is not one.
        [Test]
        public static void ColourCodesAreRemovedAndOtherBracketsKept()
        {
            string[,] cases = {
                { "[FF0000]red[-] plain", "red plain" },
                { "[ff8000]lower hex[-]", "lower hex" },
                { "[[-]-]", "[-]" },
                { "[abcdef][-][-]", "" },
                { "[zz0000]not a code", "[zz0000]not a code" },
                { "ends [-", "ends [-" },
                { "a[-]\n[00FF00]b", "a\nb" },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], UIToolbox.RemoveColorTags(cases[i, 0]), cases[i, 0]);
            string plain = "no codes [at all]";
            Assert.IsTrue(ReferenceEquals(plain, UIToolbox.RemoveColorTags(plain)), "a text without codes comes back as it is");
            Assert.IsNull(UIToolbox.RemoveColorTags(null));
        }

        // A line break starts a line afresh (pen and kerning), so the figures
        // of a text are the widest and the sum of those of its whole lines:
        // what a label that lays its text out line by line relies on.
        [Test]
        public static void WholeLinesMeasureToTheWholeText()
        {
            UITextLayout layout = Layout();
            string[] lines = { "AB\n", "\n", "A BAB\n", "BA" };
            int widest = 0, height = 0;
            foreach (string line in lines)
            {
                int w, h;
                layout.MeasurePixels(line, false, UISymbolMode.None, out w, out h);
                widest = Math.Max(widest, w);
                height += h;
            }
            Vector2 whole = layout.MeasureText(string.Concat(lines), false, UISymbolMode.None);
            Assert.AreEqual(whole, layout.PixelsToSize(widest, height));
            // The widest line, "A BAB", is 9 + 4 + 7 + 9 + (7 - 1) = 35 pixels;
            // three breaks and the last line make four lines of 10.
            Assert.AreEqual(new Vector2(3.5f, 4f), whole);
        }

        [Test]
        public static void GlyphQuadsOfTheThreeGlyphFont()
        {
            Color32 colour = new Color32(10, 20, 30, 255);
            Quads q = Emit(Layout(), "AB A", colour, false, UITextAlignment.Left, 0);
            float[] verts = {
                // 'A' at pen 0
                0.8f, 0f, 0f, 0.8f, -1f, 0f, 0f, -1f, 0f, 0f, 0f, 0f,
                // 'B' at pen 9 - 1 (kerning after 'A'), offset (1, 2)
                1.5f, -0.2f, 0f, 1.5f, -1f, 0f, 0.9f, -1f, 0f, 0.9f, -0.2f, 0f,
                // the space only advances (pen 15 + 4); 'A' at pen 19
                2.7f, 0f, 0f, 2.7f, -1f, 0f, 1.9f, -1f, 0f, 1.9f, 0f, 0f
            };
            float[] uvs = {
                0.08f, 1f, 0.08f, 0.8f, 0f, 0.8f, 0f, 1f,
                0.16f, 0.6f, 0.16f, 0.44f, 0.1f, 0.44f, 0.1f, 0.6f,
                0.08f, 1f, 0.08f, 0.8f, 0f, 0.8f, 0f, 1f
            };
            ExpectPoints(verts, 3, q.verts.count, (i, k) => V3(q.verts, i, k), "vertex");
            ExpectPoints(uvs, 2, q.uvs.count, (i, k) => V2(q.uvs, i, k), "uv");
            Assert.AreEqual(12, q.colours.count);
            for (int i = 0; i < q.colours.count; ++i)
                Assert.AreEqual(colour, q.colours[i], "masks 0 and 15 take the text colour");
        }

        [Test]
        public static void GlyphsInOneChannelTintTheColourByTheirMask()
        {
            // Colour x 0.49 (255 -> 124), the mask's channel + 0.51 (0 -> 130,
            // 1 -> 255); a mask of two channels raises none.
            int[] masks = { 1, 2, 4, 3 };
            Color32[] expected = {
                new Color32(124, 0, 130, 124), new Color32(124, 130, 0, 124), new Color32(255, 0, 0, 124),
                new Color32(124, 0, 0, 124)
            };
            for (int m = 0; m < masks.Length; ++m)
            {
                UITextLayout layout = Layout();
                layout.bitmap.GetGlyph('A').channelMask = masks[m];
                Quads q = Emit(layout, "A", new Color32(255, 0, 0, 255), false, UITextAlignment.Left, 0);
                for (int i = 0; i < 4; ++i)
                    Assert.AreEqual(expected[m], q.colours[i], "mask " + masks[m]);
            }
        }

        [Test]
        public static void ColourCodesSetAndRestoreTheTextColour()
        {
            Color32 white = new Color32(255, 255, 255, 255);
            Quads q = Emit(Layout(), "[FF0000]A[-]A[-]B", white, true, UITextAlignment.Left, 0);
            Assert.AreEqual(12, q.colours.count, "codes print nothing");
            Assert.AreEqual(new Color32(255, 0, 0, 255), q.colours[0], "red after its code");
            Assert.AreEqual(white, q.colours[4], "[-] returns to the start colour");
            Assert.AreEqual(white, q.colours[8], "[-] with only the start colour keeps it");
            // Codes take no room: the second 'A' starts at pen 9.
            Assert.AreApproximatelyEqual(0.9, q.verts[7].x, 1e-5);

            // Not hexadecimal: ordinary text ('[' and 'G' have no glyphs here,
            // so only the 'A' prints, in the start colour).
            Quads plain = Emit(Layout(), "[GG0000]A", white, true, UITextAlignment.Left, 0);
            Assert.AreEqual(4, plain.colours.count);
            Assert.AreEqual(white, plain.colours[0]);
            // Encoding off: the code is text too.
            Quads off = Emit(Layout(), "[FF0000]A", white, false, UITextAlignment.Left, 0);
            Assert.AreEqual(white, off.colours[0]);
        }

        [Test]
        public static void LinesGoDownByTheLineHeight()
        {
            UITextLayout layout = Layout();
            layout.verticalSpacing = 2;
            layout.horizontalSpacing = 1;
            Quads q = Emit(layout, "A\nA", new Color32(255, 255, 255, 255), false, UITextAlignment.Left, 0);
            Assert.AreApproximatelyEqual(0.0, q.verts[7].x, 1e-6, "a new line starts at pen 0");
            Assert.AreApproximatelyEqual(-1.2, q.verts[7].y, 1e-6, "line height 10 + 2");
            Vector2 size = layout.MeasureText("AB\nA", false, UISymbolMode.None);
            // (9 + 1) + (7 + 1 - 1) = 17 wide; two lines of 12.
            Assert.AreApproximatelyEqual(1.7, size.x, 1e-6);
            Assert.AreApproximatelyEqual(2.4, size.y, 1e-6);
        }

        [Test]
        public static void CentredAndRightLinesShiftByTheirPadding()
        {
            // "AB" ends at pen 15. Centred on 20: padding 5, half 2.5 goes to
            // the even 2 -> shift 0.2; on 21: half of 6 is 3, plus half a
            // pixel for the odd width -> 0.35. Right on 20: 0.5.
            int[] widths = { 20, 21, 20 };
            UITextAlignment[] alignments = { UITextAlignment.Center, UITextAlignment.Center, UITextAlignment.Right };
            double[] shifts = { 0.2, 0.35, 0.5 };
            for (int c = 0; c < widths.Length; ++c)
            {
                int lineWidth = widths[c];
                Quads q = Emit(Layout(), "AB", new Color32(255, 255, 255, 255), false, alignments[c], lineWidth);
                Assert.AreApproximatelyEqual(shifts[c], q.verts[3].x, 1e-5, alignments[c] + " on " + lineWidth);
                Assert.AreApproximatelyEqual(shifts[c] + 0.9, q.verts[7].x, 1e-5, "the whole line moves");
            }
            // Each line of a two-line text is aligned on its own.
            Quads two = Emit(Layout(), "AB\nA", new Color32(255, 255, 255, 255), false, UITextAlignment.Right, 20);
            Assert.AreApproximatelyEqual(0.5, two.verts[3].x, 1e-5);
            Assert.AreApproximatelyEqual(1.1, two.verts[11].x, 1e-5, "the second line ends at pen 9: padding 11");
        }

        [Test]
        public static void MeasureSkipsColourCodesAndEmptyTexts()
        {
            UITextLayout layout = Layout();
            Vector2 coded = layout.MeasureText("[FF0000]AB[-]", true, UISymbolMode.None);
            Assert.AreApproximatelyEqual(1.5, coded.x, 1e-6);
            Assert.AreApproximatelyEqual(1.0, coded.y, 1e-6);
            Assert.AreEqual(Vector2.zero, layout.MeasureText("", false, UISymbolMode.None));
            Assert.AreEqual(Vector2.zero, layout.MeasureText(null, false, UISymbolMode.None));
        }

        [Test]
        public static void BreakLinesCases()
        {
            // text, width (relative to the font size), max lines, expected
            object[][] cases = {
                // maxLines 1: the part that fits, cut at the overflowing character, no line feed
                new object[] { "AAAA", 2.5f, 1, "AA" },
                // two words where only the first, the space and one more letter fit: the space becomes the break
                new object[] { "AAA AAA", 4f, 0, "AAA\nAAA" },
                // a line feed with one line allowed ends the output
                new object[] { "AA\nAA", 10f, 1, "AA" },
                // line feeds are kept when more lines are allowed
                new object[] { "AA\nAA", 10f, 0, "AA\nAA" },
                // a word wider than the line is split where it overflows
                new object[] { "AAAAA", 2f, 0, "AA\nAA\nA" },
                // the line limit drops the rest without an ellipsis: the last
                // line takes what still fits (31 + 9 = 40 pixels)
                new object[] { "AAA AAA AAA", 4f, 2, "AAA\nAAA A" },
                // a width under one pixel leaves the text as it is
                new object[] { "AAA AAA", 0.04f, 0, "AAA AAA" },
            };
            for (int i = 0; i < cases.Length; ++i)
            {
                string text = (string)cases[i][0];
                float width = (float)cases[i][1];
                int maxLines = (int)cases[i][2];
                Assert.AreEqual(cases[i][3], Layout().BreakLines(text, width, maxLines, false, UISymbolMode.None), "case " + i);
            }
        }

        [Test]
        public static void BreakLinesKeepsColourCodesAndGivesThemNoWidth()
        {
            // 'A' + code + 'A' fits 20 pixels only when the code costs nothing.
            Assert.AreEqual("A[FF0000]A", Layout().BreakLines("A[FF0000]A", 2f, 1, true, UISymbolMode.None));
            Assert.AreEqual("A[-]A", Layout().BreakLines("A[-]A", 2f, 1, true, UISymbolMode.None));
        }

        [Test]
        public static void LineWidthHalvesRoundToTheEvenPixel()
        {
            // Size 4, width 3.625: 14.5 pixels, which is 14 with halves to
            // even. "AB" needs 9 + 7 - 1 = 15, so it is cut after 'A'; rounding
            // the half away from zero would keep both letters.
            float width = 3.625f;
            Assert.AreEqual("A", Layout(4).BreakLines("AB", width, 1, false, UISymbolMode.None));
            float wider = 3.875f; // 15.5 -> 16
            Assert.AreEqual("AB", Layout(4).BreakLines("AB", wider, 1, false, UISymbolMode.None));
            Assert.AreEqual("AB", Layout(4).TailThatFits("AB", wider, false, UISymbolMode.None));
            Assert.AreEqual("B", Layout(4).TailThatFits("AB", width, false, UISymbolMode.None));
        }

        [Test]
        public static void TailThatFitsCases()
        {
            // From the end of "AB A": 'A' 9, ' ' 4, 'B' 7, 'A' 9 - 1 (kerning to 'B').
            Assert.AreEqual("B A", Layout().TailThatFits("AB A", 2.0f, false, UISymbolMode.None), "20 pixels hold 'B A' exactly");
            Assert.AreEqual(" A", Layout().TailThatFits("AB A", 1.9f, false, UISymbolMode.None));
            Assert.AreEqual("AB A", Layout().TailThatFits("AB A", 5f, false, UISymbolMode.None), "a text that fits");
            Assert.AreEqual("AB A", Layout().TailThatFits("AB A", 0.01f, false, UISymbolMode.None), "under a pixel");
        }

        // --- records ---

        [Test]
        public static void GlyphTableLookupAndCreation()
        {
            UIBitmapFontData data = new UIBitmapFontData();
            Assert.IsFalse(data.IsValid());
            Assert.IsNull(data.GetGlyph(65));
            BMGlyph created = data.GetGlyph(65, true);
            Assert.AreEqual(65, created.charCode);
            Assert.IsTrue(object.ReferenceEquals(created, data.GetGlyph(65, true)), "the same glyph again");
            Assert.AreEqual(1, data.GlyphCount());
            data.Clear();
            Assert.IsFalse(data.IsValid());
            Assert.AreEqual(0, data.GlyphCount());
            Assert.IsNull(data.GetGlyph(65));

            // A table whose glyph list was filled directly (as loaded data is)
            // is indexed on first use.
            UIBitmapFontData loaded = new UIBitmapFontData();
            BMGlyph g = new BMGlyph();
            g.charCode = 'x';
            loaded.glyphList.Add(g);
            Assert.IsTrue(object.ReferenceEquals(g, loaded.GetGlyph('x')));
        }

        [Test]
        public static void KerningPairsAndClipping()
        {
            BMGlyph g = new BMGlyph();
            Assert.AreEqual(0, g.GetKerning('A'));
            g.SetKerning('A', -2);
            g.SetKerning('V', 3);
            g.SetKerning('A', -4);
            Assert.AreEqual(-4, g.GetKerning('A'));
            Assert.AreEqual(3, g.GetKerning('V'));
            Assert.AreEqual(4, g.kerningPairs.Count, "one pair per previous character");

            BMGlyph c = new BMGlyph();
            c.rectX = 5;
            c.rectY = 5;
            c.rectWidth = 20;
            c.rectHeight = 20;
            c.ClipToRect(10, 10, 20, 20);
            Assert.AreEqual("10 10 10 10 5 5",
                            string.Format("{0} {1} {2} {3} {4} {5}", c.rectX, c.rectY, c.rectWidth, c.rectHeight,
                                          c.drawOffsetX, c.drawOffsetY));
        }

        [Test]
        public static void SymbolSequenceLength()
        {
            UIFontSymbol empty = new UIFontSymbol();
            empty.sequence = "";
            Assert.AreEqual(0, empty.GetSequenceLength());
            empty.sequence = ":-)";
            Assert.AreEqual(3, empty.GetSequenceLength(), "an empty count is taken again");
            empty.sequence = ":)";
            Assert.AreEqual(3, empty.GetSequenceLength(), "a counted length stays until reset");
            empty.ResetSequenceLength();
            Assert.AreEqual(2, empty.GetSequenceLength());
        }

        // --- language files ---

        static Dictionary<string, string> Read(string text)
        {
            return new UITextAssetReader(Encoding.UTF8.GetBytes(text)).ReadKeyValues();
        }

        [Test]
        public static void LanguageFileLines()
        {
            Dictionary<string, string> table =
                Read("// a comment = ignored\r\n\r\n\tTitle = The game \r\n  spaced=  kept  \r\na=b=c\n=nokey\nnovalue=\n" +
                     "plain line\nTitle=Later\nbreak=one\\ntwo\nutf=Ünïcödé שלום\r");
            Assert.AreEqual("Later", table["Title"], "a later line replaces the earlier value");
            Assert.AreEqual("kept", table["spaced"], "leading blanks are trimmed from key and value");
            Assert.AreEqual("b=c", table["a"], "split at the first equals sign only");
            Assert.AreEqual("one\ntwo", table["break"]);
            Assert.AreEqual("Ünïcödé שלום", table["utf"]);
            Assert.IsFalse(table.ContainsKey(""), "nothing before the equals sign");
            Assert.IsFalse(table.ContainsKey("novalue"), "nothing after it");
            Assert.IsFalse(table.ContainsKey("// a comment"));
            Assert.AreEqual(5, table.Count);
        }

        [Test]
        public static void ReaderLinesAndTheEnd()
        {
            UITextAssetReader reader = new UITextAssetReader(Encoding.UTF8.GetBytes("one\r\n\r\n\ttwo\n  three"));
            Assert.AreEqual("one", reader.ReadLine());
            Assert.AreEqual("two", reader.ReadLine(), "empty lines and tabs before a line are skipped");
            Assert.AreEqual("  three", reader.ReadLine(), "leading spaces are not");
            Assert.IsFalse(reader.CanRead());
            Assert.IsNull(reader.ReadLine());
            Assert.IsFalse(new UITextAssetReader((byte[])null).CanRead());
            Assert.AreEqual(0, new UITextAssetReader(new byte[] { 10, 13, 9 }).ReadKeyValues().Count);
        }

        // --- right-to-left shaping ---

        [Test]
        public static void RightToLeftShapingReordersForDisplay()
        {
            // Hebrew runs right to left: drawn left to right, its letters come last first.
            Assert.AreEqual("םולש", RtlShaper.Shape("שלום", true, false, false, 0));
            // A Latin word keeps its order inside a right-to-left line, which starts at the right.
            Assert.AreEqual("abc םולש", RtlShaper.Shape("שלום abc", true, false, false, 0));
            // Paired brackets are mirrored in a right-to-left run, unless asked not to.
            Assert.AreEqual("(א)", RtlShaper.Shape("(א)", true, false, false, 0));
            Assert.AreEqual(")א(", RtlShaper.Shape("(א)", true, false, true, 0));
            // Arabic letters take their joined forms: lam + alef become one ligature.
            string joined = RtlShaper.Shape("لا", true, false, false, 0);
            Assert.AreEqual(1, joined.Length, "lam-alef ligature");
            Assert.AreEqual("لا".Length, RtlShaper.Shape("لا", true, true, false, 0).Length, "no joining keeps both letters");
            Assert.AreEqual("", RtlShaper.Shape("", true, false, false, 0));
            Assert.IsNull(RtlShaper.Shape(null, true, false, false, 0));
        }

        [Test]
        public static void RightToLeftShapingBreaksLinesByLength()
        {
            // Lines of at most 4 characters, broken at the blank, each line in display order.
            Assert.AreEqual("גבא\nוהד", RtlShaper.Shape("אבג דהו", true, false, false, 4));
            Assert.AreEqual("בא\nדג", RtlShaper.Shape("אב\nגד", true, false, false, 0), "line feeds keep their lines");
            // A word longer than the line is cut at the length.
            Assert.AreEqual("גבא\nהד", RtlShaper.Shape("אבגדה", true, false, false, 3));
        }
    }
}
