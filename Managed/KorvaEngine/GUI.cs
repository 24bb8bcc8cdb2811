using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace KorvaEngine
{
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
}
