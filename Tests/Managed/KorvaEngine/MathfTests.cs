using System;
using KorvaTest;

namespace KorvaEngine.Tests
{
    public class MathfTests
    {
        static void Table(float[,] cases, Func<float, float, float> f, string name)
        {
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                float actual = f(cases[i, 0], cases[i, 1]);
                float expected = cases[i, 2];
                Assert.IsTrue(expected.Equals(actual), string.Format("{0}({1}, {2}): expected {3} but was {4}", name,
                    cases[i, 0], cases[i, 1], expected.ToString("R"), actual.ToString("R")));
            }
        }

        [Test]
        public static void RoundingAndSign()
        {
            float[] rounds = { 0.5f, 0, 1.5f, 2, 2.5f, 2, -0.5f, 0, -2.5f, -2 };
            for (int i = 0; i < rounds.Length; i += 2)
                Assert.AreEqual(rounds[i + 1], Mathf.Round(rounds[i]), "round " + rounds[i]);
            Assert.AreEqual(2, Mathf.RoundToInt(2.5f));
            Assert.AreEqual(4, Mathf.RoundToInt(3.5f));
            Assert.AreEqual(-2, Mathf.FloorToInt(-1.5f));
            Assert.AreEqual(-1, Mathf.CeilToInt(-1.5f));
            Assert.AreEqual(1f, Mathf.Sign(0f));
            Assert.AreEqual(1f, Mathf.Sign(-0f));
            Assert.AreEqual(-1f, Mathf.Sign(float.NaN));
            Assert.Throws<OverflowException>(() => Mathf.Abs(int.MinValue));
            Assert.IsTrue(float.IsNegativeInfinity(1f / Mathf.Abs(-0f)), "abs keeps -0");
        }

        [Test]
        public static void MinimumMaximumAndClamps()
        {
            Assert.AreEqual(1f, Mathf.Min(float.NaN, 1));
            Assert.IsTrue(float.IsNaN(Mathf.Min(1, float.NaN)));
            Assert.AreEqual(1f, Mathf.Max(float.NaN, 1));
            Assert.IsTrue(float.IsNaN(Mathf.Max(1, float.NaN)));
            Assert.AreEqual(10f, Mathf.Clamp(5f, 10f, 0f), "min is tested first");
            Assert.IsTrue(float.IsNaN(Mathf.Clamp01(float.NaN)));
            Assert.AreEqual(0f, Mathf.Min(new float[0]));
            Assert.AreEqual(0, Mathf.Max(new int[0]));
            Assert.AreEqual(1f, Mathf.Min(3, float.NaN, 1));
            Assert.AreEqual(3f, Mathf.Max(3, float.NaN, 1));
            Assert.AreEqual(-4, Mathf.Min(3, -4, 1));
        }

        [Test]
        public static void RepeatAnglesAndInterpolation()
        {
            Table(new float[,] { { -1, 360, 359 }, { 370, 360, 10 } }, Mathf.Repeat, "Repeat");
            Table(new float[,] { { 3, 2, 1 }, { 5, 2, 1 } }, Mathf.PingPong, "PingPong");
            Table(new float[,] { { 10, 350, -20 }, { 0, 180, 180 }, { 0, 540, 180 }, { 0, -180, 180 } }, Mathf.DeltaAngle, "DeltaAngle");
            Assert.AreEqual(360f, Mathf.LerpAngle(350, 10, 0.5f));
            Assert.AreEqual(3f, Mathf.MoveTowards(0, 10, 3));
            Assert.AreEqual(10f, Mathf.MoveTowards(0, 10, 20));
            Assert.AreEqual(-3f, Mathf.MoveTowards(0, 10, -3));
            Assert.AreEqual(0.5f, Mathf.InverseLerp(10, 20, 15));
            Assert.AreEqual(0.5f, Mathf.InverseLerp(20, 10, 15));
            Assert.AreEqual(0f, Mathf.InverseLerp(5, 5, 5));
            Assert.AreEqual(1f, Mathf.InverseLerp(10, 20, 25));
            Assert.AreEqual(-0.25f, Mathf.Gamma(-0.5f, 1, 2));
            Assert.AreEqual(3f, Mathf.Gamma(3, 2, 2));
        }

        [Test]
        public static void ApproximatelyUsesRelativeToleranceWithAFloor()
        {
            Assert.IsTrue(Mathf.Approximately(1, 1.0000001f));
            Assert.IsFalse(Mathf.Approximately(1, 1.00001f));
            Assert.IsTrue(Mathf.Approximately(0, 5e-38f));
            Assert.IsFalse(Mathf.Approximately(0, 2e-37f));
            Assert.IsFalse(Mathf.Approximately(float.NaN, float.NaN));
        }

        [Test]
        public static void PowerHoldsItsSpecialCases()
        {
            Assert.IsTrue(float.IsNaN(Mathf.Pow(float.NaN, 0)));
            Assert.IsTrue(float.IsNaN(Mathf.Pow(1, float.NaN)));
            Assert.IsTrue(float.IsNaN(Mathf.Pow(1, float.PositiveInfinity)));
            Assert.IsTrue(float.IsNaN(Mathf.Pow(-1, float.NegativeInfinity)));
            Assert.IsTrue(float.IsPositiveInfinity(1f / Mathf.Pow(-0f, 3)), "a zero result is +0");
            Assert.AreEqual(8f, Mathf.Pow(2, 3));
        }

        [Test]
        public static void SmoothDampStopsAtTheGoal()
        {
            float velocity = 50;
            Assert.AreEqual(1f, Mathf.SmoothDamp(0, 1, ref velocity, 0.1f, float.PositiveInfinity, 1));
            Assert.AreEqual(0f, velocity);
            velocity = 0;
            Assert.AreEqual(5f, Mathf.SmoothDamp(5, 10, ref velocity, 0.3f, 0, 0.02f), "speed limit 0 holds current");
            float v0 = 0, v1 = 0;
            Assert.AreEqual(Mathf.SmoothDamp(0, 10, ref v1, 0.0001f, 1e9f, 1e-6f), Mathf.SmoothDamp(0, 10, ref v0, 0, 1e9f, 1e-6f));
            velocity = 0;
            Assert.AreEqual(7f, Mathf.SmoothDamp(7, 7, ref velocity, 0.3f, 100, 0.02f));
            Assert.AreEqual(0f, velocity);
        }

        [Test]
        public static void LineIntersections()
        {
            Vector2 result = new Vector2(9, 9);
            Assert.IsFalse(Mathf.LineIntersection(new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1), new Vector2(1, 1), ref result));
            Assert.IsTrue(result.Equals(new Vector2(9, 9)), "parallel lines leave the output");
            Assert.IsTrue(Mathf.LineIntersection(new Vector2(0, 0), new Vector2(1, 0), new Vector2(5, -1), new Vector2(5, 1), ref result));
            Assert.IsTrue(result == new Vector2(5, 0));
            Assert.IsTrue(Mathf.LineSegmentIntersection(new Vector2(0, 0), new Vector2(2, 0), new Vector2(2, 0), new Vector2(2, 3), ref result), "end points count");
            Assert.IsTrue(result == new Vector2(2, 0));
            result = new Vector2(9, 9);
            Assert.IsFalse(Mathf.LineSegmentIntersection(new Vector2(0, 0), new Vector2(1, 0), new Vector2(5, -1), new Vector2(5, 1), ref result));
            Assert.IsTrue(result.Equals(new Vector2(9, 9)));
        }

        [Test]
        public static void PowerOfTwoAndColourSpaceCalls()
        {
            int[,] closest = { { 0, 0 }, { 1, 1 }, { 3, 4 }, { 5, 4 }, { 6, 8 }, { 7, 8 }, { 12, 16 }, { 1000, 1024 } };
            for (int i = 0; i < closest.GetLength(0); ++i)
                Assert.AreEqual(closest[i, 1], Mathf.ClosestPowerOfTwo(closest[i, 0]), "closest " + closest[i, 0]);
            int[,] next = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 5, 8 }, { 1025, 2048 }, { (1 << 30) + 1, int.MinValue } };
            for (int i = 0; i < next.GetLength(0); ++i)
                Assert.AreEqual(next[i, 1], Mathf.NextPowerOfTwo(next[i, 0]), "next " + next[i, 0]);
            Assert.IsTrue(Mathf.IsPowerOfTwo(0));
            Assert.IsFalse(Mathf.IsPowerOfTwo(6));
            Assert.IsTrue(Mathf.IsPowerOfTwo(64));
            Assert.IsTrue(Mathf.IsPowerOfTwo(int.MinValue));

            Assert.AreEqual(0.04045f / 12.92f, Mathf.GammaToLinearSpace(0.04045f));
            Assert.AreEqual(1f, Mathf.GammaToLinearSpace(1));
            Assert.AreApproximatelyEqual(5.278, Mathf.GammaToLinearSpace(2), 1e-3);
            Assert.AreEqual(0.99999994f, Mathf.LinearToGammaSpace(1));
            Assert.AreEqual(0f, Mathf.LinearToGammaSpace(-1));
            Assert.AreEqual((float)Math.Pow(2, 0.416660011), Mathf.LinearToGammaSpace(2));
        }

        [Test]
        public static void PerlinNoiseMapping()
        {
            Assert.AreEqual(0.69f / 1.483f, Mathf.PerlinNoise(0, 0));
            Assert.AreEqual(0.69f / 1.483f, Mathf.PerlinNoise(3, 7), "zero at lattice points");
            Assert.AreEqual(Mathf.PerlinNoise(1.3f, 2.7f), Mathf.PerlinNoise(-1.3f, -2.7f), "mirrored");
            Assert.AreEqual(Mathf.PerlinNoise(1.25f, 0.5f), Mathf.PerlinNoise(257.25f, 256.5f), "the lattice repeats every 256");
            float sample = Mathf.PerlinNoise(1.3f, 2.7f);
            Assert.IsTrue(sample > 0f && sample < 1f && sample != 0.69f / 1.483f, "varies between lattice points: " + sample);
            float far = Mathf.PerlinNoise(3e9f, 0.5f);
            Assert.IsFalse(float.IsNaN(far), "large coordinates wrap instead of overflowing");
        }
    }
}
