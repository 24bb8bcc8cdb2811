using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using KorvaEngine;
using Object = KorvaEngine.Object;

namespace KorvaTests
{
    // Script-side uses of cameras, lights, textures, the screen and the
    // quality levels. Each answers its observations as text; numbers are
    // rounded to three decimals.
    public static class CameraProbes
    {
        static string R(float v)
        {
            return ((float)Math.Round(v, 3) + 0f).ToString(CultureInfo.InvariantCulture);
        }

        static string F(Vector3 v)
        {
            return "(" + R(v.x) + "," + R(v.y) + "," + R(v.z) + ")";
        }

        static string F(Color32 c)
        {
            return c.r + "," + c.g + "," + c.b + "," + c.a;
        }

        static List<GameObject> s_Made = new List<GameObject>();

        static Camera MakeCamera(string name, float depth)
        {
            GameObject go = new GameObject(name);
            s_Made.Add(go);
            Camera camera = go.AddComponent<Camera>();
            camera.depth = depth;
            return camera;
        }

        public static void DestroyMade()
        {
            foreach (GameObject go in s_Made)
                if (go != null)
                    Object.DestroyImmediate(go);
            s_Made.Clear();
        }

        // One conversion of a camera looking down +z from the origin onto a
        // 200 x 100 render texture.
        public static string Convert(string kind, float x, float y, float z, bool orthographic, float rectX)
        {
            Camera camera = MakeCamera("converter", 0);
            RenderTexture target = new RenderTexture(200, 100, 16);
            try
            {
                camera.targetTexture = target;
                camera.rect = new Rect(rectX, 0, 1 - rectX, 1);
                camera.orthographic = orthographic;
                camera.orthographicSize = 5;
                camera.fieldOfView = 90;
                camera.ResetAspect();
                Vector3 p = new Vector3(x, y, z);
                switch (kind)
                {
                    case "WorldToScreen": return F(camera.WorldToScreenPoint(p));
                    case "WorldToViewport": return F(camera.WorldToViewportPoint(p));
                    case "ViewportToWorld": return F(camera.ViewportToWorldPoint(p));
                    case "ScreenToWorld": return F(camera.ScreenToWorldPoint(p));
                    case "ScreenToViewport": return F(camera.ScreenToViewportPoint(p));
                    case "ViewportToScreen": return F(camera.ViewportToScreenPoint(p));
                    case "ScreenRay":
                    {
                        Ray ray = camera.ScreenPointToRay(p);
                        return F(ray.origin) + " " + F(ray.direction);
                    }
                }
                return "unknown case " + kind;
            }
            finally
            {
                camera.targetTexture = null;
                Object.DestroyImmediate(target);
                DestroyMade();
            }
        }

        // The camera lists: all cameras in depth order, the main camera,
        // and the order after a depth change.
        static Camera s_A, s_B, s_C;

        // Three cameras; the test tags the game object returned as the main
        // camera's.
        public static GameObject MakeListCameras()
        {
            s_A = MakeCamera("a", 2);
            s_B = MakeCamera("b", 1);
            s_C = MakeCamera("c", 3);
            return s_C.gameObject;
        }

        public static string Lists()
        {
            Camera a = s_A, b = s_B, c = s_C;
            List<string> seen = new List<string>();
            seen.Add(Names(Camera.allCameras));
            seen.Add(KeptList());
            seen.Add(Camera.main == c ? "main c" : "main wrong");
            a.depth = 0;
            seen.Add(Names(Camera.allCameras));
            c.enabled = false;
            seen.Add(Camera.main == null ? "main none" : "main still set");
            seen.Add(Names(Camera.allCameras));
            float[] distances = new float[32];
            distances[3] = 7;
            b.layerCullDistances = distances;
            seen.Add(R(b.layerCullDistances[3]) + " " + b.layerCullDistances.Length);
            seen.Add(Outcome.Of(() => { b.layerCullDistances = new float[31]; }));
            DestroyMade();
            return string.Join(" | ", seen.ToArray());
        }

        // The engine's kept list for its once-a-frame callers: allCameras's
        // cameras in its order, as many as fit, the rest of the array null,
        // and the count of them all; allCameras itself stays a new array a
        // call.
        static string KeptList()
        {
            MethodInfo fill = typeof(Camera).GetMethod("INTERNAL_GetAllCameras", BindingFlags.NonPublic | BindingFlags.Static);
            Camera[] fresh = Camera.allCameras;
            Camera[] small = new Camera[1];
            int count = (int)fill.Invoke(null, new object[] { small });
            Camera[] large = new Camera[count + 2];
            large[count] = large[count + 1] = s_A;
            int again = (int)fill.Invoke(null, new object[] { large });
            List<Camera> listed = new List<Camera>(large);
            listed.RemoveRange(count, 2);
            return (object.ReferenceEquals(fresh, Camera.allCameras) ? "one array" : "fresh arrays") + " count " +
                   (count == fresh.Length && again == count ? "all" : count + "/" + again + "/" + fresh.Length) +
                   (small[0] == fresh[0] ? " first" : " first wrong") + " kept " + Names(listed.ToArray()) +
                   (object.ReferenceEquals(large[count], null) && object.ReferenceEquals(large[count + 1], null) ? " tail null" : " tail set");
        }

        static string Names(Camera[] cameras)
        {
            List<string> names = new List<string>();
            foreach (Camera camera in cameras)
                if (camera.name == "a" || camera.name == "b" || camera.name == "c")
                    names.Add(camera.name);
            return string.Join(",", names.ToArray());
        }

        // Light settings written and read back, with the native clamps.
        public static string LightRoundTrip()
        {
            GameObject go = new GameObject("lamp");
            s_Made.Add(go);
            Light light = go.AddComponent<Light>();
            light.type = LightType.Spot;
            light.color = new Color(0.25f, 0.5f, 0.75f, 1);
            light.intensity = 9;
            float clampedIntensity = light.intensity;
            light.intensity = 1.5f;
            light.range = -1;
            float clampedRange = light.range;
            light.spotAngle = 45;
            light.shadows = LightShadows.Soft;
            light.shadowStrength = 0.5f;
            light.shadowBias = 0.1f;
            light.cullingMask = 1 << 4;
            light.renderMode = LightRenderMode.ForcePixel;
            Color c = light.color;
            string text = string.Join(" ", new string[] {
                light.type.ToString(), R(c.r) + "," + R(c.g) + "," + R(c.b), R(clampedIntensity),
                R(light.intensity), R(clampedRange), R(light.spotAngle), light.shadows.ToString(),
                R(light.shadowStrength), R(light.shadowBias), light.cullingMask.ToString(), light.renderMode.ToString(),
                "spot lights on layer 4: " + Light.GetLights(LightType.Spot, 4).Length,
                "on layer 40: " + Light.GetLights(LightType.Spot, 40).Length
            });
            DestroyMade();
            return text;
        }

        // Every use of a camera, a light and a texture after they were
        // destroyed.
        public static string AfterDestroy()
        {
            Camera camera = MakeCamera("doomed", 0);
            Light light = camera.gameObject.AddComponent<Light>();
            Texture2D texture = new Texture2D(2, 2);
            DestroyMade();
            Object.DestroyImmediate(texture);
            return string.Join(" ", new string[] {
                Outcome.TypeOf(() => { float f = camera.fieldOfView; }),
                Outcome.TypeOf(() => { camera.WorldToScreenPoint(Vector3.zero); }),
                Outcome.TypeOf(() => { light.intensity = 1; }),
                Outcome.TypeOf(() => { texture.Apply(); }),
                Outcome.TypeOf(() => { int w = texture.width; })
            });
        }

        public static string ReadScreenPixel()
        {
            Texture2D texture = new Texture2D(1, 1, TextureFormat.ARGB32, false);
            return Outcome.Of(() => texture.ReadPixels(new Rect(0, 0, 1, 1), 0, 0, false));
        }

        // A 4 x 4 fixture set through SetPixels32 and applied; a camera
        // clears a render texture to its background; ReadPixels copies the
        // left half of the render texture over the fixture.
        public static string RenderAndReadBack()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            Color32[] fixture = new Color32[16];
            for (int i = 0; i < 16; ++i)
                fixture[i] = new Color32((byte)(i * 16 + 1), (byte)(250 - i * 16), (byte)(i * 3), 255);
            texture.SetPixels32(fixture);
            texture.Apply();

            RenderTexture target = new RenderTexture(4, 4, 16);
            Camera camera = MakeCamera("painter", 0);
            camera.enabled = false;
            camera.targetTexture = target;
            camera.clearFlags = CameraClearFlags.SolidColor;
            camera.backgroundColor = new Color(0, 1, 0, 1);
            camera.Render();

            RenderTexture previous = RenderTexture.active;
            RenderTexture.active = target;
            texture.ReadPixels(new Rect(0, 0, 2, 4), 0, 0, false);
            RenderTexture.active = previous;
            texture.Apply();

            Color32[] read = texture.GetPixels32();
            List<string> rows = new List<string>();
            int kept = 0, painted = 0;
            for (int i = 0; i < 16; ++i)
            {
                bool left = i % 4 < 2;
                Color32 expected = left ? new Color32(0, 255, 0, 255) : fixture[i];
                if (read[i].r == expected.r && read[i].g == expected.g && read[i].b == expected.b && read[i].a == expected.a)
                {
                    if (left)
                        ++painted;
                    else
                        ++kept;
                }
                else
                    rows.Add(i + ":" + F(read[i]));
            }
            camera.targetTexture = null;
            DestroyMade();
            Object.DestroyImmediate(target);
            Object.DestroyImmediate(texture);
            return "painted " + painted + " kept " + kept + (rows.Count > 0 ? " wrong " + string.Join(" ", rows.ToArray()) : "");
        }

        // Pixel access of a texture that no longer keeps its pixels, and
        // pixel blocks whose size does not fit an array.
        public static string RefusedPixelAccess()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            texture.name = "sealed";
            texture.SetPixel(1, 1, Color.red);
            Texture2D big = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            string huge = Outcome.Of(() => { big.GetPixels(0, 0, 65536, 65536, 0); });
            string negative = Outcome.Of(() => { big.GetPixels(0, 0, -1, 4, 0); });
            string shortRaw = Outcome.Of(() => { big.LoadRawTextureData(new byte[63]); });
            string fullRaw = Outcome.Of(() => { big.LoadRawTextureData(new byte[80]); });
            texture.Apply(false, true);
            string pixel = Outcome.Of(() => { texture.GetPixel(1, 1); });
            string set = Outcome.Of(() => { texture.SetPixels32(new Color32[16]); });
            string resized = texture.Resize(8, 8, TextureFormat.RGBA32, false) ? "resized" : "not resized";
            Object.DestroyImmediate(texture);
            Object.DestroyImmediate(big);
            return string.Join(" | ", new string[] { pixel, set, resized, huge, negative, shortRaw, fullRaw });
        }

        // Two 8 x 8 textures packed with the given spacing: the atlas size
        // and each rectangle, or "null" when the packer fails.
        public static string PackTwo(int spacing)
        {
            Texture2D a = new Texture2D(8, 8, TextureFormat.RGBA32, false);
            Texture2D b = new Texture2D(8, 8, TextureFormat.RGBA32, false);
            Texture2D atlas = new Texture2D(1, 1, TextureFormat.RGBA32, false);
            Rect[] rects = atlas.PackTextures(new Texture2D[] { a, b }, spacing, 64);
            string text = rects == null ? "null" : atlas.width + "x" + atlas.height;
            if (rects != null)
                foreach (Rect r in rects)
                    text += " (" + R(r.x) + " " + R(r.y) + " " + R(r.width) + " " + R(r.height) + ")";
            Object.DestroyImmediate(a);
            Object.DestroyImmediate(b);
            Object.DestroyImmediate(atlas);
            return text;
        }

        // A PNG encoded from a texture decodes to the same pixels.
        public static string EncodeAndLoad()
        {
            Texture2D source = new Texture2D(3, 2, TextureFormat.RGBA32, false);
            Color32[] pixels = new Color32[6];
            for (int i = 0; i < 6; ++i)
                pixels[i] = new Color32((byte)(40 * i), (byte)(200 - 30 * i), 7, (byte)(255 - i));
            source.SetPixels32(pixels);
            byte[] png = source.EncodeToPNG();
            Texture2D loaded = new Texture2D(1, 1, TextureFormat.RGBA32, false);
            bool ok = loaded.LoadImage(png);
            Color32[] back = loaded.GetPixels32();
            int same = 0;
            for (int i = 0; i < back.Length && i < 6; ++i)
                if (back[i].r == pixels[i].r && back[i].g == pixels[i].g && back[i].b == pixels[i].b && back[i].a == pixels[i].a)
                    ++same;
            string size = loaded.width + "x" + loaded.height;
            // Undecodable bytes leave the visible 8 x 8 error image.
            bool garbage = loaded.LoadImage(new byte[] { 1, 2, 3, 4 });
            string text = ok + " " + size + " same " + same + " garbage " + garbage + " " + loaded.width + "x" +
                          loaded.height;
            Object.DestroyImmediate(source);
            Object.DestroyImmediate(loaded);
            return text;
        }

        // Render-texture settings as scripts see them.
        public static string RenderTextureSettings()
        {
            RenderTexture rt = new RenderTexture(256, 64, 8);
            string first = rt.depth + " " + rt.isPowerOfTwo + " " + rt.IsCreated();
            rt.depth = 32;
            RenderBuffer color = rt.colorBuffer;
            string created = rt.depth + " " + rt.IsCreated();
            RenderTexture odd = new RenderTexture(100, 64, 0);
            string odd2 = odd.isPowerOfTwo.ToString();
            string temporary = (RenderTexture.GetTemporary(16, 16, 0, RenderTextureFormat.Default,
                                                           RenderTextureReadWrite.Default, 3) == null).ToString();
            Object.DestroyImmediate(rt);
            Object.DestroyImmediate(odd);
            return string.Join(" | ", new string[] { first, created, odd2, "aa3 null " + temporary });
        }

        // Screen size and the quality level switch.
        public static string Quality(int index)
        {
            QualitySettings.SetQualityLevel(index, false);
            return QualitySettings.GetQualityLevel() + " " + QualitySettings.names[QualitySettings.GetQualityLevel()] +
                   " " + PlayerPrefs.GetInt("KorvaGraphicsQuality", -7);
        }

        public static string QualityFields()
        {
            QualitySettings.shadowCascades = 3;
            int three = QualitySettings.shadowCascades;
            QualitySettings.shadowCascades = 0;
            int zero = QualitySettings.shadowCascades;
            QualitySettings.shadowDistance = -5;
            float distance = QualitySettings.shadowDistance;
            QualitySettings.DecreaseLevel();
            QualitySettings.DecreaseLevel();
            int low = QualitySettings.GetQualityLevel();
            return three + " " + zero + " " + R(distance) + " " + low;
        }

        // The shell's rebuild of the display list: each entry stands for the
        // screen of its handle, the first is the main display; the event
        // reaches its handlers.
        public static string RebuildDisplays()
        {
            System.Reflection.BindingFlags flags =
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static;
            System.Reflection.FieldInfo handle = typeof(Display).GetField(
                "nativeDisplay", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            Display[] before = Display.displays;
            typeof(Display).GetMethod("RecreateDisplayList", flags)
                .Invoke(null, new object[] { new IntPtr[] { new IntPtr(0x10), new IntPtr(0x20) } });
            int fired = 0;
            Display.DisplaysUpdatedDelegate counter = () => { ++fired; };
            Display.onDisplaysUpdated += counter;
            typeof(Display).GetMethod("FireDisplaysUpdated", flags).Invoke(null, null);
            Display.onDisplaysUpdated -= counter;
            typeof(Display).GetMethod("FireDisplaysUpdated", flags).Invoke(null, null);
            string text = Display.displays.Length + " " + ((IntPtr)handle.GetValue(Display.displays[0])).ToInt64() + " " +
                          ((IntPtr)handle.GetValue(Display.displays[1])).ToInt64() + " " +
                          (Display.main == Display.displays[0]) + " fired " + fired;
            Display.displays = before;
            return text;
        }

        // A sprite made from a whole texture, not packed.
        public static string Sprites()
        {
            Texture2D texture = new Texture2D(64, 32, TextureFormat.RGBA32, false);
            Sprite sprite = Sprite.Create(texture, new Rect(0, 0, 64, 32), new Vector2(0.5f, 0.5f), 100);
            Bounds bounds = sprite.bounds;
            Rect rect = sprite.rect;
            string text = string.Join(" | ", new string[] {
                R(rect.width) + "x" + R(rect.height), F(bounds.extents), (sprite.texture == texture).ToString(),
                sprite.packed.ToString(), Outcome.Of(() => { SpritePackingMode m = sprite.packingMode; }),
                Outcome.Of(() => { Rect r = sprite.textureRect; }),
                (Sprite.Create(null, new Rect(0, 0, 1, 1), Vector2.zero) == null).ToString()
            });
            Object.DestroyImmediate(sprite);
            Object.DestroyImmediate(texture);
            return text;
        }

        // A volume texture's colours written and read back; an invalid size
        // makes no texture.
        public static string Volumes()
        {
            Texture3D volume = new Texture3D(2, 2, 2, TextureFormat.ARGB32, false);
            Color[] colors = new Color[8];
            for (int i = 0; i < 8; ++i)
                colors[i] = new Color(i / 8f, 1, 0, 1);
            volume.SetPixels(colors);
            volume.Apply();
            Color[] back = volume.GetPixels();
            string text = volume.depth + " " + volume.format + " " + back.Length + " " + R(back[5].r) + " " +
                          Outcome.Of(() => { new Texture3D(-1, 2, 2, TextureFormat.ARGB32, false); });
            Object.DestroyImmediate(volume);
            return text;
        }
    }
}
