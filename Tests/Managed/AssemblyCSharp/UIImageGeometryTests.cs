using System;
using KorvaEngine;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The image types' quads against tables worked out by hand from the
    // geometry rules (positions in the unit rectangle, x 0..1 right, y 0..-1
    // down; texture coordinates with y upward).
    public class UIImageGeometryTests
    {
        const float Tolerance = 1e-5f;

        sealed class Lists
        {
            public readonly GrowList<Vector3> Verts = new GrowList<Vector3>();
            public readonly GrowList<Vector2> Uvs = new GrowList<Vector2>();
            public readonly GrowList<Color32> Cols = new GrowList<Color32>();
        }

        static readonly Color32 Tint = new Color32(10, 20, 30, 40);

        // expected: per vertex x, y, u, v.
        static void ExpectQuads(Lists l, float[] expected, string what)
        {
            Assert.AreEqual(expected.Length / 4, l.Verts.count, what + ": vertex count");
            Assert.AreEqual(l.Verts.count, l.Uvs.count, what + ": one texture coordinate per vertex");
            Assert.AreEqual(l.Verts.count, l.Cols.count, what + ": one colour per vertex");
            Assert.AreEqual(0, l.Verts.count % 4, what + ": whole quads");
            for (int i = 0; i < l.Verts.count; ++i)
            {
                string at = what + ": vertex " + i;
                Assert.AreApproximatelyEqual(expected[i * 4], l.Verts[i].x, Tolerance, at + " x");
                Assert.AreApproximatelyEqual(expected[i * 4 + 1], l.Verts[i].y, Tolerance, at + " y");
                Assert.AreEqual(0f, l.Verts[i].z, at + " z");
                Assert.AreApproximatelyEqual(expected[i * 4 + 2], l.Uvs[i].x, Tolerance, at + " u");
                Assert.AreApproximatelyEqual(expected[i * 4 + 3], l.Uvs[i].y, Tolerance, at + " v");
                Assert.AreEqual(Tint, l.Cols[i], at + " colour");
            }
        }

        // The quads of a grid of column and row positions and texture
        // columns and rows, column by column, each column top to bottom, with
        // the corner order top right, bottom right, bottom left, top left.
        static float[] GridQuads(float[] xs, float[] ys, float[] us, float[] vs, bool skipCentre)
        {
            var list = new System.Collections.Generic.List<float>();
            for (int c = 0; c < xs.Length - 1; ++c)
                for (int r = 0; r < ys.Length - 1; ++r)
                {
                    if (skipCentre && c == 1 && r == 1)
                        continue;
                    list.AddRange(new float[] { xs[c + 1], ys[r], us[c + 1], vs[r], xs[c + 1], ys[r + 1], us[c + 1],
                                                vs[r + 1], xs[c], ys[r + 1], us[c], vs[r + 1], xs[c], ys[r], us[c],
                                                vs[r] });
                }
            return list.ToArray();
        }

        [Test]
        public static void PlainQuadShowsTheWholeRegion()
        {
            var l = new Lists();
            UIImageGeometry.FillPlain(new Rect(0.25f, 0.5f, 0.25f, 0.125f), Tint, l.Verts, l.Uvs, l.Cols);
            ExpectQuads(l, new float[] { 1, 0, 0.5f, 0.625f, 1, -1, 0.5f, 0.5f, 0, -1, 0.25f, 0.5f, 0, 0, 0.25f, 0.625f },
                        "plain");
        }

        // A 64 x 64 texture; the region is pixels (0, 0) to (32, 32) with its
        // centre from (8, 8) to (24, 24): in texture coordinates outer
        // (0, 0.5, 0.5, 0.5) and inner (0.125, 0.625, 0.25, 0.25).
        static readonly Rect NineOuter = new Rect(0f, 0.5f, 0.5f, 0.5f);
        static readonly Rect NineInner = new Rect(0.125f, 0.625f, 0.25f, 0.25f);

        [Test]
        public static void NineSliceKeepsCornersAndStretchesTheRest()
        {
            // 80 x 40 units: 8-pixel borders are 0.1 of the width and 0.2 of
            // the height.
            float[] us = { 0f, 0.125f, 0.375f, 0.5f };
            float[] vs = { 1f, 0.875f, 0.625f, 0.5f };
            var cases = new[] {
                new { origin = 4, xs = new float[] { 0, 0.1f, 0.9f, 1 }, ys = new float[] { 0, -0.2f, -0.8f, -1 } },
                new { origin = 8, xs = new float[] { 0, 0.1f, 0.9f, 1 }, ys = new float[] { 0, -0.2f, -0.8f, -1 } },
            };
            foreach (var c in cases)
            {
                foreach (bool centre in new[] { true, false })
                {
                    var l = new Lists();
                    UIImageGeometry.FillNineSlice(NineOuter, NineInner, true, 64, 64, 1f, new Vector3(80, 40, 1),
                                                  c.origin, centre, Tint, l.Verts, l.Uvs, l.Cols);
                    ExpectQuads(l, GridQuads(c.xs, c.ys, us, vs, !centre),
                                "nine-slice, origin " + c.origin + (centre ? "" : ", no centre"));
                }
            }
            // Pixel scale 2 doubles the borders: 0.2 of the width, 0.4 of the height.
            var scaled = new Lists();
            UIImageGeometry.FillNineSlice(NineOuter, NineInner, true, 64, 64, 2f, new Vector3(80, 40, 1), 0, true, Tint,
                                          scaled.Verts, scaled.Uvs, scaled.Cols);
            ExpectQuads(scaled, GridQuads(new float[] { 0, 0.2f, 0.8f, 1 }, new float[] { 0, -0.4f, -0.6f, -1 }, us, vs,
                                          false),
                        "nine-slice at pixel scale 2");
        }

        [Test]
        public static void NineSliceSmallerThanItsBordersGrowsAwayFromItsOrigin()
        {
            // 10 units wide and high with 8-pixel borders on a 64-pixel texture:
            // each border is 0.8 of the widget.
            Rect outer = new Rect(0f, 0.75f, 0.25f, 0.25f);
            Rect inner = new Rect(0.125f, 0.875f, 0f, 0f);
            float[] us = { 0f, 0.125f, 0.125f, 0.25f };
            float[] vs = { 1f, 0.875f, 0.875f, 0.75f };
            var cases = new[] {
                new { origin = 4, xs = new float[] { 0, 0.8f, 0.8f, 1.6f }, ys = new float[] { 0, -0.8f, -0.8f, -1.6f } },
                new { origin = 5, xs = new float[] { -0.6f, 0.2f, 0.2f, 1f }, ys = new float[] { 0, -0.8f, -0.8f, -1.6f } },
                new { origin = 6, xs = new float[] { 0, 0.8f, 0.8f, 1.6f }, ys = new float[] { 0.6f, -0.2f, -0.2f, -1f } },
            };
            foreach (var c in cases)
            {
                var l = new Lists();
                UIImageGeometry.FillNineSlice(outer, inner, true, 64, 64, 1f, new Vector3(10, 10, 1), c.origin, true, Tint,
                                              l.Verts, l.Uvs, l.Cols);
                ExpectQuads(l, GridQuads(c.xs, c.ys, us, vs, false), "small nine-slice, origin " + c.origin);
            }
        }

        [Test]
        public static void NineSliceSpecialCases()
        {
            // Inner equal to outer: exactly the plain quad.
            var same = new Lists();
            UIImageGeometry.FillNineSlice(NineOuter, NineOuter, true, 64, 64, 1f, new Vector3(80, 40, 1), 4, true, Tint,
                                          same.Verts, same.Uvs, same.Cols);
            ExpectQuads(same, new float[] { 1, 0, 0.5f, 1, 1, -1, 0.5f, 0.5f, 0, -1, 0, 0.5f, 0, 0, 0, 1 },
                        "nine-slice of a region without borders");

            // No texture: nine quads, the centre one covering the widget, the
            // others without area, every texture coordinate 0.
            var bare = new Lists();
            UIImageGeometry.FillNineSlice(NineOuter, NineInner, false, 0, 0, 1f, new Vector3(80, 40, 1), 4, true, Tint,
                                          bare.Verts, bare.Uvs, bare.Cols);
            float[] zero = { 0, 0, 0, 0 };
            ExpectQuads(bare, GridQuads(new float[] { 0, 0, 1, 1 }, new float[] { 0, 0, -1, -1 }, zero, zero, false),
                        "nine-slice without a texture");

            // A widget of no width or height (a scale tween starting at 0)
            // has no borders on that axis, never infinite or undefined ones.
            foreach (Vector3 scale in new[] { new Vector3(0, 40, 1), new Vector3(80, 0, 1), new Vector3(-5, -5, 1) })
            {
                var flat = new Lists();
                UIImageGeometry.FillNineSlice(NineOuter, NineInner, true, 64, 64, 1f, scale, 4, true, Tint, flat.Verts,
                                              flat.Uvs, flat.Cols);
                Assert.AreEqual(36, flat.Verts.count);
                for (int i = 0; i < flat.Verts.count; ++i)
                    Assert.IsTrue(!float.IsNaN(flat.Verts[i].x) && !float.IsInfinity(flat.Verts[i].x) &&
                                      !float.IsNaN(flat.Verts[i].y) && !float.IsInfinity(flat.Verts[i].y),
                                  "finite vertex " + i + " at scale " + scale);
            }
        }

        [Test]
        public static void TiledRepeatsTheTileAndCutsTheLastOnes()
        {
            // A 16-pixel tile at the texture's top left corner of a 64-pixel
            // texture: u 0..0.25, v (downward) 0..0.25.
            Rect tile = new Rect(0f, 0f, 16f, 16f);
            var half = new Lists();
            Assert.IsTrue(UIImageGeometry.FillTiled(tile, 64, 64, new Vector3(32, 32, 1), 1f, Tint, half.Verts, half.Uvs,
                                                    half.Cols));
            ExpectQuads(half,
                        new float[] {
                            0.5f, 0, 0.25f, 1, 0.5f, -0.5f, 0.25f, 0.75f, 0, -0.5f, 0, 0.75f, 0, 0, 0, 1,
                            1, 0, 0.25f, 1, 1, -0.5f, 0.25f, 0.75f, 0.5f, -0.5f, 0, 0.75f, 0.5f, 0, 0, 1,
                            0.5f, -0.5f, 0.25f, 1, 0.5f, -1, 0.25f, 0.75f, 0, -1, 0, 0.75f, 0, -0.5f, 0, 1,
                            1, -0.5f, 0.25f, 1, 1, -1, 0.25f, 0.75f, 0.5f, -1, 0, 0.75f, 0.5f, -0.5f, 0, 1 },
                        "tiles of half the widget");

            // 40 units wide: tiles of 0.4, the third one 0.2 wide showing half
            // the tile's u range. Pixel scale 0.5 on 16 units high: 0.5 high.
            var cut = new Lists();
            Assert.IsTrue(UIImageGeometry.FillTiled(tile, 64, 64, new Vector3(20, 16, 1), 0.5f, Tint, cut.Verts, cut.Uvs,
                                                    cut.Cols));
            float[] row = {
                0.4f, 0, 0.25f, 1, 0.4f, -0.5f, 0.25f, 0.75f, 0, -0.5f, 0, 0.75f, 0, 0, 0, 1,
                0.8f, 0, 0.25f, 1, 0.8f, -0.5f, 0.25f, 0.75f, 0.4f, -0.5f, 0, 0.75f, 0.4f, 0, 0, 1,
                1, 0, 0.125f, 1, 1, -0.5f, 0.125f, 0.75f, 0.8f, -0.5f, 0, 0.75f, 0.8f, 0, 0, 1 };
            float[] both = new float[row.Length * 2];
            Array.Copy(row, both, row.Length);
            for (int i = 0; i < row.Length; i += 4)
            {
                both[row.Length + i] = row[i];
                both[row.Length + i + 1] = row[i + 1] - 0.5f;
                both[row.Length + i + 2] = row[i + 2];
                both[row.Length + i + 3] = row[i + 3];
            }
            ExpectQuads(cut, both, "tiles of 0.4 by 0.5");
        }

        [Test]
        public static void TinyTilesAreWidenedToAHundredthAndBounded()
        {
            var l = new Lists();
            Assert.IsFalse(UIImageGeometry.FillTiled(new Rect(0, 0, 16, 16), 64, 64, new Vector3(4000, 4000, 1), 1f, Tint,
                                                     l.Verts, l.Uvs, l.Cols),
                           "tiles under a hundredth are reported");
            Assert.IsTrue(l.Verts.count <= 40000, "at most 100 x 100 tiles, got " + l.Verts.count / 4);
            Assert.IsTrue(l.Verts.count >= 4 * 99 * 99, "a hundredth each way, got " + l.Verts.count / 4);
            Assert.AreApproximatelyEqual(0.01, l.Verts[0].x, Tolerance, "the first tile is a hundredth wide");
            Assert.AreApproximatelyEqual(-0.01, l.Verts[1].y, Tolerance, "and a hundredth high");
        }

        [Test]
        public static void PartialCutsFromEachSide()
        {
            // Region u 0.25..0.75, v 0.5..0.75.
            Rect full = new Rect(0.25f, 0.5f, 0.5f, 0.25f);
            var cases = new[] {
                new { mode = 0, reversed = false, quad = new float[] { 0.25f, 0, 0.375f, 0.75f, 0.25f, -1, 0.375f, 0.5f, 0, -1, 0.25f, 0.5f, 0, 0, 0.25f, 0.75f } },
                new { mode = 0, reversed = true, quad = new float[] { 1, 0, 0.75f, 0.75f, 1, -1, 0.75f, 0.5f, 0.75f, -1, 0.625f, 0.5f, 0.75f, 0, 0.625f, 0.75f } },
                // Vertical grows from the bottom edge; reversed from the top.
                new { mode = 1, reversed = false, quad = new float[] { 1, -0.75f, 0.75f, 0.5625f, 1, -1, 0.75f, 0.5f, 0, -1, 0.25f, 0.5f, 0, -0.75f, 0.25f, 0.5625f } },
                new { mode = 1, reversed = true, quad = new float[] { 1, 0, 0.75f, 0.75f, 1, -0.25f, 0.75f, 0.6875f, 0, -0.25f, 0.25f, 0.6875f, 0, 0, 0.25f, 0.75f } },
            };
            foreach (var c in cases)
            {
                var l = new Lists();
                UIImageGeometry.FillPartial(full, c.mode, 0.25f, c.reversed, Tint, l.Verts, l.Uvs, l.Cols);
                ExpectQuads(l, c.quad, "partial mode " + c.mode + (c.reversed ? " reversed" : ""));
            }
        }

        // For the whole texture (0, 0, 1, 1) every texture coordinate is the
        // position moved up by one.
        static readonly Rect Whole = new Rect(0f, 0f, 1f, 1f);

        static Lists Partial(int mode, float ratio, bool reversed)
        {
            var l = new Lists();
            UIImageGeometry.FillPartial(Whole, mode, ratio, reversed, Tint, l.Verts, l.Uvs, l.Cols);
            for (int i = 0; i < l.Verts.count; ++i)
            {
                Assert.AreApproximatelyEqual(l.Verts[i].x, l.Uvs[i].x, Tolerance, "u follows x");
                Assert.AreApproximatelyEqual(l.Verts[i].y + 1f, l.Uvs[i].y, Tolerance, "v follows y");
            }
            return l;
        }

        [Test]
        public static void QuarterSweepTurnsAboutTheBottomLeftCorner()
        {
            Assert.AreEqual(0, Partial(2, 0.0005f, false).Verts.count, "below 0.001 nothing");
            ExpectQuads(Partial(2, 1f, false), new float[] { 1, 0, 1, 1, 1, -1, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1 },
                        "the full quarter");
            // A third of a quarter turn from the bottom edge: the cut leaves
            // the pivot at 30 degrees, rising tan 30 = 0.57735 over the width.
            float t30 = 0.5773503f;
            ExpectQuads(Partial(2, 1f / 3f, false),
                        new float[] { 1, t30 - 1, 1, t30, 1, -1, 1, 0, 0, -1, 0, 0, 1, t30 - 1, 1, t30 }, "a third");
            // Two thirds: 60 degrees, through the top edge at x = tan 30.
            ExpectQuads(Partial(2, 2f / 3f, false),
                        new float[] { 1, 0, 1, 1, 1, -1, 1, 0, 0, -1, 0, 0, t30, 0, t30, 1 }, "two thirds");
            // Reversed it turns from the left edge: a third is 30 degrees off
            // the vertical.
            ExpectQuads(Partial(2, 1f / 3f, true),
                        new float[] { t30, 0, t30, 1, t30, 0, t30, 1, 0, -1, 0, 0, 0, 0, 0, 1 }, "a third, reversed");
        }

        [Test]
        public static void HalfSweepTurnsAboutTheLeftEdgesMiddle()
        {
            // 0.25 gives the halves 0.5 and -0.5: only the lower half draws,
            // a triangle from the pivot down to the bottom left and bottom
            // right corners (45 degrees of the half turn).
            ExpectQuads(Partial(3, 0.25f, false),
                        new float[] { 0, -1, 0, 0, 0, -0.5f, 0, 0.5f, 1, -1, 1, 0, 1, -1, 1, 0 }, "a quarter");
            Assert.AreEqual(0, Partial(3, 0f, false).Verts.count, "nothing at 0");
            Assert.AreEqual(8, Partial(3, 1f, false).Verts.count, "both halves at 1");
            Assert.AreEqual(8, Partial(3, 0.75f, true).Verts.count, "both halves at 0.75, reversed");
        }

        [Test]
        public static void FullSweepTurnsClockwiseFromTheTop()
        {
            // 0.5 gives the quarters 2, 1, 0 and -1: the top-right and the
            // bottom-right quarter draw, the right half.
            ExpectQuads(Partial(4, 0.5f, false),
                        new float[] {
                            0.5f, 0, 0.5f, 1, 0.5f, -0.5f, 0.5f, 0.5f, 1, -0.5f, 1, 0.5f, 1, 0, 1, 1,
                            1, -1, 1, 0, 1, -0.5f, 1, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -1, 0.5f, 0 },
                        "a half turn");
            Assert.AreEqual(0, Partial(4, 0f, false).Verts.count, "nothing at 0");
            Assert.AreEqual(16, Partial(4, 1f, false).Verts.count, "four quarters at 1");

            // An eighth: the first quarter only, cut at 45 degrees from the
            // top: the triangle centre, top middle, top right corner.
            Lists eighth = Partial(4, 0.125f, false);
            Assert.AreEqual(4, eighth.Verts.count);
            ExpectCovers(eighth, new Vector2(0.6f, -0.1f), true, "right of the top middle");
            ExpectCovers(eighth, new Vector2(0.9f, -0.4f), false, "below the 45 degree line");
            ExpectCovers(eighth, new Vector2(0.4f, -0.1f), false, "left of the top middle");
            // Reversed the sweep turns the other way from the top.
            Lists back = Partial(4, 0.125f, true);
            ExpectCovers(back, new Vector2(0.4f, -0.1f), true, "reversed: left of the top middle");
            ExpectCovers(back, new Vector2(0.6f, -0.1f), false, "reversed: right of the top middle");
            // Three quarters covers all but the top-left quarter.
            Lists most = Partial(4, 0.75f, false);
            ExpectCovers(most, new Vector2(0.25f, -0.75f), true, "three quarters: bottom left");
            ExpectCovers(most, new Vector2(0.25f, -0.25f), false, "three quarters: top left");
        }

        // Whether some quad of the lists covers the point (the quads are
        // convex, their corners in either winding).
        static void ExpectCovers(Lists l, Vector2 p, bool expected, string what)
        {
            bool covered = false;
            for (int q = 0; q < l.Verts.count; q += 4)
            {
                int sign = 0;
                bool inside = true;
                for (int j = 0; j < 4 && inside; ++j)
                {
                    Vector3 a = l.Verts[q + j], b = l.Verts[q + (j + 1) % 4];
                    float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
                    if (Math.Abs(cross) < 1e-6f)
                        continue;
                    int s = cross > 0 ? 1 : -1;
                    if (sign == 0)
                        sign = s;
                    else if (s != sign)
                        inside = false;
                }
                covered |= inside;
            }
            Assert.AreEqual(expected, covered, what);
        }

        [Test]
        public static void CornerRotationMirrorsAsItTurns()
        {
            Vector2[] v = { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) };
            UIImageWidget.RotateCorners(v, 1);
            Vector2[] once = { new Vector2(0, 1), new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1) };
            for (int i = 0; i < 4; ++i)
                Assert.AreEqual(once[i], v[i], "corner " + i + " after one turn");
            UIImageWidget.RotateCorners(v, 3);
            Vector2[] start = { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) };
            for (int i = 0; i < 4; ++i)
                Assert.AreEqual(start[i], v[i], "corner " + i + " after four turns");
        }

        // Values pass through a field so that no rounding is worked out at
        // compile time.
        static float[] s_Halves = { 50.5f, 18.5f, 101f, 37f, 2.5f, -2.5f };

        [Test]
        public static void SnappingRoundsHalvesToEven()
        {
            Assert.AreEqual(new Vector3(100, 36, 1), UIImageGeometry.EvenScale(new Vector3(s_Halves[2], s_Halves[3], 5)),
                            "nine-slice sizes: 50.5 and 18.5 go to 50 and 18");
            Assert.AreEqual(new Vector3(50, 18, 1), UIImageGeometry.WholeScale(new Vector3(s_Halves[0], s_Halves[1], 5)));
            Assert.AreEqual(new Vector3(2, -2, 0), UIImageGeometry.Nearest(new Vector3(s_Halves[4], s_Halves[5], 0)));
            Assert.AreEqual(50, Mathf.RoundToInt(s_Halves[0]));
            Assert.AreEqual(18, Mathf.RoundToInt(s_Halves[1]));
        }

        [Test]
        public static void SnappedPositionsSitOnPixelEdges()
        {
            var cases = new[] {
                // A 30 x 31 image at the centre origin: x whole, y on a half.
                new { x = 10.3f, y = -7.6f, z = 0.4f, w = 30, h = 31, origin = 4, expected = new Vector3(10, -7.5f, 0) },
                new { x = 10.3f, y = -7.6f, z = 0.4f, w = 31, h = 31, origin = 4, expected = new Vector3(10.5f, -7.5f, 0) },
                // The top-left origin never takes halves.
                new { x = 10.3f, y = -7.6f, z = 1.5f, w = 31, h = 31, origin = 0, expected = new Vector3(10, -8, 2) },
                // The quarter grid: 2.76 is 11.04 quarters, up to 12, which is 3
                // whole pixels; -0.1 is -0.4 quarters, up to 0.
                new { x = 2.76f, y = -0.1f, z = 2.5f, w = 2, h = 2, origin = 7, expected = new Vector3(3, 0, 2) },
            };
            foreach (var c in cases)
                Assert.AreEqual(c.expected, UIImageGeometry.SnapPosition(new Vector3(c.x, c.y, c.z), c.w, c.h, c.origin),
                                "(" + c.x + ", " + c.y + ", " + c.z + ") at " + c.w + " x " + c.h + ", origin " + c.origin);
        }
    }
}
