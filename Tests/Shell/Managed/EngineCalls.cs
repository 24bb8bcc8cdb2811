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

namespace KorvaEngine
{
    // The device queries as the engine API declares them.
    public class Application
    {
        public static extern int systemLanguage
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    public class SystemInfo
    {
        public static extern bool supportsVibration
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
