using KorvaEngine;

namespace KorvaTests
{
    // A post-processing script: inverts the camera's picture with a
    // material of its own through Graphics.Blit.
    public class InvertImageFilter : MonoBehaviour
    {
        const string kInvert = "Shader \"Probe/Invert\" { Properties { _MainTex (\"Source\", 2D) = \"white\" {} } " +
            "SubShader { Pass { ZTest Always Cull Off ZWrite Off BindChannels { Bind \"Vertex\", vertex " +
            "Bind \"TexCoord\", texcoord } SetTexture [_MainTex] { combine one - texture } } } }";
        Material m_Material;
        public static int calls;

        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            if (m_Material == null)
                m_Material = new Material(kInvert);
            calls++;
            Graphics.Blit(source, destination, m_Material);
        }
    }

    // Blits and cube renders as scripts make them.
    public static class ImageFilterProbes
    {
        static Texture2D Solid(Color color)
        {
            Texture2D texture = new Texture2D(4, 4);
            Color[] pixels = new Color[16];
            for (int i = 0; i < pixels.Length; ++i)
                pixels[i] = color;
            texture.SetPixels(pixels);
            texture.Apply();
            return texture;
        }

        // A solid red texture copied into a render texture with the
        // built-in copy, read back from it; then copied onto the screen.
        public static string BlitIntoTextureAndScreen()
        {
            Texture2D red = Solid(new Color(1, 0, 0, 1));
            RenderTexture target = new RenderTexture(16, 16, 0);
            Graphics.Blit(red, target);
            bool active = RenderTexture.active == target;
            Texture2D readBack = new Texture2D(16, 16);
            readBack.ReadPixels(new Rect(0, 0, 16, 16), 0, 0);
            Color seen = readBack.GetPixel(8, 8);
            Graphics.Blit(Solid(new Color(0, 0, 1, 1)), (RenderTexture)null);
            return active + ":" + seen.r.ToString("0.##") + "," + seen.g.ToString("0.##") + "," +
                seen.b.ToString("0.##") + ":" + (RenderTexture.active == null);
        }

        public static void BlitWithoutMaterial()
        {
            Graphics.Blit(Solid(Color.white), (RenderTexture)null, (Material)null);
            Graphics.BlitMultiTap(Solid(Color.white), null, null, new Vector2(1, 0));
        }

        // The camera into a cube render texture, and into a flat one.
        public static string RenderCube(Camera camera)
        {
            RenderTexture cube = new RenderTexture(16, 16, 16);
            cube.isCubemap = true;
            RenderTexture flat = new RenderTexture(16, 16, 16);
            return camera.RenderToCubemap(cube) + ":" + camera.RenderToCubemap(flat) + ":" + camera.fieldOfView;
        }
    }
}
