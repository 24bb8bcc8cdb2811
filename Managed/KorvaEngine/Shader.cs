using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // A shader asset: found by name, with the render queue and level of
    // detail of its runtime form.
    public sealed class Shader : Object
    {
        // The shader of that name (names compare case-sensitively; old names
        // of renamed shaders find the current ones), or null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Shader Find(string name);

        // False when the shader's text did not build and it draws magenta.
        public extern bool isSupported
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int renderQueue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int maximumLOD
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int globalMaximumLOD
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
