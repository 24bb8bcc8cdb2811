using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // How GUI.DrawTexture fits a texture into its rectangle: stretched over
    // it, scaled to fill it with the overflow cropped, or scaled to fit inside
    // it at the image's aspect.
    public enum TextureScaleMode
    {
        Stretch = 0,
        Crop = 1,
        Fit = 2
    }

    // The stack of open scroll views and of open layout groups.
    public class GUIObjectStack : Stack
    {
        public GUIObjectStack()
            : base()
        {
        }
    }

    // The immediate-mode GUI's process-wide state: the scrollbar and slider
    // repeat timing, the text field holding the on-screen keyboard, the open
    // scroll views and the control-id hints of the control kinds.
    public partial class GUI
    {
        // The texts whose hashes are the control-id hints, in hint order.
        internal const string kBoxHintText = "GUI.Box";
        internal const string kRepeatButtonHintText = "GUI.RepeatButton";
        internal const string kToggleHintText = "GUI.Toggle";
        internal const string kButtonGridHintText = "GUI.ButtonGrid";
        internal const string kSliderHintText = "GUI.Slider";
        internal const string kGroupHintText = "GUI.Group";
        internal const string kScrollViewHintText = "GUI.ScrollView";

        internal static float scrollButtonStep;
        internal static int heldScrollbarId;
        internal static int keyboardTextFieldId;
        private static Rect s_TooltipRect;
        internal static readonly int boxControlHint;
        internal static readonly int repeatButtonControlHint;
        internal static readonly int toggleControlHint;
        internal static readonly int buttonGridControlHint;
        internal static readonly int sliderControlHint;
        internal static readonly int groupControlHint;
        internal static readonly int scrollViewControlHint;
        internal static readonly GUIObjectStack scrollViewStateStack;
        private static DateTime s_ScrollRepeatDueTime;
        private static int s_PageScrollSide;

        public GUI()
        {
        }

        static GUI()
        {
            scrollButtonStep = 10f;
            keyboardTextFieldId = -1;
            boxControlHint = HintHash(kBoxHintText);
            repeatButtonControlHint = HintHash(kRepeatButtonHintText);
            toggleControlHint = HintHash(kToggleHintText);
            buttonGridControlHint = HintHash(kButtonGridHintText);
            sliderControlHint = HintHash(kSliderHintText);
            groupControlHint = HintHash(kGroupHintText);
            scrollViewControlHint = HintHash(kScrollViewHintText);
            scrollViewStateStack = new GUIObjectStack();
            scrollRepeatDueTime = DateTime.Now;
        }

        // The seedless string hash of a hint text: h = 31 h + c over its
        // UTF-16 units, wrapping in 32 bits, so a hint is the same number
        // on every run and in every runtime.
        internal static int HintHash(string text)
        {
            int h = 0;
            unchecked
            {
                for (int i = 0; i < text.Length; ++i)
                    h = 31 * h + text[i];
            }
            return h;
        }

        // When a held scrollbar arrow, or a held page-scroll press on a
        // slider, fires next.
        internal static DateTime scrollRepeatDueTime
        {
            get { return s_ScrollRepeatDueTime; }
            set { s_ScrollRepeatDueTime = value; }
        }

        // The side of the thumb the current page-scroll press lies on: -1 or
        // 1, 0 while no page scroll is going on.
        internal static int pageScrollSide
        {
            get { return s_PageScrollSide; }
            set { s_PageScrollSide = value; }
        }

        // The rectangle of the last tooltip shown; kept for the GUI's own
        // use, read and written as it stands.
        internal static Rect tooltipRect
        {
            get { return s_TooltipRect; }
            set { s_TooltipRect = value; }
        }
    
        // ---- The GUI state, through the native GUI ----------------------------------

        private static GUISkin s_Skin;

        // The skin whose styles the controls use by default. Setting null
        // selects the default skin.
        public static GUISkin skin
        {
            get
            {
                GUIUtility.CheckOnGUI();
                return s_Skin;
            }
            set
            {
                GUIUtility.CheckOnGUI();
                DoSetSkin(value);
            }
        }

        internal static void DoSetSkin(GUISkin newSkin)
        {
            if (!newSkin)
                newSkin = GUIUtility.GetDefaultSkin();
            if (!newSkin)
                newSkin = FallbackSkin();
            s_Skin = newSkin;
            newSkin.MakeCurrentSkin();
        }

        private static GUISkin s_FallbackSkin;

        // Used when the built-in skin is missing from the player's data: an
        // empty skin whose styles draw text in the built-in font.
        private static GUISkin FallbackSkin()
        {
            if (ReferenceEquals(s_FallbackSkin, null))
            {
                Debug.LogError("The default GUI skin could not be loaded; GUI controls draw unstyled");
                GUISkin made = ScriptableObject.CreateInstance<GUISkin>();
                // Without a script object for skins the skin lives on the
                // managed side only, which is all its styles need.
                if (ReferenceEquals(made, null))
                    made = new GUISkin();
                made.BuildStyleCache();
                s_FallbackSkin = made;
            }
            return s_FallbackSkin;
        }

        public static Color color
        {
            get
            {
                Color value;
                INTERNAL_get_color(out value);
                return value;
            }
            set { INTERNAL_set_color(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_color(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_set_color(ref Color value);

        public static Color backgroundColor
        {
            get
            {
                Color value;
                INTERNAL_get_backgroundColor(out value);
                return value;
            }
            set { INTERNAL_set_backgroundColor(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_backgroundColor(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_set_backgroundColor(ref Color value);

        public static Color contentColor
        {
            get
            {
                Color value;
                INTERNAL_get_contentColor(out value);
                return value;
            }
            set { INTERNAL_set_contentColor(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_contentColor(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_set_contentColor(ref Color value);

        public static extern bool changed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static string tooltip
        {
            get
            {
                string text = Internal_GetTooltip();
                return text != null ? text : "";
            }
            set { Internal_SetTooltip(value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string Internal_GetTooltip();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetTooltip(string value);

        protected static string mouseTooltip
        {
            get { return Internal_GetMouseTooltip(); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string Internal_GetMouseTooltip();

        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static Matrix4x4 matrix
        {
            get { return GUIClip.GetMatrix(); }
            set { GUIClip.SetMatrix(value); }
        }

        // ---- Native controls -------------------------------------------------------------

        public static void Label(Rect position, string text)
        {
            Label(position, GUIContent.Temporary(text), s_Skin.label);
        }

        public static void Label(Rect position, Texture image)
        {
            Label(position, GUIContent.Temporary(image), s_Skin.label);
        }

        public static void Label(Rect position, GUIContent content)
        {
            Label(position, content, s_Skin.label);
        }

        public static void Label(Rect position, string text, GUIStyle style)
        {
            Label(position, GUIContent.Temporary(text), style);
        }

        public static void Label(Rect position, Texture image, GUIStyle style)
        {
            Label(position, GUIContent.Temporary(image), style);
        }

        public static void Label(Rect position, GUIContent content, GUIStyle style)
        {
            DoLabel(position, content, style.nativeStyle);
        }

        private static void DoLabel(Rect position, GUIContent content, IntPtr style)
        {
            INTERNAL_CALL_DoLabel(ref position, content, style);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_DoLabel(ref Rect position, GUIContent content, IntPtr style);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void InitializeGUIClipTexture();

        internal static extern Material blendMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        internal static extern Material blitMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // ---- Texture drawing ---------------------------------------------------------------

        public static void DrawTexture(Rect position, Texture image)
        {
            DrawTexture(position, image, TextureScaleMode.Stretch);
        }

        public static void DrawTexture(Rect position, Texture image, TextureScaleMode scaleMode)
        {
            DrawTexture(position, image, scaleMode, true);
        }

        public static void DrawTexture(Rect position, Texture image, TextureScaleMode scaleMode, bool alphaBlend)
        {
            DrawTexture(position, image, scaleMode, alphaBlend, 0f);
        }

        // On repaint: the texture stretched over position, cropped to fill it
        // or fitted inside it at the image's aspect (0: the texture's own),
        // tinted by GUI.color, blended or copied.
        public static void DrawTexture(Rect position, Texture image, TextureScaleMode scaleMode, bool alphaBlend,
                                       float imageAspect)
        {
            Event current = Event.current;
            if (current == null || current.type != EventType.Repaint)
                return;
            if (image == null)
            {
                Debug.LogWarning("GUI.DrawTexture: the texture is null; nothing is drawn.");
                return;
            }
            if (imageAspect == 0f)
                imageAspect = (float)image.width / image.height;
            InternalDrawTextureArguments arguments = TextureArguments(image, alphaBlend);
            if (!ScaledTextureRects(position, scaleMode, imageAspect, ref arguments.screenRect, ref arguments.sourceRect))
                return;
            Graphics.DrawTexture(ref arguments);
        }

        public static void DrawTextureWithTexCoords(Rect position, Texture image, Rect texCoords)
        {
            DrawTextureWithTexCoords(position, image, texCoords, true);
        }

        // On repaint: the part texCoords (texture coordinates, v upwards) of
        // the texture over position.
        public static void DrawTextureWithTexCoords(Rect position, Texture image, Rect texCoords, bool alphaBlend)
        {
            Event current = Event.current;
            if (current == null || current.type != EventType.Repaint)
                return;
            InternalDrawTextureArguments arguments = TextureArguments(image, alphaBlend);
            arguments.screenRect = position;
            arguments.sourceRect = texCoords;
            Graphics.DrawTexture(ref arguments);
        }

        // The drawing record without its rectangles: no borders, the GUI colour,
        // the blend or the blit material.
        static InternalDrawTextureArguments TextureArguments(Texture image, bool alphaBlend)
        {
            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            arguments.texture = image;
            arguments.color = (Color32)color;
            arguments.mat = alphaBlend ? blendMaterial : blitMaterial;
            return arguments;
        }

        // The screen and source rectangles of a texture of the given aspect
        // drawn into position by the scale mode; false for an unknown mode.
        internal static bool ScaledTextureRects(Rect position, TextureScaleMode scaleMode, float imageAspect,
                                                ref Rect screenRect, ref Rect sourceRect)
        {
            float screenAspect = position.width / position.height;
            switch (scaleMode)
            {
                case TextureScaleMode.Stretch:
                    screenRect = position;
                    sourceRect = new Rect(0f, 0f, 1f, 1f);
                    return true;
                case TextureScaleMode.Crop:
                    screenRect = position;
                    if (imageAspect < screenAspect)
                    {
                        float s = imageAspect / screenAspect;
                        sourceRect = new Rect(0f, (1f - s) * 0.5f, 1f, s);
                    }
                    else
                    {
                        float s = screenAspect / imageAspect;
                        sourceRect = new Rect(0.5f - s * 0.5f, 0f, s, 1f);
                    }
                    return true;
                case TextureScaleMode.Fit:
                    sourceRect = new Rect(0f, 0f, 1f, 1f);
                    if (imageAspect < screenAspect)
                    {
                        float s = imageAspect / screenAspect;
                        screenRect = new Rect(position.x + position.width * (1f - s) * 0.5f, position.y,
                                              s * position.width, position.height);
                    }
                    else
                    {
                        float s = screenAspect / imageAspect;
                        screenRect = new Rect(position.x, position.y + position.height * (1f - s) * 0.5f,
                                              position.width, s * position.height);
                    }
                    return true;
            }
            return false;
        }

        public static bool Button(Rect position, string text)
        {
            return Button(position, GUIContent.Temporary(text), s_Skin.button);
        }

        public static bool Button(Rect position, Texture image)
        {
            return Button(position, GUIContent.Temporary(image), s_Skin.button);
        }

        public static bool Button(Rect position, GUIContent content)
        {
            return Button(position, content, s_Skin.button);
        }

        public static bool Button(Rect position, string text, GUIStyle style)
        {
            return Button(position, GUIContent.Temporary(text), style);
        }

        public static bool Button(Rect position, Texture image, GUIStyle style)
        {
            return Button(position, GUIContent.Temporary(image), style);
        }

        public static bool Button(Rect position, GUIContent content, GUIStyle style)
        {
            return DoButton(position, content, style.nativeStyle);
        }

        private static bool DoButton(Rect position, GUIContent content, IntPtr style)
        {
            return INTERNAL_CALL_DoButton(ref position, content, style);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_DoButton(ref Rect position, GUIContent content, IntPtr style);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetNextControlName(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetNameOfFocusedControl();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FocusControl(string name);

        public static bool Toggle(Rect position, bool value, string text)
        {
            return Toggle(position, value, GUIContent.Temporary(text), s_Skin.toggle);
        }

        public static bool Toggle(Rect position, bool value, Texture image)
        {
            return Toggle(position, value, GUIContent.Temporary(image), s_Skin.toggle);
        }

        public static bool Toggle(Rect position, bool value, GUIContent content)
        {
            return Toggle(position, value, content, s_Skin.toggle);
        }

        public static bool Toggle(Rect position, bool value, string text, GUIStyle style)
        {
            return Toggle(position, value, GUIContent.Temporary(text), style);
        }

        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style)
        {
            return Toggle(position, value, GUIContent.Temporary(image), style);
        }

        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            return DoToggle(position, GUIUtility.GetControlID(toggleControlHint, FocusType.Native, position), value,
                            content, style.nativeStyle);
        }

        internal static bool DoToggle(Rect position, int id, bool value, GUIContent content, IntPtr style)
        {
            return INTERNAL_CALL_DoToggle(ref position, id, value, content, style);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_DoToggle(ref Rect position, int id, bool value, GUIContent content,
                                                          IntPtr style);

        internal static extern bool usePageScrollbars { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalRepaintEditorWindow();

        // ---- Windows -----------------------------------------------------------------------

        public delegate void WindowFunction(int id);

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temporary(text), skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temporary(image), skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent content)
        {
            return DoWindow(id, clientRect, func, content, skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temporary(text), style, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temporary(image), style, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, title, style, true);
        }

        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, string text)
        {
            return DoModalWindow(id, clientRect, func, GUIContent.Temporary(text), skin.window);
        }

        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, Texture image)
        {
            return DoModalWindow(id, clientRect, func, GUIContent.Temporary(image), skin.window);
        }

        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent content)
        {
            return DoModalWindow(id, clientRect, func, content, skin.window);
        }

        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
        {
            return DoModalWindow(id, clientRect, func, GUIContent.Temporary(text), style);
        }

        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style)
        {
            return DoModalWindow(id, clientRect, func, GUIContent.Temporary(image), style);
        }

        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent content,
                                       GUIStyle style)
        {
            return DoModalWindow(id, clientRect, func, content, style);
        }

        private static Rect DoModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent content,
                                          GUIStyle style)
        {
            return INTERNAL_CALL_DoModalWindow(id, ref clientRect, func, content, style, skin);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Rect INTERNAL_CALL_DoModalWindow(int id, ref Rect clientRect, WindowFunction func,
                                                               GUIContent content, GUIStyle style, GUISkin skin);

        internal static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style,
                                      bool forceRectOnLayout)
        {
            return INTERNAL_CALL_DoWindow(id, ref clientRect, func, title, style, skin, forceRectOnLayout);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Rect INTERNAL_CALL_DoWindow(int id, ref Rect clientRect, WindowFunction func,
                                                          GUIContent title, GUIStyle style, GUISkin skin,
                                                          bool forceRectOnLayout);

        public static void DragWindow(Rect position)
        {
            INTERNAL_CALL_DragWindow(ref position);
        }

        public static void DragWindow()
        {
            DragWindow(new Rect(0, 0, 10000, 10000));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_DragWindow(ref Rect position);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BringWindowToFront(int windowID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BringWindowToBack(int windowID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FocusWindow(int windowID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UnfocusWindow();

        // Layout hooks of the window pass, filled in by the layout code:
        // select a window's layout id list, begin its layout group (with
        // the fixed size when the window forces its rect), run its layout
        // calculation, and keep the script's own layout across the native
        // window pass.
        static partial void SelectWindowLayoutIDList(int windowID);
        static partial void BeginWindowLayout(int windowID, GUIStyle style, bool forceRect, float width, float height);
        static partial void LayoutWindow();
        static partial void SaveLayoutAroundWindows(ref object saved);
        static partial void RestoreLayoutAroundWindows(object saved);

        // Runs one window's function for the native window pass.
        internal static void CallWindowDelegate(WindowFunction func, int id, GUISkin windowSkin, int forceRect,
                                                float width, float height, GUIStyle style)
        {
            SelectWindowLayoutIDList(id);
            GUISkin previous = s_Skin;
            Event e = Event.current;
            bool layout = e != null && e.type == EventType.Layout;
            if (layout)
                BeginWindowLayout(id, style, forceRect != 0, width, height);
            if (windowSkin)
                DoSetSkin(windowSkin);
            try
            {
                if (func != null)
                    func(id);
                if (layout)
                    LayoutWindow();
            }
            finally
            {
                if (previous)
                    DoSetSkin(previous);
            }
        }

        internal static void BeginWindows(int skinMode, int editorWindowInstanceID)
        {
            object saved = null;
            SaveLayoutAroundWindows(ref saved);
            Matrix4x4 m = matrix;
            Internal_BeginWindows();
            matrix = m;
            RestoreLayoutAroundWindows(saved);
        }

        internal static void EndWindows()
        {
            object saved = null;
            SaveLayoutAroundWindows(ref saved);
            Internal_EndWindows();
            RestoreLayoutAroundWindows(saved);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_BeginWindows();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_EndWindows();
    }

    // The controls: each asks for a control id, looks at the current event
    // and either handles input or draws itself on repaint, returning its
    // value for this event.
    public partial class GUI
    {

        // The names of a bar style's first, middle and last cells in the skin
        // are the style's name with these suffixes.
        internal const string kBarFirstSuffix = "left";
        internal const string kBarMiddleSuffix = "mid";
        internal const string kBarLastSuffix = "right";

        // A held scroll-bar arrow repeats after this first delay, then at the
        // shorter interval.
        const int kArrowFirstDelayMs = 250;
        const int kArrowRepeatMs = 30;
        const float kWheelScale = 20f;

        // ---- labels, boxes, buttons, toggles ----

        public static void Box(Rect position, string text) { Box(position, GUIContent.Temporary(text), skin.box); }
        public static void Box(Rect position, Texture image) { Box(position, GUIContent.Temporary(image), skin.box); }
        public static void Box(Rect position, GUIContent content) { Box(position, content, skin.box); }
        public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIContent.Temporary(text), style); }
        public static void Box(Rect position, Texture image, GUIStyle style) { Box(position, GUIContent.Temporary(image), style); }

        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(boxControlHint, FocusType.Passive);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        public static bool RepeatButton(Rect position, string text) { return DoRepeatButton(position, GUIContent.Temporary(text), skin.button, FocusType.Native); }
        public static bool RepeatButton(Rect position, Texture image) { return DoRepeatButton(position, GUIContent.Temporary(image), skin.button, FocusType.Native); }
        public static bool RepeatButton(Rect position, GUIContent content) { return DoRepeatButton(position, content, skin.button, FocusType.Native); }
        public static bool RepeatButton(Rect position, string text, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temporary(text), style, FocusType.Native); }
        public static bool RepeatButton(Rect position, Texture image, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temporary(image), style, FocusType.Native); }
        public static bool RepeatButton(Rect position, GUIContent content, GUIStyle style) { return DoRepeatButton(position, content, style, FocusType.Native); }

        // True once per repaint while held with the pointer over it, and once
        // more when released over it.
        static bool DoRepeatButton(Rect position, GUIContent content, GUIStyle style, FocusType focusType)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(repeatButtonControlHint, focusType, position);
            Event e = Event.current;
            switch (e.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(e.mousePosition))
                    {
                        GUIUtility.hotControl = id;
                        e.Use();
                    }
                    return false;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        e.Use();
                        return position.Contains(e.mousePosition);
                    }
                    return false;
                case EventType.Repaint:
                    style.Draw(position, content, id);
                    return GUIUtility.hotControl == id && position.Contains(e.mousePosition);
            }
            return false;
        }

        // ---- toolbars and grids ----

        public static int Toolbar(Rect position, int selected, string[] texts) { return Toolbar(position, selected, GUIContent.TemporaryArray(texts), skin.button); }
        public static int Toolbar(Rect position, int selected, Texture[] images) { return Toolbar(position, selected, GUIContent.TemporaryArray(images), skin.button); }
        public static int Toolbar(Rect position, int selected, GUIContent[] contents) { return Toolbar(position, selected, contents, skin.button); }
        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style) { return Toolbar(position, selected, GUIContent.TemporaryArray(texts), style); }
        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style) { return Toolbar(position, selected, GUIContent.TemporaryArray(images), style); }

        public static int Toolbar(Rect position, int selected, GUIContent[] contents, GUIStyle style)
        {
            GUIStyle first;
            GUIStyle middle;
            GUIStyle last;
            FindBarStyles(style, out first, out middle, out last);
            return DoButtonGrid(position, selected, contents, contents.Length, style, first, middle, last);
        }

        // The first, middle and last cell styles of a bar: the middle falls
        // back to the style itself, the ends to the middle.
        internal static void FindBarStyles(GUIStyle style, out GUIStyle first, out GUIStyle middle, out GUIStyle last)
        {
            if (style == null)
                style = skin.button;
            string name = style.name;
            middle = skin.FindStyleOrNull(name + kBarMiddleSuffix) ?? style;
            first = skin.FindStyleOrNull(name + kBarFirstSuffix) ?? middle;
            last = skin.FindStyleOrNull(name + kBarLastSuffix) ?? middle;
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int columns) { return SelectionGrid(position, selected, GUIContent.TemporaryArray(texts), columns, null); }
        public static int SelectionGrid(Rect position, int selected, Texture[] images, int columns) { return SelectionGrid(position, selected, GUIContent.TemporaryArray(images), columns, null); }
        public static int SelectionGrid(Rect position, int selected, GUIContent[] contents, int columns) { return SelectionGrid(position, selected, contents, columns, null); }
        public static int SelectionGrid(Rect position, int selected, string[] texts, int columns, GUIStyle style) { return SelectionGrid(position, selected, GUIContent.TemporaryArray(texts), columns, style); }
        public static int SelectionGrid(Rect position, int selected, Texture[] images, int columns, GUIStyle style) { return SelectionGrid(position, selected, GUIContent.TemporaryArray(images), columns, style); }

        public static int SelectionGrid(Rect position, int selected, GUIContent[] contents, int columns, GUIStyle style)
        {
            if (style == null)
                style = skin.button;
            return DoButtonGrid(position, selected, contents, columns, style, style, style, style);
        }

        static int DoButtonGrid(Rect position, int selected, GUIContent[] contents, int columns, GUIStyle style,
            GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            GUIUtility.CheckOnGUI();
            int count = contents.Length;
            if (count == 0)
                return selected;
            if (columns <= 0)
            {
                Debug.LogWarning("A button grid needs at least one column; nothing is drawn.");
                return selected;
            }
            int id = GUIUtility.GetControlID(buttonGridControlHint, FocusType.Native, position);
            int rows = count / columns + (count % columns != 0 ? 1 : 0);
            float horizontalSpacing = GridHorizontalSpacing(columns, first, middle, last);
            float verticalSpacing = Math.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float cellWidth = (position.width - horizontalSpacing) / columns;
            float cellHeight = (position.height - verticalSpacing) / rows;
            if (style.fixedWidth != 0f)
                cellWidth = style.fixedWidth;
            if (style.fixedHeight != 0f)
                cellHeight = style.fixedHeight;
            Event e = Event.current;
            switch (e.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(e.mousePosition))
                    {
                        Rect[] cells = CalcGridCells(position, count, columns, cellWidth, cellHeight, style, first, middle, last);
                        if (GridCellAt(cells, e.mousePosition, true) != -1)
                        {
                            GUIUtility.hotControl = id;
                            e.Use();
                        }
                    }
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                        e.Use();
                    break;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        e.Use();
                        Rect[] cells = CalcGridCells(position, count, columns, cellWidth, cellHeight, style, first, middle, last);
                        changed = true;
                        return GridCellAt(cells, e.mousePosition, true);
                    }
                    break;
                case EventType.Repaint:
                    DrawGrid(position, id, selected, contents, columns, cellWidth, cellHeight, style, first, middle, last);
                    break;
            }
            return selected;
        }

        static void DrawGrid(Rect position, int id, int selected, GUIContent[] contents, int columns, float cellWidth,
            float cellHeight, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            int count = contents.Length;
            bool hot = GUIUtility.hotControl == id;
            GUIClip.Push(position, Vector2.zero, Vector2.zero, false);
            try
            {
                Rect[] cells = CalcGridCells(new Rect(0f, 0f, position.width, position.height), count, columns, cellWidth,
                    cellHeight, style, first, middle, last);
                Vector2 mouse = Event.current.mousePosition;
                int hovered = GridCellAt(cells, mouse, hot);
                GUIUtility.mouseUsed |= position.Contains(GUIUtility.GUIToScreenPoint(mouse) - GUIUtility.GUIToScreenPoint(Vector2.zero) + new Vector2(position.x, position.y));
                bool anyHot = GUIUtility.hotControl != 0;
                for (int i = 0; i < count; ++i)
                {
                    if (i == selected)
                        continue;
                    GUIStyle cellStyle = GridCellStyle(i, count, style, first, middle, last);
                    bool hover = i == hovered && (enabled || hot) && (hot || !anyHot);
                    cellStyle.Draw(cells[i], contents[i], hover, hot && enabled, false, false);
                }
                if (selected >= 0 && selected < count)
                {
                    GUIStyle cellStyle = GridCellStyle(selected, count, style, first, middle, last);
                    bool hover = selected == hovered && (enabled || hot) && (hot || !anyHot);
                    cellStyle.Draw(cells[selected], contents[selected], hover, hot, true, false);
                }
                if (hovered >= 0)
                    tooltip = contents[hovered].tooltip;
            }
            finally
            {
                GUIClip.Pop();
            }
        }

        static GUIStyle GridCellStyle(int i, int count, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            if (count == 1)
                return style;
            if (i == 0)
                return first;
            if (i == count - 1)
                return last;
            return middle;
        }

        static float GridHorizontalSpacing(int columns, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            if (columns == 1)
                return 0f;
            if (columns == 2)
                return Math.Max(first.margin.right, last.margin.left);
            int between = Math.Max(middle.margin.left, middle.margin.right);
            return Math.Max(first.margin.right, middle.margin.left) + Math.Max(middle.margin.right, last.margin.left)
                + between * (columns - 3);
        }

        static Rect[] CalcGridCells(Rect origin, int count, int columns, float cellWidth, float cellHeight, GUIStyle style,
            GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            Rect[] cells = new Rect[count];
            float x = origin.x;
            float y = origin.y;
            GUIStyle marginStyle = count > 1 ? first : style;
            float rowStep = cellHeight + Math.Max(style.margin.top, style.margin.bottom);
            int column = 0;
            for (int i = 0; i < count; ++i)
            {
                float left = Mathf.Round(x);
                cells[i] = new Rect(left, y, Mathf.Round(x + cellWidth) - left, cellHeight);
                GUIStyle next = i == count - 2 ? last : middle;
                x += cellWidth + Math.Max(marginStyle.margin.right, next.margin.left);
                if (++column >= columns)
                {
                    column = 0;
                    x = origin.x;
                    y += rowStep;
                }
            }
            return cells;
        }

        static int GridCellAt(Rect[] cells, Vector2 point, bool nearest)
        {
            for (int i = 0; i < cells.Length; ++i)
                if (cells[i].Contains(point))
                    return i;
            if (!nearest)
                return -1;
            float best = 10000000f;
            int found = -1;
            for (int i = 0; i < cells.Length; ++i)
            {
                Rect c = cells[i];
                Vector2 clamped = new Vector2(Mathf.Clamp(point.x, c.xMin, c.xMax), Mathf.Clamp(point.y, c.yMin, c.yMax));
                float distance = (point - clamped).sqrMagnitude;
                if (distance < best)
                {
                    best = distance;
                    found = i;
                }
            }
            return found;
        }

        // ---- text fields ----

        public static string TextField(Rect position, string text) { return DoTextLine(position, text, -1, false, skin.textField); }
        public static string TextField(Rect position, string text, int maxLength) { return DoTextLine(position, text, maxLength, false, skin.textField); }
        public static string TextField(Rect position, string text, GUIStyle style) { return DoTextLine(position, text, -1, false, style); }
        // This one form edits several lines.
        public static string TextField(Rect position, string text, int maxLength, GUIStyle style) { return DoTextLine(position, text, maxLength, true, style); }

        public static string TextArea(Rect position, string text) { return DoTextLine(position, text, -1, true, skin.textArea); }
        public static string TextArea(Rect position, string text, int maxLength) { return DoTextLine(position, text, maxLength, true, skin.textArea); }
        public static string TextArea(Rect position, string text, GUIStyle style) { return DoTextLine(position, text, -1, true, style); }
        // This one form edits a single line.
        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style) { return DoTextLine(position, text, maxLength, false, style); }

        // A text area over a content's text and image, edited as one line.
        internal static string TextArea(Rect position, GUIContent content)
        {
            GUIContent temporary = GUIContent.Temporary(content.text, content.image);
            return DoTextLine(position, temporary, -1, false, skin.textArea);
        }

        static string DoTextLine(Rect position, string text, int maxLength, bool multiline, GUIStyle style)
        {
            return DoTextLine(position, GUIContent.Temporary(text), maxLength, multiline, style);
        }

        static string DoTextLine(Rect position, GUIContent content, int maxLength, bool multiline, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(0, FocusType.Keyboard, position);
            DoTextField(position, id, content, multiline, maxLength, style, null, '\0');
            return content.text;
        }

        public static string PasswordField(Rect position, string password, char maskChar) { return PasswordField(position, password, maskChar, -1, skin.textField); }
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength) { return PasswordField(position, password, maskChar, maxLength, skin.textField); }
        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style) { return PasswordField(position, password, maskChar, -1, style); }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength, GUIStyle style)
        {
            GUIContent content = GUIContent.Temporary(PasswordFieldDisplayText(password, maskChar));
            bool wasChanged = changed;
            changed = false;
            int id = GUIUtility.GetControlID(0, FocusType.Keyboard);
            DoTextField(position, id, content, false, maxLength, style, password ?? "", maskChar);
            if (changed)
                password = content.text;
            changed = changed || wasChanged;
            return password;
        }

        // What a password field shows for a password: the mask in its place
        // while the field draws or takes the pointer, the password otherwise.
        internal static string PasswordFieldDisplayText(string password, char maskChar)
        {
            string clear = password ?? "";
            EventType t = Event.current.type;
            if (t == EventType.Repaint || t == EventType.MouseDown)
                return new string(maskChar, clear.Length);
            return clear;
        }

        static string CutToLength(string text, int maxLength)
        {
            if (text != null && maxLength >= 0 && text.Length > maxLength)
                return text.Substring(0, maxLength);
            return text;
        }

        // The core of every text field. A press inside the field takes the
        // keyboard focus and opens the on-screen keyboard, whose text the
        // field shows from then on and hands back once the keyboard is done.
        // The on-screen keyboard is the only way text comes in: key events
        // pass by the field untouched, and `changed` is set once, by the
        // repaint that finds the keyboard done.
        internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength,
                                         GUIStyle style, string secureText, char maskChar)
        {
            content.text = CutToLength(content.text ?? "", maxLength);
            GUIUtility.CheckOnGUI();
            TextEditor editor = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), id);
            editor.content.text = content.text;
            editor.SaveBackup();
            editor.position = position;
            editor.style = style;
            editor.multiline = multiline;
            editor.controlID = id;
            editor.isPasswordField = secureText != null;
            editor.ClampPos();

            Event e = Event.current;
            switch (e.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (!position.Contains(e.mousePosition))
                        break;
                    GUIUtility.hotControl = id;
                    if (keyboardTextFieldId != -1 && keyboardTextFieldId != id)
                    {
                        TextEditor other =
                            GUIUtility.QueryStateObject(typeof(TextEditor), keyboardTextFieldId) as TextEditor;
                        if (other != null)
                            other.keyboardOnScreen = null;
                    }
                    keyboardTextFieldId = id;
                    if (GUIUtility.keyboardControl != id)
                        GUIUtility.keyboardControl = id;
                    editor.keyboardOnScreen = TouchScreenKeyboard.Open(secureText ?? content.text,
                                                                       TouchScreenKeyboardType.Default, true,
                                                                       multiline, secureText != null);
                    e.Use();
                    break;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        e.Use();
                    }
                    break;
                case EventType.Repaint:
                    if (editor.keyboardOnScreen != null)
                    {
                        content.text = CutToLength(editor.keyboardOnScreen.text ?? "", maxLength);
                        if (editor.keyboardOnScreen.done)
                        {
                            editor.keyboardOnScreen = null;
                            changed = true;
                        }
                    }
                    string clear = content.text;
                    if (secureText != null)
                        content.text = new string(maskChar, clear.Length);
                    if (GUIUtility.keyboardControl == id)
                    {
                        GUIUtility.textFieldInput = true;
                        editor.DrawCursor(content.text);
                    }
                    else
                    {
                        style.Draw(position, content, id, false);
                    }
                    content.text = clear;
                    break;
            }
        }

        // ---- sliders and scroll bars ----

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            return HorizontalSlider(position, value, leftValue, rightValue, skin.horizontalSlider, skin.horizontalSliderThumb);
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, GUIStyle slider,
            GUIStyle thumb)
        {
            int id = GUIUtility.GetControlID(sliderControlHint, FocusType.Native, position);
            return Slider(position, value, 0f, leftValue, rightValue, slider, thumb, true, id);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            return VerticalSlider(position, value, topValue, bottomValue, skin.verticalSlider, skin.verticalSliderThumb);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue, GUIStyle slider,
            GUIStyle thumb)
        {
            int id = GUIUtility.GetControlID(sliderControlHint, FocusType.Native, position);
            return Slider(position, value, 0f, topValue, bottomValue, slider, thumb, false, id);
        }

        internal static float Slider(Rect position, float value, float size, float start, float end, GUIStyle slider,
            GUIStyle thumb, bool horiz, int id)
        {
            GUIUtility.CheckOnGUI();
            return new SliderHandler(position, value, size, start, end, slider, thumb, horiz, id).HandleEvent();
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
        {
            return Scroller(position, value, size, leftValue, rightValue, skin.horizontalScrollbar, skin.horizontalScrollbarThumb,
                skin.horizontalScrollbarLeftButton, skin.horizontalScrollbarRightButton, true);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
            GUIStyle style)
        {
            GUISkin s = skin;
            return Scroller(position, value, size, leftValue, rightValue, style,
                s.GetStyleOrError(style.name + GUISkin.kThumbSuffix), s.GetStyleOrError(style.name + GUISkin.kLeftButtonSuffix),
                s.GetStyleOrError(style.name + GUISkin.kRightButtonSuffix), true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
        {
            return Scroller(position, value, size, topValue, bottomValue, skin.verticalScrollbar, skin.verticalScrollbarThumb,
                skin.verticalScrollbarUpButton, skin.verticalScrollbarDownButton, false);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
            GUIStyle style)
        {
            GUISkin s = skin;
            return Scroller(position, value, size, topValue, bottomValue, style,
                s.GetStyleOrError(style.name + GUISkin.kThumbSuffix), s.GetStyleOrError(style.name + GUISkin.kUpButtonSuffix),
                s.GetStyleOrError(style.name + GUISkin.kDownButtonSuffix), false);
        }

        internal static float Scroller(Rect position, float value, float size, float leftValue, float rightValue,
            GUIStyle slider, GUIStyle thumb, GUIStyle leftButton, GUIStyle rightButton, bool horiz)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(sliderControlHint, FocusType.Passive, position);
            Rect sliderRect;
            Rect minRect;
            Rect maxRect;
            if (horiz)
            {
                sliderRect = new Rect(position.x + leftButton.fixedWidth, position.y,
                    position.width - leftButton.fixedWidth - rightButton.fixedWidth, position.height);
                minRect = new Rect(position.x, position.y, leftButton.fixedWidth, position.height);
                maxRect = new Rect(position.xMax - rightButton.fixedWidth, position.y, rightButton.fixedWidth, position.height);
            }
            else
            {
                sliderRect = new Rect(position.x, position.y + leftButton.fixedHeight, position.width,
                    position.height - leftButton.fixedHeight - rightButton.fixedHeight);
                minRect = new Rect(position.x, position.y, position.width, leftButton.fixedHeight);
                maxRect = new Rect(position.x, position.yMax - rightButton.fixedHeight, position.width, rightButton.fixedHeight);
            }
            value = Slider(sliderRect, value, size, leftValue, rightValue, slider, thumb, horiz, id);
            Event e = Event.current;
            bool wasMouseUp = e.type == EventType.MouseUp;
            float direction = leftValue < rightValue ? 1f : -1f;
            if (ScrollerRepeatButton(id, minRect, leftButton))
                value -= scrollButtonStep * direction;
            if (ScrollerRepeatButton(id, maxRect, rightButton))
                value += scrollButtonStep * direction;
            if (wasMouseUp && e.type == EventType.Used)
                heldScrollbarId = 0;
            if (leftValue < rightValue)
                return Mathf.Clamp(value, leftValue, rightValue - size);
            return Mathf.Clamp(value, rightValue, leftValue - size);
        }

        // An arrow button of a scroll bar: fires at once on a new press, then
        // after the first delay, then at the repeat interval.
        static bool ScrollerRepeatButton(int scrollerID, Rect rect, GUIStyle style)
        {
            bool fires = false;
            if (DoRepeatButton(rect, GUIContent.none, style, FocusType.Passive))
            {
                DateTime now = SliderHandler.s_Now();
                if (heldScrollbarId != scrollerID)
                {
                    heldScrollbarId = scrollerID;
                    fires = true;
                    scrollRepeatDueTime = now.AddMilliseconds(kArrowFirstDelayMs);
                }
                else if (now >= scrollRepeatDueTime)
                {
                    fires = true;
                    scrollRepeatDueTime = now.AddMilliseconds(kArrowRepeatMs);
                }
                if (Event.current.type == EventType.Repaint)
                    InternalRepaintEditorWindow();
            }
            return fires;
        }

        // ---- scroll views ----

        // The state of one scroll view, kept per control id.
        internal sealed class ScrollViewState
        {
            public Rect position;
            public Rect visibleRect;
            public Rect viewRect;
            public Vector2 scrollPosition;
            public bool apply;

            public void ScrollTo(Rect position)
            {
                ScrollTowards(position, float.PositiveInfinity);
            }

            public bool ScrollTowards(Rect position, float maxDelta)
            {
                Vector2 delta = ScrollNeeded(position);
                if (delta.sqrMagnitude < 9.99999975e-05f)
                    return false;
                if (maxDelta == 0f)
                    return true;
                if (delta.magnitude > maxDelta)
                    delta = delta.normalized * maxDelta;
                scrollPosition += delta;
                apply = true;
                return true;
            }

            // The scroll movement that brings the rect into view, never past
            // the content's ends.
            public Vector2 ScrollNeeded(Rect position)
            {
                Rect visible = visibleRect;
                visible.x += scrollPosition.x;
                visible.y += scrollPosition.y;
                float excess = position.width - visibleRect.width;
                if (excess > 0f)
                {
                    position.width -= excess;
                    position.x += excess * 0.5f;
                }
                excess = position.height - visibleRect.height;
                if (excess > 0f)
                {
                    position.height -= excess;
                    position.y += excess * 0.5f;
                }
                Vector2 delta = Vector2.zero;
                if (position.xMax > visible.xMax)
                    delta.x += position.xMax - visible.xMax;
                else if (position.xMin < visible.xMin)
                    delta.x -= visible.xMin - position.xMin;
                if (position.yMax > visible.yMax)
                    delta.y += position.yMax - visible.yMax;
                else if (position.yMin < visible.yMin)
                    delta.y -= visible.yMin - position.yMin;
                delta.x = Mathf.Clamp(delta.x, viewRect.xMin - scrollPosition.x, viewRect.xMax - visibleRect.width - scrollPosition.x);
                delta.y = Mathf.Clamp(delta.y, viewRect.yMin - scrollPosition.y, viewRect.yMax - visibleRect.height - scrollPosition.y);
                return delta;
            }
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, skin.horizontalScrollbar,
                skin.verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
            bool alwaysShowVertical)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                skin.horizontalScrollbar, skin.verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, GUIStyle horizontalScrollbar,
            GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar, verticalScrollbar,
                skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
            bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                horizontalScrollbar, verticalScrollbar, skin.scrollView);
        }

        internal static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
            bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, GUIStyle background)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(scrollViewControlHint, FocusType.Passive);
            ScrollViewState state = (ScrollViewState)GUIUtility.GetStateObject(typeof(ScrollViewState), id);
            if (state.apply)
            {
                scrollPosition = state.scrollPosition;
                state.apply = false;
            }
            state.position = position;
            state.scrollPosition = scrollPosition;
            state.visibleRect = state.viewRect = viewRect;
            state.visibleRect.width = position.width;
            state.visibleRect.height = position.height;
            scrollViewStateStack.Push(state);
            Rect clip = position;
            Event e = Event.current;
            EventType type = e.type;
            if (type == EventType.Layout)
            {
                RequestScrollBarIDs();
                RequestScrollBarIDs();
            }
            else if (type != EventType.Used)
            {
                bool needsHorizontal = alwaysShowHorizontal || viewRect.width > clip.width;
                if (needsHorizontal)
                {
                    state.visibleRect.height = position.height - horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                    clip.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                }
                bool needsVertical = alwaysShowVertical || viewRect.height > clip.height;
                if (needsVertical)
                {
                    state.visibleRect.width = position.width - verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
                    clip.width -= verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
                    if (!needsHorizontal && viewRect.width > clip.width)
                    {
                        state.visibleRect.height = position.height - horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                        clip.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                        needsHorizontal = true;
                    }
                }
                if (type == EventType.Repaint && !ReferenceEquals(background, GUIStyle.none))
                    background.Draw(position, position.Contains(e.mousePosition), false, needsHorizontal && needsVertical, false);
                if (needsHorizontal && !ReferenceEquals(horizontalScrollbar, GUIStyle.none))
                {
                    scrollPosition.x = HorizontalScrollbar(new Rect(position.x, position.yMax - horizontalScrollbar.fixedHeight,
                        clip.width, horizontalScrollbar.fixedHeight), scrollPosition.x, clip.width, 0f, viewRect.width,
                        horizontalScrollbar);
                }
                else
                {
                    RequestScrollBarIDs();
                    if (!ReferenceEquals(horizontalScrollbar, GUIStyle.none))
                        scrollPosition.x = 0f;
                    else
                        scrollPosition.x = Mathf.Clamp(scrollPosition.x, 0f, Mathf.Max(viewRect.width - position.width, 0f));
                }
                if (needsVertical && !ReferenceEquals(verticalScrollbar, GUIStyle.none))
                {
                    scrollPosition.y = VerticalScrollbar(new Rect(clip.xMax + verticalScrollbar.margin.left, clip.y,
                        verticalScrollbar.fixedWidth, clip.height), scrollPosition.y, clip.height, 0f, viewRect.height,
                        verticalScrollbar);
                }
                else
                {
                    RequestScrollBarIDs();
                    if (!ReferenceEquals(verticalScrollbar, GUIStyle.none))
                        scrollPosition.y = 0f;
                    else
                        scrollPosition.y = Mathf.Clamp(scrollPosition.y, 0f, Mathf.Max(viewRect.height - position.height, 0f));
                }
            }
            GUIClip.Push(clip, new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x), Mathf.Round(-scrollPosition.y - viewRect.y)),
                Vector2.zero, false);
            return scrollPosition;
        }

        // The ids one scroll bar takes (trough, two arrows), so that the bars'
        // ids stay the same in every event whether they show or not.
        static void RequestScrollBarIDs()
        {
            GUIUtility.GetControlID(sliderControlHint, FocusType.Passive);
            GUIUtility.GetControlID(repeatButtonControlHint, FocusType.Passive);
            GUIUtility.GetControlID(repeatButtonControlHint, FocusType.Passive);
        }

        public static void EndScrollView()
        {
            EndScrollView(true);
        }

        public static void EndScrollView(bool handleScrollWheel)
        {
            ScrollViewState state = (ScrollViewState)scrollViewStateStack.Peek();
            GUIUtility.CheckOnGUI();
            GUIClip.Pop();
            scrollViewStateStack.Pop();
            Event e = Event.current;
            if (handleScrollWheel && e.type == EventType.ScrollWheel && state.position.Contains(e.mousePosition))
            {
                state.scrollPosition.x = Mathf.Clamp(state.scrollPosition.x + e.delta.x * kWheelScale, 0f,
                    state.viewRect.width - state.visibleRect.width);
                state.scrollPosition.y = Mathf.Clamp(state.scrollPosition.y + e.delta.y * kWheelScale, 0f,
                    state.viewRect.height - state.visibleRect.height);
                state.apply = true;
                e.Use();
            }
        }

        public static void ScrollTo(Rect position)
        {
            if (scrollViewStateStack.Count > 0)
                ((ScrollViewState)scrollViewStateStack.Peek()).ScrollTo(position);
        }

        public static bool ScrollTowards(Rect position, float maxDelta)
        {
            if (scrollViewStateStack.Count == 0)
                return false;
            return ((ScrollViewState)scrollViewStateStack.Peek()).ScrollTowards(position, maxDelta);
        }

        // ---- groups ----

        public static void BeginGroup(Rect position) { BeginGroup(position, GUIContent.none, GUIStyle.none); }
        public static void BeginGroup(Rect position, string text) { BeginGroup(position, GUIContent.Temporary(text), GUIStyle.none); }
        public static void BeginGroup(Rect position, Texture image) { BeginGroup(position, GUIContent.Temporary(image), GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIContent content) { BeginGroup(position, content, GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIStyle style) { BeginGroup(position, GUIContent.none, style); }
        public static void BeginGroup(Rect position, string text, GUIStyle style) { BeginGroup(position, GUIContent.Temporary(text), style); }
        public static void BeginGroup(Rect position, Texture image, GUIStyle style) { BeginGroup(position, GUIContent.Temporary(image), style); }

        public static void BeginGroup(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(groupControlHint, FocusType.Passive);
            if (!ReferenceEquals(content, GUIContent.none) || !ReferenceEquals(style, GUIStyle.none))
            {
                Event e = Event.current;
                if (e.type == EventType.Repaint)
                    style.Draw(position, content, id);
                else if (position.Contains(e.mousePosition))
                    GUIUtility.mouseUsed = true;
            }
            GUIClip.Push(position, Vector2.zero, Vector2.zero, false);
        }

        public static void EndGroup()
        {
            GUIClip.Pop();
        }

        // ---- windows ----

        // The window pass's layout: each window function runs in its own
        // layout pass, and the script's layout survives the windows'.
        static partial void SelectWindowLayoutIDList(int windowID)
        {
            GUILayoutUtility.SelectCache(windowID, true);
        }

        static partial void BeginWindowLayout(int windowID, GUIStyle style, bool forceRect, float width, float height)
        {
            if (forceRect)
                GUILayoutUtility.BeginWindowPass(windowID, style,
                    new LayoutParam[] { AutoLayout.ParamFixedWidth(width), AutoLayout.ParamFixedHeight(height) });
            else
                GUILayoutUtility.BeginWindowPass(windowID, style, null);
        }

        static partial void LayoutWindow()
        {
            GUILayoutUtility.RunLayout();
        }

        static partial void SaveLayoutAroundWindows(ref object saved)
        {
            saved = new GUILayoutUtility.LayoutCache(GUILayoutUtility.current);
        }

        static partial void RestoreLayoutAroundWindows(object saved)
        {
            GUILayoutUtility.current.CopyFrom((GUILayoutUtility.LayoutCache)saved);
        }
    }
}
