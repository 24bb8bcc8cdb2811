using KorvaEngine;

namespace KorvaTests
{
    // Textures from a download: the PNG the server serves, the request, and
    // what its texture getters give before and after it is done.
    public static class WebTextureProbes
    {
        static WWW s_Request;

        static string Describe(Texture2D texture)
        {
            if (texture == null)
                return "null";
            Color a = texture.GetPixel(0, 0);
            Color b = texture.GetPixel(2, 1);
            return texture.width + "x" + texture.height + ":" + a.r + "," + a.g + "," + a.b + ";" + b.r + "," + b.g + "," + b.b;
        }

        // A 3 x 2 image: red at (0, 0), blue at (2, 1), the rest green.
        public static byte[] MakePng()
        {
            Texture2D image = new Texture2D(3, 2, TextureFormat.ARGB32, false);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    image.SetPixel(x, y, Color.green);
            image.SetPixel(0, 0, Color.red);
            image.SetPixel(2, 1, Color.blue);
            image.Apply();
            return image.EncodeToPNG();
        }

        public static string Start(string url)
        {
            s_Request = new WWW(url);
            // Before the download is done a null texture is not looked at.
            s_Request.LoadImageIntoTexture(null);
            Texture2D early = s_Request.texture;
            return early.width + "x" + early.height + ":" + early.format;
        }

        public static string IsDone()
        {
            return s_Request.isDone ? "yes" : "no";
        }

        public static string Textures()
        {
            Texture2D target = new Texture2D(1, 1);
            s_Request.LoadImageIntoTexture(target);
            Texture2D first = s_Request.texture;
            Texture2D second = s_Request.texture;
            return Describe(first) + "|" + Describe(target) + "|" + (first != second) + "|" + first.format;
        }

        public static string NonReadable()
        {
            Texture2D texture = s_Request.textureNonReadable;
            try
            {
                texture.GetPixel(0, 0);
                return texture.width + ":readable";
            }
            catch (KorvaException)
            {
                return texture.width + ":not readable";
            }
        }

        public static string Cached(string url)
        {
            WWW cached = WWW.LoadFromCacheOrDownload(url, 1);
            Texture2D target = new Texture2D(1, 1);
            cached.LoadImageIntoTexture(target);
            string text = (cached.texture == null) + "|" + target.width;
            cached.Dispose();
            return text;
        }
    }
}
