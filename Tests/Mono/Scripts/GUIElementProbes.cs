using System;
using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;
using Object = KorvaEngine.Object;

namespace KorvaTests
{
    // Screen-space GUI elements and the camera's GUI layer as scripts use
    // them. Each probe answers its observations as text.
    public static class GUIElementProbes
    {
        static List<GameObject> s_Made = new List<GameObject>();

        static string R(float v)
        {
            return ((float)Math.Round(v, 3) + 0f).ToString(CultureInfo.InvariantCulture);
        }

        static string F(Rect r)
        {
            return "(" + R(r.x) + "," + R(r.y) + "," + R(r.width) + "," + R(r.height) + ")";
        }

        static string F(Color c)
        {
            return "(" + R(c.r) + "," + R(c.g) + "," + R(c.b) + "," + R(c.a) + ")";
        }

        static GameObject Make(string name)
        {
            GameObject go = new GameObject(name);
            s_Made.Add(go);
            return go;
        }

        public static void DestroyMade()
        {
            foreach (GameObject go in s_Made)
                if (go != null)
                    Object.DestroyImmediate(go);
            s_Made.Clear();
        }

        // A text element's properties: the values a new one starts with, and
        // each written value read back.
        public static string TextRoundTrip()
        {
            GUIText text = Make("text").AddComponent<GUIText>();
            string defaults = "'" + text.text + "' " + text.alignment + " " + text.anchor + " " + R(text.lineSpacing) +
                              " " + R(text.tabSize) + " " + text.fontSize + " " + text.fontStyle + " " + text.richText +
                              " " + F(text.color) + " " + text.pixelOffset.x + "," + text.pixelOffset.y + " " +
                              F(text.GetScreenRect());
            text.text = "Hello";
            text.alignment = TextAlignment.Right;
            text.anchor = TextAnchor.LowerCenter;
            text.lineSpacing = 1.5f;
            text.tabSize = 8;
            text.fontSize = 22;
            text.fontStyle = FontStyle.BoldAndItalic;
            text.richText = false;
            text.pixelOffset = new Vector2(3, -4);
            text.color = new Color(1, 0.5f, 0, 2);
            Color quantised = text.color;
            text.color = new Color(-1, 0.25f, 0.75f, 0.5f);
            string written = "'" + text.text + "' " + text.alignment + " " + text.anchor + " " + R(text.lineSpacing) +
                             " " + R(text.tabSize) + " " + text.fontSize + " " + text.fontStyle + " " + text.richText +
                             " " + F(quantised) + " " + F(text.color) + " " + text.pixelOffset.x + "," +
                             text.pixelOffset.y;
            Font font = new Font("Element Font");
            text.font = font;
            string fontKept = (text.font == font).ToString();
            text.text = null;
            string cleared = "'" + text.text + "'";
            Object.DestroyImmediate(font);
            return defaults + " | " + written + " | " + fontKept + " " + cleared;
        }

        public static string TextureRoundTrip()
        {
            GUITexture element = Make("texture").AddComponent<GUITexture>();
            string defaults = F(element.color) + " " + F(element.pixelInset) + " " + (element.texture == null);
            Texture2D texture = new Texture2D(4, 4);
            element.texture = texture;
            element.color = new Color(0.1f, 0.2f, 0.3f, 0.4f);
            element.pixelInset = new Rect(-32, -32, 64, 64);
            string written = F(element.color) + " " + F(element.pixelInset) + " " + (element.texture == texture);
            Object.DestroyImmediate(texture);
            return defaults + " | " + written + " | " + (element.texture == null);
        }

        // The border is a copy both ways: changing what was read leaves the
        // element alone until it is set; setting null raises.
        public static string TextureBorder()
        {
            GUITexture element = Make("bordered").AddComponent<GUITexture>();
            RectOffset read = element.border;
            string defaults = read.left + "," + read.right + "," + read.top + "," + read.bottom;
            read.left = 7;
            string untouched = element.border.left.ToString();
            element.border = new RectOffset(1, 2, 3, 4);
            RectOffset set = element.border;
            string written = set.left + "," + set.right + "," + set.top + "," + set.bottom;
            string refused = "none";
            try
            {
                element.border = null;
            }
            catch (NullReferenceException e)
            {
                refused = e.GetType().Name + "'" + e.Message + "'";
            }
            return defaults + " " + untouched + " " + written + " " + refused + " " + element.border.bottom +
                   " " + ReferenceEquals(set, element.border);
        }

        // Hit tests of a 64 x 64 texture element around the middle of the
        // window, with points on each of its edges.
        public static string TextureHits(float[] points)
        {
            GameObject go = Make("hit");
            go.transform.position = new Vector3(0.5f, 0.5f, 0);
            go.transform.localScale = Vector3.zero;
            GUITexture element = go.AddComponent<GUITexture>();
            element.pixelInset = new Rect(-32, -32, 64, 64);
            string result = F(element.GetScreenRect()) + " " + (F(element.GetScreenRect()) == F(element.GetScreenRect(null)));
            for (int i = 0; i + 1 < points.Length; i += 2)
                result += " " + (element.HitTest(new Vector3(points[i], points[i + 1], 99)) ? 1 : 0);
            return result;
        }

        // Elements for the layer test: a camera with a GUI layer and three
        // texture elements covering the whole window at the given z, the
        // last on layer 2.
        public static GUILayer MakeLayerScene()
        {
            GameObject cameraObject = Make("layer camera");
            cameraObject.AddComponent<Camera>();
            GUILayer layer = cameraObject.AddComponent<GUILayer>();
            float[] depths = { 1, 3, 5 };
            for (int i = 0; i < depths.Length; ++i)
            {
                GameObject go = Make("element " + i);
                go.transform.position = new Vector3(0.5f, 0.5f, depths[i]);
                go.transform.localScale = Vector3.one;
                go.AddComponent<GUITexture>();
                if (i == 2)
                    go.layer = 2;
            }
            return layer;
        }

        public static string LayerHit(GUILayer layer, float x, float y)
        {
            GUIElement hit = layer.HitTest(new Vector3(x, y, 0));
            return hit == null ? "none" : hit.gameObject.name;
        }

        public static string AfterDestroy()
        {
            GameObject go = Make("gone");
            GUIText text = go.AddComponent<GUIText>();
            GUITexture texture = Make("gone too").AddComponent<GUITexture>();
            Object.DestroyImmediate(text);
            Object.DestroyImmediate(texture);
            return Outcome.Of(() => { string t = text.text; }) + " " + Outcome.TypeOf(() => text.color = Color.red) +
                   " " + Outcome.TypeOf(() => texture.HitTest(Vector3.zero)) + " " +
                   Outcome.TypeOf(() => texture.GetScreenRect());
        }
    }
}
