using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using KorvaEngine;
using Object = KorvaEngine.Object;

namespace KorvaTests
{
    // Property blocks on renderers, queued and immediate mesh draws, render
    // targets from buffers, the renderer components and light probes, as
    // scripts use them; each case answers what it saw.
    public static class RendererFamilyProbes
    {
        static string F(float v)
        {
            return v.ToString("0.###", CultureInfo.InvariantCulture);
        }

        static string F(Color c)
        {
            return F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a);
        }

        static List<Object> s_Made = new List<Object>();

        static T Made<T>(T made) where T : Object
        {
            s_Made.Add(made);
            return made;
        }

        public static void DestroyMade()
        {
            foreach (Object made in s_Made)
                if (made != null)
                    Object.DestroyImmediate(made);
            s_Made.Clear();
        }

        // ---- Property blocks ----------------------------------------------------

        // The renderer copies the block: a later change reaches it only when
        // the block is set again; null removes the renderer's values.
        public static string PropertyBlockCopies(Renderer renderer)
        {
            int level = Shader.PropertyToID("_Level");
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            MaterialPropertyBlock read = new MaterialPropertyBlock();
            block.AddFloat(level, 1);
            renderer.SetPropertyBlock(block);
            block.Clear();
            block.AddFloat(level, 2);
            renderer.GetPropertyBlock(read);
            string first = F(read.GetFloat(level));
            renderer.SetPropertyBlock(block);
            renderer.GetPropertyBlock(read);
            string second = F(read.GetFloat(level));
            renderer.SetPropertyBlock(null);
            read.AddFloat(level, 5);
            renderer.GetPropertyBlock(read);
            string removed = F(read.GetFloat(level));
            string nullDest = Outcome.Of(() => renderer.GetPropertyBlock(null));
            return first + " " + second + " " + removed + " " + nullDest;
        }

        public static void RenderWithoutPass(Renderer renderer)
        {
            renderer.Render(0);
        }

        // ---- Queued and immediate draws ------------------------------------------

        static Mesh s_Quad;
        static Material s_Red;
        static RenderTexture s_Target;
        static Camera s_Camera;

        // A camera at the origin looking down +z into a 4 x 4 render texture
        // cleared to black, a quad filling its view at depth 5 and a flat red
        // material.
        public static void MakeDrawScene()
        {
            s_Quad = Made(new Mesh());
            s_Quad.vertices = new Vector3[] {
                new Vector3(-10, -10, 0), new Vector3(10, -10, 0), new Vector3(10, 10, 0), new Vector3(-10, 10, 0)
            };
            s_Quad.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            s_Red = Made(new Material(RenderingApiProbes.kFlatColor));
            s_Red.color = new Color(1, 0, 0, 1);
            s_Target = Made(new RenderTexture(4, 4, 16));
            GameObject go = Made(new GameObject("viewer"));
            s_Camera = go.AddComponent<Camera>();
            s_Camera.enabled = false;
            s_Camera.targetTexture = s_Target;
            s_Camera.clearFlags = CameraClearFlags.SolidColor;
            s_Camera.backgroundColor = new Color(0, 0, 0, 1);
        }

        public static void QueueQuad()
        {
            Graphics.DrawMesh(s_Quad, new Vector3(0, 0, 5), Quaternion.identity, s_Red, 0);
        }

        // The centre pixel of the camera's render, as r,g,b bytes.
        public static string RenderCentre()
        {
            s_Camera.Render();
            Texture2D read = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            RenderTexture previous = RenderTexture.active;
            RenderTexture.active = s_Target;
            read.ReadPixels(new Rect(0, 0, 4, 4), 0, 0, false);
            RenderTexture.active = previous;
            Color32 c = read.GetPixels32()[2 * 4 + 2];
            Object.DestroyImmediate(read);
            return c.r + "," + c.g + "," + c.b;
        }

        // A unit quad drawn at once in the unit-square ortho projection with
        // a red pass: through Graphics.DrawMeshNow, or through a renderer of
        // the quad at the origin.
        public static void DrawUnitQuadNow(bool throughRenderer)
        {
            Mesh quad = Made(new Mesh());
            quad.vertices = new Vector3[] {
                new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(1, 1, 0), new Vector3(0, 1, 0)
            };
            quad.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            Material red = Made(new Material(RenderingApiProbes.kFlatColor));
            red.color = new Color(1, 0, 0, 1);
            GameObject go = Made(new GameObject("immediate"));
            go.AddComponent<MeshFilter>().sharedMesh = quad;
            MeshRenderer renderer = go.AddComponent<MeshRenderer>();
            red.SetPass(0);
            GL.PushMatrix();
            GL.LoadOrtho();
            if (throughRenderer)
                renderer.Render(0);
            else
                Graphics.DrawMeshNow(quad, Matrix4x4.identity);
            GL.PopMatrix();
        }

        public static void DrawNowWithoutPass()
        {
            Graphics.DrawMeshNow(s_Quad, Matrix4x4.identity);
        }

        // ---- Render targets from buffers -----------------------------------------

        // The buffer's fields are the engine's; scripts can still write them.
        static object BufferField(RenderBuffer buffer, string name)
        {
            return typeof(RenderBuffer).GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(buffer);
        }

        static RenderBuffer WithSurface(RenderBuffer buffer, IntPtr surface)
        {
            object boxed = buffer;
            typeof(RenderBuffer).GetField("m_BufferPtr", BindingFlags.NonPublic | BindingFlags.Instance)
                .SetValue(boxed, surface);
            return (RenderBuffer)boxed;
        }

        // A texture's colour buffer with the screen's depth buffer, and the
        // reverse, are refused and leave the active target; a forged surface
        // is refused; two of one texture select it.
        public static string BufferTargets()
        {
            RenderTexture texture = Made(new RenderTexture(4, 4, 16));
            RenderBuffer screen = new RenderBuffer();
            RenderTexture.active = null;
            Graphics.SetRenderTarget(texture.colorBuffer, screen);
            string mixed = (RenderTexture.active == null) + "";
            Graphics.SetRenderTarget(screen, texture.depthBuffer);
            string reverse = (RenderTexture.active == null) + "";
            RenderBuffer forged = WithSurface(texture.colorBuffer, new IntPtr(0x1234));
            Graphics.SetRenderTarget(forged, texture.depthBuffer);
            string forgedResult = (RenderTexture.active == null) + "";
            Graphics.SetRenderTarget(new RenderBuffer[0], texture.depthBuffer);
            Graphics.SetRenderTarget(texture.colorBuffer, texture.depthBuffer);
            string both = (RenderTexture.active == texture) + "/" +
                          BufferField(Graphics.activeColorBuffer, "m_BufferPtr").Equals(BufferField(texture.colorBuffer, "m_BufferPtr"));
            Graphics.SetRenderTarget(screen, screen);
            string back = (RenderTexture.active == null) + "/" + BufferField(Graphics.activeColorBuffer, "m_RenderTextureInstanceID");
            return mixed + " " + reverse + " " + forgedResult + " " + both + " " + back;
        }

        // Every colour buffer of a list must be one of a render texture's own:
        // a later entry that names no texture, with a surface a script wrote,
        // is refused like the first; a list of two textures' buffers selects
        // the first texture.
        public static string MultipleBufferTargets()
        {
            RenderTexture first = Made(new RenderTexture(4, 4, 16));
            RenderTexture second = Made(new RenderTexture(4, 4, 0));
            RenderTexture.active = null;
            RenderBuffer forgedScreen = WithSurface(new RenderBuffer(), new IntPtr(0x1234));
            Graphics.SetRenderTarget(new RenderBuffer[] { first.colorBuffer, forgedScreen }, first.depthBuffer);
            string screenEntry = (RenderTexture.active == null) + "";
            Graphics.SetRenderTarget(new RenderBuffer[] { first.colorBuffer, second.colorBuffer }, first.depthBuffer);
            string both = (RenderTexture.active == first) + "";
            RenderTexture.active = null;
            return screenEntry + " " + both;
        }

        // ---- Renderer components ---------------------------------------------------

        public static string SkinnedFields(SkinnedMeshRenderer skinned, Transform bone)
        {
            skinned.bones = new Transform[] { bone, null, bone };
            Transform[] bones = skinned.bones;
            skinned.rootBone = bone;
            skinned.quality = SkinQuality.Bone2;
            skinned.updateWhenOffscreen = true;
            string offscreen = skinned.updateWhenOffscreen + "";
            skinned.updateWhenOffscreen = false;
            Mesh mesh = Made(new Mesh());
            skinned.sharedMesh = mesh;
            skinned.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 2, 2));
            string bounds = F(skinned.localBounds.center.y);
            string baked = Outcome.Of(() => skinned.BakeMesh(null));
            skinned.SetBlendShapeWeight(0, 0.5f);
            skinned.bones = null;
            return bones.Length + "/" + (bones[0] == bone) + "/" + (bones[1] == null) + " " + (skinned.rootBone == bone) +
                   " " + skinned.quality + " " + offscreen + " " + bounds +
                   " " + (skinned.sharedMesh == mesh) + " " + baked + " " + F(skinned.GetBlendShapeWeight(3)) + " " +
                   skinned.bones.Length;
        }

        public static string TextFields(TextMesh text)
        {
            text.text = "Korva";
            text.fontSize = 12;
            text.characterSize = 0.5f;
            text.richText = false;
            text.color = new Color(1, 0.5f, 0, 2);
            text.fontStyle = FontStyle.BoldAndItalic;
            text.alignment = TextAlignment.Right;
            text.anchor = TextAnchor.LowerCenter;
            Color c = text.color;
            return text.text + " " + text.fontSize + " " + F(text.characterSize) + " " + text.richText + " " +
                   (c.r == 1 && c.g == 128 / 255.0f && c.b == 0 && c.a == 1) + " " + text.fontStyle + " " +
                   text.alignment + " " + text.anchor;
        }

        public static string LineAndTrailFields(LineRenderer line, TrailRenderer trail)
        {
            line.SetVertexCount(-3);
            line.SetVertexCount(2);
            line.SetPosition(5, Vector3.one);
            line.SetPosition(1, Vector3.one);
            line.SetWidth(0.5f, 0.25f);
            line.SetColors(Color.red, Color.blue);
            line.useWorldSpace = false;
            trail.time = 2;
            trail.startWidth = 1;
            trail.endWidth = 0.5f;
            trail.autodestruct = true;
            return line.useWorldSpace + " " + F(trail.time) + "," + F(trail.startWidth) + "," + F(trail.endWidth) + "," +
                   trail.autodestruct;
        }

        public static string SkyAndSpriteFields(Skybox skybox, SpriteRenderer sprite)
        {
            Material sky = Made(new Material(RenderingApiProbes.kFlatColor));
            skybox.material = sky;
            string kept = (skybox.material == sky) + "";
            skybox.material = null;
            RenderSettings.skybox = sky;
            string scene = (RenderSettings.skybox == sky) + "";
            RenderSettings.skybox = null;
            sprite.color = new Color(0.25f, 0.5f, 0.75f, 1);
            sprite.sprite = null;
            return kept + " " + (skybox.material == null) + " " + scene + " " + (RenderSettings.skybox == null) + " " +
                   F(sprite.color) + " " + (sprite.sprite == null);
        }

        static Component[] s_Kept;

        public static void Keep(Component[] components)
        {
            s_Kept = components;
        }

        // Every member of a destroyed component raises.
        public static string UseKept()
        {
            SkinnedMeshRenderer skinned = (SkinnedMeshRenderer)s_Kept[0];
            TextMesh text = (TextMesh)s_Kept[1];
            LineRenderer line = (LineRenderer)s_Kept[2];
            Skybox skybox = (Skybox)s_Kept[3];
            return string.Join(" ", new string[] {
                Outcome.TypeOf(() => { int q = (int)skinned.quality; }),
                Outcome.TypeOf(() => { string t = text.text; }),
                Outcome.TypeOf(() => line.SetVertexCount(2)),
                Outcome.TypeOf(() => { Material m = skybox.material; })
            });
        }

        // ---- Light probes ---------------------------------------------------------------

        static LightProbes s_KeptProbes;

        public static void KeepProbes()
        {
            s_KeptProbes = LightmapSettings.lightProbes;
        }

        // The set the level holds: its counts and coefficients, a
        // replacement of them and the length refusals.
        public static string Probes()
        {
            LightProbes probes = LightmapSettings.lightProbes;
            float[] coefficients = probes.coefficients;
            string counts = probes.count + "/" + probes.cellCount + "/" + probes.positions.Length + "/" + coefficients.Length;
            coefficients[0] = 7;
            probes.coefficients = coefficients;
            string replaced = F(probes.coefficients[0]);
            float[] longer = new float[coefficients.Length + 1];
            string refusedSet = Outcome.Of(() => probes.coefficients = longer);
            float[] blended = new float[27];
            probes.GetInterpolatedLightProbe(Vector3.zero, null, blended);
            string refusedShort = Outcome.Of(() => probes.GetInterpolatedLightProbe(Vector3.zero, null, new float[26]));
            LightmapSettings.lightProbes = null;
            string cleared = (LightmapSettings.lightProbes == null) + "";
            LightmapSettings.lightProbes = probes;
            return counts + " " + replaced + " " + refusedSet + " " + refusedShort + " " + cleared + " " +
                   (LightmapSettings.lightProbes == probes);
        }

        // A wrong length raises before the destroyed set is looked at.
        public static string DestroyedProbes()
        {
            return Outcome.Of(() => s_KeptProbes.GetInterpolatedLightProbe(Vector3.zero, null, new float[26])) + " " +
                   Outcome.TypeOf(() => s_KeptProbes.GetInterpolatedLightProbe(Vector3.zero, null, new float[27]));
        }
    }
}
