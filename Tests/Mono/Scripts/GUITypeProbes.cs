using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Threading;
using KorvaEngine;

namespace KorvaTests
{
    // Drives the GUI's script types (events, styles, offsets, contents,
    // skins, settings, GUIUtility and GUIClip) and reports what scripts see.
    public static class GUITypeProbes
    {
        static string F(float v)
        {
            return v.ToString("0.###", CultureInfo.InvariantCulture);
        }

        static string R(Rect r)
        {
            return F(r.x) + "," + F(r.y) + "," + F(r.width) + "," + F(r.height);
        }

        static string Key(Event e)
        {
            return (int)e.type + ":" + (int)e.keyCode + ":" + (int)e.modifiers + ":" + (int)e.character;
        }

        // Each key string as "type:keyCode:modifiers:character", joined.
        public static string KeyStrings(string culture)
        {
            CultureInfo saved = Thread.CurrentThread.CurrentCulture;
            Thread.CurrentThread.CurrentCulture = new CultureInfo(culture);
            try
            {
                string[] keys = { null, "", "#a", "a", "A", "^&%#up", "#return", "&space", "[enter]", "f15", "PAGE UP",
                                  "pgdown", "I", "INSERT", "tab", "#", "$a", "Escape" };
                List<string> results = new List<string>();
                foreach (string k in keys)
                    results.Add(Key(Event.FromKeyString(k)));
                return string.Join("|", results.ToArray());
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = saved;
            }
        }

        public static string EventFields()
        {
            Event e = new Event();
            string fresh = (int)e.rawType + "," + e.commandName.Length;
            e.modifiers = EventModifiers.Shift;
            e.modifierBit4 = true;
            int withBit4 = (int)e.modifiers;
            e.modifierBit4 = false;
            int cleared = (int)e.modifiers;
            e.commandName = "Copy";
            string named = e.commandName;
            e.commandName = null;
            e.mousePosition = new Vector2(3, 4);
            e.delta = new Vector2(-1, 2);
            e.character = 'x';
            Ray ray = e.pointerRay;
            string rayText = F(ray.origin.y) + "," + F(ray.direction.y) + "," + F(ray.origin.x);
            Event copy = new Event(e);
            e.mousePosition = new Vector2(9, 9);
            string copied = F(copy.mousePosition.x) + "," + F(copy.delta.y) + "," + copy.character;
            e.Use();
            string argument;
            try
            {
                new Event((Event)null);
                argument = "none";
            }
            catch (ArgumentException)
            {
                argument = "ArgumentException";
            }
            return fresh + "|" + withBit4 + "," + cleared + "|" + named + "," + e.commandName.Length + "|" + rayText +
                   "|" + copied + "|" + (int)e.rawType + "|" + argument;
        }

        public static string EventEquality()
        {
            Event a = Event.FromKeyString("#a");
            Event b = Event.FromKeyString("#a");
            Event c = Event.FromKeyString("#b");
            Event repaint = new Event();
            repaint.type = EventType.Repaint;
            Event repaintCopy = new Event(repaint);
            return a.Equals(b) + "," + (a.GetHashCode() == b.GetHashCode()) + "," + a.Equals(c) + "," +
                   repaint.Equals(repaintCopy) + "," + repaint.Equals(repaint) + "," + a.Equals(null);
        }

        // The event scripts see after the GUI pass's master switch, and the
        // type it reads from the record the native pass wrote.
        public static string MasterEvent()
        {
            Event master = Event.current;
            Event.current = new Event();
            Event other = Event.current;
            Event.current = null;
            return (master != null) + "," + ReferenceEquals(Event.current, master) + "," +
                   ReferenceEquals(other, master) + "," + (int)Event.current.rawType;
        }

        public static string Offsets()
        {
            RectOffset fresh = new RectOffset();
            RectOffset o = new RectOffset(1, 2, 3, 4);
            Rect r = new Rect(10, 10, 100, 50);
            return fresh.left + "," + fresh.right + "," + fresh.top + "," + fresh.bottom + "|" + o.left + "," +
                   o.right + "," + o.top + "," + o.bottom + "," + o.horizontal + "," + o.vertical + "|" +
                   R(o.Add(r)) + "|" + R(o.Remove(r)) + "|" + o;
        }

        public static string States()
        {
            GUIStyleState standalone = new GUIStyleState();
            string fresh = (standalone.background == null) + "," + standalone.textColor;
            GUIStyle style = new GUIStyle();
            GUIStyleState normal = style.normal;
            bool same = ReferenceEquals(normal, style.normal);
            GUIStyleState other = new GUIStyleState();
            other.textColor = new Color(0, 1, 0, 1);
            style.normal = other;
            string assigned = normal.textColor.ToString();
            other.textColor = new Color(0, 0, 1, 1);
            string independent = normal.textColor.ToString();
            style.focused.textColor = new Color(1, 0, 0, 1);
            style.onNormal.textColor = new Color(0.5f, 0, 0, 1);
            GUIStyle copy = new GUIStyle(style);
            string byIndex = copy.focused.textColor + "," + copy.onNormal.textColor;
            return fresh + "|" + same + "|" + assigned + "|" + independent + "|" + byIndex;
        }

        static GUIStyleState BorrowAndDrop()
        {
            GUIStyle style = new GUIStyle();
            style.hover.textColor = new Color(0.25f, 0.5f, 0.75f, 1);
            return style.hover;
        }

        // A borrowed state keeps its style's record alive through
        // collections; standalone records die with their wrappers.
        public static string BorrowedOutlivesCollection()
        {
            GUIStyleState kept = BorrowAndDrop();
            for (int i = 0; i < 200; ++i)
            {
                new GUIStyle().padding.left = i;
                new RectOffset(i, i, i, i);
                new GUIStyleState();
                new Event();
            }
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            kept.textColor = new Color(kept.textColor.r, 1, kept.textColor.b, 1);
            return kept.textColor.ToString();
        }

        // An address a script writes into a wrapper is not used.
        public static string ForgedAddresses()
        {
            List<string> results = new List<string>();
            RectOffset offset = new RectOffset(5, 5, 5, 5);
            FieldInfo field = typeof(RectOffset).GetField("nativeOffset", BindingFlags.NonPublic | BindingFlags.Instance);
            IntPtr real = (IntPtr)field.GetValue(offset);
            field.SetValue(offset, new IntPtr(real.ToInt64() + 8));
            try
            {
                results.Add(offset.left.ToString());
            }
            catch (NullReferenceException e)
            {
                results.Add("NRE" + e.Message.Length);
            }
            field.SetValue(offset, real);
            results.Add(offset.left.ToString());
            GUIStyle style = new GUIStyle();
            GUIStyleState borrowed = style.active;
            FieldInfo stateField =
                typeof(GUIStyleState).GetField("nativeState", BindingFlags.NonPublic | BindingFlags.Instance);
            stateField.SetValue(borrowed, new IntPtr(((IntPtr)stateField.GetValue(borrowed)).ToInt64() + 4));
            try
            {
                results.Add(borrowed.textColor.ToString());
            }
            catch (NullReferenceException)
            {
                results.Add("NRE");
            }
            return string.Join(",", results.ToArray());
        }

        public static string StyleFields()
        {
            GUIStyle s = new GUIStyle();
            s.name = "probe";
            s.padding = new RectOffset(2, 2, 1, 1);
            Vector2 padded = s.CalcPaddedSize(new Vector2(10.2f, 5));
            s.fixedHeight = 20;
            bool fixedDepends = s.heightDependsOnWidth;
            s.fixedHeight = 0;
            s.wordWrap = true;
            bool wraps = s.heightDependsOnWidth;
            s.imagePosition = ImagePosition.ImageOnly;
            bool imageOnly = s.heightDependsOnWidth;
            s.alignment = TextAnchor.LowerRight;
            s.clipping = TextClipping.Clip;
            s.contentOffset = new Vector2(1, 2);
            s.clipOffset = new Vector2(3, 4);
            s.fontSize = 12;
            s.fontStyle = FontStyle.Italic;
            s.richText = false;
            s.stretchWidth = false;
            s.stretchHeight = true;
            GUIStyle c = new GUIStyle(s);
            float line = c.lineHeight;
            return c.name + "|" + F(padded.x) + "," + F(padded.y) + "|" + fixedDepends + "," + wraps + "," + imageOnly +
                   "|" + c.alignment + "," + c.clipping + "," + F(c.contentOffset.y) + "," + F(c.clipOffset.x) +
                   "," + c.fontSize + "," + c.fontStyle + "," + c.richText + "," + c.stretchWidth + "," +
                   c.stretchHeight + "|" + (line == Mathf.Round(line)) + "|" + c;
        }

        static object ContentCall(string name, Type argumentType, object argument)
        {
            Type[] types = argumentType == null ? Type.EmptyTypes : new Type[] { argumentType };
            MethodInfo m = typeof(GUIContent).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static, null, types,
                                                        null);
            return m.Invoke(null, argumentType == null ? new object[0] : new object[] { argument });
        }

        static int Hash(GUIContent c)
        {
            PropertyInfo p = typeof(GUIContent).GetProperty("hash", BindingFlags.NonPublic | BindingFlags.Instance);
            return (int)p.GetValue(c, null);
        }

        public static string Contents()
        {
            GUIContent first = (GUIContent)ContentCall("Temporary", typeof(string), "one");
            GUIContent second = (GUIContent)ContentCall("Temporary", typeof(string), "two");
            GUIContent fresh = new GUIContent();
            GUIContent nulls = new GUIContent((string)null, (string)null);
            GUIContent[] array = (GUIContent[])ContentCall("TemporaryArray", typeof(string[]), new string[] { "a", "b" });
            int hashEmpty = Hash(new GUIContent(""));
            bool hashed = Hash(new GUIContent("x")) == unchecked("x".GetHashCode() * 37);
            ContentCall("ClearTemporaryContents", null, null);
            bool cleared = second.text == null;
            return ReferenceEquals(first, second) + "," + cleared + "|" + (fresh.text == "") + "," +
                   (fresh.tooltip == "") + "," + (fresh.image == null) + "|" + (nulls.text == null) + "|" + array.Length +
                   "," + ReferenceEquals(array[0], array[1]) + "," + array[1].text + "|" + hashEmpty + "," + hashed + "|" +
                   (GUIContent.none.text == "");
        }

        public static string Skins()
        {
            GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
            // Enabling the new skin built its cache: every built-in style exists.
            bool allBuilt = skin.box != null && skin.button != null && skin.scrollView != null;
            GUIStyle custom = new GUIStyle();
            custom.name = "Fancy";
            GUIStyle clash = new GUIStyle();
            clash.name = "BUTTON";
            skin.customStyles = new GUIStyle[] { null, custom, clash };
            List<string> names = new List<string>();
            foreach (GUIStyle s in skin)
                names.Add(s.name);
            GUIStyle upper = skin.FindStyleOrNull("BUTTON");
            GUIStyle missing1 = skin.GetStyleOrError("nothing");
            GUIStyle missing2 = skin.GetStyleOrError("nothing");
            return allBuilt + "|" + names.Count + "," + (skin.box.name == "box") + "," +
                   (skin.horizontalScrollbarThumb.name == skin.horizontalScrollbar.name + "thumb") + "|" +
                   ReferenceEquals(upper, skin.button) + "," + ReferenceEquals(skin.FindStyleOrNull("fancy"), custom) +
                   "|" + ReferenceEquals(missing1, missing2) + "," + ReferenceEquals(missing1, GUISkin.errorStyle) + "," +
                   missing1.normal.textColor + "," + missing1.stretchHeight + "|" + (skin.FindStyleOrNull("nothing") == null);
        }

        public static string Settings()
        {
            GUISettings s = new GUISettings();
            string first = F(s.cursorFlashSpeed);
            s.cursorFlashSpeed = 0.5f;
            string half = F(s.cursorFlashSpeed);
            s.cursorFlashSpeed = -3;
            string negative = F(s.cursorFlashSpeed);
            s.cursorFlashSpeed = float.NaN;
            return first + "," + half + "," + negative + "," + F(s.cursorFlashSpeed) + "|" + s.cursorColour + "," +
                   s.selectionColour + "," + s.option1 + "," + s.option2;
        }

        class StateA
        {
        }

        class StateB
        {
        }

        public static string UtilityOutsideGUI()
        {
            string guard;
            try
            {
                GUISkin unused = GUI.skin;
                guard = "passed" + (unused != null);
            }
            catch (ArgumentException)
            {
                guard = "ArgumentException";
            }
            bool exitGUI = GUIUtilityHooks.EndFromException(new ExitGUIException());
            bool wrapped = GUIUtilityHooks.EndFromException(new TargetInvocationException(new ExitGUIException()));
            bool other = GUIUtilityHooks.EndFromException(new InvalidOperationException());
            object a = GUIUtility.GetStateObject(typeof(StateA), 987654);
            bool again = ReferenceEquals(a, GUIUtility.GetStateObject(typeof(StateA), 987654));
            object b = GUIUtility.GetStateObject(typeof(StateB), 987654);
            bool queryOld = GUIUtility.QueryStateObject(typeof(StateA), 987654) == null;
            bool queryNew = ReferenceEquals(GUIUtility.QueryStateObject(typeof(StateB), 987654), b);
            bool queryMissing = GUIUtility.QueryStateObject(typeof(StateA), 987653) == null;
            Vector2 p = GUIUtility.GUIToScreenPoint(new Vector2(5, 6));
            Vector2 q = GUIUtility.ScreenToGUIPoint(new Vector2(5, 6));
            GUI.tooltip = "";
            string tooltip = "[" + GUI.tooltip + "]";
            return guard + "|" + exitGUI + "," + wrapped + "," + other + "|" + again + "," + queryOld + "," + queryNew +
                   "," + queryMissing + "|" + F(p.x) + "," + F(p.y) + "," + F(q.x) + "," + F(q.y) + "|" + tooltip;
        }
    }

    // Reaches the engine's internal entry points that the GUI pass calls.
    static class GUIUtilityHooks
    {
        public static bool EndFromException(Exception e)
        {
            MethodInfo m = typeof(GUIUtility).GetMethod("EndGUIFromException",
                                                        BindingFlags.NonPublic | BindingFlags.Static);
            return (bool)m.Invoke(null, new object[] { e });
        }
    }
}

namespace KorvaTests
{
    // A script with style and offset fields between two plain ones.
    public class StyleField : MonoBehaviour
    {
        public int before = 0;
        public GUIStyle style;
        public RectOffset offset;
        public int after = 0;

        public void Fill()
        {
            before = 5;
            style = new GUIStyle();
            style.name = "ab";
            style.hover.textColor = new Color(0.5f, 0.25f, 1, 1);
            style.padding = new RectOffset(1, 2, 3, 4);
            style.fontSize = 14;
            style.wordWrap = true;
            style.contentOffset = new Vector2(6, 7);
            style.stretchHeight = true;
            offset = new RectOffset(-1, 8, 9, 10);
            after = 9;
        }

        public string Describe()
        {
            if (style == null)
                return before + " null " + after;
            return before + " " + style.name + " " + style.hover.textColor + " " + style.padding + " " +
                   style.fontSize + " " + style.wordWrap + " " + style.contentOffset.y + " " + style.stretchWidth +
                   style.stretchHeight + " " + offset + " " + after;
        }
    }

    // Arrays and lists of styles and offsets, with null elements.
    public class StyleArrayField : MonoBehaviour
    {
        public GUIStyle[] styles;
        public List<RectOffset> offsets;
        public int after = 0;

        public void Fill()
        {
            GUIStyle named = new GUIStyle();
            named.name = "ab";
            named.fontSize = 14;
            styles = new GUIStyle[] { named, null };
            offsets = new List<RectOffset> { new RectOffset(1, 2, 3, 4), null };
            after = 9;
        }

        public string Describe()
        {
            string text = styles == null ? "null" : styles.Length.ToString();
            if (styles != null)
                foreach (GUIStyle style in styles)
                    text += style == null ? " null" : " '" + style.name + "' " + style.fontSize;
            text += offsets == null ? " null" : " " + offsets.Count;
            if (offsets != null)
                foreach (RectOffset offset in offsets)
                    text += " " + (offset == null ? "null" : offset.ToString());
            return text + " " + after;
        }
    }
}

namespace KorvaTests
{
    // A label and a button through the GUI pass; the button's presses are
    // counted.
    public class GUIButtonProbe : MonoBehaviour
    {
        public static int presses;
        public static string seen = "";
        public static bool skinned;

        void OnGUI()
        {
            seen += (int)Event.current.type + ",";
            skinned = !ReferenceEquals(GUI.skin, null) && GUI.skin.button != null;
            GUI.Label(new Rect(10, 10, 100, 20), "Deck");
            if (GUI.Button(new Rect(10, 40, 100, 30), "Play"))
                ++presses;
        }

        public static string Report()
        {
            return presses + "|" + seen + "|" + skinned;
        }
    }
}
