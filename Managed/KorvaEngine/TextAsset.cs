using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // An asset holding text: its text up to the first zero byte, or all of
    // its bytes.
    public class TextAsset : Object
    {
        public TextAsset()
        {
        }

        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern byte[] bytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public override string ToString()
        {
            return text;
        }
    }
}
