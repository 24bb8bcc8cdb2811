using System;

namespace KorvaEngine
{
    // Thrown to leave a script's OnGUI early; the end of the GUI call takes
    // it without logging.
    public sealed class ExitGUIException : Exception
    {
    }

    // The managed side of each script behaviour's OnGUI call: the engine
    // calls BeginGUI before OnGUI and EndGUI, or EndGUIFromException when it
    // threw, after it. The controls, layout and skins that these also drive
    // come with the immediate-mode GUI.
    public static class GUIUtility
    {
        internal static int s_SkinMode;
        internal static int s_OriginalID;

        internal static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            s_SkinMode = skinMode;
            s_OriginalID = instanceID;
        }

        internal static void EndGUI(int layoutType)
        {
        }

        // Whether the exception was the early exit of a GUI call (then it is
        // not logged); a call through the runtime arrives wrapped.
        internal static bool EndGUIFromException(Exception exception)
        {
            if (exception == null)
                return false;
            return exception is ExitGUIException || exception.InnerException is ExitGUIException;
        }
    }
}
