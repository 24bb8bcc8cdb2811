using System;
using KorvaTest;

namespace KorvaEngine.Tests
{
    public class ColorAndGeometryTests
    {
        static void Same(object expected, object actual, string what)
        {
            Assert.IsTrue(expected.Equals(actual), string.Format("{0}: expected {1} but was {2}", what, expected, actual));
        }

        static void Same(Color32 expected, Color32 actual, string what)
        {
            Assert.IsTrue(expected.r == actual.r && expected.g == actual.g && expected.b == actual.b && expected.a == actual.a,
                string.Format("{0}: expected {1} but was {2}", what, expected, actual));
        }

        [Test]
        public static void ColourArithmeticIncludesAlpha()
        {
            Same(new Color(1, 1, 0, 2), Color.red + Color.green, "add");
            Same(new Color(0.5f, 0.5f, 0.5f, 0.5f), Color.white * 0.5f, "scale");
            Same(new Color(0.5f, 0.5f, 0.5f, 1), Color.white.RGBMultiplied(0.5f), "rgb scale");
            Assert.IsFalse(new Color(1, 1, 1, 1) == new Color(1, 1, 1, 1.001f));
            Assert.IsTrue(new Color(1, 1, 1, 1) == new Color(1, 1, 1, 1.000001f));
            Assert.AreEqual(1f, Color.white.grayscale);
            Assert.AreEqual(0f, Color.black.grayscale);
            Assert.Throws<IndexOutOfRangeException>(() => { float f = Color.white[4]; });
            Assert.Throws<IndexOutOfRangeException>(() => { float f = Color.white[-1]; });
            Assert.AreEqual(new Vector4(1, 1, 1, 1).GetHashCode(), Color.white.GetHashCode());
            Same(new Color(1, 1, 1, 1), Color.Lerp(Color.black, new Color(1, 1, 1, 1), 3), "lerp clamps");
            Same(new Color(0, 0, 0, 0.5f), Color.clear.linear + new Color(0, 0, 0, 0.5f), "linear keeps alpha");
        }

        [Test]
        public static void BytesConvertByClampAndTruncation()
        {
            Same(new Color32(255, 235, 4, 255), Color.yellow, "yellow");
            Same(new Color32(0, 255, 127, 255), new Color(-0.5f, 1.5f, 0.5f, 1), "clamped");
            Same(new Color32(254, 0, 0, 0), new Color(0.999f, 0, 0, 0), "truncated");
            for (int b = 0; b < 256; ++b)
            {
                Color c = new Color32((byte)b, 0, 0, 0);
                Color32 back = c;
                Assert.AreEqual(b, (int)back.r, "byte round trip");
            }
            Color32 low = new Color32(0, 0, 0, 0), high = new Color32(255, 255, 255, 255);
            Same(high, Color32.Lerp(low, high, 2), "lerp t=2");
            Same(low, Color32.Lerp(low, high, -1), "lerp t=-1");
            Same(new Color32(127, 127, 127, 127), Color32.Lerp(low, high, 0.5f), "lerp half");
            Same(new Color32(200, 100, 0, 0), Color32.Lerp(new Color32(255, 100, 0, 0), new Color32(200, 100, 0, 0), 1), "down");
        }

        [Test]
        public static void MatrixElementsRowsAndColumns()
        {
            Matrix4x4 id = Matrix4x4.identity;
            foreach (int i in new[] { 0, 5, 10, 15 })
                Assert.AreEqual(1f, id[i]);
            Matrix4x4 m = new Matrix4x4();
            for (int i = 0; i < 16; ++i)
                m[i] = i;
            Assert.AreEqual(9f, m[1, 2], "m(1, 2) is stored float 9");
            Assert.AreEqual(4f, m[4, 0], "row 4 column 0 reads stored float 4");
            Assert.Throws<IndexOutOfRangeException>(() => { float f = m[0, 4]; });
            Assert.Throws<IndexOutOfRangeException>(() => { float f = m[-1, 0]; });
            Assert.Throws<IndexOutOfRangeException>(() => m.GetColumn(4));
            Matrix4x4 rows = Matrix4x4.zero;
            try { rows.SetRow(4, new Vector4(1, 2, 3, 4)); } catch (IndexOutOfRangeException) { }
            Assert.AreEqual(1f, rows[0, 1]);
            Assert.AreEqual(2f, rows[0, 2]);
            Assert.AreEqual(3f, rows[0, 3]);
            Same(new Vector4(4, 5, 6, 7), m.GetColumn(1), "column");
            Same(new Vector4(1, 5, 9, 13), m.GetRow(1), "row");
        }

        [Test]
        public static void MatrixBuildersAndTransforms()
        {
            Matrix4x4 trs = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.identity, new Vector3(2, 2, 2));
            Same(new Vector4(2, 2, 2, 1), new Vector4(trs[0, 0], trs[1, 1], trs[2, 2], trs[3, 3]), "diagonal");
            Same(new Vector3(1, 2, 3), new Vector3(trs[12], trs[13], trs[14]), "translation");
            Same(new Vector3(1, 2, 3), trs.MultiplyPoint3x4(Vector3.zero), "affine point");
            Same(new Vector3(2, 0, 0), trs.MultiplyVector(new Vector3(1, 0, 0)), "direction ignores translation");
            Matrix4x4 scaleOnly = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(2, 2, 2));
            Matrix4x4 inverse = scaleOnly.inverse;
            Same(new Vector4(0.5f, 0.5f, 0.5f, 1), new Vector4(inverse[0, 0], inverse[1, 1], inverse[2, 2], inverse[3, 3]), "inverse");
            Assert.IsTrue(Matrix4x4.Inverse(Matrix4x4.zero).Equals(Matrix4x4.zero));
            Matrix4x4 result;
            Assert.IsFalse(Matrix4x4.Invert(Matrix4x4.zero, out result));
            Assert.IsTrue(result.Equals(Matrix4x4.zero));
            Assert.IsTrue(Matrix4x4.Invert(trs, out result));
            Assert.IsTrue((trs * result).isIdentity);
            Matrix4x4 m = Matrix4x4.identity;
            m[3] = 7;
            Assert.AreEqual(7f, m.transpose[12]);

            Matrix4x4 p = Matrix4x4.Perspective(90, 1, 1, 100);
            Assert.AreApproximatelyEqual(1, p[0, 0], 1e-6);
            Assert.AreApproximatelyEqual(1, p[1, 1], 1e-6);
            Assert.AreApproximatelyEqual(-101.0 / 99, p[2, 2], 1e-6);
            Assert.AreApproximatelyEqual(-200.0 / 99, p[2, 3], 1e-5);
            Assert.AreEqual(-1f, p[3, 2]);
            Assert.AreEqual(0f, p[3, 3]);
            Vector3 projected = p.MultiplyPoint(new Vector3(2, 0, -4));
            Assert.AreApproximatelyEqual(0.5, projected.x, 1e-6, "divides by w = -z");
            Matrix4x4 ortho = Matrix4x4.Ortho(-1, 1, -1, 1, -1, 1);
            Matrix4x4 expected = Matrix4x4.identity;
            expected[2, 2] = -1;
            Assert.IsTrue(ortho.Equals(expected));
        }

        [Test]
        public static void MatrixIdentityTestAndEquality()
        {
            Matrix4x4 m = Matrix4x4.identity;
            m[6] = 0.000009f;
            Assert.IsTrue(m.isIdentity);
            m[6] = 0.00002f;
            Assert.IsFalse(m.isIdentity);
            Matrix4x4 a = Matrix4x4.identity, b = Matrix4x4.identity;
            b[7] = 1e-6f;
            Assert.IsTrue(a == b);
            Assert.IsFalse(a.Equals(b));
            Matrix4x4 nan = Matrix4x4.identity;
            nan[0] = float.NaN;
            Assert.IsFalse(nan == a);
            Assert.IsTrue(nan != a, "the matrix inequality negates the equality");
            Assert.IsTrue(nan.Equals(nan));
        }

        [Test]
        public static void BoundsCornersAndQueries()
        {
            Bounds box = new Bounds(Vector3.zero, new Vector3(2, 4, 6));
            Same(new Vector3(1, 2, 3), box.extents, "extents");
            Same(new Vector3(-1, -2, -3), box.min, "min");
            Bounds moved = box;
            moved.min = new Vector3(-3, -2, -3);
            Same(new Vector3(-1, 0, 0), moved.center, "min setter keeps max");
            Same(new Vector3(2, 2, 3), moved.extents, "min setter extents");
            Bounds grown = box;
            grown.Encapsulate(new Vector3(5, 0, 0));
            Same(new Vector3(5, 2, 3), grown.max, "encapsulate");
            Bounds inverted = new Bounds();
            inverted.SetMinMax(new Vector3(1, 1, 1), new Vector3(-1, -1, -1));
            Same(new Vector3(-1, -1, -1), inverted.extents, "no reordering");
            inverted.Encapsulate(Vector3.zero);
            Same(Vector3.zero, inverted.min, "encapsulating into an inverted box");
            Same(Vector3.zero, inverted.max, "encapsulating into an inverted box");
            Bounds expanded = box;
            expanded.Expand(2);
            Same(new Vector3(2, 3, 4), expanded.extents, "expand");

            Bounds unit = new Bounds(Vector3.zero, new Vector3(2, 2, 2));
            Assert.IsTrue(unit.Intersects(new Bounds(new Vector3(2, 0, 0), new Vector3(2, 2, 2))), "shared face");
            Assert.IsFalse(unit.Intersects(new Bounds(new Vector3(2.0001f, 0, 0), new Vector3(2, 2, 2))));
            Assert.IsTrue(unit.Contains(new Vector3(1, 1, 1)), "corner");
            Assert.IsFalse(unit.Contains(new Vector3(1.001f, 0, 0)));
            Assert.AreEqual(1f, unit.SqrDistance(new Vector3(2, 0, 0)));
            Assert.AreEqual(2f, unit.SqrDistance(new Vector3(2, 2, 0)));
            Assert.AreEqual(0f, unit.SqrDistance(new Vector3(0.5f, 0, 0)));
            float distance;
            Assert.IsTrue(unit.IntersectRay(new Ray(new Vector3(0, 0, -5), Vector3.forward), out distance));
            Assert.AreEqual(4f, distance);
            Assert.IsTrue(unit.IntersectRay(new Ray(Vector3.zero, Vector3.forward), out distance));
            Assert.AreEqual(-1f, distance, "from inside the distance is negative");
            Assert.IsFalse(unit.IntersectRay(new Ray(new Vector3(0, 0, -5), Vector3.back)));
            Bounds nanBox = new Bounds(new Vector3(float.NaN, 0, 0), Vector3.one);
            Assert.IsFalse(nanBox == unit);
            Assert.IsTrue(nanBox != unit);
        }

        [Test]
        public static void RaysAndPlanes()
        {
            Same(new Vector3(0, 0, 1), new Ray(Vector3.zero, new Vector3(0, 0, 10)).direction, "normalised");
            Same(Vector3.zero, new Ray(Vector3.zero, new Vector3(1e-6f, 0, 0)).direction, "tiny direction");
            Same(new Vector3(1, 3, 1), new Ray(Vector3.one, Vector3.up).GetPoint(2), "point at distance");

            Plane p = new Plane(new Vector3(0, 2, 0), new Vector3(0, 3, 0));
            Same(Vector3.up, p.normal, "normal");
            Assert.AreEqual(-6f, p.distance, "distance from the normal as given");
            Assert.AreEqual(-3f, new Plane(Vector3.up, new Vector3(0, 3, 0)).distance);
            Plane three = new Plane(Vector3.zero, new Vector3(0, 0, 1), new Vector3(1, 0, 0));
            Same(Vector3.up, three.normal, "three points");
            Assert.AreEqual(0f, three.distance);
            float enter;
            Assert.IsTrue(three.Raycast(new Ray(new Vector3(0, 5, 0), Vector3.down), out enter));
            Assert.AreEqual(5f, enter);
            Assert.IsFalse(three.Raycast(new Ray(new Vector3(0, 5, 0), Vector3.up), out enter));
            Assert.AreEqual(-5f, enter);
            Assert.IsFalse(three.Raycast(new Ray(new Vector3(0, 5, 0), Vector3.right), out enter));
            Assert.AreEqual(0f, enter);
            Assert.IsTrue(three.SameSide(Vector3.zero, new Vector3(0, -1, 0)), "on the plane counts as below");
            Assert.IsFalse(three.SameSide(new Vector3(0, float.NaN, 0), new Vector3(0, -1, 0)));
        }

        [Test]
        public static void RectEdgesContainmentAndOverlap()
        {
            Same(new Rect(10, 20, 20, 30), Rect.MinMaxRect(10, 20, 30, 50), "min-max");
            Rect r = new Rect(0, 0, 10, 10);
            Assert.IsTrue(r.Contains(new Vector2(0, 0)));
            Assert.IsFalse(r.Contains(new Vector2(10, 5)));
            Assert.IsFalse(r.Contains(new Vector2(5, 10)));
            Assert.IsTrue(r.Contains(new Vector2(9.999f, 9.999f)));
            Rect inverted = new Rect(10, 0, -10, 10);
            Assert.IsFalse(inverted.Contains(new Vector3(5, 5, 0)));
            Assert.IsTrue(inverted.Contains(new Vector3(5, 5, 0), true));
            Assert.IsTrue(inverted.Contains(new Vector3(10, 5, 0), true));
            Assert.IsFalse(inverted.Contains(new Vector3(0, 5, 0), true));
            Assert.IsFalse(r.Overlaps(new Rect(10, 0, 10, 10)), "touching");
            Assert.IsTrue(r.Overlaps(new Rect(9.9f, 0, 10, 10)));
            Assert.IsFalse(inverted.Overlaps(new Rect(5, 0, 1, 10)));
            Assert.IsTrue(inverted.Overlaps(new Rect(5, 0, 1, 10), true));
            Same(new Rect(10, 0, -10, 10), inverted, "ordering works on a copy");

            Rect edges = new Rect(0, 0, 10, 10);
            edges.xMin = 2;
            Same(new Rect(2, 0, 8, 10), edges, "left edge");
            edges = new Rect(0, 0, 10, 10);
            edges.xMax = 5;
            Same(new Rect(0, 0, 5, 10), edges, "right edge");
            edges = new Rect(0, 0, 10, 10);
            edges.yMin = 12;
            Assert.AreEqual(-2f, edges.height);
            Rect centred = new Rect(0, 0, 4, 2);
            centred.center = new Vector2(5, 5);
            Same(new Rect(3, 4, 4, 2), centred, "centre setter");

            Assert.IsFalse(new Rect(0, 0, 1, 1) == new Rect(0, 0, 1, 1.0000001f), "exact comparison");
            Rect nan = new Rect(float.NaN, 0, 1, 1);
            Assert.IsTrue(nan != nan);
            Assert.IsTrue(nan.Equals((object)nan));
        }

        [Test]
        public static void TextFormsUseTheCallersNumberFormat()
        {
            Assert.AreEqual("(1.0, 2.5, -3.0)", new Vector3(1, 2.5f, -3).ToString());
            Assert.AreEqual("(1.00, 2.50)", new Vector2(1, 2.5f).ToString("F2"));
            Assert.AreEqual("RGBA(255, 0, 4, 9)", new Color32(255, 0, 4, 9).ToString());
        }
    }
}
