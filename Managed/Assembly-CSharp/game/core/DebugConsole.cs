using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using KorvaEngine;

// The game's in-game log: a scene component that shows log lines in a label,
// keeps the last 100 display lines, scrolls with a scroll bar and runs a few
// typed commands. Without a console object in the scene a log call costs one
// lookup and nothing is kept. Lines never go to the engine's log, so nothing
// a script logs here leaves the device.
//
// A logged line is held, not laid out: the label is set from the held lines
// once in a frame while it is shown, and when asked (Flush). A burst of lines
// in one frame thus costs one layout of the label, and a hidden console lays
// nothing out; what the label shows is what setting and trimming it line by
// line gives.
public class DebugConsole : MonoBehaviour
{
    public const string ObjectName = "LogWindow";
    public const string Separator = ": ";
    public const string ColourA = "[ffcc00]";
    public const string ColourB = "[ff6060]";
    public const string ColourEnd = "[-]";
    public const int MaxLines = 100;
    // The label's top edge in its parent's space: a scrolled label moves up
    // by the share of its height that lies below the window.
    public const double WindowHeight = 406.0;

    public const string HideCommand = "hide";
    public const string ShowCommand = "show";
    public const string ClearCommand = "clear";
    public const string LevelCommand = "level";
    public const string QuitCommand = "quit";
    public const string EchoPrefix = "[80ff80]command > ";
    public const string ErrorPrefix = "[ff4040]error: ";
    public const string MissingLevelText = "missing level argument";
    public const string BadLevelText = "level not found";

    public UITextWidget label;
    public UITextEntry input;
    public UIScrollBar scrollBar;
    public Component panel;
    public int lastLevel;

    static DebugConsole instance;
    static bool lookedUp;
    static List<string> pending = new List<string>();

    // The lines appended since the label was last set, oldest first, no more
    // than the trim could keep of them; `heldCounted` of them hold a display
    // line, and `heldReplaces` is set when older ones were let go, since then
    // nothing of the label's text survives the trim either.
    [NonSerialized] Queue<string> held = new Queue<string>();
    [NonSerialized] int heldCounted;
    [NonSerialized] bool heldReplaces;

    public static DebugConsole Instance()
    {
        if (lookedUp)
            return instance;
        if (instance != null)
            return instance;
        instance = (DebugConsole)FindObjectOfType(typeof(DebugConsole));
        lookedUp = true;
        if (instance == null)
            return null;
        instance.gameObject.name = ObjectName;
        DontDestroyOnLoad(instance.gameObject);
        return instance;
    }

    public static void Log(object message)
    {
        if (Instance() == null)
            return;
        Emit(Stamp() + Separator + (message != null ? message.ToString() : "") + "\n");
    }

    public static void LogTimed(string message) { LogColoured(ColourA, message); }

    public static void LogTimedAlt(string message) { LogColoured(ColourB, message); }

    static void LogColoured(string colour, string message)
    {
        if (Instance() == null)
            return;
        Emit(colour + Stamp() + Separator + (message ?? "") + ColourEnd + "\n");
    }

    static string Stamp() { return DateTime.Now.ToString(TimeFormat.ClockFormat, CultureInfo.InvariantCulture); }

    static void Emit(string line)
    {
        DebugConsole console = Instance();
        if (console == null)
            return;
        if (console.label != null)
            console.Append(line);
        else if (pending != null)
            pending.Add(line);
    }

    // Adds one finished line; the label shows it from its next setting.
    public void Append(string line)
    {
        line = line ?? "";
        held.Enqueue(line);
        if (HasDisplayLine(line))
            ++heldCounted;
        // When the lines after the oldest held one make a full console on
        // their own, the trim would cut the oldest and all before it.
        while (heldCounted - (HasDisplayLine(held.Peek()) ? 1 : 0) >= MaxLines)
        {
            if (HasDisplayLine(held.Dequeue()))
                --heldCounted;
            heldReplaces = true;
        }
    }

    // Whether a line holds a display line of its own: a character that is no
    // line break once the label has turned its escapes into breaks.
    static bool HasDisplayLine(string line)
    {
        for (int i = 0; i < line.Length; ++i)
        {
            char c = line[i];
            if (c == '\\' && i + 1 < line.Length && line[i + 1] == 'n')
                ++i;
            else if (c != '\n')
                return true;
        }
        return false;
    }

    // Sets the label to its text followed by the held lines and trims it to
    // the last display lines, as appending them one at a time would. Without
    // a label the held lines are dropped.
    public void Flush()
    {
        if (held.Count == 0 && !heldReplaces)
            return;
        if (label != null)
        {
            StringBuilder text = new StringBuilder();
            if (!heldReplaces)
                text.Append(label.Text);
            foreach (string line in held)
                text.Append(line);
            label.SetText(text.ToString());
            label.SetText(TrimToLines(label.Text, label.GetLayoutText(), MaxLines));
        }
        DropHeld();
    }

    void DropHeld()
    {
        held.Clear();
        heldCounted = 0;
        heldReplaces = false;
    }

    bool Shown() { return label != null && label.gameObject.activeInHierarchy; }

    // The text without its oldest display lines beyond `max` (display lines
    // are the non-empty pieces of the laid-out text, so a wrapped line counts
    // as several), without leading white space.
    // Every setting of the label lays it out and comes here, so the display
    // lines are counted in place, a line break to the next (the runtime's
    // search for a character is far quicker than a loop over the text), and
    // only the ones that go are cut out of the laid-out text; the text is cut
    // once, after the last of them.
    public static string TrimToLines(string text, string laidOut, int max)
    {
        laidOut = laidOut ?? "";
        int count = 0;
        for (int i = 0; i < laidOut.Length;)
        {
            int end = laidOut.IndexOf('\n', i);
            if (end < 0)
                end = laidOut.Length;
            if (end > i)
                ++count;
            i = end + 1;
        }
        int from = 0, piece = 0;
        for (int removed = 0; removed < count - max; ++removed)
        {
            while (laidOut[piece] == '\n')
                ++piece;
            int end = laidOut.IndexOf('\n', piece);
            if (end < 0)
                end = laidOut.Length;
            string line = laidOut.Substring(piece, end - piece);
            piece = end;
            int at = text.IndexOf(line, from, StringComparison.Ordinal);
            if (at >= 0)
                from = at + line.Length;
        }
        return (from > 0 ? text.Substring(from) : text).TrimStart();
    }

    void Awake()
    {
        lookedUp = false;
        if (Instance() != this)
            DestroyImmediate(gameObject);
    }

    void Start()
    {
        if (pending == null)
            return;
        List<string> lines = pending;
        pending = null;
        if (label != null)
            foreach (string line in lines)
                Append(line);
    }

    void Update()
    {
        if (held.Count > 0 && Shown())
            Flush();
        if (label == null || scrollBar == null)
            return;
        double h = label.GetUnitSize().y;
        double s = label.transform.localScale.y;
        double v = scrollBar.GetValue();
        label.transform.localPosition = new Vector3(0f, (float)((WindowHeight - h * s) * v), 0f);
    }

    // Lines logged after the frame's updates (by coroutines and later
    // updates) are set at the frame's end, not a frame later.
    void LateUpdate()
    {
        if (held.Count > 0 && Shown())
            Flush();
    }

    // Called by the command entry when the user submits the typed text.
    public void RunCommand()
    {
        string typed = input != null ? input.GetText() : null;
        if (string.IsNullOrEmpty(typed))
            return;
        string[] words = typed.Split((char[])null, StringSplitOptions.RemoveEmptyEntries);
        if (words.Length == 0)
            return;
        string error = null;
        bool known = true;
        switch (words[0])
        {
        case HideCommand:
            if (panel != null)
                panel.gameObject.SetActive(false);
            break;
        case ShowCommand:
            if (panel != null)
                panel.gameObject.SetActive(true);
            break;
        case ClearCommand:
            DropHeld();
            if (label != null)
                label.SetText("");
            break;
        case LevelCommand:
            int level;
            error = ParseLevel(words, Application.levelCount, out level);
            if (error == null)
            {
                lastLevel = level;
                Application.LoadLevel(level);
            }
            break;
        case QuitCommand:
            Application.Quit();
            break;
        default:
            known = false;
            break;
        }
        Log(known ? EchoPrefix + typed + ColourEnd : typed);
        if (error != null)
            Log(ErrorPrefix + error + ColourEnd);
        input.SetText("");
    }

    // The level index of a level command, or the error text. A negative
    // number is refused like one past the build's levels.
    public static string ParseLevel(string[] words, int levelCount, out int level)
    {
        level = 0;
        if (words.Length < 2)
            return MissingLevelText;
        if (!int.TryParse(words[1], NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out level) ||
            level < 0 || level >= levelCount)
            return BadLevelText;
        return null;
    }
}

// A debugging row of three buttons, each sending one server request and
// logging whether it succeeded.
public class RequestTestPanel : MonoBehaviour
{
    static readonly string[] s_Captions = { "Req1", "Req2", "Req3" };
    static readonly string[] s_Values = { "one1", "two2", "thr3" };

    void OnGUI()
    {
        AutoLayout.OpenRow();
        for (int i = 0; i < s_Captions.Length; ++i)
            if (AutoLayout.PlaceButton(s_Captions[i]))
                Send(i);
        AutoLayout.CloseRow();
    }

    static void Send(int button)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.DebugCase, s_Values[button]);
        HttpRequester.Instance().Send(ProtocolNames.Paths.DebugRequest, form,
                                      answer => DebugConsole.Log(answer.IsSuccess().ToString()));
    }
}

// A debugging button that loads the effect named in the scene and places it
// at the origin under the screens' UI camera.
public class TestEffect : MonoBehaviour
{
    public const string Caption = "Effect";

    public string effectName;

    void OnGUI()
    {
        if (AutoLayout.PlaceButton(Caption))
            Load();
    }

    public void Load() { Effect.LoadByName(effectName, Place); }

    // A failed load places nothing (logged); so does a stack without its camera.
    public static void Place(Effect effect)
    {
        UICamera camera = ScreenStack.Instance().uiCamera;
        if (effect == null || camera == null)
        {
            DebugConsole.LogTimedAlt(effect == null ? "TestEffect: the effect did not load" : "TestEffect: no UI camera");
            return;
        }
        effect.transform.parent = camera.transform;
        effect.transform.localPosition = Vector3.zero;
    }
}
