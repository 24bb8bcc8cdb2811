using System.Globalization;
using KorvaEngine;

namespace KorvaTests
{
    // A script that declares GUI windows in OnGUI. Its GUI depth and the
    // windows it declares depend on its mode; each window function traces the
    // event it sees as "w<id>:<event>", uses a press inside its own area
    // ("hit<id>") and, in the drag mode, drags its window by the whole area.
    public class WindowScript : MonoBehaviour
    {
        static string s_Mode = "pair";
        public static string s_Command = "";
        static Rect[] s_Rects = new Rect[8];

        public string mode;

        public static void SetMode(string value)
        {
            s_Mode = value;
            s_Rects[1] = new Rect(0f, 0f, 100f, 100f);
            s_Rects[2] = new Rect(50f, 50f, 100f, 100f);
            s_Rects[3] = new Rect(300f, 300f, 60f, 60f);
            s_Rects[4] = new Rect(400f, 0f, 100f, 100f);
            s_Rects[5] = new Rect(520f, 0f, 100f, 100f);
        }

        // One window call to make in the next GUI pass ("front:1", "back:2",
        // "focus:1", "unfocus").
        public static void Command(string value) { s_Command = value; }

        public static string RectOf(int id)
        {
            Rect r = s_Rects[id];
            return r.x.ToString(CultureInfo.InvariantCulture) + "," + r.y.ToString(CultureInfo.InvariantCulture);
        }

        void Awake()
        {
            mode = s_Mode;
        }

        void Window(int id)
        {
            Event e = Event.current;
            if (mode == "tab")
            {
                // Two controls that take the keyboard; a repaint names the one
                // holding it.
                int first = GUIUtility.GetControlID(FocusType.Keyboard);
                int second = GUIUtility.GetControlID(FocusType.Keyboard);
                int held = GUIUtility.keyboardControl;
                if (e.type == EventType.Repaint && (held == first || held == second))
                    Trace.Add("focus" + id + (held == first ? "a" : "b"));
                return;
            }
            Trace.Add("w" + id + ":" + e.type);
            if (mode != "drag" && e.type == EventType.MouseDown && new Rect(0f, 0f, s_Rects[id].width, s_Rects[id].height).Contains(e.mousePosition))
            {
                Trace.Add("hit" + id);
                e.Use();
            }
            if (mode == "drag")
                GUI.DragWindow();
        }

        void Declare(int id)
        {
            s_Rects[id] = GUI.Window(id, s_Rects[id], Window, "window " + id);
        }

        void OnGUI()
        {
            if (Event.current == null)
                return;
            EventType type = Event.current.type;
            bool ranked = mode == "front" || mode == "behind";
            if (type == EventType.MouseDown || type == EventType.Used || (ranked && type == EventType.Repaint))
                Trace.Add("script" + (ranked ? mode : "") + ":" + type);
            if (Event.current.type != EventType.Layout && s_Command.Length > 0)
            {
                string command = s_Command;
                s_Command = "";
                string[] parts = command.Split(':');
                int id = parts.Length > 1 ? int.Parse(parts[1], CultureInfo.InvariantCulture) : 0;
                switch (parts[0])
                {
                    case "front": GUI.BringWindowToFront(id); break;
                    case "back": GUI.BringWindowToBack(id); break;
                    case "focus": GUI.FocusWindow(id); break;
                    case "unfocus": GUI.UnfocusWindow(); break;
                }
            }
            switch (mode)
            {
                case "pair":
                case "drag":
                case "tab":
                    Declare(1);
                    Declare(2);
                    break;
                case "modal":
                    Declare(1);
                    s_Rects[3] = GUI.ModalWindow(3, s_Rects[3], Window, "modal");
                    break;
                case "front":
                    // A script drawn in front of the others (GUI depth -5).
                    GUI.depth = -5;
                    Declare(4);
                    break;
                case "behind":
                    GUI.depth = 5;
                    Declare(5);
                    break;
            }
        }
    }
}
