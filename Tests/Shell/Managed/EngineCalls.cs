using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // The managed side of two registered internal calls, as the engine API
    // declares them.
    public class GUIUtility
    {
        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static string RoundTrip(string text)
        {
            systemCopyBuffer = text;
            return systemCopyBuffer;
        }
    }
}
