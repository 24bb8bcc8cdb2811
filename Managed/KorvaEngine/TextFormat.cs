using System.Runtime.InteropServices;

namespace KorvaEngine
{
    // Composes the text forms of the value types and the GUI's texts: the
    // base library's composite formatting under the current culture. Its
    // exceptions (a null format, a placeholder beyond the arguments) reach
    // the caller unchanged.
    internal static class TextFormat
    {
        public static string Format(string format, params object[] args)
        {
            return string.Format(format, args);
        }
    }

    // The raw 32-bit pattern of a float. The value types hash these bits
    // directly, so 0 and -0 hash apart and NaN payloads are kept.
    [StructLayout(LayoutKind.Explicit)]
    internal struct FloatBits
    {
        [FieldOffset(0)] private float m_Float;
        [FieldOffset(0)] private int m_Int;

        public static int Of(float value)
        {
            FloatBits bits = new FloatBits();
            bits.m_Float = value;
            return bits.m_Int;
        }
    }
}
