using System.Globalization;
using System.Text;
using KorvaEngine;
using Object = KorvaEngine.Object;

namespace KorvaTests
{
    // Script-side uses of the webcam texture. One texture at a time; each
    // probe answers its observations as text.
    public static class WebCamProbes
    {
        static WebCamTexture s_Texture;

        static string R(float v)
        {
            return v.ToString("0.###", CultureInfo.InvariantCulture);
        }

        static string C(Color c)
        {
            return R(c.r) + "," + R(c.g) + "," + R(c.b) + "," + R(c.a);
        }

        public static string Devices()
        {
            StringBuilder text = new StringBuilder();
            foreach (WebCamDevice device in WebCamTexture.devices)
                text.Append(device.name).Append(device.isFrontFacing ? "/front;" : "/back;");
            return text.ToString();
        }

        public static string Make(string device, int width, int height, int fps)
        {
            Release();
            s_Texture = device == null ? new WebCamTexture(width, height, fps)
                                       : new WebCamTexture(device, width, height, fps);
            return s_Texture.deviceName + "|" + s_Texture.requestedWidth + "x" + s_Texture.requestedHeight + "@" +
                   R(s_Texture.requestedFPS);
        }

        public static string MakeDefault()
        {
            Release();
            s_Texture = new WebCamTexture();
            return s_Texture.deviceName;
        }

        public static void Release()
        {
            if (s_Texture != null)
                Object.DestroyImmediate(s_Texture);
            s_Texture = null;
        }

        public static string Play()
        {
            s_Texture.Play();
            return State();
        }

        public static string Pause()
        {
            s_Texture.Pause();
            return State();
        }

        public static string Stop()
        {
            s_Texture.Stop();
            return State();
        }

        public static string State()
        {
            return "playing=" + s_Texture.isPlaying + " updated=" + s_Texture.didUpdateThisFrame + " size=" +
                   s_Texture.width + "x" + s_Texture.height + " readable=" + s_Texture.isReadable;
        }

        public static string Pixel(int x, int y)
        {
            return C(s_Texture.GetPixel(x, y));
        }

        // The block and the 32-bit copy agree with the single-pixel read at
        // (x, y); the answer is the pixel's colour or what differed.
        public static string Agreeing(int x, int y)
        {
            Color one = s_Texture.GetPixel(x, y);
            Color[] block = s_Texture.GetPixels(x, y, 2, 1);
            Color32[] all = s_Texture.GetPixels32();
            int w = s_Texture.width;
            if (all.Length != w * s_Texture.height)
                return "length " + all.Length;
            Color32 c = all[y * w + x];
            Color fromAll = new Color(c.r / 255f, c.g / 255f, c.b / 255f, c.a / 255f);
            if (C(block[0]) != C(one) || C(fromAll) != C(one))
                return "differ " + C(one) + " " + C(block[0]) + " " + C(fromAll);
            return C(one);
        }

        public static string EmptyBlock()
        {
            return s_Texture.GetPixels(0, 0, 0, 5).Length.ToString();
        }

        public static string NegativeBlock()
        {
            try
            {
                return s_Texture.GetPixels(0, 0, -1, 4).Length.ToString();
            }
            catch (System.ArgumentException e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        public static string CopyAll()
        {
            Color32[] result = s_Texture.GetPixels32();
            return result == null ? "null" : result.Length.ToString();
        }

        public static string WrongLengthCopy()
        {
            Color32[] result = s_Texture.GetPixels32(new Color32[10]);
            return result == null ? "null" : result.Length.ToString();
        }

        public static string MarkNonReadable()
        {
            s_Texture.MarkNonReadable();
            return s_Texture.isReadable.ToString();
        }

        public static string SetRequestedWidth(int width)
        {
            s_Texture.requestedWidth = width;
            return s_Texture.requestedWidth.ToString();
        }

        public static string Turned()
        {
            return s_Texture.videoRotationAngle + " " + s_Texture.videoVerticallyMirrored;
        }
    }
}
