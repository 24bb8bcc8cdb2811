using System;
using System.Collections.Generic;
using System.Text;
using KorvaEngine;

namespace KorvaTests
{
    // Runs text editor operations on a text and answers with the result as
    // "text|cursor,anchor|returns|clipboard".
    public static class TextEditorProbes
    {
        // Steps, separated by ";": an operation name (TextEditor.TextEditOp),
        // "key:<key string>" for a key event, "word" and "paragraph" for the
        // double-click selections, "password" to make it a password field,
        // "clip:<text>" to put text on the clipboard, "backup" and "undo".
        public static string Apply(string text, int cursor, int anchor, string steps)
        {
            TextEditor editor = new TextEditor();
            // An id that never has the keyboard focus.
            editor.controlID = -1;
            editor.content.text = text;
            editor.cursor = cursor;
            editor.anchor = anchor;
            StringBuilder returns = new StringBuilder();
            foreach (string step in steps.Split(';'))
            {
                if (step.StartsWith("key:"))
                    returns.Append(editor.HandleKeyEvent(Event.FromKeyString(step.Substring(4))) ? 'T' : 'F');
                else if (step.StartsWith("clip:"))
                    GUIUtility.systemCopyBuffer = step.Substring(5);
                else if (step == "word")
                    editor.SelectCurrentWord();
                else if (step == "paragraph")
                    editor.SelectCurrentParagraph();
                else if (step == "password")
                    editor.isPasswordField = true;
                else if (step == "backup")
                    editor.SaveBackup();
                else if (step == "undo")
                    editor.Undo();
                else if (step == "selected")
                    returns.Append('[').Append(editor.SelectedText).Append(']');
                else
                {
                    TextEditor.TextEditOp op = (TextEditor.TextEditOp)Enum.Parse(typeof(TextEditor.TextEditOp), step);
                    returns.Append(editor.PerformOperation(op) ? 'T' : 'F');
                }
            }
            return editor.content.text + "|" + editor.cursor + "," + editor.anchor + "|" + returns + "|" +
                   GUIUtility.systemCopyBuffer;
        }

        // Runs every implemented operation, and the selection calls a script
        // makes directly, on a text whose cursor and anchor a script has put
        // outside it (before the start, one past the end, far past it) or
        // inside it, in every combination. Answers one line per call that
        // raised or left an index outside the text; empty when every call
        // kept to the text.
        public static string OutOfRangeIndices(string text)
        {
            int[] indices = { -1, -5, text.Length + 1, 100, Math.Min(2, text.Length) };
            List<KeyValuePair<string, Action<TextEditor>>> calls = new List<KeyValuePair<string, Action<TextEditor>>>();
            foreach (TextEditor.TextEditOp op in Enum.GetValues(typeof(TextEditor.TextEditOp)))
            {
                int code = (int)op;
                if (code == 8 || code == 9 || code == 24 || code == 25 || code > 45)
                    continue;
                TextEditor.TextEditOp each = op;
                calls.Add(new KeyValuePair<string, Action<TextEditor>>(op.ToString(), e => e.PerformOperation(each)));
            }
            calls.Add(new KeyValuePair<string, Action<TextEditor>>("SelectedText", e => { string unused = e.SelectedText; }));
            calls.Add(new KeyValuePair<string, Action<TextEditor>>("DeleteSelection", e => e.DeleteSelection()));
            calls.Add(new KeyValuePair<string, Action<TextEditor>>("ReplaceSelection", e => e.ReplaceSelection("xy")));
            calls.Add(new KeyValuePair<string, Action<TextEditor>>("Insert", e => e.Insert('z')));
            StringBuilder faults = new StringBuilder();
            foreach (KeyValuePair<string, Action<TextEditor>> call in calls)
            {
                foreach (int cursor in indices)
                {
                    foreach (int anchor in indices)
                    {
                        TextEditor editor = new TextEditor();
                        editor.controlID = -1;
                        editor.content.text = text;
                        editor.cursor = cursor;
                        editor.anchor = anchor;
                        GUIUtility.systemCopyBuffer = "xy";
                        string outcome = Outcome.TypeOf(() => call.Value(editor));
                        int length = editor.content.text.Length;
                        if (outcome != "none")
                            faults.Append(call.Key).Append(' ').Append(cursor).Append(',').Append(anchor).Append(": ")
                                .Append(outcome).Append('\n');
                        else if (call.Key != "SelectedText" && (editor.cursor < 0 || editor.cursor > length ||
                                                                editor.anchor < 0 || editor.anchor > length))
                            faults.Append(call.Key).Append(' ').Append(cursor).Append(',').Append(anchor).Append(": left ")
                                .Append(editor.cursor).Append(',').Append(editor.anchor).Append('\n');
                    }
                }
            }
            return faults.ToString();
        }

        // A key event whose caps-lock bit is set still finds its binding, and
        // keeps the bit afterwards.
        public static string CapsLockKey()
        {
            TextEditor editor = new TextEditor();
            editor.content.text = "abc";
            editor.cursor = editor.anchor = 3;
            Event e = Event.FromKeyString("left");
            e.modifiers = e.modifiers | EventModifiers.CapsLock;
            bool handled = editor.HandleKeyEvent(e);
            return handled + "," + editor.cursor + "," + ((e.modifiers & EventModifiers.CapsLock) != 0);
        }

        // A new editor's state, and the focus rules for a control id that has
        // the keyboard focus or loses it.
        public static string Defaults()
        {
            TextEditor editor = new TextEditor();
            return (editor.content != null && editor.content.text == "") + "," + (editor.style == GUIStyle.none) +
                   "," + editor.alternateCursor + "," + editor.scrollOffset.x + "," + editor.scrollOffset.y;
        }
    }
}

namespace KorvaTests
{
    // A text field and a password field with their own plain styles; each
    // key press and repaint traces "<event>:<text>:<password>:<changed>".
    public class TextFieldScript : KorvaEngine.MonoBehaviour
    {
        public static string text = "";
        public static string password = "";
        public static int maxLength = -1;
        static KorvaEngine.GUIStyle s_Style;

        public static void Reset(string newText, string newPassword, int newMaxLength)
        {
            text = newText;
            password = newPassword;
            maxLength = newMaxLength;
            KorvaEngine.GUIUtility.systemCopyBuffer = "";
        }

        void OnGUI()
        {
            // The first call, which makes the script known to the GUI, has no event.
            if (KorvaEngine.Event.current == null)
                return;
            if (s_Style == null)
                s_Style = new KorvaEngine.GUIStyle();
            KorvaEngine.EventType type = KorvaEngine.Event.current.type;
            text = KorvaEngine.GUI.TextField(new KorvaEngine.Rect(0, 0, 200, 20), text, maxLength);
            password = KorvaEngine.GUI.PasswordField(new KorvaEngine.Rect(0, 40, 200, 20), password, '*', s_Style);
            if (type == KorvaEngine.EventType.KeyDown || type == KorvaEngine.EventType.Repaint)
                Trace.Add(type + ":" + text + ":" + password + ":" + KorvaEngine.GUI.changed + ":" +
                          (KorvaEngine.Event.current.type == KorvaEngine.EventType.Used ? "used" : "unused"));
        }
    }
}

namespace KorvaTests
{
    // The layout forms of the text entries, in one style of their own; their
    // editors tell which ones edit several lines.
    public class LayoutTextEntries : KorvaEngine.MonoBehaviour
    {
        static KorvaEngine.GUIStyle s_Style;
        static int s_FirstID;

        void OnGUI()
        {
            if (KorvaEngine.Event.current == null)
                return;
            if (s_Style == null)
                s_Style = new KorvaEngine.GUIStyle();
            KorvaEngine.GUIStyle s = s_Style;
            // The fields take the ids after this one.
            s_FirstID = KorvaEngine.GUIUtility.GetControlID(KorvaEngine.FocusType.Passive);
            KorvaEngine.AutoLayout.PlaceTextLine("a");
            KorvaEngine.AutoLayout.PlaceTextLine("a", 5);
            KorvaEngine.AutoLayout.PlaceTextLine("a", s);
            KorvaEngine.AutoLayout.PlaceTextLine("a", 5, s);
            KorvaEngine.AutoLayout.PlaceTextBlock("a");
            KorvaEngine.AutoLayout.PlaceTextBlock("a", 5);
            KorvaEngine.AutoLayout.PlaceTextBlock("a", s);
            KorvaEngine.AutoLayout.PlaceTextBlock("a", 5, s);
            string masked = KorvaEngine.AutoLayout.PlaceMaskedText("pw", '*', s);
            if (KorvaEngine.Event.current.type == KorvaEngine.EventType.Repaint)
                Trace.Add(masked);
        }

        // "M" or "S" per text editor of this script's fields, in control-id
        // order, and "P" for the password field.
        public static string Flags()
        {
            System.Type cache = typeof(KorvaEngine.GUI).Assembly.GetType("KorvaEngine.ControlStateCache");
            System.Collections.IDictionary store = (System.Collections.IDictionary)cache.GetField(
                "s_StateCache", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static)
                .GetValue(null);
            KorvaEngine.TextEditor[] editors = new KorvaEngine.TextEditor[9];
            foreach (object value in store.Values)
            {
                KorvaEngine.TextEditor editor = value as KorvaEngine.TextEditor;
                if (editor == null || editor.controlID <= s_FirstID || editor.controlID > s_FirstID + 9)
                    continue;
                editors[editor.controlID - s_FirstID - 1] = editor;
            }
            System.Text.StringBuilder flags = new System.Text.StringBuilder();
            foreach (KorvaEngine.TextEditor editor in editors)
                flags.Append(editor == null ? "-" : editor.isPasswordField ? "P" : editor.multiline ? "M" : "S");
            return flags.ToString();
        }
    }
}

namespace KorvaTests
{
    // Moves that measure the text with a real font, in a field that does
    // not start at the left edge.
    public static class TextEditorLayoutProbes
    {
        public static string VerticalMoves(KorvaEngine.Font font)
        {
            KorvaEngine.GUIStyle style = new KorvaEngine.GUIStyle();
            style.font = font;
            KorvaEngine.TextEditor editor = new KorvaEngine.TextEditor();
            editor.controlID = -1;
            editor.style = style;
            editor.multiline = true;
            editor.position = new KorvaEngine.Rect(100, 0, 300, 200);
            editor.content.text = "abc\nabc\nabc";
            editor.cursor = editor.anchor = 2;
            System.Text.StringBuilder trace = new System.Text.StringBuilder();
            Step(editor, "MoveDown", trace);
            // Drawing measures the cursor inside the field's own area; the
            // next vertical move keeps its column all the same.
            editor.DrawCursor(editor.content.text);
            Step(editor, "MoveDown", trace);
            Step(editor, "MoveUp", trace);
            Step(editor, "SelectUp", trace);
            Step(editor, "MoveGraphicalLineEnd", trace);
            Step(editor, "MoveGraphicalLineStart", trace);
            return trace.ToString().TrimEnd();
        }

        static void Step(KorvaEngine.TextEditor editor, string name, System.Text.StringBuilder trace)
        {
            editor.PerformOperation(
                (KorvaEngine.TextEditor.TextEditOp)System.Enum.Parse(typeof(KorvaEngine.TextEditor.TextEditOp), name));
            trace.Append(name).Append('=').Append(editor.cursor).Append(',').Append(editor.anchor).Append(' ');
        }
    }
}
