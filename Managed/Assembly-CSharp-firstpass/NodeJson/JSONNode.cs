using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace NodeJson
{
    // A dynamic JSON document: every node answers every operation, with a
    // neutral answer where the node's kind has nothing to give. Scalars are
    // held as text; a read of something missing answers a pending node that
    // creates it on the first write.
    public class JSONNode
    {
        public const string PlaceholderText = "JSONNode";
        public const string NoCompressedFormMessage = "The compressed JSON node form is not available in this player";

        public virtual void AddMember(string key, JSONNode node) { }
        public virtual JSONNode GetAt(int index) { return null; }
        public virtual void SetAt(int index, JSONNode node) { }
        public virtual JSONNode GetMember(string key) { return null; }
        public virtual void SetMember(string key, JSONNode node) { }
        public virtual string GetText() { return ""; }
        public virtual void SetText(string text) { }
        public virtual int Count() { return 0; }
        public virtual void Append(JSONNode node) { AddMember("", node); }
        public virtual JSONNode RemoveMember(string key) { return null; }
        public virtual JSONNode RemoveAt(int index) { return null; }
        public virtual JSONNode RemoveNode(JSONNode node) { return node; }
        public virtual IEnumerable<JSONNode> Children() { yield break; }
        public virtual string ToText() { return PlaceholderText; }
        public virtual string ToIndentedText(string prefix) { return PlaceholderText; }

        public virtual int GetInt()
        {
            int value;
            return int.TryParse(GetText(), NumberStyles.Integer, CultureInfo.CurrentCulture, out value) ? value : 0;
        }

        public virtual void SetInt(int value) { SetText(value.ToString(CultureInfo.CurrentCulture)); }

        public virtual float GetFloat()
        {
            float value;
            return float.TryParse(GetText(), NumberStyles.Float, CultureInfo.CurrentCulture, out value) ? value : 0;
        }

        public virtual void SetFloat(float value) { SetText(value.ToString("G7", CultureInfo.CurrentCulture)); }

        public virtual double GetDouble()
        {
            double value;
            return double.TryParse(GetText(), NumberStyles.Float, CultureInfo.CurrentCulture, out value) ? value : 0;
        }

        public virtual void SetDouble(double value) { SetText(value.ToString("G15", CultureInfo.CurrentCulture)); }

        public virtual bool GetBool()
        {
            string text = GetText();
            string word = text == null ? "" : text.Trim();
            if (string.Equals(word, "true", StringComparison.OrdinalIgnoreCase))
                return true;
            if (string.Equals(word, "false", StringComparison.OrdinalIgnoreCase))
                return false;
            return !string.IsNullOrEmpty(text);
        }

        public virtual void SetBool(bool value) { SetText(value ? "true" : "false"); }

        public virtual JSONListNode AsList() { return this as JSONListNode; }
        public virtual JSONMapNode AsMap() { return this as JSONMapNode; }

        public override bool Equals(object other) { return ReferenceEquals(this, other); }
        public override int GetHashCode() { return RuntimeHelpers.GetHashCode(this); }

        public virtual void WriteBinary(BinaryWriter writer) { }

        public static JSONNode FromText(string text) { return new JSONTextNode(text); }

        public static string TextOf(JSONNode node) { return IsSame(node, null) ? null : node.GetText(); }

        // A reference compared with a node: an absent one equals a pending
        // node, anything else only the very same object.
        public static bool IsSame(JSONNode a, object b)
        {
            if (b == null && a is JSONPendingNode)
                return true;
            return ReferenceEquals(a, b);
        }

        public static bool operator ==(JSONNode a, object b) { return IsSame(a, b); }
        public static bool operator !=(JSONNode a, object b) { return !IsSame(a, b); }

        public static implicit operator JSONNode(string text) { return FromText(text); }
        public static implicit operator string(JSONNode node) { return TextOf(node); }

        public static JSONNode Parse(string text) { return JSONTextReader.Read(text); }

        public static string Escape(string text)
        {
            StringBuilder escaped = new StringBuilder();
            foreach (char c in text ?? "")
            {
                switch (c)
                {
                    case '"': escaped.Append("\\\""); break;
                    case '\\': escaped.Append("\\\\"); break;
                    case '\b': escaped.Append("\\b"); break;
                    case '\t': escaped.Append("\\t"); break;
                    case '\n': escaped.Append("\\n"); break;
                    case '\f': escaped.Append("\\f"); break;
                    case '\r': escaped.Append("\\r"); break;
                    default: escaped.Append(c); break;
                }
            }
            return escaped.ToString();
        }

        public void SaveBinary(Stream stream)
        {
            using (BinaryWriter writer = new BinaryWriter(stream, Encoding.UTF8, true))
                WriteBinary(writer);
        }

        public const string BadBinaryMessage = "The binary JSON node form is damaged: ";

        public static JSONNode ReadBinary(BinaryReader reader) { return ReadBinary(reader, 0); }

        // Counts and text lengths are checked against the bytes the stream
        // has left (every node takes at least one), and nesting is bounded, so
        // damaged input fails instead of allocating or recursing without end.
        static long BytesLeft(BinaryReader reader)
        {
            Stream stream = reader.BaseStream;
            return stream.CanSeek ? stream.Length - stream.Position : long.MaxValue;
        }

        static int ReadCount(BinaryReader reader)
        {
            int count = reader.ReadInt32();
            if (count < 0 || count > BytesLeft(reader))
                throw new FormatException(BadBinaryMessage + "a count of " + count + " with " + BytesLeft(reader) + " bytes left");
            return count;
        }

        static string ReadText(BinaryReader reader)
        {
            int length = 0;
            for (int shift = 0;; shift += 7)
            {
                if (shift > 28)
                    throw new FormatException(BadBinaryMessage + "a text length runs past 32 bits");
                byte b = reader.ReadByte();
                length |= (b & 0x7F) << shift;
                if ((b & 0x80) == 0)
                    break;
            }
            if (length < 0 || length > BytesLeft(reader))
                throw new FormatException(BadBinaryMessage + "a text of " + length + " bytes with " + BytesLeft(reader) + " left");
            byte[] bytes = reader.ReadBytes(length);
            if (bytes.Length < length)
                throw new EndOfStreamException();
            return Encoding.UTF8.GetString(bytes);
        }

        static JSONNode ReadBinary(BinaryReader reader, int depth)
        {
            if (depth > JSONTextReader.MaxDepth)
                throw new FormatException(BadBinaryMessage + "containers nest too deeply");
            JSONStorageTag tag = (JSONStorageTag)reader.ReadByte();
            switch (tag)
            {
                case JSONStorageTag.List:
                {
                    int count = ReadCount(reader);
                    JSONListNode list = new JSONListNode();
                    for (int i = 0; i < count; ++i)
                        list.Append(ReadBinary(reader, depth + 1));
                    return list;
                }
                case JSONStorageTag.Map:
                {
                    int count = ReadCount(reader);
                    JSONMapNode map = new JSONMapNode();
                    for (int i = 0; i < count; ++i)
                    {
                        string key = ReadText(reader);
                        map.AddMember(key, ReadBinary(reader, depth + 1));
                    }
                    return map;
                }
                case JSONStorageTag.Text: return new JSONTextNode(ReadText(reader));
                case JSONStorageTag.Int: return new JSONTextNode(reader.ReadInt32());
                case JSONStorageTag.Double: return new JSONTextNode(reader.ReadDouble());
                case JSONStorageTag.Bool: return new JSONTextNode(reader.ReadBoolean());
                case JSONStorageTag.Float: return new JSONTextNode(reader.ReadSingle());
                default: throw new Exception("Unknown JSON node storage tag " + (int)tag);
            }
        }

        public static JSONNode LoadBinary(Stream stream)
        {
            using (BinaryReader reader = new BinaryReader(stream, Encoding.UTF8))
                return ReadBinary(reader);
        }

        public static JSONNode LoadBase64(string text)
        {
            MemoryStream stream = new MemoryStream(Convert.FromBase64String(text));
            stream.Position = 0;
            return LoadBinary(stream);
        }

        // The compressed storage form is not part of this player.
        public void SaveCompressed(Stream stream) { throw new NotSupportedException(NoCompressedFormMessage); }
        public void SaveCompressedToFile(string path) { throw new NotSupportedException(NoCompressedFormMessage); }
        public string SaveCompressedToBase64() { throw new NotSupportedException(NoCompressedFormMessage); }
        public static JSONNode LoadCompressedFromFile(string path) { throw new NotSupportedException(NoCompressedFormMessage); }
        public static JSONNode LoadCompressed(Stream stream) { throw new NotSupportedException(NoCompressedFormMessage); }
        public static JSONNode LoadCompressedFromBase64(string text) { throw new NotSupportedException(NoCompressedFormMessage); }
    }

    // The one-byte tag before each node of the binary form.
    public enum JSONStorageTag : byte
    {
        List = 1,
        Map = 2,
        Text = 3,
        Int = 4,
        Double = 5,
        Bool = 6,
        Float = 7,
    }

    public static class JSONParsing
    {
        public static JSONNode Parse(string text) { return JSONNode.Parse(text); }
    }
}
