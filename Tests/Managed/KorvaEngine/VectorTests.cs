using System;
using KorvaTest;

namespace KorvaEngine.Tests
{
    public class VectorTests
    {
        static void Near(Vector3 expected, Vector3 actual, string what, float tolerance = 1e-5f)
        {
            Assert.AreApproximatelyEqual(expected.x, actual.x, tolerance, what + ".x");
            Assert.AreApproximatelyEqual(expected.y, actual.y, tolerance, what + ".y");
            Assert.AreApproximatelyEqual(expected.z, actual.z, tolerance, what + ".z");
        }

        static void Same(Vector3 expected, Vector3 actual, string what)
        {
            Assert.IsTrue(expected.Equals(actual), string.Format("{0}: expected {1} but was {2}", what, expected.ToString("R"), actual.ToString("R")));
        }

        [Test]
        public static void IndexersReadWriteAndRefuseOtherIndices()
        {
            Vector3 v = new Vector3(1, 2, 3);
            v[1] = 5;
            Assert.AreEqual(5f, v.y);
            Assert.AreEqual(3f, v[2]);
            foreach (int bad in new[] { 3, -1 })
            {
                Vector3 copy = v;
                Assert.Throws<IndexOutOfRangeException>(() => { float f = copy[bad]; });
                Assert.Throws<IndexOutOfRangeException>(() => { copy[bad] = 9; });
                Assert.IsTrue(copy.Equals(v), "a refused write changes nothing");
            }
            Vector2 w = new Vector2(1, 2);
            Assert.Throws<IndexOutOfRangeException>(() => { float f = w[2]; });
            Vector4 q = new Vector4(1, 2, 3, 4);
            Assert.AreEqual(4f, q[3]);
            Assert.Throws<IndexOutOfRangeException>(() => { float f = q[4]; });
            Assert.Throws<IndexOutOfRangeException>(() => { float f = q[-1]; });
        }

        [Test]
        public static void TolerantOperatorsAndExactObjectEquality()
        {
            Vector3 a = new Vector3(1, 2, 3);
            Assert.IsTrue(a == new Vector3(1, 2, 3.000001f));
            Assert.IsFalse(a == new Vector3(1, 2, 3.0001f));
            Assert.IsTrue(a != new Vector3(1, 2, 3.0001f));
            Vector3 nan = new Vector3(float.NaN, 0, 0);
            Assert.IsFalse(nan == a);
            Assert.IsFalse(nan != a);
            Assert.IsFalse(nan == nan);
            Assert.IsTrue(nan.Equals((object)nan), "NaN equals NaN in object equality");
            Assert.IsFalse(a.Equals((object)new Vector2(1, 2)));
            Assert.IsFalse(a.Equals(null));
            Vector3 negZero = new Vector3(-0f, 0, 0);
            Assert.IsTrue(Vector3.zero == negZero);
            Assert.IsTrue(Vector3.zero.Equals((object)negZero));

            Assert.IsTrue(new Vector2(1, 1) == new Vector2(1, 1.000001f));
            Assert.IsTrue(new Vector2(1, 1) != new Vector2(1, 1.001f));
            Assert.IsTrue(new Vector4(1, 2, 3, 4) == new Vector4(1, 2, 3, 4.000001f));
            Assert.IsFalse(new Vector4(1, 2, 3, 4) == new Vector4(1, 2, 3, 4.001f));
            Vector4 nan4 = new Vector4(0, 0, 0, float.NaN);
            Assert.IsFalse(nan4 == Vector4.zero);
            Assert.IsFalse(nan4 != Vector4.zero);
        }

        [Test]
        public static void HashesUseRawFloatBits()
        {
            int[,] cases =
            {
                { Vector3.zero.GetHashCode(), 0 },
                { new Vector3(1, 0, 0).GetHashCode(), 1065353216 },
                { new Vector3(-0f, 0, 0).GetHashCode(), int.MinValue },
                { new Vector3(0, 0, -1).GetHashCode(), unchecked((int)0xBF800000) >> 2 },
                { new Vector2(0, 1).GetHashCode(), -33554432 },
                { new Vector4(0, 0, 0, 1).GetHashCode(), 0x1FC00000 },
                { new Vector4(0, 0, 0, -1).GetHashCode(), unchecked((int)0xDFC00000) },
                { new Rect(1, 0, 0, 0).GetHashCode(), 0x3F800000 },
                { new Rect(0, 0, 1, 0).GetHashCode(), unchecked((int)0xFE000000) },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], cases[i, 0], "case " + i);
        }

        [Test]
        public static void NormalisingProjectingAndClamping()
        {
            Same(Vector3.zero, Vector3.Normalize(new Vector3(1e-6f, 0, 0)), "tiny normalise");
            Near(new Vector3(0, 0.6f, 0.8f), Vector3.Normalize(new Vector3(0, 3, 4)), "normalise");
            Vector3 v = new Vector3(0, 3, 4);
            Vector3 n = v.normalized;
            Same(new Vector3(0, 3, 4), v, "normalized getter leaves the receiver");
            v.Normalize();
            Same(n, v, "normalise in place");

            Same(Vector3.zero, Vector3.Project(new Vector3(1, 1, 0), Vector3.zero), "project onto zero");
            Same(new Vector3(1, 0, 0), Vector3.Project(new Vector3(1, 1, 0), new Vector3(2, 0, 0)), "project");
            Near(new Vector3(1.2f, 1.6f, 0), Vector3.ClampMagnitude(new Vector3(3, 4, 0), 2), "clamp to 2");
            Same(new Vector3(3, 4, 0), Vector3.ClampMagnitude(new Vector3(3, 4, 0), 10), "clamp to 10");
            Near(new Vector3(-1.2f, -1.6f, 0), Vector3.ClampMagnitude(new Vector3(3, 4, 0), -2), "clamp to -2");
            Same(new Vector3(1, 1, 0), Vector3.Reflect(new Vector3(1, -1, 0), new Vector3(0, 1, 0)), "reflect");

            Assert.AreApproximatelyEqual(90, Vector3.Angle(new Vector3(1, 0, 0), new Vector3(0, 1, 0)), 1e-4);
            Assert.AreEqual(0f, Vector3.Angle(new Vector3(2, 0, 0), new Vector3(5, 0, 0)));
            Assert.AreApproximatelyEqual(90, Vector3.Angle(Vector3.zero, new Vector3(0, 1, 0)), 1e-4);
            Assert.AreApproximatelyEqual(180, Vector2.Angle(new Vector2(1, 0), new Vector2(-1, 0)), 1e-4);
            Assert.AreApproximatelyEqual(90, Vector2.Angle(Vector2.zero, new Vector2(-1, 0)), 1e-4);

            Vector2 w = new Vector2(3, 4);
            Assert.AreApproximatelyEqual(0.6, w.normalized.x, 1e-6);
            Assert.AreEqual(3f, w.x, "Vector2 normalized getter leaves the receiver");
            Assert.IsTrue(new Vector2(0.000001f, 0).normalized.Equals(Vector2.zero));
            Assert.IsTrue(Vector2.ClampMagnitude(new Vector2(0, 5), 2) == new Vector2(0, 2));

            Assert.IsTrue(Vector4.Normalize(new Vector4(0, 0, 0, 2)).Equals(new Vector4(0, 0, 0, 1)));
            Assert.IsTrue(Vector4.Normalize(new Vector4(1e-6f, 0, 0, 0)).Equals(Vector4.zero));
            Vector4 p = Vector4.Project(new Vector4(1, 0, 0, 0), Vector4.zero);
            Assert.IsTrue(float.IsNaN(p.x), "Vector4 projection onto zero is 0 / 0");
        }

        [Test]
        public static void InterpolationAndMotion()
        {
            Vector3 a = new Vector3(1, 2, 3), b = new Vector3(5, 6, 7);
            Same(b, Vector3.Lerp(a, b, 2), "lerp t=2");
            Same(a, Vector3.Lerp(a, b, -1), "lerp t=-1");
            Same(b, Vector3.MoveTowards(a, b, 100), "move past");
            Same(b, Vector3.MoveTowards(b, b, 1), "move at target");
            Vector3 away = Vector3.MoveTowards(Vector3.zero, new Vector3(10, 0, 0), -1);
            Same(new Vector3(-1, 0, 0), away, "negative step moves away");
            Assert.IsTrue(Vector2.MoveTowards(Vector2.zero, new Vector2(0, 10), 3) == new Vector2(0, 3));
            Assert.IsTrue(Vector2.MoveTowards(Vector2.zero, new Vector2(0, 10), 20).Equals(new Vector2(0, 10)));

            Vector3 velocity = new Vector3(100, 0, 0);
            Vector3 result = Vector3.SmoothDamp(Vector3.zero, new Vector3(1, 0, 0), ref velocity, 0.1f, float.PositiveInfinity, 1f);
            Same(new Vector3(1, 0, 0), result, "smooth damp past the goal returns it");
            Same(Vector3.zero, velocity, "and stops");
            Vector3 v0 = Vector3.zero, v1 = Vector3.zero;
            Vector3 r0 = Vector3.SmoothDamp(Vector3.zero, new Vector3(1, 0, 0), ref v0, 0f, 1e9f, 0.00001f);
            Vector3 r1 = Vector3.SmoothDamp(Vector3.zero, new Vector3(1, 0, 0), ref v1, 0.0001f, 1e9f, 0.00001f);
            Same(r1, r0, "smoothing 0 behaves as 0.0001");
        }

        [Test]
        public static void ConversionsBetweenVectorSizes()
        {
            Vector2 two = new Vector3(1, 2, 3);
            Assert.IsTrue(two.Equals(new Vector2(1, 2)));
            Vector3 three = two;
            Assert.IsTrue(three.Equals(new Vector3(1, 2, 0)));
            Vector3 fromFour = new Vector4(1, 2, 3, 4);
            Assert.IsTrue(fromFour.Equals(new Vector3(1, 2, 3)));
            Vector4 four = new Vector3(1, 2, 3);
            Assert.IsTrue(four.Equals(new Vector4(1, 2, 3, 0)));
            Assert.IsTrue(new Vector4(1, 2).Equals(new Vector4(1, 2, 0, 0)));
        }

        [Test]
        public static void NativeKernelsBehindTheVectorCalls()
        {
            Vector3 a = new Vector3(1, 0, 0), b = new Vector3(0, 2, 0);
            Vector3 half = Vector3.Slerp(a, b, 0.5f);
            Assert.AreApproximatelyEqual(1.5, half.magnitude, 1e-5, "length blends linearly");
            Assert.AreApproximatelyEqual(45, Vector3.Angle(a, half), 1e-3, "direction turns half way");
            Near(b, Vector3.Slerp(a, b, 3), "t is clamped");
            Vector3 opposite = Vector3.Slerp(new Vector3(1, 0, 0), new Vector3(-1, 0, 0), 0.5f);
            Assert.AreApproximatelyEqual(0, Vector3.Dot(opposite, new Vector3(1, 0, 0)), 1e-5, "opposite vectors turn by pi/2");
            Assert.AreApproximatelyEqual(1, opposite.magnitude, 1e-5);

            Vector3 turned = Vector3.RotateTowards(new Vector3(1, 0, 0), new Vector3(0, 0, 3), 1.5707964f, 1);
            Near(new Vector3(0, 0, 2), turned, "rotate towards caps length step");

            Vector3 n = new Vector3(0, 0, 5), t = new Vector3(1, 0, 1), bn = new Vector3(7, 7, 7);
            Vector3.OrthoNormalize(ref n, ref t, ref bn);
            Near(new Vector3(0, 0, 1), n, "normal");
            Near(new Vector3(1, 0, 0), t, "tangent");
            Near(new Vector3(0, 1, 0), bn, "binormal");
            Vector3 zn = Vector3.zero, zt = Vector3.zero;
            Vector3.OrthoNormalize(ref zn, ref zt);
            Same(new Vector3(1, 0, 0), zn, "zero normal becomes the x axis");
            Assert.AreApproximatelyEqual(1, zt.magnitude, 1e-6, "tangent falls back to a perpendicular unit vector");
            Assert.AreApproximatelyEqual(0, Vector3.Dot(zn, zt), 1e-6);
        }
    }
}
