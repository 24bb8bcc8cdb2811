using System;
using KorvaTest;

namespace KorvaEngine.Tests
{
    public class QuaternionTests
    {
        static void Near(Vector3 expected, Vector3 actual, string what, float tolerance = 1e-4f)
        {
            Assert.AreApproximatelyEqual(expected.x, actual.x, tolerance, what + ".x");
            Assert.AreApproximatelyEqual(expected.y, actual.y, tolerance, what + ".y");
            Assert.AreApproximatelyEqual(expected.z, actual.z, tolerance, what + ".z");
        }

        static void Near(Quaternion expected, Quaternion actual, string what, float tolerance = 1e-5f)
        {
            for (int i = 0; i < 4; ++i)
                Assert.AreApproximatelyEqual(expected[i], actual[i], tolerance, what + "[" + i + "]");
        }

        [Test]
        public static void ProductsRotationAndEquality()
        {
            Quaternion q = new Quaternion(0.1f, 0.2f, 0.3f, 0.927f);
            Assert.IsTrue((Quaternion.identity * q).Equals(q));
            Assert.IsTrue((q * Quaternion.identity).Equals(q));
            Assert.IsTrue((Quaternion.identity * new Vector3(1, 2, 3)).Equals(new Vector3(1, 2, 3)));
            Near(new Vector3(0, 0, -1), Quaternion.AngleAxis(90, Vector3.up) * new Vector3(1, 0, 0), "90 about y");

            Quaternion unit = Quaternion.AngleAxis(30, new Vector3(1, 1, 0));
            Quaternion negated = new Quaternion(-unit.x, -unit.y, -unit.z, -unit.w);
            Assert.IsTrue(unit == unit);
            Assert.IsFalse(unit == negated, "q and -q are unequal");
            Quaternion shortOne = new Quaternion(0, 0, 0, 0.5f);
            Assert.IsFalse(shortOne == shortOne, "a non-unit quaternion is not equal to itself");
            Assert.IsTrue(Quaternion.Inverse(new Quaternion(1, 2, 3, 4)).Equals(new Quaternion(-1, -2, -3, 4)));
            Assert.AreEqual(Quaternion.identity.GetHashCode(), 0x3F800000 >> 1);
            Assert.Throws<IndexOutOfRangeException>(() => { float f = Quaternion.identity[4]; });
            Assert.Throws<IndexOutOfRangeException>(() => { float f = Quaternion.identity[-1]; });
        }

        [Test]
        public static void AnglesAndRotateTowards()
        {
            Quaternion quarter = Quaternion.AngleAxis(90, new Vector3(0, 0, 1));
            Assert.AreApproximatelyEqual(90, Quaternion.Angle(Quaternion.identity, quarter), 1e-3);
            Assert.AreEqual(0f, Quaternion.Angle(Quaternion.identity, new Quaternion(0, 0, 0, -1)));
            Assert.IsTrue(Quaternion.RotateTowards(Quaternion.identity, Quaternion.identity, 10).Equals(Quaternion.identity));
            Near(quarter, Quaternion.RotateTowards(Quaternion.identity, quarter, 500), "step past the angle");
            Assert.AreApproximatelyEqual(30, Quaternion.Angle(Quaternion.identity, Quaternion.RotateTowards(Quaternion.identity, quarter, 30)), 1e-3);
        }

        [Test]
        public static void EulerDegreesRoundTrip()
        {
            Near(new Vector3(0, 90, 0), Quaternion.Euler(0, 90, 0).eulerAngles, "(0, 90, 0)");
            Near(new Vector3(0, 270, 0), Quaternion.Euler(0, -90, 0).eulerAngles, "(0, -90, 0)");
            Near(new Vector3(30, 40, 50), Quaternion.Euler(new Vector3(30, 40, 50)).eulerAngles, "(30, 40, 50)", 1e-3f);
            Quaternion q = Quaternion.identity;
            q.eulerAngles = new Vector3(10, 0, 0);
            Near(Quaternion.AngleAxis(10, Vector3.right), q, "setter");
            Near(new Vector3(1.5707964f, 0, 0), Quaternion.AngleAxis(90, Vector3.right).ToEulerAngles(), "radians");
            Near(Vector3.zero, Quaternion.identity.ToEuler(), "identity");
            // Z first, then X, then Y.
            Quaternion composed = Quaternion.AngleAxis(40, Vector3.up) * Quaternion.AngleAxis(30, Vector3.right) * Quaternion.AngleAxis(50, Vector3.forward);
            Near(composed, Quaternion.Euler(30, 40, 50), "convention");
        }

        [Test]
        public static void AxisAngleConstruction()
        {
            Assert.IsTrue(Quaternion.AngleAxis(45, Vector3.zero).Equals(Quaternion.identity));
            Near(new Quaternion(0, 0, 1, Mathf.Cos(90 * Mathf.Deg2Rad)), Quaternion.AngleAxis(180, new Vector3(0, 0, 2)), "normalised axis");
            Near(Quaternion.AngleAxis(90, Vector3.up), Quaternion.AxisAngle(Vector3.up, 1.5707964f), "radian form");
            float angle;
            Vector3 axis;
            Quaternion.AngleAxis(60, new Vector3(0, 3, 0)).ToAngleAxis(out angle, out axis);
            Assert.AreApproximatelyEqual(60, angle, 1e-3);
            Near(Vector3.up, axis, "axis");
            Quaternion.identity.ToAngleAxis(out angle, out axis);
            Assert.IsTrue(axis.Equals(Vector3.right), "no rotation reports the x axis");
        }

        [Test]
        public static void DirectionsAndInterpolation()
        {
            Near(Quaternion.AngleAxis(90, Vector3.up), Quaternion.FromToRotation(Vector3.forward, Vector3.right), "from-to");
            Assert.IsTrue(Quaternion.FromToRotation(Vector3.zero, Vector3.up).Equals(Quaternion.identity));
            Near(Vector3.right, Quaternion.LookRotation(Vector3.right) * Vector3.forward, "look rotation");
            Near(Vector3.up, Quaternion.LookRotation(Vector3.up, Vector3.up) * Vector3.forward, "parallel to up keeps direction", 1e-4f);
            Assert.IsTrue(Quaternion.LookRotation(Vector3.zero).Equals(Quaternion.identity), "zero forward gives the identity");

            Quaternion target = Quaternion.AngleAxis(90, Vector3.up);
            Near(Quaternion.AngleAxis(45, Vector3.up), Quaternion.Slerp(Quaternion.identity, target, 0.5f), "slerp");
            Near(target, Quaternion.Slerp(Quaternion.identity, target, 4), "slerp clamps");
            Near(Quaternion.AngleAxis(180, Vector3.up), Quaternion.UnclampedSlerp(Quaternion.identity, target, 2), "unclamped slerp", 1e-4f);
            Quaternion lerped = Quaternion.Lerp(Quaternion.identity, new Quaternion(-target.x, -target.y, -target.z, -target.w), 0.5f);
            Near(Quaternion.AngleAxis(45, Vector3.up), lerped, "lerp takes the shorter arc", 1e-4f);
        }
    }
}
