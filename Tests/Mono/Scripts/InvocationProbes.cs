using System;
using System.Collections;

namespace KorvaTests
{
    public static class Probe
    {
        public static int Add(int a, int b) { return a + b; }
        public static string Describe(int i, float f, bool b, string s) { return string.Format("{0}|{1:F2}|{2}|{3}", i, f, b, s); }
        public static bool ReturnsFalse() { return false; }
        public static bool ReturnsTrue() { return true; }
        public static bool ThrowsBool() { throw new InvalidOperationException("bool boom"); }
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        public static void Fail() { Inner(); }
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        private static void Inner() { throw new InvalidOperationException("probe failure"); }
        public static int Sum(int[] values) { int s = 0; foreach (int v in values) s += v; return s; }
        public static string Join(string[] values) { return string.Join(",", values); }
        public static int Length(string s) { return s == null ? -1 : s.Length; }
        public static string Echo(string s) { return s; }
        public static string WithNul() { return "ab\0cd"; }
        public static string Repeat(char c, int count) { return new string(c, count); }
        public static string ClassOf(Base b) { return b == null ? "null" : b.GetType().Name; }
    }

    public class Base
    {
        public int value;
        public void OnlyInBase() { value += 1; }
        public void TakesParameter(int x) { value = x; }
        public bool IsPositive() { return value > 0; }
        public int Increment() { return ++value; }
    }

    public class Derived : Base
    {
    }

    public class Unrelated
    {
    }
}

namespace KorvaTests
{
    // A managed object handed out for a native record: its first field
    // holds the record's address.
    public class HeldRecord
    {
        internal System.IntPtr m_Ptr;
    }
}
