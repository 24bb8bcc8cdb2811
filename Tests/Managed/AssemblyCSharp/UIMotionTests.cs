using System;
using KorvaEngine;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The UI toolkit's motion and layout arithmetic, run without the engine:
    // the tweens' easing and progress steps, the anchor's points, the area
    // fitter's scales and the region camera's viewport.
    public class UIMotionTests
    {
        const double Tol = 1e-4;

        [Test]
        public void EasingFormulasGiveTheirValues()
        {
            // (easing, sharp, progress, expected)
            object[][] cases = {
                new object[] { UITweener.Easing.Straight, false, 0.25f, 0.25 },
                new object[] { UITweener.Easing.Straight, false, 1.5f, 1.0 },
                new object[] { UITweener.Easing.Straight, false, -0.5f, 0.0 },
                new object[] { UITweener.Easing.SlowStart, false, 0.5f, 1 - Math.Sin(Math.PI / 4) },
                new object[] { UITweener.Easing.SlowStart, true, 0.5f, Math.Pow(1 - Math.Sin(Math.PI / 4), 2) },
                new object[] { UITweener.Easing.SlowEnd, false, 0.5f, Math.Sin(Math.PI / 4) },
                new object[] { UITweener.Easing.SlowEnd, true, 0.5f, 1 - Math.Pow(1 - Math.Sin(Math.PI / 4), 2) },
                new object[] { UITweener.Easing.SlowBoth, false, 0.25f, 0.25 - 1 / (2 * Math.PI) },
                new object[] { UITweener.Easing.SlowBoth, false, 0.5f, 0.5 },
                new object[] { UITweener.Easing.BounceStart, false, 0.36f, 7.5685 * 0.36 * 0.36 },
                new object[] { UITweener.Easing.BounceStart, false, 0.5f, 7.5625 * 0.045454 * 0.045454 + 0.75 },
                new object[] { UITweener.Easing.BounceStart, false, 1f, 7.5625 * 0.045455 * 0.045455 + 0.984375 },
                new object[] { UITweener.Easing.BounceEnd, false, 0.5f, 1 - (7.5625 * 0.045454 * 0.045454 + 0.75) },
                new object[] { UITweener.Easing.BounceEnd, false, 0f, 1 - (7.5625 * 0.045455 * 0.045455 + 0.984375) },
            };
            foreach (object[] c in cases)
            {
                double got = UITweenMath.Ease((float)c[2], (UITweener.Easing)c[0], (bool)c[1]);
                Assert.AreApproximatelyEqual((double)c[3], got, Tol, c[0] + " sharp " + c[1] + " at " + c[2]);
            }
            // The two sharpened sine easings at their documented points.
            Assert.AreApproximatelyEqual(0.2929, UITweenMath.Ease(0.5f, UITweener.Easing.SlowStart, false), 1e-4);
            Assert.AreApproximatelyEqual(0.0858, UITweenMath.Ease(0.5f, UITweener.Easing.SlowStart, true), 1e-4);
            Assert.AreApproximatelyEqual(0.9809, UITweenMath.Ease(0.36f, UITweener.Easing.BounceStart, false), 1e-4);
            Assert.AreApproximatelyEqual(0.7656, UITweenMath.Ease(0.5f, UITweener.Easing.BounceStart, false), 1e-4);
            // Sharpened slow-both stays symmetric round the middle.
            double a = UITweenMath.Ease(0.3f, UITweener.Easing.SlowBoth, true);
            double b = UITweenMath.Ease(0.7f, UITweener.Easing.SlowBoth, true);
            Assert.AreApproximatelyEqual(1.0, a + b, 1e-5);
            Assert.IsTrue(a < 0.3, "sharpened slow-both starts slower than straight: " + a);
        }

        [Test]
        public void ProgressStepsFollowThePlayStyles()
        {
            // Single: past the end it clamps and reports the end; the
            // direction stays.
            float p = 0.9f, step = 1f;
            Assert.IsTrue(UITweenMath.StepProgress(ref p, ref step, step, 0.3f, UITweener.PlayStyle.Single));
            Assert.AreEqual(1f, p);
            Assert.AreEqual(1f, step);
            p = 0.1f;
            step = -1f;
            Assert.IsTrue(UITweenMath.StepProgress(ref p, ref step, step, 0.3f, UITweener.PlayStyle.Single));
            Assert.AreEqual(0f, p);
            p = 0.5f;
            step = 1f;
            Assert.IsFalse(UITweenMath.StepProgress(ref p, ref step, step, 0.25f, UITweener.PlayStyle.Single));
            Assert.AreEqual(0.75f, p);

            // Repeat wraps round and never ends.
            p = 0.9f;
            step = 1f;
            Assert.IsFalse(UITweenMath.StepProgress(ref p, ref step, step, 0.35f, UITweener.PlayStyle.Repeat));
            Assert.AreApproximatelyEqual(0.25, p, 1e-5);

            // Back and forth at 1.25 comes back to 0.75 and turns; below 0 it
            // mirrors and turns again.
            p = 1f;
            step = 1f;
            Assert.IsFalse(UITweenMath.StepProgress(ref p, ref step, step, 0.25f, UITweener.PlayStyle.BackAndForth));
            Assert.AreEqual(0.75f, p);
            Assert.AreEqual(-1f, step);
            p = 0.1f;
            Assert.IsFalse(UITweenMath.StepProgress(ref p, ref step, step, 0.35f, UITweener.PlayStyle.BackAndForth));
            Assert.AreApproximatelyEqual(0.25, p, 1e-5);
            Assert.AreEqual(1f, step);

            // A duration of 0 steps 1000 a second; negative durations too.
            Assert.AreEqual(1000f, UITweenMath.StepFor(0f));
            Assert.AreEqual(1000f, UITweenMath.StepFor(-2f));
            Assert.AreEqual(0.5f, UITweenMath.StepFor(2f));
        }

        [Test]
        public void AnchorPointsOfARectangle()
        {
            Rect r = new Rect(0, 0, 960, 640);
            object[][] cases = {
                new object[] { UIScreenAnchor.Point.LowerLeft, 0f, 0f },
                new object[] { UIScreenAnchor.Point.LeftEdge, 0f, 320f },
                new object[] { UIScreenAnchor.Point.UpperLeft, 0f, 640f },
                new object[] { UIScreenAnchor.Point.TopEdge, 480f, 640f },
                new object[] { UIScreenAnchor.Point.UpperRight, 960f, 640f },
                new object[] { UIScreenAnchor.Point.RightEdge, 960f, 320f },
                new object[] { UIScreenAnchor.Point.LowerRight, 960f, 0f },
                new object[] { UIScreenAnchor.Point.BottomEdge, 480f, 0f },
                new object[] { UIScreenAnchor.Point.Centre, 480f, 320f },
            };
            foreach (object[] c in cases)
            {
                Vector2 v = UIScreenAnchor.PointOf(r, (UIScreenAnchor.Point)c[0]);
                Assert.AreEqual((float)c[1], v.x, c[0] + " x");
                Assert.AreEqual((float)c[2], v.y, c[0] + " y");
            }
            Vector2 ur = UIScreenAnchor.AnchoredPoint(r, UIScreenAnchor.Point.UpperRight, new Vector2(-0.1f, -0.1f));
            Assert.AreApproximatelyEqual(960 - 96, ur.x, 1e-3);
            Assert.AreApproximatelyEqual(640 - 64, ur.y, 1e-3);

            // The half-pixel shift: platforms 2, 5, 7 and 10 below shader
            // level 40 only; never on the device (8).
            Assert.IsTrue(UIScreenAnchor.NeedsHalfPixel(2, 30));
            Assert.IsTrue(UIScreenAnchor.NeedsHalfPixel(10, 39));
            Assert.IsFalse(UIScreenAnchor.NeedsHalfPixel(7, 40));
            Assert.IsFalse(UIScreenAnchor.NeedsHalfPixel(8, 20));
        }

        [Test]
        public void AreaFitterScalesByStyle()
        {
            Vector3 z = new Vector3(7, 9, 3);
            Vector2 one = Vector2.one, content = new Vector2(1024, 768);
            // (style, w, h, sizeRatio, contentSize, expected x, expected y)
            object[][] cases = {
                new object[] { UIAreaFitter.Style.WidthAndHeight, 960f, 640f, one, one, 960f, 640f },
                new object[] { UIAreaFitter.Style.Width, 960f, 640f, new Vector2(0.5f, 2f), one, 480f, 9f },
                new object[] { UIAreaFitter.Style.Height, 960f, 640f, new Vector2(0.5f, 2f), one, 7f, 1280f },
                new object[] { UIAreaFitter.Style.FromHeight, 960f, 640f, new Vector2(0.5f, 2f), one, 320f, 1280f },
                new object[] { UIAreaFitter.Style.Cover, 960f, 640f, one, content, 960f, 720f },
                new object[] { UIAreaFitter.Style.Contain, 960f, 640f, one, content, 853.3333f, 640f },
                new object[] { UIAreaFitter.Style.Cover, 1024f, 768f, one, content, 1024f, 768f },
                new object[] { UIAreaFitter.Style.Contain, 1024f, 768f, one, content, 1024f, 768f },
                new object[] { UIAreaFitter.Style.Off, 960f, 640f, one, one, 7f, 9f },
            };
            foreach (object[] c in cases)
            {
                Vector3 s = UIAreaFitter.FittedScale((UIAreaFitter.Style)c[0], z, (float)c[1], (float)c[2], (Vector2)c[3],
                                                     (Vector2)c[4]);
                Assert.AreApproximatelyEqual((float)c[5], s.x, 1e-2, c[0] + " x");
                Assert.AreApproximatelyEqual((float)c[6], s.y, 1e-2, c[0] + " y");
                Assert.AreEqual(3f, s.z, c[0] + " keeps z");
            }
        }

        [Test]
        public void RegionCameraViewportFromTwoScreenPoints()
        {
            Rect r = UIRegionCamera.ViewportOf(new Vector3(100, 500, 0), new Vector3(300, 100, 0), 800, 600);
            Assert.AreApproximatelyEqual(0.125, r.x, 1e-5);
            Assert.AreApproximatelyEqual(0.16667, r.y, 1e-4);
            Assert.AreApproximatelyEqual(0.25, r.width, 1e-5);
            Assert.AreApproximatelyEqual(0.66667, r.height, 1e-4);
        }
    }
}
