using System.Runtime.CompilerServices;

namespace KorvaTestHost
{
    public static class HostProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NativeMultiply(int a, int b);

        // Calls back into native code and formats the result, which exercises
        // the internal call, string creation and number formatting.
        public static string Describe(int a, int b)
        {
            int product = NativeMultiply(a, b);
            return string.Format("{0} x {1} = {2} ({3:F2})", a, b, product, product / 4.0);
        }
    }
}
