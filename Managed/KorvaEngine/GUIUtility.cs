using System;
using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // Thrown to leave a script's OnGUI early; the end of the GUI call takes
    // it without logging.
    public sealed class ExitGUIException : Exception
    {
    }

    // How a control takes part in keyboard focus.
    public enum FocusType
    {
        Native = 0,
        Keyboard = 1,
        Passive = 2
    }

    // Control ids, hot and keyboard control, per-control state objects and
    // the managed side of each script behaviour's OnGUI call: the engine
    // calls BeginGUI before OnGUI and EndGUI, or EndGUIFromException when it
    // threw, after it.
    public static partial class GUIUtility
    {
        internal static int s_SkinMode;
        internal static int s_OriginalID;

        // Automatic layout hooks, filled in by the layout code: begin the
        // layout of a behaviour's GUI call, run the layout calculation of a
        // layout event (type 1, or 2 for an editor window), and select a
        // behaviour's layout id list again at the end of its GUI call.
        static partial void BeginGUILayout(int instanceID);
        static partial void LayoutGUI(int layoutType);
        static partial void SelectGUILayoutIDList(int instanceID);

        public static int GetControlID(FocusType focus)
        {
            return GetControlID(0, focus);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetControlID(int hint, FocusType focus);

        public static int GetControlID(GUIContent contents, FocusType focus)
        {
            return GetControlID(contents.hash, focus);
        }

        public static int GetControlID(FocusType focus, Rect position)
        {
            return Internal_GetNextControlID2(0, focus, position);
        }

        public static int GetControlID(int hint, FocusType focus, Rect position)
        {
            return Internal_GetNextControlID2(hint, focus, position);
        }

        public static int GetControlID(GUIContent contents, FocusType focus, Rect position)
        {
            return Internal_GetNextControlID2(contents.hash, focus, position);
        }

        private static int Internal_GetNextControlID2(int hint, FocusType focusType, Rect rect)
        {
            return INTERNAL_CALL_Internal_GetNextControlID2(hint, focusType, ref rect);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_Internal_GetNextControlID2(int hint, FocusType focusType, ref Rect rect);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetPermanentControlID();

        // The control that holds the mouse (0: none).
        public static int hotControl
        {
            get { return Internal_GetHotControl(); }
            set { Internal_SetHotControl(value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetHotControl();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetHotControl(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void UpdateUndoName();

        public static extern int keyboardControl
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDidGUIWindowsEatLastEvent(bool value);

        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern GUISkin Internal_GetDefaultSkin(int skinMode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object Internal_GetBuiltinSkin(int skin);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ExitGUI();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetGUIDepth();

        internal static extern bool mouseUsed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool hasModalWindow { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        internal static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static object GetStateObject(Type t, int controlID)
        {
            return ControlStateCache.GetStateObject(t, controlID);
        }

        public static object QueryStateObject(Type t, int controlID)
        {
            return ControlStateCache.QueryStateObject(t, controlID);
        }

        public static void ExitGUI()
        {
            throw new ExitGUIException();
        }

        internal static GUISkin GetDefaultSkin()
        {
            return Internal_GetDefaultSkin(s_SkinMode);
        }

        internal static GUISkin GetBuiltinSkin(int skin)
        {
            return Internal_GetBuiltinSkin(skin) as GUISkin;
        }

        // Every GUI call starts here: outside a GUI pass there is no event,
        // no skin and no clip stack to work with.
        internal static void CheckOnGUI()
        {
            if (Internal_GetGUIDepth() <= 0)
                throw new ArgumentException("You can only call GUI functions from inside OnGUI.");
        }

        internal static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            s_SkinMode = skinMode;
            s_OriginalID = instanceID;
            GUI.skin = null;
            if (useGUILayout != 0)
                BeginGUILayout(instanceID);
            GUI.changed = false;
        }

        internal static void EndGUI(int layoutType)
        {
            try
            {
                Event e = Event.current;
                if (e != null && e.type == EventType.Layout && layoutType != 0)
                    LayoutGUI(layoutType);
                SelectGUILayoutIDList(s_OriginalID);
                GUIContent.ClearTemporaryContents();
            }
            finally
            {
                Internal_ExitGUI();
            }
        }

        // Whether the exception was the early exit of a GUI call (then it is
        // not logged); a call through the runtime arrives wrapped.
        internal static bool EndGUIFromException(Exception exception)
        {
            if (exception == null)
                return false;
            if (!(exception is ExitGUIException) && !(exception.InnerException is ExitGUIException))
                return false;
            Internal_ExitGUI();
            return true;
        }

        public static Vector2 GUIToScreenPoint(Vector2 guiPoint)
        {
            return GUIClip.Unclip(guiPoint);
        }

        internal static Rect GUIToScreenRect(Rect guiRect)
        {
            Vector2 p = GUIToScreenPoint(new Vector2(guiRect.x, guiRect.y));
            guiRect.x = p.x;
            guiRect.y = p.y;
            return guiRect;
        }

        public static Vector2 ScreenToGUIPoint(Vector2 screenPoint)
        {
            return GUIClip.Clip(screenPoint);
        }

        internal static Rect ScreenToGUIRect(Rect screenRect)
        {
            Vector2 p = ScreenToGUIPoint(new Vector2(screenRect.x, screenRect.y));
            screenRect.x = p.x;
            screenRect.y = p.y;
            return screenRect;
        }

        // Rotates the GUI about a pivot given in the untransformed GUI.
        public static void RotateAroundPivot(float angle, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.matrix;
            GUI.matrix = Matrix4x4.identity;
            Vector2 p = GUIClip.Unclip(pivotPoint);
            Matrix4x4 pivot = Matrix4x4.TRS(p, Quaternion.Euler(0, 0, angle), Vector3.one) *
                              Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one);
            GUI.matrix = pivot * m;
        }

        // Scales the GUI about a pivot given in the current GUI.
        public static void ScaleAroundPivot(Vector2 scale, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.matrix;
            Vector2 p = GUIClip.Unclip(pivotPoint);
            Matrix4x4 pivot = Matrix4x4.TRS(p, Quaternion.identity, new Vector3(scale.x, scale.y, 1)) *
                              Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one);
            GUI.matrix = pivot * m;
        }
    }
}
