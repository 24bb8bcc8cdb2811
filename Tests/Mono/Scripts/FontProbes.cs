using System;
using System.Globalization;
using System.Reflection;
using KorvaEngine;
using Object = KorvaEngine.Object;

namespace KorvaTests
{
    // Fonts and the GUI's class state as scripts use them. Each probe answers
    // its observations as text.
    public static class FontProbes
    {
        static string R(float v)
        {
            return ((float)Math.Round(v, 3) + 0f).ToString(CultureInfo.InvariantCulture);
        }

        static string F(Rect r)
        {
            return "(" + R(r.x) + "," + R(r.y) + "," + R(r.width) + "," + R(r.height) + ")";
        }

        static string F(CharacterInfo info)
        {
            return info.index + " " + F(info.uv) + " " + F(info.vert) + " " + R(info.width) + " " + info.size + " " +
                   (int)info.style + " " + info.flipped;
        }

        // Counts the rebuild callbacks a subscribed script sees: one request
        // that fits, one that forces a refill, and the same refill after the
        // handler was removed again.
        public static string RebuildCallbacks(Font font, string fits, string overflows, int size)
        {
            int calls = 0;
            Font.FontTextureRebuildCallback handler = delegate { ++calls; };
            MethodInfo invoke = typeof(Font).GetMethod("InvokeFontTextureRebuildCallback_Internal",
                                                       BindingFlags.NonPublic | BindingFlags.Instance);
            string withoutHandler = Outcome.Of(() => invoke.Invoke(font, null));
            font.textureRebuilt += handler;
            bool combined = font.textureRebuildCallback == handler;
            font.RequestCharactersInTexture(fits, size);
            int afterFit = calls;
            font.RequestCharactersInTexture(overflows, size);
            int afterRefill = calls;
            font.textureRebuilt -= handler;
            bool cleared = font.textureRebuildCallback == null;
            font.RequestCharactersInTexture(overflows, size + 1);
            return "none=" + withoutHandler + " combined=" + combined + " fit=" + afterFit + " refill=" + afterRefill +
                   " cleared=" + cleared + " after=" + calls;
        }

        // GetCharacterInfo before and after the character was requested, at
        // the font's own size and at another one.
        public static string CharacterInfoOf(Font font, int code, int otherSize)
        {
            char c = (char)code;
            CharacterInfo before;
            bool had = font.GetCharacterInfo(c, out before);
            font.RequestCharactersInTexture(c.ToString());
            CharacterInfo after;
            bool has = font.GetCharacterInfo(c, out after);
            CharacterInfo other;
            bool hasOther = font.GetCharacterInfo(c, out other, otherSize);
            return had + " [" + F(before) + "] " + has + " [" + F(after) + "] " + hasOther;
        }

        // The font's glyph table as text, one entry per line.
        public static string Table(Font font)
        {
            CharacterInfo[] table = font.characterInfo;
            string[] lines = new string[table.Length];
            for (int i = 0; i < table.Length; ++i)
                lines[i] = F(table[i]);
            return string.Join("\n", lines);
        }

        // Writes a two-entry glyph table and reads it back.
        public static string ReplaceTable(Font font)
        {
            CharacterInfo a = new CharacterInfo();
            a.index = 7;
            a.uv = new Rect(0.25f, 0.5f, 0.125f, -0.0625f);
            a.vert = new Rect(1, -2, 10, -12);
            a.width = 11.5f;
            a.size = 0;
            a.style = FontStyle.Normal;
            a.flipped = true;
            CharacterInfo b = a;
            b.index = 9;
            b.width = 3;
            b.flipped = false;
            font.characterInfo = new CharacterInfo[] { a, b };
            return Table(font);
        }

        public static string Created(string name, bool named)
        {
            Font font = named ? new Font(name) : new Font();
            string result = "'" + font.name + "' material=" + (font.material == null) + " names=" +
                            font.fontNames.Length + " table=" + font.characterInfo.Length + " has=" +
                            font.HasCharacter('A');
            Material material = new Material(
                "Shader \"Probe/FontFlat\" { SubShader { Pass { SetTexture [_MainTex] { combine texture } } } }");
            font.material = material;
            result += " set=" + (font.material == material);
            font.fontNames = new string[] { "Helvetica" };
            result += " kept=" + font.fontNames.Length;
            Object.DestroyImmediate(material);
            result += " gone=" + (font.material == null);
            Object.DestroyImmediate(font);
            result += " | " + Outcome.TypeOf(() => font.HasCharacter('A')) + " " +
                      Outcome.Of(() => { CharacterInfo[] t = font.characterInfo; }) + " " +
                      Outcome.TypeOf(() => font.RequestCharactersInTexture("a"));
            return result;
        }

        static object GuiStatic(string name)
        {
            const BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static;
            FieldInfo field = typeof(GUI).GetField(name, flags);
            if (field != null)
                return field.GetValue(null);
            return typeof(GUI).GetProperty(name, flags).GetValue(null, null);
        }

        // One GUI static by name, as text (a hint as its number).
        public static string GuiValue(string name)
        {
            return Convert.ToString(GuiStatic(name), CultureInfo.InvariantCulture);
        }

        // The state right after the class initialised; the due time as "now"
        // when it lies between the clock readings just before and just after
        // the initialiser ran, else its distance from them. GUI code run
        // earlier in the process may have changed these statics, so for the
        // reading the class is put back to its freshly loaded state (every
        // static at its default) and its initialiser runs once more;
        // afterwards every static gets back the value it had.
        public static string GuiInitialState()
        {
            FieldInfo[] fields =
                typeof(GUI).GetFields(BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static);
            object[] saved = new object[fields.Length];
            for (int i = 0; i < fields.Length; ++i)
                if (!fields[i].IsLiteral)
                    saved[i] = fields[i].GetValue(null);
            try
            {
                foreach (FieldInfo field in fields)
                    if (!field.IsLiteral)
                        field.SetValue(null,
                                       field.FieldType.IsValueType ? Activator.CreateInstance(field.FieldType) : null);
                DateTime before = DateTime.Now;
                typeof(GUI).TypeInitializer.Invoke(null, null);
                DateTime after = DateTime.Now;
                DateTime due = (DateTime)GuiStatic("scrollRepeatDueTime");
                GUIObjectStack stack = (GUIObjectStack)GuiStatic("scrollViewStateStack");
                return GuiValue("scrollButtonStep") + " " + GuiValue("keyboardTextFieldId") + " " +
                       GuiValue("heldScrollbarId") + " " + GuiValue("pageScrollSide") + " " + stack.Count + " " +
                       (due >= before && due <= after ? "now" : (due - before) + "/" + (due - after)) + " " + due.Kind;
            }
            finally
            {
                for (int i = 0; i < fields.Length; ++i)
                    if (!fields[i].IsLiteral)
                        fields[i].SetValue(null, saved[i]);
            }
        }

        public static int HintOf(string text)
        {
            MethodInfo hash = typeof(GUI).GetMethod("HintHash", BindingFlags.NonPublic | BindingFlags.Static);
            return (int)hash.Invoke(null, new object[] { text });
        }

        public static string ObjectStack()
        {
            GUIObjectStack stack = new GUIObjectStack();
            string empty = Outcome.TypeOf(() => stack.Pop()) + " " + Outcome.TypeOf(() => stack.Peek());
            for (int i = 0; i < 40; ++i)
                stack.Push(i);
            return empty + " " + stack.Count + " " + stack.Peek();
        }
    }
}
