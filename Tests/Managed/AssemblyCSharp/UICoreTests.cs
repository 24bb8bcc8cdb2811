using System;
using System.Collections.Generic;
using KorvaEngine;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The UI toolkit's plain parts, run without the engine: the growable list,
    // the layout arithmetic, the fill buffer's transform and write steps, the
    // batch renderer's clip parameters and the camera size rule.
    public class UICoreTests
    {
        static GrowList<int> ListOf(params int[] values)
        {
            GrowList<int> list = new GrowList<int>();
            for (int i = 0; i < values.Length; ++i)
                list.Add(values[i]);
            return list;
        }

        static string Text(GrowList<int> list)
        {
            List<string> parts = new List<string>();
            foreach (int v in list)
                parts.Add(v.ToString());
            return string.Join(",", parts.ToArray());
        }

        [Test]
        public void GrowListGrowsByDoublingFromThirtyTwo()
        {
            GrowList<int> list = new GrowList<int>();
            Assert.IsNull(list.items);
            list.Add(1);
            Assert.AreEqual(32, list.items.Length);
            for (int i = 2; i <= 33; ++i)
                list.Add(i);
            Assert.AreEqual(64, list.items.Length);
            Assert.AreEqual(33, list.count);
            Assert.AreEqual(33, list[32]);

            // Trimmed to 5 it grows back to 32 (twice 5 is below 32); trimmed
            // to 40 it grows to 80.
            GrowList<int> five = ListOf(1, 2, 3, 4, 5);
            Assert.AreEqual(5, five.ToTrimmedArray().Length);
            five.Add(6);
            Assert.AreEqual(32, five.items.Length);
            Assert.AreEqual("1,2,3,4,5,6", Text(five));
            GrowList<int> forty = new GrowList<int>();
            for (int i = 0; i < 40; ++i)
                forty.Add(i);
            forty.ToTrimmedArray();
            forty.Insert(0, -1);
            Assert.AreEqual(80, forty.items.Length);
            Assert.AreEqual(-1, forty[0]);
            Assert.AreEqual(39, forty[40]);
        }

        [Test]
        public void GrowListInsertRemoveAndPop()
        {
            GrowList<int> list = ListOf(1, 2, 3);
            list.Insert(7, 9);
            Assert.AreEqual("1,2,3,9", Text(list), "an index beyond the count appends");
            list.Insert(1, 5);
            Assert.AreEqual("1,5,2,3,9", Text(list));

            GrowList<int> twins = ListOf(4, 7, 4, 7);
            Assert.IsTrue(twins.Remove(7));
            Assert.AreEqual("4,4,7", Text(twins), "only the first equal element goes");
            Assert.IsFalse(twins.Remove(8));
            twins.RemoveAt(3);
            twins.RemoveAt(-1);
            Assert.AreEqual("4,4,7", Text(twins), "an index at or beyond the count does nothing");
            twins.RemoveAt(0);
            Assert.AreEqual("4,7", Text(twins));
            Assert.IsTrue(twins.Contains(7));
            Assert.IsFalse(new GrowList<int>().Contains(0));

            GrowList<string> empty = new GrowList<string>();
            Assert.IsNull(empty.PopLast());
            Assert.AreEqual(0, empty.count);
            Assert.IsFalse(empty.Remove("x"));
            empty.Add("a");
            empty.Add("b");
            Assert.AreEqual("b", empty.PopLast());
            Assert.IsNull(empty.items[1], "the popped slot is cleared");
            Assert.AreEqual(1, empty.count);
        }

        [Test]
        public void GrowListTrimClearAndSpareSlots()
        {
            GrowList<int> list = new GrowList<int>();
            Assert.IsNull(list.ToTrimmedArray());
            list.Add(3);
            list.Add(4);
            list.Clear();
            Assert.AreEqual(0, list.count);
            Assert.AreEqual(32, list.items.Length, "Clear keeps the storage");
            Assert.AreEqual(3, list[0], "a spare slot holds what it held");
            Assert.IsNull(list.ToTrimmedArray(), "trimming an empty list drops the storage");
            Assert.IsNull(list.items);

            GrowList<int> full = new GrowList<int>();
            for (int i = 0; i < 32; ++i)
                full.Add(i);
            int[] storage = full.items;
            Assert.IsTrue(object.ReferenceEquals(storage, full.ToTrimmedArray()), "a full list returns its storage");
            full.ClearAndFree();
            Assert.IsNull(full.items);
            Assert.Throws<IndexOutOfRangeException>(() => { int unused = ListOf(1)[32]; });
        }

        [Test]
        public void GrowListEnumerationReadsTheCountAtEveryStep()
        {
            GrowList<int> list = ListOf(1, 2, 3);
            List<int> seen = new List<int>();
            foreach (int v in list)
            {
                seen.Add(v);
                if (v == 1)
                    list.count = 2;
            }
            Assert.AreEqual(2, seen.Count);
            Assert.IsFalse(new GrowList<int>().GetEnumerator().MoveNext());
            Assert.Throws<NotSupportedException>(() => list.GetEnumerator().Reset());
        }

        [Test]
        public void GrowListSortIsStable()
        {
            GrowList<int> list = ListOf(31, 12, 22, 11, 32, 21);
            int calls = 0;
            list.SortBy((a, b) => { ++calls; return (a / 10).CompareTo(b / 10); });
            Assert.AreEqual("12,11,22,21,31,32", Text(list));
            calls = 0;
            GrowList<int> same = ListOf(3, 1, 2);
            same.SortBy((a, b) => { ++calls; return 0; });
            Assert.AreEqual("3,1,2", Text(same));
            Assert.AreEqual(2, calls, "an all-equal comparison ends after one pass");
        }

        [Test]
        public void ScalarsWrapClampAndTurn()
        {
            Assert.AreEqual(3, UILayoutMath.WrapIndex(-1, 4));
            Assert.AreEqual(1, UILayoutMath.WrapIndex(9, 4));
            Assert.AreEqual(0, UILayoutMath.WrapIndex(5, 0));
            Assert.AreEqual(4, UILayoutMath.ClampToRange(7, 5));
            Assert.AreEqual(0, UILayoutMath.ClampToRange(-2, 5));
            Assert.AreEqual(180f, UILayoutMath.NormalizeAngle(540f));
            Assert.AreEqual(170f, UILayoutMath.NormalizeAngle(-190f));
            Assert.AreEqual(15f, UILayoutMath.TurnTowards(10f, 350f + 360f, 5f) + 10f);
            Assert.AreEqual(-10f, UILayoutMath.TurnTowards(0f, -30f, 10f));
            Assert.AreApproximatelyEqual(0.25, UILayoutMath.Fraction(-1.75f), 1e-6);
            Assert.AreEqual(7.5f, UILayoutMath.Blend(5f, 10f, 0.5f));
            Assert.AreEqual(15f, UILayoutMath.Blend(5f, 10f, 2f), "the factor is not clamped");
        }

        [Test]
        public void HexDigitsColoursAndBits()
        {
            Assert.AreEqual(15, UILayoutMath.HexDigitValue('g'));
            Assert.AreEqual(11, UILayoutMath.HexDigitValue('b'));
            Assert.AreEqual(11, UILayoutMath.HexDigitValue('B'));
            Assert.AreEqual(9, UILayoutMath.HexDigitValue('9'));
            Assert.AreEqual('F', UILayoutMath.HexDigitChar(20));
            Assert.AreEqual('A', UILayoutMath.HexDigitChar(10));
            Assert.AreEqual('7', UILayoutMath.HexDigitChar(7));
            Assert.AreEqual("00FF80", UILayoutMath.ToHexText(0x7F00FF80));
            Assert.AreEqual(-1, UILayoutMath.PackColor(new Color(1f, 1f, 1f, 1f)));
            Color red = UILayoutMath.UnpackColor(unchecked((int)0xFF0000FF));
            Assert.AreEqual(new Color(1f, 0f, 0f, 1f), red);
            Assert.AreEqual(new Color(1f, 0f, 0f, 1f), UILayoutMath.UnpackColorUnsigned(0xFF0000FFu));
            Assert.AreEqual("0101", UILayoutMath.ToBitText(5, 4));
            Assert.AreEqual(UILayoutMath.BitSeparator + "00000101", UILayoutMath.ToBitText(5, 8));
            Assert.AreEqual("1" + UILayoutMath.BitSeparator + "00000000", UILayoutMath.ToBitText(256, 9));
            Assert.AreEqual("", UILayoutMath.ToBitText(5, 0));
        }

        [Test]
        public void PixelEdgesRoundHalvesToEven()
        {
            // Edges at 0.5 and 1.5 pixels, computed at run time from the
            // rectangle, go to the even neighbours 0 and 2.
            Rect uv = new Rect(0.25f, 0.25f, 0.5f, 0.5f);
            Rect pixels = UILayoutMath.UVRectToPixels(uv, 2, 2, true);
            Assert.AreEqual(0f, pixels.xMin);
            Assert.AreEqual(2f, pixels.xMax);
            Assert.AreEqual(0f, pixels.yMin);
            Assert.AreEqual(2f, pixels.yMax);
            Rect rounded = UILayoutMath.RoundRect(Rect.MinMaxRect(2.5f, -0.5f, 3.5f, 4.5f));
            Assert.AreEqual(2f, rounded.xMin);
            Assert.AreEqual(0f, rounded.yMin);
            Assert.AreEqual(4f, rounded.xMax);
            Assert.AreEqual(4f, rounded.yMax);
        }

        [Test]
        public void RectanglesBetweenPixelsAndTextureCoordinates()
        {
            Rect pixels = new Rect(10f, 20f, 30f, 40f);
            Rect uv = UILayoutMath.PixelRectToUV(pixels, 100, 200);
            Assert.AreApproximatelyEqual(0.1, uv.xMin, 1e-6);
            Assert.AreApproximatelyEqual(0.4, uv.xMax, 1e-6);
            Assert.AreApproximatelyEqual(0.7, uv.yMin, 1e-6);
            Assert.AreApproximatelyEqual(0.9, uv.yMax, 1e-6);
            Assert.AreEqual(pixels, UILayoutMath.PixelRectToUV(pixels, 0, 200));
            Rect back = UILayoutMath.UVRectToPixels(uv, 100, 200, true);
            Assert.AreEqual(pixels, back);
            Rect snapped = UILayoutMath.SnapUVRect(new Rect(0.104f, 0.698f, 0.3f, 0.2f), 100, 200);
            Assert.AreApproximatelyEqual(0.1, snapped.xMin, 1e-6);
            Assert.AreApproximatelyEqual(0.7, snapped.yMin, 1e-6);
        }

        [Test]
        public void OffsetToFitWidensANarrowArea()
        {
            Vector2 offset = UILayoutMath.OffsetToFit(new Vector2(0f, 0f), new Vector2(100f, 10f), new Vector2(0f, 0f),
                                                      new Vector2(50f, 50f));
            Assert.AreEqual(0f, offset.x, "the area becomes -50 ... 100");
            Assert.AreEqual(0f, offset.y);
            offset = UILayoutMath.OffsetToFit(new Vector2(-20f, 45f), new Vector2(10f, 60f), new Vector2(0f, 0f),
                                              new Vector2(50f, 50f));
            Assert.AreEqual(20f, offset.x);
            Assert.AreEqual(-10f, offset.y);
        }

        [Test]
        public void SpringStepsCountWholeMilliseconds()
        {
            float twoSeconds = 2f, oneSecond = 1f, tiny = 0.0004f;
            Assert.AreEqual(UILayoutMath.SpringFactor(3f, oneSecond), UILayoutMath.SpringFactor(3f, twoSeconds));
            Assert.AreEqual(0f, UILayoutMath.SpringFactor(3f, tiny));
            Assert.AreEqual(5f, UILayoutMath.SpringApproach(5f, 10f, 8f, tiny));
            Assert.AreApproximatelyEqual(10.0, UILayoutMath.SpringApproach(5f, 10f, 8f, oneSecond), 0.01);

            Vector3 v = new Vector3(1f, 0f, 0f);
            Vector3 offset = UILayoutMath.SpringDecay(ref v, 9f, 0.016f);
            Assert.AreApproximatelyEqual(0.898, offset.x, 0.001);
            Assert.AreApproximatelyEqual(Math.Pow(0.991, 16), v.x, 1e-5);
            Vector2 v2 = new Vector2(0f, 2f);
            Vector2 offset2 = UILayoutMath.SpringDecay2D(ref v2, 9f, 0.016f);
            Assert.AreApproximatelyEqual(2 * 0.898, offset2.y, 0.002);

            float f = UILayoutMath.SpringFactor(10f, 0.002f);
            Assert.AreApproximatelyEqual(1 - 0.99 * 0.99, f, 1e-6);
            Vector3 moved = UILayoutMath.SpringApproach3D(Vector3.zero, new Vector3(100f, 0f, 0f), 10f, 0.002f);
            Assert.AreApproximatelyEqual(100 * f, moved.x, 1e-4);
        }

        [Test]
        public void QuadDistanceIsZeroInsideAndToTheNearestEdgeOutside()
        {
            Vector2[] quad = {new Vector2(0f, 10f), new Vector2(0f, 0f), new Vector2(10f, 0f), new Vector2(10f, 10f)};
            Assert.AreEqual(0f, UILayoutMath.ScreenDistanceToQuad(quad, new Vector2(5f, 5f)));
            Assert.AreEqual(3f, UILayoutMath.ScreenDistanceToQuad(quad, new Vector2(-3f, 5f)));
            Assert.AreEqual(5f, UILayoutMath.ScreenDistanceToQuad(quad, new Vector2(13f, 14f)));
            Vector2[] diamond = {new Vector2(0f, 5f), new Vector2(-5f, 0f), new Vector2(0f, -5f), new Vector2(5f, 0f)};
            Assert.AreEqual(0f, UILayoutMath.ScreenDistanceToQuad(diamond, new Vector2(1f, 1f)));
            Assert.IsTrue(UILayoutMath.ScreenDistanceToQuad(diamond, new Vector2(4f, 4f)) > 0f);
            Assert.AreEqual(5f, UILayoutMath.DistanceToSegment(new Vector2(3f, 4f), Vector2.zero, Vector2.zero));
            Assert.AreEqual(2f, UILayoutMath.DistanceToSegment(new Vector2(5f, 2f), Vector2.zero, new Vector2(10f, 0f)));
        }

        static Matrix4x4 Scale(float x, float y, float z)
        {
            Matrix4x4 m = Matrix4x4.identity;
            m.m00 = x;
            m.m11 = y;
            m.m22 = z;
            return m;
        }

        static UIFillBuffer Quad()
        {
            UIFillBuffer b = new UIFillBuffer();
            Vector3[] corners = {new Vector3(0f, 0f, 0f), new Vector3(0f, -1f, 0f), new Vector3(1f, -1f, 0f), new Vector3(1f, 0f, 0f)};
            for (int i = 0; i < 4; ++i)
            {
                b.vertices.Add(corners[i]);
                b.uvs.Add(new Vector2(i, 0f));
                b.colors.Add(new Color32((byte)i, 0, 0, 255));
            }
            return b;
        }

        [Test]
        public void FillBufferMovesIntoPanelSpace()
        {
            UIFillBuffer empty = new UIFillBuffer();
            empty.normal = new Vector3(1f, 2f, 3f);
            empty.ToPanelSpace(Matrix4x4.identity);
            Assert.AreEqual(0, empty.panelVertices.count);
            Assert.AreEqual(new Vector3(1f, 2f, 3f), empty.normal, "an empty buffer keeps its normal");

            UIFillBuffer b = Quad();
            b.ToPanelSpace(Matrix4x4.identity);
            Assert.AreEqual(4, b.panelVertices.count);
            Assert.AreEqual(new Vector3(1f, -1f, 0f), b.panelVertices[2]);
            Assert.AreEqual(new Vector3(0f, 0f, -1f), b.normal);
            Assert.AreEqual(new Vector4(1f, 0f, 0f, -1f), b.tangent);
            Assert.IsTrue(b.HasPanelVertices());

            Matrix4x4 mirror = Scale(-2f, 3f, 1f);
            mirror.m03 = 10f;
            b.ToPanelSpace(mirror);
            Assert.AreEqual(new Vector3(8f, -3f, 0f), b.panelVertices[2]);
            Assert.AreEqual(new Vector4(-1f, 0f, 0f, -1f), b.tangent, "a mirrored x mirrors the tangent");

            b.ShiftVertices(new Vector3(0.5f, 1f, 0f));
            Assert.AreEqual(new Vector3(1.5f, 0f, 0f), b.vertices[2]);
            b.vertices.Add(Vector3.zero);
            Assert.IsFalse(b.HasPanelVertices(), "the vertex count changed after the transform");
        }

        [Test]
        public void FillBufferWritesOneNormalAndTangentPerVertex()
        {
            UIFillBuffer b = Quad();
            b.ToPanelSpace(Matrix4x4.identity);
            GrowList<Vector3> v = new GrowList<Vector3>();
            GrowList<Vector2> u = new GrowList<Vector2>();
            GrowList<Color32> c = new GrowList<Color32>();
            GrowList<Vector3> n = new GrowList<Vector3>();
            GrowList<Vector4> t = new GrowList<Vector4>();
            b.WriteTo(v, u, c, n, t);
            b.WriteTo(v, u, c, null, null);
            Assert.AreEqual(8, v.count);
            Assert.AreEqual(8, u.count);
            Assert.AreEqual(4, n.count);
            Assert.AreEqual(4, t.count);
            Assert.AreEqual((byte)3, c[7].r);
            Assert.AreEqual(new Vector3(0f, 0f, -1f), n[3]);

            b.Clear();
            Assert.IsFalse(b.HasGeometry());
            b.WriteTo(v, u, c, n, t);
            Assert.AreEqual(8, v.count, "a cleared buffer writes nothing");
        }

        [Test]
        public void ClipParametersMapTheRectangleToTheUnitRange()
        {
            Vector2 offset, scale;
            Vector4 sharpness;
            UIBatchRenderer.ClipParameters(new Vector4(20f, 10f, 100f, 50f), new Vector2(0f, 4f), out offset, out scale,
                                           out sharpness);
            Assert.AreEqual(new Vector4(1000f, 12.5f, 0f, 0f), sharpness);
            Assert.AreApproximatelyEqual(-0.2, offset.x, 1e-6);
            Assert.AreApproximatelyEqual(-0.2, offset.y, 1e-6);
            Assert.AreApproximatelyEqual(0.01, scale.x, 1e-7);
            // The right edge (x = 120) lands on 1.
            Assert.AreApproximatelyEqual(1.0, 120f * scale.x + offset.x, 1e-6);
            UIBatchRenderer.ClipParameters(new Vector4(0f, 0f, 0f, 10f), Vector2.zero, out offset, out scale, out sharpness);
            Assert.IsTrue(float.IsInfinity(scale.x), "a zero extent gives an infinite scale, not a failure");
        }

        [Test]
        public void CameraSizeFollowsTheViewportHeight()
        {
            Assert.AreEqual(384f, UICameraSizeFitter.SizeFor(new Rect(0f, 0f, 1f, 1f), 768, 1f));
            Assert.AreEqual(192f, UICameraSizeFitter.SizeFor(new Rect(0f, 0f, 1f, 0.5f), 768, 1f));
            Assert.AreEqual(768f, UICameraSizeFitter.SizeFor(new Rect(0f, 0.5f, 1f, 0.5f), 768, 4f));
        }
    }
}
