using System;

namespace KorvaTest
{
    // Marks a managed test method: public, no parameters, static or on a class
    // with a parameterless constructor.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class TestAttribute : Attribute
    {
    }

    public sealed class AssertionException : Exception
    {
        public AssertionException(string message) : base(message) { }
    }

    public static class Assert
    {
        public static void Fail(string message)
        {
            throw new AssertionException(message);
        }

        public static void IsTrue(bool condition, string message = null)
        {
            if (!condition)
                Fail(message ?? "expected true");
        }

        public static void IsFalse(bool condition, string message = null)
        {
            if (condition)
                Fail(message ?? "expected false");
        }

        public static void AreEqual(object expected, object actual, string message = null)
        {
            if (!object.Equals(expected, actual))
                Fail(string.Format("expected <{0}> but was <{1}>{2}", expected ?? "null", actual ?? "null",
                    message == null ? "" : ": " + message));
        }

        public static void AreNotEqual(object notExpected, object actual, string message = null)
        {
            if (object.Equals(notExpected, actual))
                Fail(string.Format("did not expect <{0}>{1}", actual ?? "null", message == null ? "" : ": " + message));
        }

        public static void AreApproximatelyEqual(double expected, double actual, double tolerance, string message = null)
        {
            if (Math.Abs(expected - actual) > tolerance || double.IsNaN(actual))
                Fail(string.Format("expected {0} +/- {1} but was {2}{3}", expected, tolerance, actual,
                    message == null ? "" : ": " + message));
        }

        public static void IsNull(object value, string message = null)
        {
            if (value != null)
                Fail(message ?? string.Format("expected null but was <{0}>", value));
        }

        public static void IsNotNull(object value, string message = null)
        {
            if (value == null)
                Fail(message ?? "expected a value but was null");
        }

        public static T Throws<T>(Action action) where T : Exception
        {
            try
            {
                action();
            }
            catch (T e)
            {
                return e;
            }
            catch (Exception e)
            {
                Fail(string.Format("expected {0} but {1} was thrown: {2}", typeof(T).Name, e.GetType().Name, e.Message));
            }
            Fail(string.Format("expected {0} but nothing was thrown", typeof(T).Name));
            return null;
        }
    }
}
