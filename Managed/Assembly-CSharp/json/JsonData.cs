using System;
using System.Collections;
using System.Collections.Generic;

namespace GameJson
{
    // What a JSON value holds; the numbers are part of the value's stored form.
    public enum JsonKind
    {
        None = 0,
        Object = 1,
        Array = 2,
        String = 3,
        Int = 4,
        Double = 5,
        Bool = 6,
    }

    // String-keyed members that enumerate in insertion order. Storing under an
    // existing key replaces the value in place; a removed key leaves the order.
    public sealed class JsonMembers : IDictionary<string, JsonData>
    {
        readonly Dictionary<string, JsonData> m_Values = new Dictionary<string, JsonData>();
        readonly List<string> m_Order = new List<string>();

        public int Count { get { return m_Values.Count; } }
        public bool IsReadOnly { get { return false; } }
        public ICollection<string> Keys { get { return m_Order.AsReadOnly(); } }

        public ICollection<JsonData> Values
        {
            get
            {
                List<JsonData> values = new List<JsonData>(m_Order.Count);
                foreach (string key in m_Order)
                    values.Add(m_Values[key]);
                return values;
            }
        }

        public JsonData this[string key]
        {
            get { return m_Values[key]; }
            set
            {
                if (!m_Values.ContainsKey(key))
                    m_Order.Add(key);
                m_Values[key] = value;
            }
        }

        public void Add(string key, JsonData value)
        {
            m_Values.Add(key, value);
            m_Order.Add(key);
        }

        public bool ContainsKey(string key) { return m_Values.ContainsKey(key); }
        public bool TryGetValue(string key, out JsonData value) { return m_Values.TryGetValue(key, out value); }

        public bool Remove(string key)
        {
            if (!m_Values.Remove(key))
                return false;
            m_Order.Remove(key);
            return true;
        }

        public void Clear()
        {
            m_Values.Clear();
            m_Order.Clear();
        }

        public void Add(KeyValuePair<string, JsonData> item) { Add(item.Key, item.Value); }

        public bool Contains(KeyValuePair<string, JsonData> item)
        {
            JsonData value;
            return m_Values.TryGetValue(item.Key, out value) && ReferenceEquals(value, item.Value);
        }

        public bool Remove(KeyValuePair<string, JsonData> item) { return Contains(item) && Remove(item.Key); }

        public void CopyTo(KeyValuePair<string, JsonData>[] array, int index)
        {
            foreach (KeyValuePair<string, JsonData> pair in this)
                array[index++] = pair;
        }

        public IEnumerator<KeyValuePair<string, JsonData>> GetEnumerator()
        {
            foreach (string key in m_Order)
                yield return new KeyValuePair<string, JsonData>(key, m_Values[key]);
        }

        IEnumerator IEnumerable.GetEnumerator() { return GetEnumerator(); }
    }

    // The game's JSON value: an object, an array, a scalar or null. Lookups
    // answer null, 0 or false for missing members and wrong kinds; only
    // positions outside an array (and negative positions on an object) fail.
    public class JsonData : IDictionary, IList
    {
        List<JsonData> m_Elements;
        JsonMembers m_Members;
        object m_Scalar;
        JsonKind m_Kind;

        public JsonData()
        {
            m_Kind = JsonKind.None;
            EnsureContainer();
        }

        public JsonData(string text)
        {
            m_Kind = JsonKind.String;
            m_Scalar = text;
        }

        public JsonData(int number)
        {
            m_Kind = JsonKind.Int;
            m_Scalar = number;
        }

        public JsonData(bool flag)
        {
            m_Kind = JsonKind.Bool;
            m_Scalar = flag;
        }

        // A value of the given kind: the kind is stored as it is and its
        // container made.
        public static JsonData SetKind(JsonKind kind)
        {
            JsonData value = new JsonData();
            value.m_Kind = kind;
            value.EnsureContainer();
            return value;
        }

        public void EnsureContainer()
        {
            if (m_Kind == JsonKind.Object)
            {
                if (m_Members == null)
                    m_Members = new JsonMembers();
            }
            else if (m_Kind == JsonKind.Array)
            {
                if (m_Elements == null)
                    m_Elements = new List<JsonData>();
            }
            else
                m_Scalar = null;
        }

        public void ChangeKind(JsonKind kind)
        {
            if (kind == m_Kind)
                return;
            m_Kind = kind;
            EnsureContainer();
        }

        public JsonKind GetKind() { return m_Kind; }
        public void SetScalar(object scalar) { m_Scalar = scalar; }
        public object GetScalar() { return m_Scalar; }

        public bool IsObject() { return m_Kind == JsonKind.Object; }
        public bool IsArray() { return m_Kind == JsonKind.Array; }
        public bool IsString() { return m_Kind == JsonKind.String; }
        public bool IsInt() { return m_Kind == JsonKind.Int; }

        // Whether the value holds nothing: null, a scalar kind without its
        // scalar, or a container kind whose container was never made.
        internal bool HasNullContent()
        {
            switch (m_Kind)
            {
                case JsonKind.Object: return m_Members == null;
                case JsonKind.Array: return m_Elements == null;
                default: return m_Scalar == null;
            }
        }

        static JsonData NullToAbsent(JsonData value)
        {
            return value == null || value.SameAs(null) ? null : value;
        }

        public JsonData Find(string key)
        {
            JsonData value;
            if (key == null || m_Members == null || !m_Members.TryGetValue(key, out value))
                return null;
            return NullToAbsent(value);
        }

        public JsonData ItemAt(int index)
        {
            if (m_Kind == JsonKind.Array)
                return m_Elements == null ? null : NullToAbsent(m_Elements[index]);
            if (m_Kind != JsonKind.Object || m_Members == null)
                return null;
            List<string> keys = new List<string>(m_Members.Keys);
            if (index < 0)
                throw new ArgumentOutOfRangeException("index", index, "a member position cannot be negative");
            if (index >= keys.Count)
                return null;
            return Find(keys[index]);
        }

        public int Count()
        {
            if (m_Kind == JsonKind.Array)
                return m_Elements == null ? 0 : m_Elements.Count;
            if (m_Kind == JsonKind.Object)
                return m_Members == null ? 0 : m_Members.Count;
            return 0;
        }

        public bool HasKey(string key)
        {
            return m_Kind == JsonKind.Object && m_Members != null && key != null && m_Members.ContainsKey(key);
        }

        public ICollection<string> Keys()
        {
            return m_Members == null ? (ICollection<string>)new string[0] : m_Members.Keys;
        }

        public void SetMember(string key, JsonData value)
        {
            ChangeKind(JsonKind.Object);
            m_Members[key] = value;
        }

        public int Append(JsonData value)
        {
            ChangeKind(JsonKind.Array);
            EnsureContainer();
            m_Elements.Add(value);
            return m_Elements.Count;
        }

        public void SetAt(int index, JsonData value)
        {
            ChangeKind(JsonKind.Array);
            EnsureContainer();
            m_Elements[index] = value;
        }

        public void Clear()
        {
            if (m_Kind == JsonKind.Object && m_Members != null)
                m_Members.Clear();
            else if (m_Kind == JsonKind.Array && m_Elements != null)
                m_Elements.Clear();
        }

        public JsonMembers AsMembers()
        {
            ChangeKind(JsonKind.Object);
            EnsureContainer();
            return m_Members;
        }

        public List<JsonData> AsElements()
        {
            ChangeKind(JsonKind.Array);
            EnsureContainer();
            return m_Elements;
        }

        public bool SameAs(JsonData other)
        {
            if (ReferenceEquals(this, other))
                return true;
            if (other == null)
                return HasNullContent();
            if (m_Kind != other.m_Kind)
                return false;
            if (m_Kind == JsonKind.Array)
                return ReferenceEquals(m_Elements, other.m_Elements);
            if (m_Kind == JsonKind.Object)
                return ReferenceEquals(m_Members, other.m_Members);
            if (m_Scalar == null || other.m_Scalar == null)
                return m_Scalar == null && other.m_Scalar == null;
            return m_Scalar.GetType() == other.m_Scalar.GetType() && m_Scalar.Equals(other.m_Scalar);
        }

        public const string ArrayText = "(JSON array)";
        public const string ObjectText = "(JSON object)";
        const string NotACollectionMessage = "the JSON value is a scalar, not an object or an array";

        public string ToText()
        {
            switch (m_Kind)
            {
                case JsonKind.Array: return ArrayText;
                case JsonKind.Object: return ObjectText;
                case JsonKind.String: return (string)m_Scalar;
                default:
                    if (m_Scalar == null)
                        return null;
                    return Convert.ToString(m_Scalar, System.Globalization.CultureInfo.InvariantCulture);
            }
        }

        public override string ToString() { return ToText(); }

        // The collection views: straight to the members map or the elements
        // list, with no kind test and no kind change.
        ICollection ActiveContainer()
        {
            if (m_Kind == JsonKind.Array)
                return m_Elements;
            if (m_Kind == JsonKind.Object)
                return new List<KeyValuePair<string, JsonData>>(m_Members);
            throw new JsonError(NotACollectionMessage);
        }

        int ICollection.Count { get { return ActiveContainer().Count; } }
        bool ICollection.IsSynchronized { get { return ActiveContainer().IsSynchronized; } }
        object ICollection.SyncRoot { get { return ActiveContainer().SyncRoot; } }
        void ICollection.CopyTo(Array array, int index) { ActiveContainer().CopyTo(array, index); }
        IEnumerator IEnumerable.GetEnumerator() { return ActiveContainer().GetEnumerator(); }

        bool IDictionary.IsFixedSize { get { return false; } }
        bool IDictionary.IsReadOnly { get { return false; } }
        ICollection IDictionary.Keys { get { return new List<string>(m_Members.Keys); } }
        ICollection IDictionary.Values { get { return new List<JsonData>(m_Members.Values); } }

        object IDictionary.this[object key]
        {
            get { return m_Members[(string)key]; }
            set { m_Members[(string)key] = (JsonData)value; }
        }

        void IDictionary.Add(object key, object value) { m_Members.Add((string)key, (JsonData)value); }
        bool IDictionary.Contains(object key) { return m_Members.ContainsKey((string)key); }
        void IDictionary.Remove(object key) { m_Members.Remove((string)key); }
        void IDictionary.Clear() { m_Members.Clear(); }

        IDictionaryEnumerator IDictionary.GetEnumerator() { return new MemberEnumerator(m_Members); }

        // The members as dictionary entries, in insertion order.
        sealed class MemberEnumerator : IDictionaryEnumerator
        {
            readonly IEnumerator<KeyValuePair<string, JsonData>> m_Pairs;

            public MemberEnumerator(JsonMembers members) { m_Pairs = members.GetEnumerator(); }

            public DictionaryEntry Entry { get { return new DictionaryEntry(m_Pairs.Current.Key, m_Pairs.Current.Value); } }
            public object Key { get { return m_Pairs.Current.Key; } }
            public object Value { get { return m_Pairs.Current.Value; } }
            public object Current { get { return Entry; } }
            public bool MoveNext() { return m_Pairs.MoveNext(); }
            public void Reset() { m_Pairs.Reset(); }
        }

        bool IList.IsFixedSize { get { return false; } }
        bool IList.IsReadOnly { get { return false; } }

        object IList.this[int index]
        {
            get { return m_Elements[index]; }
            set { m_Elements[index] = (JsonData)value; }
        }

        int IList.Add(object value)
        {
            m_Elements.Add((JsonData)value);
            return m_Elements.Count - 1;
        }

        void IList.Insert(int index, object value) { m_Elements.Insert(index, (JsonData)value); }
        void IList.Remove(object value) { m_Elements.Remove((JsonData)value); }
        void IList.RemoveAt(int index) { m_Elements.RemoveAt(index); }
        int IList.IndexOf(object value) { return m_Elements.IndexOf((JsonData)value); }
        bool IList.Contains(object value) { return m_Elements.Contains((JsonData)value); }
        void IList.Clear() { m_Elements.Clear(); }
    }
}
