using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace NodeJson
{
    // A JSON array: elements in order.
    public class JSONListNode : JSONNode, IEnumerable<JSONNode>
    {
        readonly List<JSONNode> m_Elements = new List<JSONNode>();

        public override JSONNode GetAt(int index)
        {
            if (index < 0 || index >= m_Elements.Count)
                return new JSONPendingNode(this);
            return m_Elements[index];
        }

        public override void SetAt(int index, JSONNode node)
        {
            if (index < 0 || index >= m_Elements.Count)
                m_Elements.Add(node);
            else
                m_Elements[index] = node;
        }

        public override JSONNode GetMember(string key) { return new JSONPendingNode(this); }
        public override void SetMember(string key, JSONNode node) { m_Elements.Add(node); }
        public override void AddMember(string key, JSONNode node) { m_Elements.Add(node); }
        public override int Count() { return m_Elements.Count; }

        public override JSONNode RemoveAt(int index)
        {
            if (index < 0 || index >= m_Elements.Count)
                return null;
            JSONNode removed = m_Elements[index];
            m_Elements.RemoveAt(index);
            return removed;
        }

        public override JSONNode RemoveNode(JSONNode node)
        {
            int at = m_Elements.FindIndex(e => ReferenceEquals(e, node));
            if (at >= 0)
                m_Elements.RemoveAt(at);
            return node;
        }

        public override IEnumerable<JSONNode> Children() { return m_Elements; }
        public IEnumerator<JSONNode> GetEnumerator() { return m_Elements.GetEnumerator(); }
        IEnumerator IEnumerable.GetEnumerator() { return GetEnumerator(); }

        public override string ToText()
        {
            StringBuilder text = new StringBuilder("[ ");
            foreach (JSONNode element in m_Elements)
            {
                if (text.Length > 2)
                    text.Append(", ");
                text.Append(JSONTextWriter.TextOf(element));
            }
            return text.Append(" ]").ToString();
        }

        public override string ToIndentedText(string prefix)
        {
            StringBuilder text = new StringBuilder("[ ");
            foreach (JSONNode element in m_Elements)
            {
                if (text.Length > 3)
                    text.Append(", ");
                text.Append('\n').Append(prefix).Append(JSONTextWriter.IndentUnit);
                text.Append(JSONTextWriter.IndentedTextOf(element, prefix + JSONTextWriter.IndentUnit));
            }
            return text.Append('\n').Append(prefix).Append(']').ToString();
        }

        public override void WriteBinary(BinaryWriter writer)
        {
            writer.Write((byte)JSONStorageTag.List);
            writer.Write(m_Elements.Count);
            foreach (JSONNode element in m_Elements)
                JSONTextWriter.WriteBinaryOf(element, writer);
        }
    }

    // A JSON object: members in insertion order, keys unique.
    public class JSONMapNode : JSONNode, IEnumerable<KeyValuePair<string, JSONNode>>
    {
        readonly List<KeyValuePair<string, JSONNode>> m_Members = new List<KeyValuePair<string, JSONNode>>();
        readonly Dictionary<string, int> m_Positions = new Dictionary<string, int>();

        int PositionOf(string key)
        {
            int at;
            return key != null && m_Positions.TryGetValue(key, out at) ? at : -1;
        }

        void Reindex(int from)
        {
            for (int i = from; i < m_Members.Count; ++i)
                m_Positions[m_Members[i].Key] = i;
        }

        public override JSONNode GetMember(string key)
        {
            int at = PositionOf(key);
            return at >= 0 ? m_Members[at].Value : new JSONPendingNode(this, key);
        }

        public override void SetMember(string key, JSONNode node)
        {
            int at = PositionOf(key);
            if (at >= 0)
                m_Members[at] = new KeyValuePair<string, JSONNode>(key, node);
            else
            {
                m_Positions[key] = m_Members.Count;
                m_Members.Add(new KeyValuePair<string, JSONNode>(key, node));
            }
        }

        public override void AddMember(string key, JSONNode node)
        {
            SetMember(string.IsNullOrEmpty(key) ? Guid.NewGuid().ToString() : key, node);
        }

        public override JSONNode GetAt(int index)
        {
            return index < 0 || index >= m_Members.Count ? null : m_Members[index].Value;
        }

        public override void SetAt(int index, JSONNode node)
        {
            if (index >= 0 && index < m_Members.Count)
                m_Members[index] = new KeyValuePair<string, JSONNode>(m_Members[index].Key, node);
        }

        public override int Count() { return m_Members.Count; }

        public override JSONNode RemoveMember(string key)
        {
            int at = PositionOf(key);
            return at < 0 ? null : RemoveAt(at);
        }

        public override JSONNode RemoveAt(int index)
        {
            if (index < 0 || index >= m_Members.Count)
                return null;
            KeyValuePair<string, JSONNode> removed = m_Members[index];
            m_Members.RemoveAt(index);
            m_Positions.Remove(removed.Key);
            Reindex(index);
            return removed.Value;
        }

        public override JSONNode RemoveNode(JSONNode node)
        {
            for (int i = 0; i < m_Members.Count; ++i)
            {
                if (IsSame(m_Members[i].Value, node))
                {
                    RemoveAt(i);
                    return node;
                }
            }
            return null;
        }

        public override IEnumerable<JSONNode> Children()
        {
            foreach (KeyValuePair<string, JSONNode> member in m_Members)
                yield return member.Value;
        }

        public IEnumerator<KeyValuePair<string, JSONNode>> GetEnumerator() { return m_Members.GetEnumerator(); }
        IEnumerator IEnumerable.GetEnumerator() { return GetEnumerator(); }

        public override string ToText()
        {
            StringBuilder text = new StringBuilder("{");
            foreach (KeyValuePair<string, JSONNode> member in m_Members)
            {
                if (text.Length > 2)
                    text.Append(", ");
                text.Append('"').Append(Escape(member.Key)).Append("\":").Append(JSONTextWriter.TextOf(member.Value));
            }
            return text.Append('}').ToString();
        }

        public override string ToIndentedText(string prefix)
        {
            StringBuilder text = new StringBuilder("{ ");
            foreach (KeyValuePair<string, JSONNode> member in m_Members)
            {
                if (text.Length > 3)
                    text.Append(", ");
                text.Append('\n').Append(prefix).Append(JSONTextWriter.IndentUnit);
                text.Append('"').Append(Escape(member.Key)).Append("\":  ");
                text.Append(JSONTextWriter.IndentedTextOf(member.Value, prefix + JSONTextWriter.IndentUnit));
            }
            return text.Append('\n').Append(prefix).Append('}').ToString();
        }

        public override void WriteBinary(BinaryWriter writer)
        {
            writer.Write((byte)JSONStorageTag.Map);
            writer.Write(m_Members.Count);
            foreach (KeyValuePair<string, JSONNode> member in m_Members)
            {
                writer.Write(member.Key);
                JSONTextWriter.WriteBinaryOf(member.Value, writer);
            }
        }
    }

    // A scalar of any kind, held as the text it was read or written as.
    public class JSONTextNode : JSONNode
    {
        string m_Text;

        public JSONTextNode(string text) { m_Text = text; }
        public JSONTextNode(int value) { SetInt(value); }
        public JSONTextNode(float value) { SetFloat(value); }
        public JSONTextNode(double value) { SetDouble(value); }
        public JSONTextNode(bool value) { SetBool(value); }

        public override string GetText() { return m_Text; }
        public override void SetText(string text) { m_Text = text; }

        public override string ToText() { return "\"" + Escape(m_Text) + "\""; }
        public override string ToIndentedText(string prefix) { return ToText(); }

        // The first typed form whose value, written back as text, gives this
        // node's text exactly; the text itself otherwise.
        public override void WriteBinary(BinaryWriter writer)
        {
            JSONTextNode scratch = new JSONTextNode((string)null);
            int asInt = GetInt();
            scratch.SetInt(asInt);
            if (scratch.m_Text == m_Text)
            {
                writer.Write((byte)JSONStorageTag.Int);
                writer.Write(asInt);
                return;
            }
            float asFloat = GetFloat();
            scratch.SetFloat(asFloat);
            if (scratch.m_Text == m_Text)
            {
                writer.Write((byte)JSONStorageTag.Float);
                writer.Write(asFloat);
                return;
            }
            double asDouble = GetDouble();
            scratch.SetDouble(asDouble);
            if (scratch.m_Text == m_Text)
            {
                writer.Write((byte)JSONStorageTag.Double);
                writer.Write(asDouble);
                return;
            }
            bool asBool = GetBool();
            scratch.SetBool(asBool);
            if (scratch.m_Text == m_Text)
            {
                writer.Write((byte)JSONStorageTag.Bool);
                writer.Write(asBool);
                return;
            }
            writer.Write((byte)JSONStorageTag.Text);
            writer.Write(m_Text ?? "");
        }
    }

    // What a read of a missing member or position answers. Reads below it
    // make further placeholders; the first write creates what it stands for
    // in the parent (and so, bottom up, the missing containers above it).
    // Later operations go to the node that write created.
    public class JSONPendingNode : JSONNode
    {
        JSONNode m_Parent;
        readonly string m_Key;
        JSONNode m_Attached;

        public JSONPendingNode(JSONNode parent) { m_Parent = parent; }

        public JSONPendingNode(JSONNode parent, string key)
        {
            m_Parent = parent;
            m_Key = key;
        }

        T Attach<T>(T node) where T : JSONNode
        {
            if (m_Key == null)
                m_Parent.Append(node);
            else
                m_Parent.AddMember(m_Key, node);
            m_Parent = null;
            m_Attached = node;
            return node;
        }

        public override JSONNode GetAt(int index)
        {
            return m_Attached != null ? m_Attached.GetAt(index) : new JSONPendingNode(this);
        }

        public override JSONNode GetMember(string key)
        {
            return m_Attached != null ? m_Attached.GetMember(key) : new JSONPendingNode(this, key);
        }

        public override void SetAt(int index, JSONNode node)
        {
            if (m_Attached != null)
                m_Attached.SetAt(index, node);
            else
                Attach(new JSONListNode()).Append(node);
        }

        public override void Append(JSONNode node)
        {
            if (m_Attached != null)
                m_Attached.Append(node);
            else
                Attach(new JSONListNode()).Append(node);
        }

        public override void SetMember(string key, JSONNode node)
        {
            if (m_Attached != null)
                m_Attached.SetMember(key, node);
            else
                Attach(new JSONMapNode()).SetMember(key, node);
        }

        public override void AddMember(string key, JSONNode node)
        {
            if (m_Attached != null)
                m_Attached.AddMember(key, node);
            else
                Attach(new JSONMapNode()).AddMember(key, node);
        }

        public override void SetInt(int value) { AttachScalar(new JSONTextNode(value)); }
        public override void SetFloat(float value) { AttachScalar(new JSONTextNode(value)); }
        public override void SetDouble(double value) { AttachScalar(new JSONTextNode(value)); }
        public override void SetBool(bool value) { AttachScalar(new JSONTextNode(value)); }

        void AttachScalar(JSONTextNode node)
        {
            if (m_Attached != null)
                m_Attached.SetText(node.GetText());
            else
                Attach(node);
        }

        public override int GetInt() { return m_Attached != null ? m_Attached.GetInt() : Attach(new JSONTextNode(0)).GetInt(); }
        public override float GetFloat() { return m_Attached != null ? m_Attached.GetFloat() : Attach(new JSONTextNode(0f)).GetFloat(); }
        public override double GetDouble() { return m_Attached != null ? m_Attached.GetDouble() : Attach(new JSONTextNode(0.0)).GetDouble(); }
        public override bool GetBool() { return m_Attached != null ? m_Attached.GetBool() : Attach(new JSONTextNode(false)).GetBool(); }

        public override JSONListNode AsList()
        {
            return m_Attached != null ? m_Attached.AsList() : Attach(new JSONListNode());
        }

        public override JSONMapNode AsMap()
        {
            return m_Attached != null ? m_Attached.AsMap() : Attach(new JSONMapNode());
        }

        public override bool Equals(object other) { return other == null || ReferenceEquals(this, other); }
        public override int GetHashCode() { return base.GetHashCode(); }
        public override string ToText() { return ""; }
        public override string ToIndentedText(string prefix) { return ""; }
    }
}
