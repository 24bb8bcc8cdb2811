using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // How the pointer image is drawn; this player has one way only.
    public enum CursorMode
    {
        Auto = 0,
        ForceSoftware = 1,
    }

    // Sets the pointer image and its hot spot; a null texture returns to the
    // default pointer. The engine remembers one hot spot per texture.
    public sealed class Cursor
    {
        public static void SetCursor(Texture2D texture, CursorMode cursorMode)
        {
            SetCursor(texture, Vector2.zero, cursorMode);
        }

        public static void SetCursor(Texture2D texture, Vector2 hotspot, CursorMode cursorMode)
        {
            INTERNAL_CALL_SetCursor(texture, ref hotspot, cursorMode);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetCursor(Texture2D texture, ref Vector2 hotspot, CursorMode cursorMode);
    }
}
