using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KorvaEngine
{
    // Where a control's image goes relative to its text.
    public enum ImagePosition
    {
        ImageLeft = 0,
        ImageAbove = 1,
        ImageOnly = 2,
        TextOnly = 3
    }

    // What happens to text that does not fit its control.
    public enum TextClipping
    {
        Overflow = 0,
        Clip = 1
    }

    // The look of one interaction state of a style: background and text
    // colour. Standalone (made with new) it owns a native record; borrowed
    // from a style it points into that style's record and keeps the style
    // alive.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyleState
    {
        internal IntPtr nativeState;
        private readonly GUIStyle sourceStyle;
        private Texture2D backgroundCache;

        public GUIStyleState()
        {
            Init();
        }

        internal GUIStyleState(GUIStyle sourceStyle, IntPtr source)
        {
            this.sourceStyle = sourceStyle;
            nativeState = source;
            backgroundCache = GetBackgroundInternal();
        }

        ~GUIStyleState()
        {
            if (sourceStyle == null)
                Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetBackgroundInternal(Texture2D value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Texture2D GetBackgroundInternal();

        public Texture2D background
        {
            get { return GetBackgroundInternal(); }
            set
            {
                SetBackgroundInternal(value);
                backgroundCache = value;
            }
        }

        public Color textColor
        {
            get
            {
                Color value;
                INTERNAL_get_textColor(out value);
                return value;
            }
            set { INTERNAL_set_textColor(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_textColor(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_textColor(ref Color value);

        internal void RefreshBackground()
        {
            backgroundCache = GetBackgroundInternal();
        }
    }

    // Four integer offsets of a rectangle's sides (borders, margins,
    // paddings, overflows). Standalone or borrowed from a style, as
    // GUIStyleState.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class RectOffset
    {
        internal IntPtr nativeOffset;
        private readonly GUIStyle sourceStyle;

        public RectOffset()
        {
            Init();
        }

        internal RectOffset(GUIStyle sourceStyle, IntPtr source)
        {
            this.sourceStyle = sourceStyle;
            nativeOffset = source;
        }

        public RectOffset(int left, int right, int top, int bottom)
        {
            Init();
            this.left = left;
            this.right = right;
            this.top = top;
            this.bottom = bottom;
        }

        ~RectOffset()
        {
            if (sourceStyle == null)
                Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        public extern int left
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int right
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int top
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int bottom
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int horizontal { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern int vertical { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public Rect Add(Rect rect)
        {
            return INTERNAL_CALL_Add(this, ref rect);
        }

        public Rect Remove(Rect rect)
        {
            return INTERNAL_CALL_Remove(this, ref rect);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Rect INTERNAL_CALL_Add(RectOffset self, ref Rect rect);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Rect INTERNAL_CALL_Remove(RectOffset self, ref Rect rect);

        public override string ToString()
        {
            return TextFormat.Format("RectOffset (l:{0} r:{1} t:{2} b:{3})", left, right, top, bottom);
        }
    }

    // What GUIStyle.Draw hands to the native draw in one record.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawArguments
    {
        public IntPtr target;
        public Rect position;
        public int isHover;
        public int isActive;
        public int on;
        public int hasKeyboardFocus;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawWithTextSelectionArguments
    {
        public IntPtr target;
        public Rect position;
        public int firstPos;
        public int lastPos;
        public Color cursorColor;
        public Color selectionColor;
        public int isHover;
        public int isActive;
        public int on;
        public int hasKeyboardFocus;
        public int drawSelectionAsComposition;
    }

    // How a control looks: eight state looks, four offsets, font and text
    // layout. The native style record holds the data; this object owns it
    // and keeps wrappers of its parts and its font alive.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyle
    {
        internal IntPtr nativeStyle;
        private readonly GUIStyleState[] stateCache = new GUIStyleState[8];
        private readonly RectOffset[] offsetCache = new RectOffset[4];
        private Font fontCache;

        private static GUIStyle s_None;
        internal static bool keyboardFocusDrawn = true;

        public GUIStyle()
        {
            Init();
        }

        public GUIStyle(GUIStyle other)
        {
            InitCopy(other);
        }

        ~GUIStyle()
        {
            Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InitCopy(GUIStyle other);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        internal void RefreshObjectReferences()
        {
            fontCache = GetFontInternal();
            for (int i = 0; i < 8; ++i)
                GetState(i).RefreshBackground();
        }

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern IntPtr GetStyleStatePtr(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void AssignStyleState(int index, IntPtr source);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern IntPtr GetRectOffsetPtr(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void AssignRectOffset(int index, IntPtr source);

        private GUIStyleState GetState(int index)
        {
            GUIStyleState state = stateCache[index];
            if (state == null)
            {
                state = new GUIStyleState(this, GetStyleStatePtr(index));
                stateCache[index] = state;
            }
            return state;
        }

        private void SetState(int index, GUIStyleState value)
        {
            AssignStyleState(index, value.nativeState);
        }

        private RectOffset GetOffset(int index)
        {
            RectOffset offset = offsetCache[index];
            if (offset == null)
            {
                offset = new RectOffset(this, GetRectOffsetPtr(index));
                offsetCache[index] = offset;
            }
            return offset;
        }

        private void SetOffset(int index, RectOffset value)
        {
            AssignRectOffset(index, value.nativeOffset);
        }

        public GUIStyleState normal { get { return GetState(0); } set { SetState(0, value); } }
        public GUIStyleState hover { get { return GetState(1); } set { SetState(1, value); } }
        public GUIStyleState active { get { return GetState(2); } set { SetState(2, value); } }
        public GUIStyleState onNormal { get { return GetState(4); } set { SetState(4, value); } }
        public GUIStyleState onHover { get { return GetState(5); } set { SetState(5, value); } }
        public GUIStyleState onActive { get { return GetState(6); } set { SetState(6, value); } }
        public GUIStyleState focused { get { return GetState(3); } set { SetState(3, value); } }
        public GUIStyleState onFocused { get { return GetState(7); } set { SetState(7, value); } }

        public RectOffset border { get { return GetOffset(0); } set { SetOffset(0, value); } }
        public RectOffset margin { get { return GetOffset(1); } set { SetOffset(1, value); } }
        public RectOffset padding { get { return GetOffset(2); } set { SetOffset(2, value); } }
        public RectOffset overflow { get { return GetOffset(3); } set { SetOffset(3, value); } }

        public extern ImagePosition imagePosition
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern TextAnchor alignment
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool wordWrap
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern TextClipping clipping
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Vector2 contentOffset
        {
            get
            {
                Vector2 value;
                INTERNAL_get_contentOffset(out value);
                return value;
            }
            set { INTERNAL_set_contentOffset(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_contentOffset(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_contentOffset(ref Vector2 value);

        internal Vector2 Internal_clipOffset
        {
            get
            {
                Vector2 value;
                INTERNAL_get_Internal_clipOffset(out value);
                return value;
            }
            set { INTERNAL_set_Internal_clipOffset(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_Internal_clipOffset(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_Internal_clipOffset(ref Vector2 value);

        public Vector2 clipOffset
        {
            get { return Internal_clipOffset; }
            set { Internal_clipOffset = value; }
        }

        public extern float fixedWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float fixedHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool stretchWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool stretchHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetLineHeight(IntPtr target);

        public float lineHeight
        {
            get { return Mathf.Round(Internal_GetLineHeight(nativeStyle)); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetFontInternal(Font value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Font GetFontInternal();

        public Font font
        {
            get { return GetFontInternal(); }
            set
            {
                SetFontInternal(value);
                fontCache = value;
            }
        }

        public extern int fontSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern FontStyle fontStyle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool richText
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Draw(GUIContent content, ref Internal_DrawArguments arguments);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_Draw2(IntPtr style, ref Rect position, GUIContent content,
                                                                int controlID, bool on);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_DrawPrefixLabel(IntPtr style, ref Rect position,
                                                                          GUIContent content, int controlID,
                                                                          bool on);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetCursorFlashOffset();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr target, ref Rect position,
                                                                     GUIContent content, int pos,
                                                                     ref Color cursorColor);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_DrawWithTextSelection(GUIContent content,
                                                                  ref Internal_DrawWithTextSelectionArguments arguments);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDefaultFont(Font font);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr target, ref Rect position,
                                                                                 GUIContent content, int cursorStringIndex,
                                                                                 out Vector2 ret);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr target, ref Rect position,
                                                                              GUIContent content,
                                                                              ref Vector2 cursorPixelPosition);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetNumCharactersThatFitWithinWidth(IntPtr target, string text, float width);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CalcSize(IntPtr target, GUIContent content, out Vector2 ret);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_CalcHeight(IntPtr target, GUIContent content, float width);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CalcMinMaxWidth(IntPtr target, GUIContent content, out float minWidth,
                                                            out float maxWidth);

        private void DrawContent(Rect position, GUIContent content, bool isHover, bool isActive, bool on,
                                 bool hasKeyboardFocus)
        {
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.target = nativeStyle;
            arguments.position = position;
            arguments.isHover = isHover ? 1 : 0;
            arguments.isActive = isActive ? 1 : 0;
            arguments.on = on ? 1 : 0;
            arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
            Internal_Draw(content, ref arguments);
        }

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawContent(position, GUIContent.none, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawContent(position, GUIContent.Temporary(text), isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawContent(position, GUIContent.Temporary(image), isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on,
                         bool hasKeyboardFocus)
        {
            DrawContent(position, content, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIContent content, int controlID)
        {
            Draw(position, content, controlID, false);
        }

        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
            if (content == null)
            {
                Debug.LogError("GUIStyle.Draw: the content to draw is null");
                return;
            }
            INTERNAL_CALL_Internal_Draw2(nativeStyle, ref position, content, controlID, on);
        }

        public void DrawPrefixLabel(Rect position, GUIContent content, int controlID)
        {
            if (content == null)
            {
                Debug.LogError("GUIStyle.DrawPrefixLabel: the content to draw is null");
                return;
            }
            INTERNAL_CALL_Internal_DrawPrefixLabel(nativeStyle, ref position, content, controlID, false);
        }

        // Shown for the first half of every flash period counted from the
        // last input event; always when the speed is 0.
        private static Color CursorColor()
        {
            Color color = new Color(0, 0, 0, 0);
            GUISettings settings = CurrentSettings();
            if (settings == null)
                return color;
            float speed = settings.cursorFlashSpeed;
            float t = Time.realtimeSinceStartup - Internal_GetCursorFlashOffset();
            float phase = (t % speed) / speed;
            if (speed == 0 || phase < 0.5f)
                color = settings.cursorColour;
            return color;
        }

        private static GUISettings CurrentSettings()
        {
            GUISkin skin = GUISkin.current;
            return skin != null ? skin.settings : null;
        }

        public void DrawCursor(Rect position, GUIContent content, int controlID, int Character)
        {
            Event e = Event.current;
            if (e == null || e.type != EventType.Repaint)
                return;
            Color color = CursorColor();
            INTERNAL_CALL_Internal_DrawCursor(nativeStyle, ref position, content, Character, ref color);
        }

        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                          int lastSelectedCharacter, bool drawSelectionAsComposition)
        {
            Event e = Event.current;
            GUISettings settings = CurrentSettings();
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.target = nativeStyle;
            arguments.position = position;
            arguments.firstPos = firstSelectedCharacter;
            arguments.lastPos = lastSelectedCharacter;
            arguments.cursorColor = CursorColor();
            arguments.selectionColor = settings != null ? settings.selectionColour : new Color(0, 0, 0, 0);
            arguments.isHover = e != null && position.Contains(e.mousePosition) ? 1 : 0;
            arguments.isActive = controlID == GUIUtility.hotControl ? 1 : 0;
            arguments.on = 0;
            arguments.hasKeyboardFocus = controlID == GUIUtility.keyboardControl && keyboardFocusDrawn ? 1 : 0;
            arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
            Internal_DrawWithTextSelection(content, ref arguments);
        }

        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                          int lastSelectedCharacter)
        {
            DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
        }

        public static GUIStyle none
        {
            get
            {
                if (s_None == null)
                    s_None = new GUIStyle();
                return s_None;
            }
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            Vector2 result;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(nativeStyle, ref position, content, cursorStringIndex,
                                                          out result);
            return result;
        }

        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            return INTERNAL_CALL_Internal_GetCursorStringIndex(nativeStyle, ref position, content,
                                                               ref cursorPixelPosition);
        }

        public int GetNumCharactersThatFitWithinWidth(string text, float width)
        {
            return Internal_GetNumCharactersThatFitWithinWidth(nativeStyle, text, width);
        }

        public Vector2 CalcSize(GUIContent content)
        {
            Vector2 result;
            Internal_CalcSize(nativeStyle, content, out result);
            return result;
        }

        public Vector2 CalcPaddedSize(Vector2 contentSize)
        {
            RectOffset p = padding;
            float w = fixedWidth != 0 ? fixedWidth : Mathf.Ceil(contentSize.x + p.left + p.right);
            float h = fixedHeight != 0 ? fixedHeight : Mathf.Ceil(contentSize.y + p.top + p.bottom);
            return new Vector2(w, h);
        }

        public float CalcHeight(GUIContent content, float width)
        {
            return Internal_CalcHeight(nativeStyle, content, width);
        }

        public bool heightDependsOnWidth
        {
            get { return fixedHeight == 0 && wordWrap && imagePosition != ImagePosition.ImageOnly; }
        }

        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(nativeStyle, content, out minWidth, out maxWidth);
        }

        public override string ToString()
        {
            return TextFormat.Format("GUIStyle '{0}'", name);
        }

        // A style by name from the current skin; the skin's error style when
        // there is no skin or no such style.
        public static implicit operator GUIStyle(string str)
        {
            GUISkin skin = GUISkin.current;
            if (skin == null)
            {
                Debug.LogError("There is no GUISkin to look the style up in: use a style name only inside OnGUI");
                return GUISkin.errorStyle;
            }
            return skin.GetStyleOrError(str);
        }
    }
}
