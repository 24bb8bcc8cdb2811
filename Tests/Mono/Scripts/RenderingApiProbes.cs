using System;
using System.Globalization;
using System.Reflection;
using KorvaEngine;

namespace KorvaTests
{
    // Drives the material, shader, GL, property-block, gradient and geometry
    // bindings from script code and reports what scripts see.
    public static class RenderingApiProbes
    {
        internal const string kFlatColor = "Shader \"Probe/Flat\" { Properties { _Color (\"Main\", Color) = (1,1,1,1) " +
            "_Level (\"Level\", Float) = 0 } SubShader { Tags { \"Queue\" = \"Geometry\" } " +
            "Pass { Cull Off ZTest Always ZWrite Off " +
            "SetTexture [_Dummy] { constantColor [_Color] combine constant } } } }";

        static string F(float v)
        {
            return v.ToString("0.###", CultureInfo.InvariantCulture);
        }

        static string C(Color c)
        {
            return F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a);
        }

        // A full-viewport quad in the unit-square ortho projection, drawn
        // with the material's first pass.
        static void DrawQuad(Material material)
        {
            material.SetPass(0);
            GL.PushMatrix();
            GL.LoadOrtho();
            GL.Begin(GL.QUADS);
            GL.Vertex3(0, 0, 0);
            GL.Vertex3(1, 0, 0);
            GL.Vertex3(1, 1, 0);
            GL.Vertex3(0, 1, 0);
            GL.End();
            GL.PopMatrix();
        }

        // The tint reaches the quad's vertex colours; the shader shows them.
        const string kVertexColour = "Shader \"Test/Vertex Colour\" { Properties { _MainTex (\"Tex\", 2D) = \"white\" {} } " +
                                     "SubShader { Pass { Cull Off ZTest Always ZWrite Off BindChannels { Bind \"Vertex\", vertex " +
                                     "Bind \"Color\", color } SetTexture [_MainTex] { combine primary } } } }";

        // A red-tinted texture over the left half of the 16 x 16 target in
        // GUI pixels; a draw without a texture is refused.
        public static string DrawTextureLeftHalf()
        {
            Texture2D texture = new Texture2D(2, 2, TextureFormat.ARGB32, false);
            Material material = new Material(kVertexColour);
            GL.PushMatrix();
            GL.LoadPixelMatrix(0, 16, 16, 0);
            Graphics.DrawTexture(new Rect(0, 0, 8, 16), texture, new Rect(0, 0, 1, 1), 0, 0, 0, 0,
                                 new Color(1, 0, 0, 1), material);
            Graphics.DrawTexture(new Rect(8, 0, 8, 16), null, material);
            GL.PopMatrix();
            return "drawn";
        }

        public static string DrawColouredQuad()
        {
            Material material = new Material(kFlatColor);
            material.color = new Color(1, 0, 0, 1);
            DrawQuad(material);
            return C(material.color);
        }

        // start (green) and end (blue); t = 2 clamps to the end.
        public static void DrawLerped(float t)
        {
            Material start = Material.Create(kFlatColor);
            start.SetColor("_Color", new Color(0, 1, 0, 1));
            Material end = new Material(start);
            end.color = new Color(0, 0, 1, 1);
            Material blended = new Material(start);
            blended.Lerp(start, end, t);
            DrawQuad(blended);
        }

        public static string BeginRefusesUnknownModes()
        {
            try
            {
                GL.Begin(2);
                return "no exception";
            }
            catch (KorvaException e)
            {
                return e.Message;
            }
        }

        public static void PushTimes(int count)
        {
            for (int i = 0; i < count; ++i)
                GL.PushMatrix();
        }

        public static void PopTimes(int count)
        {
            for (int i = 0; i < count; ++i)
                GL.PopMatrix();
        }

        // The model-view after a view and world are set, and after a pop
        // restores what the push saved.
        public static string ModelviewAcrossPushAndPop()
        {
            GL.LoadIdentity();
            GL.MultMatrix(Matrix4x4.identity);
            GL.PushMatrix();
            Matrix4x4 view = Matrix4x4.identity;
            view.m03 = 2;
            GL.modelview = view;
            Matrix4x4 world = Matrix4x4.identity;
            world.m13 = 3;
            GL.MultMatrix(world);
            Matrix4x4 inside = GL.modelview;
            GL.PopMatrix();
            Matrix4x4 after = GL.modelview;
            return F(inside.m03) + "," + F(inside.m13) + "|" + F(after.m03) + "," + F(after.m13);
        }

        public static string MaterialValues()
        {
            Material m = new Material(kFlatColor);
            m.SetInt("_Level", 3);
            string ints = m.GetInt("_Level").ToString();
            m.SetFloat("_Level", -2.7f);
            ints += "," + m.GetInt("_Level");
            m.SetVector("_Color", new Vector4(0.25f, 0.5f, 0.75f, 1));
            Vector4 v = m.GetVector("_Color");
            string scale = F(m.GetTextureScale("_MainTex").x) + "," + F(m.mainTextureOffset.x);
            m.EnableKeyword("PROBE_ON");
            m.EnableKeyword("PROBE_ON");
            m.EnableKeyword("PROBE_TWO");
            m.DisableKeyword("PROBE_TWO");
            string keywords = string.Join("+", m.shaderKeywords);
            int queue = m.renderQueue;
            m.renderQueue = 3100;
            int custom = m.renderQueue;
            m.renderQueue = -1;
            string queues = queue + "," + custom + "," + m.renderQueue;
            m.shaderKeywords = new string[0];
            return ints + "|" + F(v.x) + "," + F(v.y) + "," + F(v.z) + "|" + scale + "|" + keywords + "," +
                m.shaderKeywords.Length + "|" + queues + "|" + m.HasProperty("_Color") + "," + m.HasProperty("_Nope") +
                "|[" + m.GetTag("RenderType", false) + "]|" + m.passCount + "," + m.SetPass(1) + "|" +
                (Shader.PropertyToID("_Color") == Shader.PropertyToID("_Color")) + "," + Shader.PropertyToID(null) +
                "|" + m.shader.name;
        }

        // Calls that need a live material raise after it is destroyed.
        public static string UseAfterDestroy()
        {
            Material m = new Material(kFlatColor);
            Shader s = m.shader;
            KorvaEngine.Object.DestroyImmediate(m);
            KorvaEngine.Object.DestroyImmediate(s);
            string result = "";
            try { m.SetFloat("_Level", 1); result += "material used;"; }
            catch (NullReferenceException) { result += "material refused;"; }
            try { int q = s.renderQueue; result += "shader used " + q; }
            catch (NullReferenceException) { result += "shader refused"; }
            return result;
        }

        public static string PropertyBlock()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddFloat("_A", 1.5f);
            block.AddFloat("_A", 7);
            block.AddVector("_V", new Vector4(1, 2, 3, 4));
            Matrix4x4 m = Matrix4x4.identity;
            m.m03 = 5;
            block.AddMatrix("_M", m);
            string read = F(block.GetFloat("_A")) + "," + F(block.GetVector("_V").w) + "," + F(block.GetMatrix("_M").m03) +
                "|" + F(block.GetFloat("_Missing")) + "," + F(block.GetMatrix("_Missing").m00) + "," +
                F(block.GetMatrix("_Missing").m01);
            block.Clear();
            return read + "|" + F(block.GetVector("_V").x);
        }

        static FieldInfo HandleField(Type type)
        {
            return type.GetField("m_Ptr", BindingFlags.Instance | BindingFlags.NonPublic);
        }

        // A handle written by the script is not taken as an address; a freed
        // block refuses calls and a second release does nothing.
        public static string ForgedAndFreedBlocks()
        {
            MaterialPropertyBlock forged = new MaterialPropertyBlock();
            FieldInfo field = HandleField(typeof(MaterialPropertyBlock));
            IntPtr real = (IntPtr)field.GetValue(forged);
            field.SetValue(forged, new IntPtr(real.ToInt64() + 8));
            string result = "";
            try { forged.AddFloat("_A", 1); result += "forged used;"; }
            catch (NullReferenceException) { result += "forged refused;"; }
            field.SetValue(forged, real);

            MethodInfo destroy = typeof(MaterialPropertyBlock).GetMethod("DestroyBlock",
                BindingFlags.Instance | BindingFlags.NonPublic);
            destroy.Invoke(forged, null);
            destroy.Invoke(forged, null);
            result += ((IntPtr)field.GetValue(forged) == IntPtr.Zero) + ";";
            try { forged.GetFloat("_A"); result += "freed used"; }
            catch (NullReferenceException) { result += "freed refused"; }
            GC.SuppressFinalize(forged);
            return result;
        }

        public static string Gradients()
        {
            Gradient g = new Gradient();
            g.SetKeys(new GradientColorKey[] { new GradientColorKey(new Color(0.5f, 0, 1, 0.2f), 0.5f),
                new GradientColorKey(new Color(1, 1, 1, 1), 1) },
                new GradientAlphaKey[] { new GradientAlphaKey(1, 0), new GradientAlphaKey(0, 1) });
            GradientColorKey first = g.colorKeys[0];
            string keys = (first.color.r == 128 / 255f) + "," + (first.time == 32768 / 65535f) + "," + F(first.color.a);
            string clamps = (C(g.Evaluate(-1)) == C(g.Evaluate(0))) + "," + (C(g.Evaluate(2)) == C(g.Evaluate(1)));
            g.colorKeys = new GradientColorKey[9];
            g.SetKeys(new GradientColorKey[] { new GradientColorKey(Color.black, 0) }, null);
            Gradient fresh = new Gradient();
            fresh.alphaKeys = null;
            return keys + "|" + clamps + "|" + g.colorKeys.Length + "," + F(g.colorKeys[0].color.r) + "," +
                g.alphaKeys.Length + "|" + fresh.alphaKeys.Length;
        }

        public static string Planes()
        {
            Plane[] planes = GeometryUtility.CalculateFrustumPlanes(Matrix4x4.identity);
            bool inside = GeometryUtility.TestPlanesAABB(planes, new Bounds(Vector3.zero, Vector3.one));
            bool outside = GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(5, 0, 0), Vector3.one));
            // Past the 32nd plane nothing is tested.
            Plane[] many = new Plane[33];
            for (int i = 0; i < 32; ++i)
                many[i] = new Plane(Vector3.up, 100);
            many[32] = new Plane(Vector3.up, -100);
            bool past = GeometryUtility.TestPlanesAABB(many, new Bounds(Vector3.zero, Vector3.one));
            return planes.Length + "," + F(planes[0].normal.x) + "," + F(planes[0].distance) + "|" + inside + "," +
                outside + "," + past + "|" + (planes != GeometryUtility.CalculateFrustumPlanes(Matrix4x4.identity));
        }

        public static string MissingTextures()
        {
            Material m = new Material(kFlatColor);
            m.SetTexture("_MainTex", null);
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddTexture("_Tex", null);
            return (m.mainTexture == null) + "," + (block.GetTexture("_Tex") == null);
        }

        public static void SelectScreen()
        {
            Graphics.SetRenderTarget(null);
        }

        // Assigned records come back as new objects; a null element is
        // refused and changes nothing; a null array leaves none.
        public static string Lightmaps()
        {
            LightmapData data = new LightmapData();
            LightmapSettings.lightmaps = new LightmapData[] { data, new LightmapData() };
            LightmapData[] read = LightmapSettings.lightmaps;
            string result = read.Length + "," + (read[0] != data) + "," + (read[1].lightmap == null) + ";";
            try
            {
                LightmapSettings.lightmaps = new LightmapData[] { null };
                result += "null accepted";
            }
            catch (NullReferenceException)
            {
                result += "null refused " + LightmapSettings.lightmaps.Length;
            }
            LightmapSettings.lightmaps = null;
            return result + "," + LightmapSettings.lightmaps.Length;
        }

        // Clears depth and stencil only: the colour buffer is kept.
        public static void ClearDepthOnly()
        {
            GL.Clear(true, false, new Color(0, 1, 0, 1));
        }

        public static void SetGlobals(string prefix)
        {
            Shader.SetGlobalVector(prefix + "Vector", new Vector4(0.25f, 0.5f, 0.75f, 1));
            Shader.SetGlobalColor(prefix + "Color", new Color(0.25f, 0.5f, 0.75f, 1));
            Shader.SetGlobalInt(prefix + "Int", 3);
            Shader.EnableKeyword(prefix + "_ON");
            Shader.EnableKeyword(prefix + "_OFF");
            Shader.DisableKeyword(prefix + "_OFF");
        }

        // In linear space a vector is stored converted and reads back as set.
        public static string VectorRoundTrip()
        {
            Material m = new Material(kFlatColor);
            m.SetVector("_Color", new Vector4(0.25f, 0.5f, 0.75f, 1));
            Vector4 v = m.GetVector("_Color");
            return F(v.x) + "," + F(v.y) + "," + F(v.z) + "," + F(v.w);
        }

        // A long name takes the UTF-8 path and still gives one id.
        public static string LongNameIDs()
        {
            string name = new string('x', 300) + "\u00e9";
            return (Shader.PropertyToID(name) == Shader.PropertyToID(name)) + "," +
                (Shader.PropertyToID(name) != Shader.PropertyToID("_Color"));
        }

        public static void ViewportAndPixelMatrix()
        {
            GL.Viewport(new Rect(0.5f, 1.4f, 3.5f, 2.4f));
            GL.LoadPixelMatrix(0, 320, 0, 480);
        }

        public static string EnumNames()
        {
            return new EnumNameAttribute(EnumNameSource.Custom).ToString() + "," +
                (new EnumNameAttribute((string)null).ToString() == null);
        }

        public static string TextAssetText(TextAsset asset)
        {
            return asset.ToString();
        }
    }
}
