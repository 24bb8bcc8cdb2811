using System;
using System.Runtime.InteropServices;

namespace KorvaEngine
{
    // What a control shows: a text, an image and a tooltip.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public class GUIContent
    {
        public string text = "";
        public Texture image;
        public string tooltip = "";

        public static GUIContent none = new GUIContent("");

        // Shared contents of the controls called with a plain string or
        // texture, so that such calls allocate nothing; emptied at the end
        // of every GUI call.
        private static readonly GUIContent s_Text = new GUIContent();
        private static readonly GUIContent s_Image = new GUIContent();
        private static readonly GUIContent s_TextImage = new GUIContent();

        public GUIContent()
        {
        }

        public GUIContent(string text)
        {
            this.text = text;
        }

        public GUIContent(Texture image)
        {
            this.image = image;
        }

        public GUIContent(string text, Texture image)
        {
            this.text = text;
            this.image = image;
        }

        public GUIContent(string text, string tooltip)
        {
            this.text = text;
            this.tooltip = tooltip;
        }

        public GUIContent(Texture image, string tooltip)
        {
            this.image = image;
            this.tooltip = tooltip;
        }

        public GUIContent(string text, Texture image, string tooltip)
        {
            this.text = text;
            this.image = image;
            this.tooltip = tooltip;
        }

        public GUIContent(GUIContent src)
        {
            text = src.text;
            image = src.image;
            tooltip = src.tooltip;
        }

        // The hint of control ids made for this content.
        internal int hash
        {
            get
            {
                if (string.IsNullOrEmpty(text))
                    return 0;
                return unchecked(text.GetHashCode() * 37);
            }
        }

        internal static GUIContent Temporary(string t)
        {
            s_Text.text = t;
            return s_Text;
        }

        internal static GUIContent Temporary(Texture i)
        {
            s_Image.image = i;
            return s_Image;
        }

        internal static GUIContent Temporary(string t, Texture i)
        {
            s_TextImage.text = t;
            s_TextImage.image = i;
            return s_TextImage;
        }

        internal static void ClearTemporaryContents()
        {
            s_Text.text = null;
            s_Image.image = null;
            s_TextImage.text = null;
            s_TextImage.image = null;
        }

        internal static GUIContent[] TemporaryArray(string[] texts)
        {
            GUIContent[] contents = new GUIContent[texts.Length];
            for (int i = 0; i < texts.Length; ++i)
                contents[i] = new GUIContent(texts[i]);
            return contents;
        }

        internal static GUIContent[] TemporaryArray(Texture[] images)
        {
            GUIContent[] contents = new GUIContent[images.Length];
            for (int i = 0; i < images.Length; ++i)
                contents[i] = new GUIContent(images[i]);
            return contents;
        }
    }
}
