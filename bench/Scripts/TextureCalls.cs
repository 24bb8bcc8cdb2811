using KorvaEngine;

namespace KorvaBench
{
    // The texture calls a script makes to load and encode images.
    public static class TextureCalls
    {
        public static Texture2D Make()
        {
            return new Texture2D(1, 1, TextureFormat.RGBA32, false);
        }

        public static bool Load(Texture2D texture, byte[] data)
        {
            return texture.LoadImage(data);
        }

        public static byte[] Encode(Texture2D texture)
        {
            return texture.EncodeToPNG();
        }
    }
}
