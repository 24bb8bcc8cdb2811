using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

// The second-store purchase bridge's own small JSON document: every scalar is
// held as text and converted on demand, a read of a missing member gives a
// pending node that attaches itself on the first write, and a document has a
// compact and an indented text form and a binary form (with a Base64 wrapping).
public partial class BlackBerryIAP
{
    public enum JSONBinaryKind
    {
        ArrayTag = 1,
        ObjectTag = 2,
        TextTag = 3,
        IntegerTag = 4,
        DoubleTag = 5,
        BooleanTag = 6,
        SingleTag = 7,
    }

    public abstract class JSONNode
    {
        // Containers nested deeper than this are refused by the parser and
        // the binary reader, so a hostile text cannot exhaust the stack.
        public const int MaxDepth = 64;
        const string IndentUnit = "  ";

        public virtual void Serialize(BinaryWriter writer)
        {
        }

        public virtual JSONObject AsObject
        {
            get { return this as JSONObject; }
        }

        public virtual JSONArray AsArray
        {
            get { return this as JSONArray; }
        }

        public virtual bool AsBool
        {
            get
            {
                bool b;
                if (bool.TryParse(Value, out b))
                    return b;
                return !string.IsNullOrEmpty(Value);
            }
            set { Value = value ? "true" : "false"; }
        }

        public virtual double AsDouble
        {
            get
            {
                double d;
                return double.TryParse(Value, out d) ? d : 0.0;
            }
            set { Value = value.ToString(); }
        }

        public virtual float AsFloat
        {
            get
            {
                float f;
                return float.TryParse(Value, out f) ? f : 0.0f;
            }
            set { Value = value.ToString(); }
        }

        public virtual int AsInt
        {
            get
            {
                int i;
                return int.TryParse(Value, out i) ? i : 0;
            }
            set { Value = value.ToString(); }
        }

        public virtual string ToString(string prefix)
        {
            return "";
        }

        public override string ToString()
        {
            return "";
        }

        public virtual IEnumerable<JSONNode> Children
        {
            get { yield break; }
        }

        public virtual JSONNode Remove(JSONNode node)
        {
            return node;
        }

        public virtual JSONNode RemoveAt(int index)
        {
            return null;
        }

        public virtual JSONNode Remove(string key)
        {
            return null;
        }

        public virtual void Add(JSONNode node)
        {
            Add("", node);
        }

        public virtual int Count
        {
            get { return 0; }
        }

        public virtual string Value
        {
            get { return ""; }
            set { }
        }

        public virtual JSONNode this[string key]
        {
            get { return null; }
            set { }
        }

        public virtual JSONNode this[int index]
        {
            get { return null; }
            set { }
        }

        public virtual void Add(string key, JSONNode node)
        {
        }

        public static JSONNode Parse(string text)
        {
            return JSONParser.Parse(text);
        }

        public static string Escape(string text)
        {
            StringBuilder escaped = new StringBuilder();
            foreach (char c in text ?? "")
            {
                switch (c)
                {
                    case '\\': escaped.Append("\\\\"); break;
                    case '"': escaped.Append("\\\""); break;
                    case '\n': escaped.Append("\\n"); break;
                    case '\r': escaped.Append("\\r"); break;
                    case '\t': escaped.Append("\\t"); break;
                    case '\b': escaped.Append("\\b"); break;
                    case '\f': escaped.Append("\\f"); break;
                    default: escaped.Append(c); break;
                }
            }
            return escaped.ToString();
        }

        internal static string Quoted(string text)
        {
            return "\"" + Escape(text) + "\"";
        }

        internal static string ChildIndent(string prefix)
        {
            return prefix + IndentUnit;
        }

        public static implicit operator JSONNode(string text)
        {
            return new JSONValue(text);
        }

        public static implicit operator string(JSONNode node)
        {
            if ((object)node == null || node is JSONPendingNode)
                return null;
            return node.Value;
        }

        // A pending node stands for nothing yet, so it equals null.
        public static bool operator ==(JSONNode a, object b)
        {
            bool aNull = (object)a == null || a is JSONPendingNode;
            bool bNull = b == null || b is JSONPendingNode;
            if (aNull || bNull)
                return aNull && bNull;
            return ReferenceEquals(a, b);
        }

        public static bool operator !=(JSONNode a, object b)
        {
            return !(a == b);
        }

        public override bool Equals(object other)
        {
            return this == other;
        }

        public override int GetHashCode()
        {
            return base.GetHashCode();
        }

        public void SaveToStream(Stream stream)
        {
            // A text may hold half of a surrogate pair (a lone u escape reads
            // as one): it is written as the replacement character, as UTF-8
            // has no form for it, instead of failing the whole document.
            BinaryWriter writer = new BinaryWriter(stream, new UTF8Encoding(false, false));
            Serialize(writer);
            writer.Flush();
        }

        public string SaveToBase64()
        {
            using (MemoryStream stream = new MemoryStream())
            {
                SaveToStream(stream);
                return Convert.ToBase64String(stream.ToArray());
            }
        }

        internal void SaveToCompressedStream(Stream stream)
        {
            throw new Exception("Compressed documents are not supported.");
        }

        internal void SaveToCompressedFile(string path)
        {
            throw new Exception("Compressed documents are not supported.");
        }

        public string SaveToCompressedBase64()
        {
            throw new Exception("Compressed documents are not supported.");
        }

        internal static JSONNode LoadFromCompressedStream(Stream stream)
        {
            throw new Exception("Compressed documents are not supported.");
        }

        internal static JSONNode LoadFromCompressedFile(string path)
        {
            throw new Exception("Compressed documents are not supported.");
        }

        internal static JSONNode LoadFromCompressedBase64(string text)
        {
            throw new Exception("Compressed documents are not supported.");
        }

        // Reads one node of the binary form. Every count and length is checked
        // against the bytes that are left, so a cut or forged form fails with
        // a clear error and never asks for more memory than the input holds.
        public static JSONNode Deserialize(BinaryReader reader)
        {
            return Deserialize(reader, 0);
        }

        static long BytesLeft(BinaryReader reader)
        {
            Stream s = reader.BaseStream;
            return s.CanSeek ? s.Length - s.Position : long.MaxValue;
        }

        static int ReadCount(BinaryReader reader, string what)
        {
            if (BytesLeft(reader) < 4)
                throw new EndOfStreamException("The binary document ends inside a " + what + " count.");
            int count = reader.ReadInt32();
            // Every element takes at least one byte (its tag).
            if (count < 0 || count > BytesLeft(reader))
                throw new Exception("The binary document's " + what + " count " + count + " does not fit the bytes left.");
            return count;
        }

        static string ReadText(BinaryReader reader)
        {
            // The 7-bit-encoded byte length, checked before the bytes are read.
            int length = 0;
            for (int shift = 0;; shift += 7)
            {
                if (shift > 28 || BytesLeft(reader) < 1)
                    throw new Exception("The binary document holds a bad text length.");
                byte b = reader.ReadByte();
                length |= (b & 0x7f) << shift;
                if ((b & 0x80) == 0)
                    break;
            }
            if (length < 0 || length > BytesLeft(reader))
                throw new Exception("The binary document's text length " + length + " does not fit the bytes left.");
            return new UTF8Encoding(false, true).GetString(ReadExactly(reader, length));
        }

        // The text's bytes, all of them. A stream that cannot tell what is
        // left is read in pieces, so a forged length asks for no more memory
        // than the bytes that come, and a text cut short is refused rather
        // than read as a shorter one.
        static byte[] ReadExactly(BinaryReader reader, int length)
        {
            if (reader.BaseStream.CanSeek)
                return reader.ReadBytes(length);
            MemoryStream read = new MemoryStream();
            byte[] piece = new byte[Math.Min(length, 65536)];
            while (read.Length < length)
            {
                int n = reader.Read(piece, 0, (int)Math.Min(piece.Length, length - read.Length));
                if (n <= 0)
                    throw new EndOfStreamException("The binary document ends inside a text.");
                read.Write(piece, 0, n);
            }
            return read.ToArray();
        }

        static void Need(BinaryReader reader, int bytes)
        {
            if (BytesLeft(reader) < bytes)
                throw new EndOfStreamException("The binary document ends inside a value.");
        }

        static JSONNode Deserialize(BinaryReader reader, int depth)
        {
            if (depth > MaxDepth)
                throw new Exception("The binary document nests deeper than " + MaxDepth + " containers.");
            Need(reader, 1);
            byte tag = reader.ReadByte();
            switch ((JSONBinaryKind)tag)
            {
                case JSONBinaryKind.ArrayTag:
                {
                    int count = ReadCount(reader, "element");
                    JSONArray array = new JSONArray();
                    for (int i = 0; i < count; i++)
                        array.Add(Deserialize(reader, depth + 1));
                    return array;
                }
                case JSONBinaryKind.ObjectTag:
                {
                    int count = ReadCount(reader, "member");
                    JSONObject obj = new JSONObject();
                    for (int i = 0; i < count; i++)
                    {
                        string key = ReadText(reader);
                        obj.Add(key, Deserialize(reader, depth + 1));
                    }
                    return obj;
                }
                case JSONBinaryKind.TextTag:
                    return new JSONValue(ReadText(reader));
                case JSONBinaryKind.IntegerTag:
                    Need(reader, 4);
                    return new JSONValue(reader.ReadInt32());
                case JSONBinaryKind.DoubleTag:
                    Need(reader, 8);
                    return new JSONValue(reader.ReadDouble());
                case JSONBinaryKind.BooleanTag:
                    Need(reader, 1);
                    return new JSONValue(reader.ReadBoolean());
                case JSONBinaryKind.SingleTag:
                    Need(reader, 4);
                    return new JSONValue(reader.ReadSingle());
                default:
                    throw new Exception("The binary document holds the unknown tag " + tag + ".");
            }
        }

        public static JSONNode LoadFromStream(Stream stream)
        {
            using (BinaryReader reader = new BinaryReader(stream))
                return Deserialize(reader);
        }

        internal static JSONNode LoadFromFile(string path)
        {
            return LoadFromStream(File.OpenRead(path));
        }

        public static JSONNode LoadFromBase64(string text)
        {
            return LoadFromStream(new MemoryStream(Convert.FromBase64String(text)));
        }
    }

    public static class JSONReader
    {
        public static JSONNode Parse(string text)
        {
            return JSONNode.Parse(text);
        }
    }

    // The character-by-character parser of the document's text.
    static class JSONParser
    {
        public static JSONNode Parse(string text)
        {
            Stack<JSONNode> stack = new Stack<JSONNode>();
            JSONNode current = null;
            StringBuilder token = new StringBuilder();
            string key = "";
            bool quoted = false;
            for (int i = 0; i < text.Length; i++)
            {
                char c = text[i];
                switch (c)
                {
                    case '{':
                    case '[':
                        if (quoted)
                        {
                            token.Append(c);
                            break;
                        }
                        if (stack.Count >= JSONNode.MaxDepth)
                            throw new Exception("The JSON text nests deeper than " + JSONNode.MaxDepth + " containers.");
                        JSONNode opened = c == '{' ? (JSONNode)new JSONObject() : new JSONArray();
                        stack.Push(opened);
                        if ((object)current != null)
                        {
                            key = key.Trim();
                            if (current is JSONArray)
                                current.Add(opened);
                            else if (key != "")
                                current.Add(key, opened);
                        }
                        key = "";
                        token.Length = 0;
                        current = opened;
                        break;
                    case '}':
                    case ']':
                        if (quoted)
                        {
                            token.Append(c);
                            break;
                        }
                        if (stack.Count == 0)
                            throw new Exception("The JSON text has too many closing brackets.");
                        stack.Pop();
                        if (token.Length > 0)
                        {
                            key = key.Trim();
                            Complete(current, key, token.ToString());
                        }
                        key = "";
                        token.Length = 0;
                        if (stack.Count > 0)
                            current = stack.Peek();
                        break;
                    case ':':
                        if (quoted)
                        {
                            token.Append(c);
                            break;
                        }
                        key = token.ToString();
                        token.Length = 0;
                        break;
                    case ',':
                        if (quoted)
                        {
                            token.Append(c);
                            break;
                        }
                        if (token.Length > 0)
                            Complete(current, key, token.ToString());
                        key = "";
                        token.Length = 0;
                        break;
                    case '"':
                        quoted = !quoted;
                        break;
                    case '\r':
                    case '\n':
                        break;
                    case ' ':
                    case '\t':
                        if (quoted)
                            token.Append(c);
                        break;
                    case '\\':
                        ++i;
                        if (quoted)
                        {
                            // A backslash that is the text's last character
                            // escapes nothing: the text was cut.
                            if (i >= text.Length)
                                throw new Exception("The JSON text ends inside an escape.");
                            char e = text[i];
                            switch (e)
                            {
                                case 't': token.Append('\t'); break;
                                case 'r': token.Append('\r'); break;
                                case 'n': token.Append('\n'); break;
                                case 'b': token.Append('\b'); break;
                                case 'f': token.Append('\f'); break;
                                case 'u':
                                    token.Append((char)int.Parse(text.Substring(i + 1, 4), System.Globalization.NumberStyles.AllowHexSpecifier));
                                    i += 4;
                                    break;
                                default: token.Append(e); break;
                            }
                        }
                        break;
                    default:
                        token.Append(c);
                        break;
                }
            }
            if (quoted)
                throw new Exception("The JSON text's quotation marks are unbalanced.");
            return current;
        }

        static void Complete(JSONNode current, string key, string text)
        {
            if ((object)current == null)
                return;
            if (current is JSONArray)
                current.Add(new JSONValue(text));
            else if (key != "")
                current.Add(key, new JSONValue(text));
        }
    }

    public class JSONArray : JSONNode, IEnumerable
    {
        readonly List<JSONNode> m_List = new List<JSONNode>();

        public override JSONNode this[int index]
        {
            get
            {
                if (index < 0 || index >= m_List.Count)
                    return new JSONPendingNode(this);
                return m_List[index];
            }
            set
            {
                if (index < 0 || index >= m_List.Count)
                    m_List.Add(value);
                else
                    m_List[index] = value;
            }
        }

        public override JSONNode this[string key]
        {
            get { return new JSONPendingNode(this); }
            set { m_List.Add(value); }
        }

        public override int Count
        {
            get { return m_List.Count; }
        }

        public override void Add(string key, JSONNode node)
        {
            m_List.Add(node);
        }

        public override void Add(JSONNode node)
        {
            m_List.Add(node);
        }

        public override JSONNode RemoveAt(int index)
        {
            if (index < 0 || index >= m_List.Count)
                return null;
            JSONNode removed = m_List[index];
            m_List.RemoveAt(index);
            return removed;
        }

        public override JSONNode Remove(JSONNode node)
        {
            int at = m_List.FindIndex(n => ReferenceEquals(n, node));
            if (at >= 0)
                m_List.RemoveAt(at);
            return node;
        }

        // The elements, first to last.
        public override IEnumerable<JSONNode> Children
        {
            get
            {
                foreach (JSONNode node in m_List)
                    yield return node;
            }
        }

        public IEnumerator GetEnumerator()
        {
            foreach (JSONNode node in m_List)
                yield return node;
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder("[");
            for (int i = 0; i < m_List.Count; i++)
            {
                if (i > 0)
                    text.Append(',');
                text.Append(m_List[i].ToString());
            }
            return text.Append(']').ToString();
        }

        public override string ToString(string prefix)
        {
            StringBuilder text = new StringBuilder("[");
            for (int i = 0; i < m_List.Count; i++)
            {
                if (i > 0)
                    text.Append(',');
                text.Append('\n').Append(ChildIndent(prefix)).Append(m_List[i].ToString(ChildIndent(prefix)));
            }
            return text.Append('\n').Append(prefix).Append(']').ToString();
        }

        public override void Serialize(BinaryWriter writer)
        {
            writer.Write((byte)JSONBinaryKind.ArrayTag);
            writer.Write(m_List.Count);
            foreach (JSONNode node in m_List)
                node.Serialize(writer);
        }
    }

    public class JSONObject : JSONNode, IEnumerable
    {
        readonly Dictionary<string, JSONNode> m_Members = new Dictionary<string, JSONNode>();

        public override JSONNode this[string key]
        {
            get
            {
                JSONNode node;
                if (key != null && m_Members.TryGetValue(key, out node))
                    return node;
                return new JSONPendingNode(this, key);
            }
            set { m_Members[key] = value; }
        }

        string KeyAt(int index)
        {
            if (index < 0 || index >= m_Members.Count)
                return null;
            int i = 0;
            foreach (string key in m_Members.Keys)
            {
                if (i++ == index)
                    return key;
            }
            return null;
        }

        public override JSONNode this[int index]
        {
            get
            {
                string key = KeyAt(index);
                return key == null ? null : m_Members[key];
            }
            set
            {
                string key = KeyAt(index);
                if (key != null)
                    m_Members[key] = value;
            }
        }

        public override int Count
        {
            get { return m_Members.Count; }
        }

        public override void Add(string key, JSONNode node)
        {
            if (string.IsNullOrEmpty(key))
                key = Guid.NewGuid().ToString();
            m_Members[key] = node;
        }

        public override void Add(JSONNode node)
        {
            Add(null, node);
        }

        public override JSONNode Remove(string key)
        {
            JSONNode node;
            if (key == null || !m_Members.TryGetValue(key, out node))
                return null;
            m_Members.Remove(key);
            return node;
        }

        public override JSONNode RemoveAt(int index)
        {
            string key = KeyAt(index);
            return key == null ? null : Remove(key);
        }

        // The first member whose value equals the node under the nodes' own
        // equality (a pending member equals null) is removed and returned.
        public override JSONNode Remove(JSONNode node)
        {
            foreach (KeyValuePair<string, JSONNode> member in m_Members)
            {
                if (member.Value == node)
                {
                    m_Members.Remove(member.Key);
                    return member.Value;
                }
            }
            return null;
        }

        // The member values, in member order.
        public override IEnumerable<JSONNode> Children
        {
            get
            {
                foreach (KeyValuePair<string, JSONNode> member in m_Members)
                    yield return member.Value;
            }
        }

        // (key, node) pairs, boxed, in member order.
        public IEnumerator GetEnumerator()
        {
            foreach (KeyValuePair<string, JSONNode> member in m_Members)
                yield return member;
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder("{");
            bool first = true;
            foreach (KeyValuePair<string, JSONNode> member in m_Members)
            {
                if (!first)
                    text.Append(',');
                first = false;
                text.Append(Quoted(member.Key)).Append(':').Append(member.Value.ToString());
            }
            return text.Append('}').ToString();
        }

        public override string ToString(string prefix)
        {
            StringBuilder text = new StringBuilder("{");
            bool first = true;
            foreach (KeyValuePair<string, JSONNode> member in m_Members)
            {
                if (!first)
                    text.Append(',');
                first = false;
                text.Append('\n').Append(ChildIndent(prefix)).Append(Quoted(member.Key)).Append(':')
                    .Append(member.Value.ToString(ChildIndent(prefix)));
            }
            return text.Append('\n').Append(prefix).Append('}').ToString();
        }

        public override void Serialize(BinaryWriter writer)
        {
            writer.Write((byte)JSONBinaryKind.ObjectTag);
            writer.Write(m_Members.Count);
            foreach (KeyValuePair<string, JSONNode> member in m_Members)
            {
                writer.Write(member.Key);
                member.Value.Serialize(writer);
            }
        }
    }

    public class JSONValue : JSONNode
    {
        string m_Text;

        public JSONValue(string text)
        {
            m_Text = text;
        }

        public JSONValue(int value)
        {
            AsInt = value;
        }

        public JSONValue(float value)
        {
            AsFloat = value;
        }

        public JSONValue(double value)
        {
            AsDouble = value;
        }

        public JSONValue(bool value)
        {
            AsBool = value;
        }

        public override string Value
        {
            get { return m_Text; }
            set { m_Text = value; }
        }

        public override string ToString()
        {
            return Quoted(m_Text);
        }

        public override string ToString(string prefix)
        {
            return Quoted(m_Text);
        }

        // The narrowest binary kind whose reading writes back to this text.
        public override void Serialize(BinaryWriter writer)
        {
            if (new JSONValue(AsInt).Value == m_Text)
            {
                writer.Write((byte)JSONBinaryKind.IntegerTag);
                writer.Write(AsInt);
            }
            else if (new JSONValue(AsFloat).Value == m_Text)
            {
                writer.Write((byte)JSONBinaryKind.SingleTag);
                writer.Write(AsFloat);
            }
            else if (new JSONValue(AsDouble).Value == m_Text)
            {
                writer.Write((byte)JSONBinaryKind.DoubleTag);
                writer.Write(AsDouble);
            }
            else if (new JSONValue(AsBool).Value == m_Text)
            {
                writer.Write((byte)JSONBinaryKind.BooleanTag);
                writer.Write(AsBool);
            }
            else
            {
                writer.Write((byte)JSONBinaryKind.TextTag);
                writer.Write(m_Text ?? "");
            }
        }
    }

    // A member or element that does not exist yet: it attaches a new node
    // to its parent on the first write, and then forgets the parent.
    public class JSONPendingNode : JSONNode
    {
        JSONNode m_Parent;
        readonly string m_Key;

        public JSONPendingNode(JSONNode parent)
        {
            m_Parent = parent;
        }

        public JSONPendingNode(JSONNode parent, string key)
        {
            m_Parent = parent;
            m_Key = key;
        }

        void Attach(JSONNode node)
        {
            if ((object)m_Parent == null)
                return;
            if (m_Key != null)
                m_Parent.Add(m_Key, node);
            else
                m_Parent.Add(node);
            m_Parent = null;
        }

        public override JSONNode this[int index]
        {
            get { return new JSONPendingNode(this); }
            set
            {
                JSONArray array = new JSONArray();
                array.Add(value);
                Attach(array);
            }
        }

        public override JSONNode this[string key]
        {
            get { return new JSONPendingNode(this, key); }
            set
            {
                JSONObject obj = new JSONObject();
                obj.Add(key, value);
                Attach(obj);
            }
        }

        public override void Add(JSONNode node)
        {
            JSONArray array = new JSONArray();
            array.Add(node);
            Attach(array);
        }

        public override void Add(string key, JSONNode node)
        {
            JSONObject obj = new JSONObject();
            obj.Add(key, node);
            Attach(obj);
        }

        public override int AsInt
        {
            get { Attach(new JSONValue(0)); return 0; }
            set { Attach(new JSONValue(value)); }
        }

        public override float AsFloat
        {
            get { Attach(new JSONValue(0.0f)); return 0.0f; }
            set { Attach(new JSONValue(value)); }
        }

        public override double AsDouble
        {
            get { Attach(new JSONValue(0.0)); return 0.0; }
            set { Attach(new JSONValue(value)); }
        }

        public override bool AsBool
        {
            get { Attach(new JSONValue(false)); return false; }
            set { Attach(new JSONValue(value)); }
        }

        public override JSONArray AsArray
        {
            get
            {
                JSONArray array = new JSONArray();
                Attach(array);
                return array;
            }
        }

        public override JSONObject AsObject
        {
            get
            {
                JSONObject obj = new JSONObject();
                Attach(obj);
                return obj;
            }
        }

        public override string ToString()
        {
            return "";
        }

        public override string ToString(string prefix)
        {
            return "";
        }
    }
}
