using System;
using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // Style bits of a font request; 0 asks for the font's own style.
    public enum FontStyle
    {
        Normal = 0,
        Bold = 1,
        Italic = 2,
        BoldAndItalic = 3
    }

    // One glyph as the native font stores it. The native side reads and
    // writes this record in place, so the field order and sizes are fixed;
    // the player checks them against its own mirror when the engine
    // assembly loads.
    public struct CharacterInfo
    {
        // The character code (from GetCharacterInfo) or the font's glyph
        // index (entries of Font.characterInfo).
        public int index;
        // Where the glyph lies in the font texture, in texture coordinates.
        public Rect uv;
        // The glyph's quad relative to the pen position.
        public Rect vert;
        // How far the pen moves to the next character.
        public float width;
        // The size and style that were asked for; 0 for the font's own.
        public int size;
        public FontStyle style;
        // Whether the glyph is stored rotated in the texture.
        public bool flipped;
    }

    // A font: its glyph table, its material and, for a dynamic font, the
    // glyph texture that requested characters are rendered into.
    public sealed class Font : Object
    {
        public delegate void FontTextureRebuildCallback();

        private FontTextureRebuildCallback m_FontTextureRebuildCallback;

        public Font()
        {
            Internal_CreateFont(this, null);
        }

        public Font(string name)
        {
            Internal_CreateFont(this, name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateFont(Font self, string name);

        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasCharacter(char c);

        public extern string[] fontNames
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern CharacterInfo[] characterInfo
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The rebuild callback: runs after the font's texture was cleared and
        // refilled, when whatever drew with the old glyph rectangles must lay
        // its text out again.
        public event FontTextureRebuildCallback textureRebuilt
        {
            add
            {
                m_FontTextureRebuildCallback =
                    (FontTextureRebuildCallback)Delegate.Combine(m_FontTextureRebuildCallback, value);
            }
            remove
            {
                m_FontTextureRebuildCallback =
                    (FontTextureRebuildCallback)Delegate.Remove(m_FontTextureRebuildCallback, value);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RequestCharactersInTexture(string characters, int size, FontStyle style);

        public void RequestCharactersInTexture(string characters, int size)
        {
            RequestCharactersInTexture(characters, size, FontStyle.Normal);
        }

        public void RequestCharactersInTexture(string characters)
        {
            RequestCharactersInTexture(characters, 0, FontStyle.Normal);
        }

        // Called by the engine after the outermost refill of the texture.
        private void InvokeFontTextureRebuildCallback_Internal()
        {
            if (m_FontTextureRebuildCallback != null)
                m_FontTextureRebuildCallback();
        }

        public FontTextureRebuildCallback textureRebuildCallback
        {
            get { return m_FontTextureRebuildCallback; }
            set { m_FontTextureRebuildCallback = value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool GetCharacterInfo(char ch, out CharacterInfo info, int size, FontStyle style);

        public bool GetCharacterInfo(char ch, out CharacterInfo info, int size)
        {
            return GetCharacterInfo(ch, out info, size, FontStyle.Normal);
        }

        public bool GetCharacterInfo(char ch, out CharacterInfo info)
        {
            return GetCharacterInfo(ch, out info, 0, FontStyle.Normal);
        }
    }
}
