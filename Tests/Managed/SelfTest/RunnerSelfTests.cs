using System;
using KorvaTest;

namespace KorvaTest.SelfTests
{
    // Checks the managed test framework itself: its assertions must fail when
    // they should, or every managed test built on them proves nothing.
    public class RunnerSelfTests
    {
        [Test]
        public static void AreEqualFailsOnDifferentValues()
        {
            AssertionException e = Assert.Throws<AssertionException>(() => Assert.AreEqual(1, 2));
            Assert.IsTrue(e.Message.Contains("expected <1> but was <2>"), e.Message);
        }

        [Test]
        public static void ThrowsFailsWhenNothingIsThrown()
        {
            bool failed = false;
            try
            {
                Assert.Throws<InvalidOperationException>(() => { });
            }
            catch (AssertionException)
            {
                failed = true;
            }
            Assert.IsTrue(failed, "Throws must fail when the action does not throw");
        }

        [Test]
        public void ApproximateEqualityRejectsNaN()
        {
            Assert.Throws<AssertionException>(() => Assert.AreApproximatelyEqual(0.0, double.NaN, 1.0));
            Assert.AreApproximatelyEqual(1.0, 1.05, 0.1);
        }
    }
}
