using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KorvaEngine
{
    // The text-editing look of a skin: cursor and selection colours and the
    // cursor's flash period.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUISettings
    {
        [SerializeField] private bool m_Option1 = true;
        [SerializeField] private bool m_Option2 = true;
        [SerializeField] private Color m_CursorColour = Color.white;
        [SerializeField] private float m_CursorFlashSpeed = -1f;
        [SerializeField] private Color m_SelectionColour = new Color(0.5f, 0.5f, 1f);

        public bool option1
        {
            get { return m_Option1; }
            set { m_Option1 = value; }
        }

        public bool option2
        {
            get { return m_Option2; }
            set { m_Option2 = value; }
        }

        public Color cursorColour
        {
            get { return m_CursorColour; }
            set { m_CursorColour = value; }
        }

        // A negative (or NaN) period stands for the platform's own.
        public float cursorFlashSpeed
        {
            get
            {
                if (m_CursorFlashSpeed >= 0f)
                    return m_CursorFlashSpeed;
                return Internal_GetCursorFlashSpeed();
            }
            set { m_CursorFlashSpeed = value; }
        }

        public Color selectionColour
        {
            get { return m_SelectionColour; }
            set { m_SelectionColour = value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetCursorFlashSpeed();
    }

    // A persistent set of GUI styles: twenty built-in ones, one per kind of
    // control, any number of custom ones found by name, a font and the
    // text-editing settings.
    [Serializable]
    public sealed class GUISkin : ScriptableObject
    {
        [SerializeField] private Font m_Font;
        [SerializeField] private GUIStyle m_box;
        [SerializeField] private GUIStyle m_button;
        [SerializeField] private GUIStyle m_toggle;
        [SerializeField] private GUIStyle m_label;
        [SerializeField] private GUIStyle m_textField;
        [SerializeField] private GUIStyle m_textArea;
        [SerializeField] private GUIStyle m_window;
        [SerializeField] private GUIStyle m_horizontalSlider;
        [SerializeField] private GUIStyle m_horizontalSliderThumb;
        [SerializeField] private GUIStyle m_verticalSlider;
        [SerializeField] private GUIStyle m_verticalSliderThumb;
        [SerializeField] private GUIStyle m_horizontalScrollbar;
        [SerializeField] private GUIStyle m_horizontalScrollbarThumb;
        [SerializeField] private GUIStyle m_horizontalScrollbarLeftButton;
        [SerializeField] private GUIStyle m_horizontalScrollbarRightButton;
        [SerializeField] private GUIStyle m_verticalScrollbar;
        [SerializeField] private GUIStyle m_verticalScrollbarThumb;
        [SerializeField] private GUIStyle m_verticalScrollbarUpButton;
        [SerializeField] private GUIStyle m_verticalScrollbarDownButton;
        [SerializeField] private GUIStyle m_ScrollView;
        [SerializeField] internal GUIStyle[] m_CustomStyles;
        [SerializeField] private GUISettings m_Settings = new GUISettings();

        private Dictionary<string, GUIStyle> styleCache;

        internal static GUISkin current;
        private static GUIStyle s_Error;

        public delegate void SkinChangedDelegate();
        internal static SkinChangedDelegate skinChanged;

        // The scroll bars find their parts under the bar style's name
        // followed by these.
        internal const string kThumbSuffix = "thumb";
        internal const string kLeftButtonSuffix = "leftbutton";
        internal const string kRightButtonSuffix = "rightbutton";
        internal const string kUpButtonSuffix = "upbutton";
        internal const string kDownButtonSuffix = "downbutton";

        public GUISkin()
        {
            m_CustomStyles = new GUIStyle[1];
        }

        internal void OnEnable()
        {
            ApplyStyles();
            foreach (GUIStyle style in styleCache.Values)
                style.RefreshObjectReferences();
        }

        public Font font
        {
            get { return m_Font; }
            set
            {
                m_Font = value;
                if (current == this)
                    GUIStyle.SetDefaultFont(m_Font);
                ApplyStyles();
            }
        }

        public GUIStyle box { get { return m_box; } set { m_box = value; ApplyStyles(); } }
        public GUIStyle label { get { return m_label; } set { m_label = value; ApplyStyles(); } }
        public GUIStyle textField { get { return m_textField; } set { m_textField = value; ApplyStyles(); } }
        public GUIStyle textArea { get { return m_textArea; } set { m_textArea = value; ApplyStyles(); } }
        public GUIStyle button { get { return m_button; } set { m_button = value; ApplyStyles(); } }
        public GUIStyle toggle { get { return m_toggle; } set { m_toggle = value; ApplyStyles(); } }
        public GUIStyle window { get { return m_window; } set { m_window = value; ApplyStyles(); } }

        public GUIStyle horizontalSlider
        {
            get { return m_horizontalSlider; }
            set { m_horizontalSlider = value; ApplyStyles(); }
        }

        public GUIStyle horizontalSliderThumb
        {
            get { return m_horizontalSliderThumb; }
            set { m_horizontalSliderThumb = value; ApplyStyles(); }
        }

        public GUIStyle verticalSlider
        {
            get { return m_verticalSlider; }
            set { m_verticalSlider = value; ApplyStyles(); }
        }

        public GUIStyle verticalSliderThumb
        {
            get { return m_verticalSliderThumb; }
            set { m_verticalSliderThumb = value; ApplyStyles(); }
        }

        public GUIStyle horizontalScrollbar
        {
            get { return m_horizontalScrollbar; }
            set { m_horizontalScrollbar = value; ApplyStyles(); }
        }

        public GUIStyle horizontalScrollbarThumb
        {
            get { return m_horizontalScrollbarThumb; }
            set { m_horizontalScrollbarThumb = value; ApplyStyles(); }
        }

        public GUIStyle horizontalScrollbarLeftButton
        {
            get { return m_horizontalScrollbarLeftButton; }
            set { m_horizontalScrollbarLeftButton = value; ApplyStyles(); }
        }

        public GUIStyle horizontalScrollbarRightButton
        {
            get { return m_horizontalScrollbarRightButton; }
            set { m_horizontalScrollbarRightButton = value; ApplyStyles(); }
        }

        public GUIStyle verticalScrollbar
        {
            get { return m_verticalScrollbar; }
            set { m_verticalScrollbar = value; ApplyStyles(); }
        }

        public GUIStyle verticalScrollbarThumb
        {
            get { return m_verticalScrollbarThumb; }
            set { m_verticalScrollbarThumb = value; ApplyStyles(); }
        }

        public GUIStyle verticalScrollbarUpButton
        {
            get { return m_verticalScrollbarUpButton; }
            set { m_verticalScrollbarUpButton = value; ApplyStyles(); }
        }

        public GUIStyle verticalScrollbarDownButton
        {
            get { return m_verticalScrollbarDownButton; }
            set { m_verticalScrollbarDownButton = value; ApplyStyles(); }
        }

        public GUIStyle scrollView { get { return m_ScrollView; } set { m_ScrollView = value; ApplyStyles(); } }

        public GUIStyle[] customStyles
        {
            get { return m_CustomStyles; }
            set { m_CustomStyles = value; ApplyStyles(); }
        }

        public GUISettings settings
        {
            get { return m_Settings; }
        }

        public static GUIStyle errorStyle
        {
            get
            {
                if (s_Error == null)
                    s_Error = new GUIStyle();
                return s_Error;
            }
        }

        internal void ApplyStyles()
        {
            if (m_CustomStyles == null)
                Debug.Log("The skin has no custom style array");
            BuildStyleCache();
        }

        internal void BuildStyleCache()
        {
            if (m_box == null) m_box = new GUIStyle();
            if (m_button == null) m_button = new GUIStyle();
            if (m_toggle == null) m_toggle = new GUIStyle();
            if (m_label == null) m_label = new GUIStyle();
            if (m_window == null) m_window = new GUIStyle();
            if (m_textField == null) m_textField = new GUIStyle();
            if (m_textArea == null) m_textArea = new GUIStyle();
            if (m_horizontalSlider == null) m_horizontalSlider = new GUIStyle();
            if (m_horizontalSliderThumb == null) m_horizontalSliderThumb = new GUIStyle();
            if (m_verticalSlider == null) m_verticalSlider = new GUIStyle();
            if (m_verticalSliderThumb == null) m_verticalSliderThumb = new GUIStyle();
            if (m_horizontalScrollbar == null) m_horizontalScrollbar = new GUIStyle();
            if (m_horizontalScrollbarThumb == null) m_horizontalScrollbarThumb = new GUIStyle();
            if (m_horizontalScrollbarLeftButton == null) m_horizontalScrollbarLeftButton = new GUIStyle();
            if (m_horizontalScrollbarRightButton == null) m_horizontalScrollbarRightButton = new GUIStyle();
            if (m_verticalScrollbar == null) m_verticalScrollbar = new GUIStyle();
            if (m_verticalScrollbarThumb == null) m_verticalScrollbarThumb = new GUIStyle();
            if (m_verticalScrollbarUpButton == null) m_verticalScrollbarUpButton = new GUIStyle();
            if (m_verticalScrollbarDownButton == null) m_verticalScrollbarDownButton = new GUIStyle();
            if (m_ScrollView == null) m_ScrollView = new GUIStyle();

            styleCache = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            AddBuiltin("box", m_box);
            AddBuiltin("button", m_button);
            AddBuiltin("toggle", m_toggle);
            AddBuiltin("label", m_label);
            AddBuiltin("window", m_window);
            AddBuiltin("textfield", m_textField);
            AddBuiltin("textarea", m_textArea);
            AddBuiltin("horizontalslider", m_horizontalSlider);
            AddBuiltin("horizontalsliderthumb", m_horizontalSliderThumb);
            AddBuiltin("verticalslider", m_verticalSlider);
            AddBuiltin("verticalsliderthumb", m_verticalSliderThumb);
            AddBuiltin("horizontalscrollbar", m_horizontalScrollbar);
            AddBuiltin("horizontalscrollbar" + kThumbSuffix, m_horizontalScrollbarThumb);
            AddBuiltin("horizontalscrollbar" + kLeftButtonSuffix, m_horizontalScrollbarLeftButton);
            AddBuiltin("horizontalscrollbar" + kRightButtonSuffix, m_horizontalScrollbarRightButton);
            AddBuiltin("verticalscrollbar", m_verticalScrollbar);
            AddBuiltin("verticalscrollbar" + kThumbSuffix, m_verticalScrollbarThumb);
            AddBuiltin("verticalscrollbar" + kUpButtonSuffix, m_verticalScrollbarUpButton);
            AddBuiltin("verticalscrollbar" + kDownButtonSuffix, m_verticalScrollbarDownButton);
            AddBuiltin("scrollview", m_ScrollView);

            if (m_CustomStyles != null)
            {
                for (int i = 0; i < m_CustomStyles.Length; ++i)
                {
                    GUIStyle style = m_CustomStyles[i];
                    if (style == null)
                        continue;
                    string styleName = style.name;
                    // The first style of a name keeps it: a custom style
                    // cannot replace a built-in one or an earlier custom one.
                    if (styleCache.ContainsKey(styleName))
                    {
                        Debug.LogError("GUISkin: custom style '" + styleName + "' is refused: the name is already taken");
                        continue;
                    }
                    styleCache[styleName] = style;
                }
            }
            errorStyle.stretchHeight = true;
            errorStyle.normal.textColor = Color.red;
        }

        private void AddBuiltin(string styleName, GUIStyle style)
        {
            styleCache[styleName] = style;
            style.name = styleName;
        }

        public GUIStyle GetStyleOrError(string styleName)
        {
            GUIStyle style = FindStyleOrNull(styleName);
            if (style != null)
                return style;
            Event e = Event.current;
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + name + "' " +
                             (e != null ? e.type.ToString() : "") );
            return errorStyle;
        }

        public GUIStyle FindStyleOrNull(string styleName)
        {
            if (this == null)
            {
                Debug.LogError("GUISkin is NULL");
                return null;
            }
            if (styleCache == null)
                BuildStyleCache();
            GUIStyle style;
            if (styleCache.TryGetValue(styleName, out style))
                return style;
            return null;
        }

        internal void MakeCurrentSkin()
        {
            current = this;
            GUIStyle.SetDefaultFont(font);
            if (skinChanged != null)
                skinChanged();
        }

        public IEnumerator GetEnumerator()
        {
            if (styleCache == null)
                BuildStyleCache();
            return styleCache.Values.GetEnumerator();
        }
    }
}
