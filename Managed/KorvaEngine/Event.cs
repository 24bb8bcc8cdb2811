using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // The kinds of GUI event; the numbers are shared with the native GUI.
    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        DragUpdated = 9,
        DragPerform = 10,
        Ignore = 11,
        Used = 12,
        ValidateCommand = 13,
        ExecuteCommand = 14,
        ContextClick = 15
    }

    // The modifier keys held during an event, as bits.
    [Flags]
    public enum EventModifiers
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        Numeric = 16,
        CapsLock = 32,
        FunctionKey = 64
    }

    // The input event that OnGUI code is handling. It wraps one native event
    // record, which it owns and frees when it is finalized.
    public sealed class Event
    {
        internal IntPtr nativeEvent;

        private static Event s_Current;
        private static Event s_MasterEvent;
        private static Dictionary<string, int> s_KeyNames;

        // The names of the key-string parser's keys, by row.
        private static readonly string[] kKeyNameRows =
        {
            "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]",
            "[.]", "[/]", "[-]", "[+]", "[=]", "[equals]", "[enter]",
            "up", "down", "left", "right", "insert", "home", "end",
            "page down", "page up", "pgup", "pgdown",
            "backspace", "delete", "tab",
            "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15",
            "escape", "return", "space"
        };

        public Event()
        {
            Init();
        }

        public Event(Event other)
        {
            if (other == null)
                throw new ArgumentException("Event to copy from is null.");
            InitCopy(other);
        }

        // Takes over a record made as Init makes one; the finalizer frees it.
        private Event(IntPtr ptr)
        {
            InitPtr(ptr);
        }

        ~Event()
        {
            Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InitCopy(Event other);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InitPtr(IntPtr ptr);

        public extern EventType rawType { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern EventType type
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern EventType GetTypeForControl(int controlID);

        public Vector2 mousePosition
        {
            get
            {
                Vector2 value;
                Internal_GetMousePosition(out value);
                return value;
            }
            set { INTERNAL_CALL_Internal_SetMousePosition(this, ref value); }
        }

        public Vector2 delta
        {
            get
            {
                Vector2 value;
                Internal_GetMouseDelta(out value);
                return value;
            }
            set { INTERNAL_CALL_Internal_SetMouseDelta(this, ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_SetMousePosition(Event self, ref Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_GetMousePosition(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_SetMouseDelta(Event self, ref Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_GetMouseDelta(out Vector2 value);

        // Events here carry no pointer ray: a fixed one is read and writes
        // are dropped.
        public Ray pointerRay
        {
            get { return new Ray(Vector3.up, Vector3.up); }
            set { }
        }

        public extern int button
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern EventModifiers modifiers
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float pressure
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int clickCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern char character
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string commandName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern KeyCode keyCode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        private bool GetModifier(EventModifiers bit)
        {
            return (modifiers & bit) != 0;
        }

        private void SetModifier(EventModifiers bit, bool value)
        {
            EventModifiers m = modifiers;
            modifiers = value ? (m | bit) : (m & ~bit);
        }

        public bool shift
        {
            get { return GetModifier(EventModifiers.Shift); }
            set { SetModifier(EventModifiers.Shift, value); }
        }

        public bool control
        {
            get { return GetModifier(EventModifiers.Control); }
            set { SetModifier(EventModifiers.Control, value); }
        }

        public bool alt
        {
            get { return GetModifier(EventModifiers.Alt); }
            set { SetModifier(EventModifiers.Alt, value); }
        }

        public bool command
        {
            get { return GetModifier(EventModifiers.Command); }
            set { SetModifier(EventModifiers.Command, value); }
        }

        public bool modifierBit5
        {
            get { return GetModifier(EventModifiers.CapsLock); }
            set { SetModifier(EventModifiers.CapsLock, value); }
        }

        public bool modifierBit4
        {
            get { return GetModifier(EventModifiers.Numeric); }
            set { SetModifier(EventModifiers.Numeric, value); }
        }

        public bool functionKey
        {
            get { return GetModifier(EventModifiers.FunctionKey); }
        }

        // The event OnGUI code sees; null selects the master event.
        public static Event current
        {
            get { return s_Current; }
            set
            {
                if (value == null)
                    value = s_MasterEvent;
                s_Current = value;
                Internal_SetNativeEvent(value.nativeEvent);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetNativeEvent(IntPtr ptr);

        // Called by the native GUI pass before each event: the one master
        // event becomes current and its record receives the event's data.
        internal static void Internal_MakeMasterEventCurrent()
        {
            if (s_MasterEvent == null)
                s_MasterEvent = new Event();
            s_Current = s_MasterEvent;
            Internal_SetNativeEvent(s_MasterEvent.nativeEvent);
        }

        public bool isKeyEvent
        {
            get
            {
                EventType t = type;
                return t == EventType.KeyDown || t == EventType.KeyUp;
            }
        }

        public bool isMouseEvent
        {
            get
            {
                EventType t = type;
                return t == EventType.MouseMove || t == EventType.MouseDown || t == EventType.MouseUp ||
                       t == EventType.MouseDrag;
            }
        }

        // A key-down event from a key string: optional modifier prefixes
        // ("&" alt, "^" control, "%" command, "#" shift) and a key name.
        public static Event FromKeyString(string key)
        {
            Event e = new Event();
            e.type = EventType.KeyDown;
            if (key == null || key == "")
                return e;

            int start = 0;
            EventModifiers prefix = EventModifiers.None;
            for (; start < key.Length; ++start)
            {
                char c = key[start];
                if (c == '&')
                    prefix |= EventModifiers.Alt;
                else if (c == '^')
                    prefix |= EventModifiers.Control;
                else if (c == '%')
                    prefix |= EventModifiers.Command;
                else if (c == '#')
                    prefix |= EventModifiers.Shift;
                else
                    break;
            }
            if (prefix != EventModifiers.None)
                e.modifiers = e.modifiers | prefix;

            // Key names are fixed ASCII words: lower-casing must not follow
            // the user's culture (a Turkish "I" would not become "i").
            string name = key.Substring(start).ToLowerInvariant();
            int row;
            if (KeyNames().TryGetValue(name, out row))
            {
                ApplyKeyRow(e, row);
                return e;
            }
            if (name.Length == 1)
            {
                e.character = name[0];
                e.keyCode = (KeyCode)name[0];
                if (e.modifiers != EventModifiers.None)
                    e.character = '\0';
                return e;
            }
            KeyCode code;
            if (name.Length > 0 && TryParseKeyCode(name, out code))
                e.keyCode = code;
            else
                Debug.LogError("Unable to find key name that matches '" + name + "'");
            return e;
        }

        private static bool TryParseKeyCode(string name, out KeyCode code)
        {
            code = KeyCode.None;
            try
            {
                object parsed = Enum.Parse(typeof(KeyCode), name, true);
                code = (KeyCode)parsed;
                return true;
            }
            catch (ArgumentException)
            {
                return false;
            }
            catch (OverflowException)
            {
                return false;
            }
        }

        private static Dictionary<string, int> KeyNames()
        {
            if (s_KeyNames == null)
            {
                Dictionary<string, int> names = new Dictionary<string, int>(49);
                for (int i = 0; i < kKeyNameRows.Length; ++i)
                    names.Add(kKeyNameRows[i], i);
                s_KeyNames = names;
            }
            return s_KeyNames;
        }

        private static void SetKey(Event e, int code, char character, int functionBit)
        {
            e.keyCode = (KeyCode)code;
            if (character != '\0')
                e.character = character;
            if (functionBit > 0)
                e.modifiers = e.modifiers | EventModifiers.FunctionKey;
            else if (functionBit < 0)
                e.modifiers = e.modifiers & ~EventModifiers.FunctionKey;
        }

        private static void ApplyKeyRow(Event e, int row)
        {
            if (row <= 9)
            {
                SetKey(e, 256 + row, (char)('0' + row), 0);
                return;
            }
            if (row >= 31 && row <= 45)
            {
                SetKey(e, 282 + (row - 31), '\0', 1);
                return;
            }
            switch (row)
            {
                case 10: SetKey(e, 266, '.', 0); break;
                case 11: SetKey(e, 267, '/', 0); break;
                case 12: SetKey(e, 269, '-', 0); break;
                case 13: SetKey(e, 270, '+', 0); break;
                case 14:
                case 15: SetKey(e, 272, '=', 0); break;
                case 16: SetKey(e, 271, '\n', 0); break;
                case 17: SetKey(e, 273, '\0', 1); break;
                case 18: SetKey(e, 274, '\0', 1); break;
                case 19: SetKey(e, 276, '\0', 1); break;
                case 20: SetKey(e, 275, '\0', 1); break;
                case 21: SetKey(e, 277, '\0', 1); break;
                case 22: SetKey(e, 278, '\0', 1); break;
                case 23: SetKey(e, 279, '\0', 1); break;
                case 24:
                case 27: SetKey(e, 281, '\0', 1); break;
                case 25:
                case 26: SetKey(e, 280, '\0', 1); break;
                case 28: SetKey(e, 8, '\0', 1); break;
                case 29: SetKey(e, 127, '\0', 1); break;
                case 30: SetKey(e, 9, '\0', 0); break;
                case 46: SetKey(e, 27, '\0', 0); break;
                case 47: SetKey(e, 13, '\n', -1); break;
                case 48: SetKey(e, 32, ' ', -1); break;
            }
        }

        public override int GetHashCode()
        {
            int h = 1;
            if (isKeyEvent)
                h = (int)keyCode;
            if (isMouseEvent)
                h = mousePosition.GetHashCode();
            return (h * 37) | (int)modifiers;
        }

        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || modifiers != other.modifiers)
                return false;
            if (isKeyEvent)
                return keyCode == other.keyCode && modifiers == other.modifiers;
            if (isMouseEvent)
                return mousePosition == other.mousePosition;
            return false;
        }

        public override string ToString()
        {
            EventType t = type;
            if (isKeyEvent)
            {
                if (character == '\0')
                    return TextFormat.Format("Event:{0}   Character:\\0   Modifiers:{1}   KeyCode:{2}", t, modifiers,
                                             keyCode);
                return TextFormat.Format("Event:{0}   Character:{1}   Modifiers:{2}   KeyCode:{3}", t,
                                         (int)character, modifiers, keyCode);
            }
            if (isMouseEvent)
                return TextFormat.Format("Event: {0}   Position: {1} Modifiers: {2}", t, mousePosition, modifiers);
            if (t == EventType.ValidateCommand || t == EventType.ExecuteCommand)
                return TextFormat.Format("Event: {0}  \"{1}\"", t, commandName);
            return t.ToString();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Use();
    }
}
