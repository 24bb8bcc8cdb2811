using System;
using System.Collections.Generic;

namespace KorvaEngine
{
    // The editing engine behind the GUI's text fields: the edited text, the
    // cursor and the selection (the range between cursor and anchor), moves by
    // characters, words, lines and paragraphs, edits, the system clipboard,
    // the key table that maps keyboard events to operations, mouse selection
    // with word and paragraph snapping, and the scroll that keeps the cursor
    // in view while drawing.
    public class TextEditor
    {
        public enum TextEditOp
        {
            MoveLeft = 0,
            MoveRight = 1,
            MoveUp = 2,
            MoveDown = 3,
            MoveLineStart = 4,
            MoveLineEnd = 5,
            MoveTextStart = 6,
            MoveTextEnd = 7,
            MovePageUp = 8,
            MovePageDown = 9,
            MoveGraphicalLineStart = 10,
            MoveGraphicalLineEnd = 11,
            MoveWordLeft = 12,
            MoveWordRight = 13,
            MoveParagraphForward = 14,
            MoveParagraphBackward = 15,
            MoveToStartOfNextWord = 16,
            MoveToEndOfPreviousWord = 17,
            SelectLeft = 18,
            SelectRight = 19,
            SelectUp = 20,
            SelectDown = 21,
            SelectTextStart = 22,
            SelectTextEnd = 23,
            SelectPageUp = 24,
            SelectPageDown = 25,
            ExpandSelectGraphicalLineStart = 26,
            ExpandSelectGraphicalLineEnd = 27,
            SelectGraphicalLineStart = 28,
            SelectGraphicalLineEnd = 29,
            SelectWordLeft = 30,
            SelectWordRight = 31,
            SelectToEndOfPreviousWord = 32,
            SelectToStartOfNextWord = 33,
            SelectParagraphBackward = 34,
            SelectParagraphForward = 35,
            Delete = 36,
            Backspace = 37,
            DeleteWordBack = 38,
            DeleteWordForward = 39,
            DeleteLineBack = 40,
            Cut = 41,
            Copy = 42,
            Paste = 43,
            SelectAll = 44,
            SelectNone = 45,
            ScrollStart = 46,
            ScrollEnd = 47,
            ScrollPageUp = 48,
            ScrollPageDown = 49
        }

        // What a drag after a double click extends the selection by.
        public enum DoubleClickSnapping : byte
        {
            Words = 0,
            Paragraphs = 1
        }

        // Fifteen characters put before the name of an operation that has no
        // implementation.
        internal const string kUnimplementedPrefix = "Unimplemented: ";

        // Character classes of the word and classification moves.
        const int kWordClass = 0;
        const int kOtherClass = 1;
        const int kSpaceClass = 3;

#pragma warning disable 169
        private object m_Reserved;
#pragma warning restore 169
        public GUIContent content;
        public GUIStyle style;
        private string m_BackupText;
        public int cursor;
        public int anchor;
        public int controlID;
        public Rect position;
        public bool multiline;
        public bool keepHorizontalPosition;
        public bool isPasswordField;
        internal bool hasFocus;
        public Vector2 scrollOffset;
        public Vector2 graphicalCursorPosition;
        public Vector2 graphicalAnchorPosition;
        private bool m_DragSelectsWords;
        private int m_DragStartIndex;
        private DoubleClickSnapping m_DoubleClickSnapping;
        private bool m_JustSelected;
        private int m_AlternateCursor;
        private int m_BackupCursor;
        private int m_BackupAnchor;

        // The on-screen keyboard a text field opened for this editor; kept
        // across events until its done flag is seen.
        public TouchScreenKeyboard keyboardOnScreen;

        private static Dictionary<Event, TextEditOp> s_Keys;

        public TextEditor()
        {
            content = new GUIContent();
            style = GUIStyle.none;
            scrollOffset = Vector2.zero;
            m_AlternateCursor = -1;
        }

        string text
        {
            get { return content.text ?? ""; }
            set { content.text = value ?? ""; }
        }

        public int alternateCursor
        {
            get { return m_AlternateCursor; }
            set { m_AlternateCursor = value; }
        }

        public DoubleClickSnapping doubleClickSnapping
        {
            get { return m_DoubleClickSnapping; }
        }

        // ---- selection ----

        public bool hasSelection
        {
            get { return cursor != anchor; }
        }

        public string SelectedText
        {
            get
            {
                int length = text.Length;
                int c = Mathf.Clamp(cursor, 0, length);
                int a = Mathf.Clamp(anchor, 0, length);
                if (c == a)
                    return "";
                int low = Math.Min(c, a);
                return text.Substring(low, Math.Max(c, a) - low);
            }
        }

        public bool DeleteSelection()
        {
            ClampIndicesToText();
            if (cursor == anchor)
                return false;
            int low = Math.Min(cursor, anchor);
            int high = Math.Max(cursor, anchor);
            text = text.Remove(low, high - low);
            cursor = anchor = low;
            return true;
        }

        public void ReplaceSelection(string replace)
        {
            DeleteSelection();
            string inserted = replace ?? "";
            int at = Math.Max(Math.Min(cursor, text.Length), 0);
            text = text.Insert(at, inserted);
            cursor = anchor = at + inserted.Length;
        }

        public void Insert(char c)
        {
            ReplaceSelection(c.ToString());
        }

        public bool CanPaste()
        {
            return !string.IsNullOrEmpty(GUIUtility.systemCopyBuffer);
        }

        public void MoveSelectionToAltCursor()
        {
            if (m_AlternateCursor == -1)
                return;
            int target = m_AlternateCursor;
            string moved = SelectedText;
            text = text.Insert(Math.Max(Math.Min(target, text.Length), 0), moved);
            if (target < cursor)
            {
                cursor += moved.Length;
                anchor += moved.Length;
            }
            DeleteSelection();
            cursor = anchor = Mathf.Clamp(target, 0, text.Length);
        }

        public void SelectAll()
        {
            cursor = 0;
            anchor = text.Length;
        }

        public void SelectNone()
        {
            anchor = cursor;
        }

        // ---- undo copy ----

        public void SaveBackup()
        {
            m_BackupText = text;
            m_BackupCursor = cursor;
            m_BackupAnchor = anchor;
        }

        public void Undo()
        {
            text = m_BackupText;
            cursor = m_BackupCursor;
            anchor = m_BackupAnchor;
        }

        // ---- focus ----

        public void OnFocus()
        {
            if (multiline)
                cursor = anchor = 0;
            else
                SelectAll();
            hasFocus = true;
        }

        public void OnLostFocus()
        {
            hasFocus = false;
            scrollOffset = Vector2.zero;
        }

        // Follows the keyboard focus of the owning control, then keeps the
        // indices inside the text, which may have changed from outside.
        public void ClampPos()
        {
            if (hasFocus && controlID != GUIUtility.keyboardControl)
                OnLostFocus();
            if (!hasFocus && controlID == GUIUtility.keyboardControl)
                OnFocus();
            ClampIndicesToText();
            if (m_AlternateCursor > text.Length)
                m_AlternateCursor = text.Length;
        }

        void ClampIndicesToText()
        {
            int length = text.Length;
            cursor = Mathf.Clamp(cursor, 0, length);
            anchor = Mathf.Clamp(anchor, 0, length);
        }

        // ---- keys ----

        public bool HandleKeyEvent(Event e)
        {
            InitKeyActions();
            EventModifiers saved = e.modifiers;
            e.modifiers = saved & ~EventModifiers.CapsLock;
            TextEditOp op;
            bool known = s_Keys.TryGetValue(e, out op);
            if (known)
                PerformOperation(op);
            e.modifiers = saved;
            return known;
        }

        static void MapKey(string key, TextEditOp action)
        {
            s_Keys[Event.FromKeyString(key)] = action;
        }

        // The key texts are written in the key-string syntax: "#" shift,
        // "^" control, "%" command, "&" alt.
        static void InitKeyActions()
        {
            if (s_Keys != null)
                return;
            s_Keys = new Dictionary<Event, TextEditOp>();
            MapKey("left", TextEditOp.MoveLeft);
            MapKey("right", TextEditOp.MoveRight);
            MapKey("up", TextEditOp.MoveUp);
            MapKey("down", TextEditOp.MoveDown);
            MapKey("#left", TextEditOp.SelectLeft);
            MapKey("#right", TextEditOp.SelectRight);
            MapKey("#up", TextEditOp.SelectUp);
            MapKey("#down", TextEditOp.SelectDown);
            MapKey("delete", TextEditOp.Delete);
            MapKey("backspace", TextEditOp.Backspace);
            MapKey("#backspace", TextEditOp.Backspace);
            int platform = Application.platform;
            if (platform == 0 || platform == 1 || platform == 3 || platform == 4)
            {
                MapKey("^left", TextEditOp.MoveGraphicalLineStart);
                MapKey("^right", TextEditOp.MoveGraphicalLineEnd);
                MapKey("&left", TextEditOp.MoveWordLeft);
                MapKey("&right", TextEditOp.MoveWordRight);
                MapKey("&up", TextEditOp.MoveParagraphBackward);
                MapKey("&down", TextEditOp.MoveParagraphForward);
                MapKey("%left", TextEditOp.MoveGraphicalLineStart);
                MapKey("%right", TextEditOp.MoveGraphicalLineEnd);
                MapKey("%up", TextEditOp.MoveTextStart);
                MapKey("%down", TextEditOp.MoveTextEnd);
                MapKey("#home", TextEditOp.SelectTextStart);
                MapKey("#end", TextEditOp.SelectTextEnd);
                MapKey("#^left", TextEditOp.ExpandSelectGraphicalLineStart);
                MapKey("#^right", TextEditOp.ExpandSelectGraphicalLineEnd);
                MapKey("#^up", TextEditOp.SelectParagraphBackward);
                MapKey("#^down", TextEditOp.SelectParagraphForward);
                MapKey("#&left", TextEditOp.SelectWordLeft);
                MapKey("#&right", TextEditOp.SelectWordRight);
                MapKey("#&up", TextEditOp.SelectParagraphBackward);
                MapKey("#&down", TextEditOp.SelectParagraphForward);
                MapKey("#%left", TextEditOp.ExpandSelectGraphicalLineStart);
                MapKey("#%right", TextEditOp.ExpandSelectGraphicalLineEnd);
                MapKey("#%up", TextEditOp.SelectTextStart);
                MapKey("#%down", TextEditOp.SelectTextEnd);
                MapKey("%a", TextEditOp.SelectAll);
                MapKey("%x", TextEditOp.Cut);
                MapKey("%c", TextEditOp.Copy);
                MapKey("%v", TextEditOp.Paste);
                MapKey("^d", TextEditOp.Delete);
                MapKey("^h", TextEditOp.Backspace);
                MapKey("^b", TextEditOp.MoveLeft);
                MapKey("^f", TextEditOp.MoveRight);
                MapKey("^a", TextEditOp.MoveLineStart);
                MapKey("^e", TextEditOp.MoveLineEnd);
                MapKey("&delete", TextEditOp.DeleteWordForward);
                MapKey("&backspace", TextEditOp.DeleteWordBack);
                MapKey("%backspace", TextEditOp.DeleteLineBack);
            }
            else
            {
                MapKey("home", TextEditOp.MoveGraphicalLineStart);
                MapKey("end", TextEditOp.MoveGraphicalLineEnd);
                MapKey("^left", TextEditOp.MoveWordLeft);
                MapKey("^right", TextEditOp.MoveWordRight);
                MapKey("^up", TextEditOp.MoveParagraphBackward);
                MapKey("^down", TextEditOp.MoveParagraphForward);
                MapKey("%left", TextEditOp.MoveToEndOfPreviousWord);
                MapKey("%right", TextEditOp.MoveToStartOfNextWord);
                MapKey("%up", TextEditOp.MoveParagraphBackward);
                MapKey("%down", TextEditOp.MoveParagraphForward);
                MapKey("#^left", TextEditOp.SelectToEndOfPreviousWord);
                MapKey("#^right", TextEditOp.SelectToStartOfNextWord);
                MapKey("#^up", TextEditOp.SelectParagraphBackward);
                MapKey("#^down", TextEditOp.SelectParagraphForward);
                MapKey("#home", TextEditOp.SelectGraphicalLineStart);
                MapKey("#end", TextEditOp.SelectGraphicalLineEnd);
                MapKey("^delete", TextEditOp.DeleteWordForward);
                MapKey("^backspace", TextEditOp.DeleteWordBack);
                MapKey("%backspace", TextEditOp.DeleteLineBack);
                MapKey("^a", TextEditOp.SelectAll);
                MapKey("^x", TextEditOp.Cut);
                MapKey("^c", TextEditOp.Copy);
                MapKey("^v", TextEditOp.Paste);
                MapKey("#delete", TextEditOp.Cut);
                MapKey("^insert", TextEditOp.Copy);
                MapKey("#insert", TextEditOp.Paste);
            }
        }

        // ---- operations ----

        // Runs one operation; true only when an edit changed the text.
        public bool PerformOperation(TextEditOp operation)
        {
            int code = (int)operation;
            if (code < 0 || code >= (int)TextEditOp.ScrollStart || operation == TextEditOp.MovePageUp ||
                operation == TextEditOp.MovePageDown || operation == TextEditOp.SelectPageUp ||
                operation == TextEditOp.SelectPageDown)
            {
                Debug.Log(kUnimplementedPrefix + operation);
                return false;
            }
            // A script may have moved the indices outside the text, or changed
            // the text under them; every operation works on the clamped ones.
            ClampIndicesToText();
            switch (operation)
            {
                case TextEditOp.MoveUp: MoveUp(); return false;
                case TextEditOp.MoveDown: MoveDown(); return false;
                case TextEditOp.SelectUp: SelectUp(); return false;
                case TextEditOp.SelectDown: SelectDown(); return false;
            }
            keepHorizontalPosition = false;
            m_AlternateCursor = -1;
            switch (operation)
            {
                case TextEditOp.MoveLeft: MoveLeft(); break;
                case TextEditOp.MoveRight: MoveRight(); break;
                case TextEditOp.MoveLineStart: MoveLineStart(); break;
                case TextEditOp.MoveLineEnd: MoveLineEnd(); break;
                case TextEditOp.MoveTextStart: cursor = anchor = 0; break;
                case TextEditOp.MoveTextEnd: cursor = anchor = text.Length; break;
                case TextEditOp.MoveGraphicalLineStart: cursor = anchor = GraphicalLineStart(Low); break;
                case TextEditOp.MoveGraphicalLineEnd: cursor = anchor = GraphicalLineEnd(High); break;
                case TextEditOp.MoveWordLeft: cursor = anchor = PreviousWordBoundary(Low); break;
                case TextEditOp.MoveWordRight: cursor = anchor = NextWordBoundary(High); break;
                case TextEditOp.MoveParagraphForward: MoveParagraphForward(); break;
                case TextEditOp.MoveParagraphBackward: MoveParagraphBackward(); break;
                case TextEditOp.MoveToStartOfNextWord:
                    if (hasSelection)
                        MoveRight();
                    else
                        cursor = anchor = EndOfClassification(cursor);
                    break;
                case TextEditOp.MoveToEndOfPreviousWord:
                    if (hasSelection)
                        MoveLeft();
                    else
                        cursor = anchor = StartOfClassification(cursor);
                    break;
                case TextEditOp.SelectLeft: SelectLeft(); break;
                case TextEditOp.SelectRight: SelectRight(); break;
                case TextEditOp.SelectTextStart: cursor = 0; break;
                case TextEditOp.SelectTextEnd: cursor = text.Length; break;
                case TextEditOp.ExpandSelectGraphicalLineStart:
                {
                    int old = cursor;
                    int start = GraphicalLineStart(Low);
                    if (old > anchor)
                        anchor = old;
                    cursor = start;
                    break;
                }
                case TextEditOp.ExpandSelectGraphicalLineEnd:
                {
                    int old = cursor;
                    int end = GraphicalLineEnd(High);
                    if (old < anchor)
                        anchor = old;
                    cursor = end;
                    break;
                }
                case TextEditOp.SelectGraphicalLineStart: cursor = GraphicalLineStart(cursor); break;
                case TextEditOp.SelectGraphicalLineEnd: cursor = GraphicalLineEnd(cursor); break;
                case TextEditOp.SelectWordLeft:
                {
                    int next = PreviousWordBoundary(cursor);
                    if (cursor > anchor && next < anchor)
                        next = anchor;
                    cursor = next;
                    break;
                }
                case TextEditOp.SelectWordRight:
                {
                    int next = NextWordBoundary(cursor);
                    if (cursor < anchor && next > anchor)
                        next = anchor;
                    cursor = next;
                    break;
                }
                case TextEditOp.SelectToEndOfPreviousWord: cursor = StartOfClassification(cursor); break;
                case TextEditOp.SelectToStartOfNextWord: cursor = EndOfClassification(cursor); break;
                case TextEditOp.SelectParagraphBackward: SelectParagraphBackward(); break;
                case TextEditOp.SelectParagraphForward: SelectParagraphForward(); break;
                case TextEditOp.Delete: return Delete();
                case TextEditOp.Backspace: return Backspace();
                case TextEditOp.DeleteWordBack: return DeleteWordBack();
                case TextEditOp.DeleteWordForward: return DeleteWordForward();
                case TextEditOp.DeleteLineBack: return DeleteLineBack();
                case TextEditOp.Cut: return Cut();
                case TextEditOp.Copy: Copy(); break;
                case TextEditOp.Paste: return Paste();
                case TextEditOp.SelectAll: SelectAll(); break;
                case TextEditOp.SelectNone: SelectNone(); break;
            }
            return false;
        }

        int Low { get { return Math.Min(cursor, anchor); } }
        int High { get { return Math.Max(cursor, anchor); } }

        public void MoveLeft()
        {
            if (cursor == anchor)
                cursor = anchor = Math.Max(cursor - 1, 0);
            else
                cursor = anchor = Low;
        }

        public void MoveRight()
        {
            if (cursor == anchor)
            {
                cursor += 1;
                ClampPos();
                anchor = cursor;
            }
            else
            {
                cursor = anchor = High;
            }
        }

        public void MoveUp()
        {
            cursor = anchor = High;
            UpdateGraphicalPositions();
            cursor = anchor = IndexAtPixel(graphicalCursorPosition - new Vector2(0, 1));
            if (cursor <= 0)
                keepHorizontalPosition = false;
        }

        public void MoveDown()
        {
            cursor = anchor = Low;
            UpdateGraphicalPositions();
            cursor = anchor = IndexAtPixel(graphicalCursorPosition + new Vector2(0, style.lineHeight + 5));
            if (cursor >= text.Length)
                keepHorizontalPosition = false;
        }

        public void SelectUp()
        {
            UpdateGraphicalPositions();
            cursor = IndexAtPixel(graphicalCursorPosition - new Vector2(0, 1));
            if (cursor <= 0)
                keepHorizontalPosition = false;
        }

        public void SelectDown()
        {
            UpdateGraphicalPositions();
            cursor = IndexAtPixel(graphicalCursorPosition + new Vector2(0, style.lineHeight + 5));
            if (cursor >= text.Length)
                keepHorizontalPosition = false;
        }

        // The pixel positions of cursor and anchor. While a run of vertical
        // moves keeps the horizontal position, only the line follows the
        // cursor and the column it started in stays.
        void UpdateGraphicalPositions()
        {
            Vector2 c = style.GetCursorPixelPosition(position, content, cursor);
            if (keepHorizontalPosition)
            {
                graphicalCursorPosition.y = c.y;
                return;
            }
            graphicalCursorPosition = c;
            graphicalAnchorPosition = style.GetCursorPixelPosition(position, content, anchor);
            keepHorizontalPosition = true;
        }

        int IndexAtPixel(Vector2 pixel)
        {
            return Mathf.Clamp(style.GetCursorStringIndex(position, content, pixel), 0, text.Length);
        }

        int GraphicalLineStart(int index)
        {
            Vector2 p = style.GetCursorPixelPosition(position, content, index);
            p.x = 0;
            return IndexAtPixel(p);
        }

        int GraphicalLineEnd(int index)
        {
            Vector2 p = style.GetCursorPixelPosition(position, content, index);
            p.x += 5000;
            return IndexAtPixel(p);
        }

        void MoveLineStart()
        {
            cursor = anchor = LastLineFeedAtOrBefore(Low - 1) + 1;
        }

        void MoveLineEnd()
        {
            int high = High;
            int lf = NextLineFeedFrom(high);
            cursor = anchor = lf < 0 ? text.Length : lf;
        }

        void MoveParagraphForward()
        {
            int i = High;
            if (i < text.Length)
            {
                int lf = NextLineFeedFrom(i + 1);
                i = lf < 0 ? text.Length : lf;
            }
            cursor = anchor = i;
        }

        void MoveParagraphBackward()
        {
            int i = Low;
            cursor = anchor = i >= 2 ? LastLineFeedAtOrBefore(i - 2) + 1 : 0;
        }

        void SelectLeft()
        {
            if (m_JustSelected && cursor > anchor)
                SwapCursorAndAnchor();
            m_JustSelected = false;
            cursor = Math.Max(cursor - 1, 0);
        }

        void SelectRight()
        {
            if (m_JustSelected && cursor < anchor)
                SwapCursorAndAnchor();
            m_JustSelected = false;
            cursor = Math.Min(cursor + 1, text.Length);
        }

        void SwapCursorAndAnchor()
        {
            int c = cursor;
            cursor = anchor;
            anchor = c;
        }

        void SelectParagraphBackward()
        {
            if (cursor > 1)
            {
                int target = LastLineFeedAtOrBefore(cursor - 2) + 1;
                if (cursor > anchor && target < anchor)
                    target = anchor;
                cursor = target;
            }
            else
            {
                cursor = anchor = 0;
            }
        }

        void SelectParagraphForward()
        {
            int length = text.Length;
            if (cursor < length)
            {
                int lf = NextLineFeedFrom(cursor + 1);
                int target = lf < 0 ? length : lf;
                if (cursor < anchor && target > anchor)
                    target = anchor;
                cursor = target;
            }
        }

        // ---- edits ----

        public bool Delete()
        {
            if (DeleteSelection())
                return true;
            if (cursor >= 0 && cursor < text.Length)
            {
                text = text.Remove(cursor, 1);
                return true;
            }
            return false;
        }

        public bool Backspace()
        {
            if (DeleteSelection())
                return true;
            if (cursor > 0)
            {
                text = text.Remove(cursor - 1, 1);
                cursor = anchor = cursor - 1;
                return true;
            }
            return false;
        }

        bool DeleteWordBack()
        {
            if (DeleteSelection())
                return true;
            int start = StartOfClassification(cursor);
            if (start == cursor)
                return false;
            text = text.Remove(start, cursor - start);
            cursor = anchor = start;
            return true;
        }

        bool DeleteWordForward()
        {
            if (DeleteSelection())
                return true;
            if (cursor >= text.Length)
                return false;
            int end = EndOfClassification(cursor);
            if (end <= cursor)
                return false;
            text = text.Remove(cursor, end - cursor);
            anchor = cursor;
            return true;
        }

        bool DeleteLineBack()
        {
            if (DeleteSelection())
                return true;
            int start = LastLineFeedAtOrBefore(cursor - 1) + 1;
            if (start >= cursor)
                return false;
            text = text.Remove(start, cursor - start);
            cursor = anchor = start;
            return true;
        }

        public bool Cut()
        {
            if (isPasswordField)
                return false;
            Copy();
            return DeleteSelection();
        }

        public void Copy()
        {
            if (!hasSelection || isPasswordField)
                return;
            GUIUtility.systemCopyBuffer = SelectedText;
        }

        public bool Paste()
        {
            string pasted = GUIUtility.systemCopyBuffer;
            if (string.IsNullOrEmpty(pasted))
                return false;
            ReplaceSelection(pasted);
            return true;
        }

        // ---- character classes and boundaries ----

        static int ClassOf(char c)
        {
            if (char.IsWhiteSpace(c))
                return kSpaceClass;
            if (char.IsLetterOrDigit(c) || c == '\'')
                return kWordClass;
            return kOtherClass;
        }

        int LastLineFeedAtOrBefore(int index)
        {
            string t = text;
            if (index < 0 || t.Length == 0)
                return -1;
            return t.LastIndexOf('\n', Math.Min(index, t.Length - 1));
        }

        int NextLineFeedFrom(int index)
        {
            string t = text;
            if (index >= t.Length)
                return -1;
            return t.IndexOf('\n', Math.Max(index, 0));
        }

        int NextWordBoundary(int index)
        {
            string t = text;
            int i = Math.Max(index, 0);
            while (i < t.Length && ClassOf(t[i]) != kWordClass)
                ++i;
            while (i < t.Length && ClassOf(t[i]) == kWordClass)
                ++i;
            return Math.Min(i, t.Length);
        }

        int PreviousWordBoundary(int index)
        {
            string t = text;
            int i = Math.Min(index, t.Length) - 1;
            while (i > 0 && ClassOf(t[i]) != kWordClass)
                --i;
            while (i >= 0 && ClassOf(t[i]) == kWordClass)
                --i;
            return i + 1;
        }

        int EndOfClassification(int index)
        {
            string t = text;
            int i = Math.Max(index, 0);
            if (i >= t.Length)
                return t.Length;
            int c = ClassOf(t[i]);
            if (c == kSpaceClass)
            {
                if (t[i] == '\t' || t[i] == '\n')
                    return i + 1;
            }
            else
            {
                while (i < t.Length && ClassOf(t[i]) == c)
                    ++i;
            }
            if (i < t.Length && t[i] == ' ')
            {
                while (i < t.Length && char.IsWhiteSpace(t[i]))
                    ++i;
            }
            return i;
        }

        int StartOfClassification(int index)
        {
            string t = text;
            int i = Math.Min(index, t.Length);
            if (i <= 0)
                return 0;
            --i;
            while (i > 0 && t[i] == ' ')
                --i;
            if (!char.IsWhiteSpace(t[i]))
            {
                int c = ClassOf(t[i]);
                while (i > 0 && ClassOf(t[i - 1]) == c)
                    --i;
            }
            return i;
        }

        // From an index to the end of its character class run, stepping right
        // (the index after the run) or left (the first index of the run).
        int EndOfClassRun(int index, int step)
        {
            string t = text;
            if (t.Length == 0)
                return 0;
            if (index >= t.Length)
                return t.Length;
            if (index < 0)
                return 0;
            int c = ClassOf(t[index]);
            int i = index;
            if (step > 0)
            {
                while (i < t.Length && ClassOf(t[i]) == c)
                    ++i;
                return i;
            }
            while (i >= 0 && ClassOf(t[i]) == c)
                --i;
            return i + 1;
        }

        // ---- mouse ----

        int IndexAtPoint(Vector2 point)
        {
            return IndexAtPixel(point + scrollOffset);
        }

        public void MoveCursorToPosition(Vector2 cursorPosition)
        {
            anchor = IndexAtPoint(cursorPosition);
            Event e = Event.current;
            if (e == null || !e.shift)
                cursor = anchor;
            ClampPos();
        }

        public void MoveAltCursorToPosition(Vector2 cursorPosition)
        {
            m_AlternateCursor = IndexAtPoint(cursorPosition);
            ClampPos();
        }

        public bool IsOverSelection(Vector2 cursorPosition)
        {
            int p = IndexAtPoint(cursorPosition);
            return p > Low && p < High;
        }

        public void SelectToPosition(Vector2 cursorPosition)
        {
            int p = IndexAtPoint(cursorPosition);
            int length = text.Length;
            if (!m_DragSelectsWords)
            {
                cursor = p;
            }
            else if (m_DoubleClickSnapping == DoubleClickSnapping.Words)
            {
                if (p < m_DragStartIndex)
                {
                    cursor = EndOfClassRun(p, -1);
                    anchor = EndOfClassRun(m_DragStartIndex, 1);
                }
                else
                {
                    if (p >= length)
                        p = length - 1;
                    cursor = EndOfClassRun(p, 1);
                    anchor = EndOfClassRun(m_DragStartIndex - 1, -1);
                }
            }
            else
            {
                if (p < m_DragStartIndex)
                {
                    cursor = p < 1 ? 0 : LastLineFeedAtOrBefore(p - 2) + 1;
                    // The line feed itself, or the text start when there is none.
                    anchor = Math.Max(LastLineFeedAtOrBefore(m_DragStartIndex), 0);
                }
                else
                {
                    int lf = p < length ? NextLineFeedFrom(p) : -1;
                    cursor = lf < 0 ? length : lf + 1;
                    anchor = LastLineFeedAtOrBefore(m_DragStartIndex - 2) + 1;
                }
            }
            cursor = Mathf.Clamp(cursor, 0, length);
            anchor = Mathf.Clamp(anchor, 0, length);
        }

        public void MouseDragSelectsWholeWords(bool on)
        {
            m_DragSelectsWords = on;
            m_DragStartIndex = cursor;
        }

        public void DblClickSnap(DoubleClickSnapping snapping)
        {
            m_DoubleClickSnapping = snapping;
        }

        public void SelectCurrentWord()
        {
            keepHorizontalPosition = false;
            m_AlternateCursor = -1;
            anchor = cursor;
            int length = text.Length;
            if (length == 0)
                return;
            if (cursor >= length)
                cursor = length - 1;
            if (anchor >= length)
                anchor = length - 1;
            if (cursor < anchor)
            {
                cursor = EndOfClassRun(cursor, -1);
                anchor = EndOfClassRun(anchor, 1);
            }
            else
            {
                cursor = EndOfClassRun(cursor, 1);
                anchor = EndOfClassRun(anchor, -1);
            }
            m_JustSelected = true;
        }

        public void SelectCurrentParagraph()
        {
            int length = text.Length;
            if (cursor < length)
            {
                int lf = NextLineFeedFrom(cursor);
                cursor = lf < 0 ? length : lf + 1;
            }
            if (anchor != 0)
                anchor = LastLineFeedAtOrBefore(anchor - 1) + 1;
        }

        // ---- drawing ----

        // Draws the text with its selection and composition, first scrolling
        // so that the cursor stays inside the field.
        public void DrawCursor(string newText)
        {
            string realText = text;
            int drawCursor = cursor;
            string composition = Input.compositionString;
            if (!string.IsNullOrEmpty(composition))
            {
                string t = newText ?? "";
                int c = Mathf.Clamp(cursor, 0, t.Length);
                int a = Mathf.Clamp(anchor, 0, t.Length);
                content.text = t.Substring(0, c) + composition + t.Substring(a);
                drawCursor = c + composition.Length;
            }
            else
            {
                content.text = newText ?? "";
            }

            // Measured inside the field's own area; kept apart from the
            // positions of the vertical moves, which are in GUI coordinates.
            Vector2 cursorPixel =
                style.GetCursorPixelPosition(new Rect(0, 0, position.width, position.height), content, drawCursor);
            KeepCursorVisible(cursorPixel);

            Vector2 savedContentOffset = style.contentOffset;
            Vector2 savedClipOffset = style.Internal_clipOffset;
            style.contentOffset = savedContentOffset - scrollOffset;
            style.Internal_clipOffset = scrollOffset;
            Input.compositionCursorPos = cursorPixel +
                                         new Vector2(position.x, position.y + style.lineHeight) - scrollOffset;
            if (!string.IsNullOrEmpty(composition))
                style.DrawWithTextSelection(position, content, controlID, cursor, cursor + composition.Length, true);
            else
                style.DrawWithTextSelection(position, content, controlID, cursor, anchor);
            if (m_AlternateCursor != -1)
                style.DrawCursor(position, content, controlID, m_AlternateCursor);
            style.contentOffset = savedContentOffset;
            style.Internal_clipOffset = savedClipOffset;
            content.text = realText;
        }

        void KeepCursorVisible(Vector2 cursorPixel)
        {
            RectOffset padding = style.padding;
            Rect inner = padding.Remove(position);
            Vector2 size = style.CalcSize(content);
            float contentHeight = style.CalcHeight(content, position.width);
            float cx = cursorPixel.x;
            float cy = cursorPixel.y;
            float lineHeight = style.lineHeight;

            if (size.x < position.width)
            {
                scrollOffset.x = 0;
            }
            else
            {
                if (scrollOffset.x + inner.width < cx + 1)
                    scrollOffset.x = cx - inner.width;
                if (cx < scrollOffset.x + padding.left)
                    scrollOffset.x = cx - padding.left;
            }

            if (contentHeight < inner.height)
            {
                scrollOffset.y = 0;
            }
            else
            {
                if (scrollOffset.y + inner.height + padding.top < cy + lineHeight)
                    scrollOffset.y = cy - inner.height - padding.top + lineHeight;
                if (cy < scrollOffset.y + padding.top)
                    scrollOffset.y = cy - padding.top;
                if (scrollOffset.y > 0 && contentHeight - scrollOffset.y < inner.height)
                    scrollOffset.y = contentHeight - inner.height - padding.top - padding.bottom;
            }
            if (scrollOffset.y < 0)
                scrollOffset.y = 0;
        }
    }
}
