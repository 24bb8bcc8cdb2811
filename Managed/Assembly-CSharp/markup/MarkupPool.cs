using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;

namespace HtMarkup
{
    // Every per-layout object of the markup engine comes from a pool and goes
    // back to it, so layouts that run on every text change make no garbage.
    public abstract class PoolableObject
    {
        internal Action<PoolableObject> m_ReleaseHook;

        public const string DroppedWithoutReleaseMessage = "A pooled markup object was dropped without being released: {0}";

        public virtual void Release()
        {
            if (m_ReleaseHook != null)
                m_ReleaseHook(this);
        }

        public abstract void OnRelease();
        public abstract void OnAcquire();

        public bool IsPooledOut { get { return m_ReleaseHook != null; } }

        ~PoolableObject()
        {
            if (m_ReleaseHook != null)
                MarkupEngine.Log(MarkupLogLevel.Warning, DroppedWithoutReleaseMessage, GetType().Name);
        }
    }

    public sealed class ObjectPool<T> where T : PoolableObject, new()
    {
        static ObjectPool<T> s_Pool;

        readonly Action<PoolableObject> m_Release;
        readonly List<T> m_Free = new List<T>();
        int m_GrowCount;

        public ObjectPool(int count)
        {
            if (count < 1)
                count = 1;
            m_Release = o => Put((T)o);
            Create(count);
            m_GrowCount = count;
        }

        void Create(int count)
        {
            for (int i = 0; i < count; ++i)
                m_Free.Add(new T());
        }

        public int FreeCount { get { return m_Free.Count; } }
        public int GrowCount { get { return m_GrowCount; } }

        internal static ObjectPool<T> Shared
        {
            get
            {
                if (s_Pool == null)
                    s_Pool = new ObjectPool<T>(16);
                return s_Pool;
            }
        }

        public static T Get() { return Shared.Take(); }

        public T Take()
        {
            if (m_Free.Count == 0)
            {
                Create(m_GrowCount);
                m_GrowCount *= 2;
            }
            T item = m_Free[m_Free.Count - 1];
            m_Free.RemoveAt(m_Free.Count - 1);
            item.m_ReleaseHook = m_Release;
            item.OnAcquire();
            return item;
        }

        public void Put(T item)
        {
            item.m_ReleaseHook = null;
            item.OnRelease();
            m_Free.Add(item);
        }
    }

    public class PooledMap<TKey, TValue> : PoolableObject, IEnumerable<KeyValuePair<TKey, TValue>>
    {
        readonly Dictionary<TKey, TValue> m_Map = new Dictionary<TKey, TValue>();

        public TValue this[TKey key]
        {
            get
            {
                TValue value;
                return m_Map.TryGetValue(key, out value) ? value : default(TValue);
            }
            set { m_Map[key] = value; }
        }

        internal int Count { get { return m_Map.Count; } }
        public bool ContainsKey(TKey key) { return m_Map.ContainsKey(key); }
        internal bool Remove(TKey key) { return m_Map.Remove(key); }
        internal void Clear() { m_Map.Clear(); }
        public Dictionary<TKey, TValue>.Enumerator GetEnumerator() { return m_Map.GetEnumerator(); }
        IEnumerator<KeyValuePair<TKey, TValue>> IEnumerable<KeyValuePair<TKey, TValue>>.GetEnumerator() { return m_Map.GetEnumerator(); }
        IEnumerator IEnumerable.GetEnumerator() { return m_Map.GetEnumerator(); }

        public override void OnRelease() { m_Map.Clear(); }
        public override void OnAcquire() { }
    }

    public class PooledStringMap<TValue> : PooledMap<string, TValue>
    {
    }

    public class PooledList<T> : PoolableObject, IEnumerable<T>
    {
        public const string AbsentElementText = "null";

        readonly List<T> m_List = new List<T>();

        public T this[int index]
        {
            get { return m_List[index]; }
            set { m_List[index] = value; }
        }

        internal int Count { get { return m_List.Count; } }
        internal void Add(T item) { m_List.Add(item); }
        internal void Insert(int index, T item) { m_List.Insert(index, item); }
        internal bool Remove(T item) { return m_List.Remove(item); }
        internal void RemoveAt(int index) { m_List.RemoveAt(index); }
        internal int IndexOf(T item) { return m_List.IndexOf(item); }
        internal void Clear() { m_List.Clear(); }
        // A value enumerator, so walking the list allocates nothing.
        public List<T>.Enumerator GetEnumerator() { return m_List.GetEnumerator(); }
        IEnumerator<T> IEnumerable<T>.GetEnumerator() { return m_List.GetEnumerator(); }
        IEnumerator IEnumerable.GetEnumerator() { return m_List.GetEnumerator(); }

        // Stack use.
        internal void Push(T item) { m_List.Add(item); }

        internal T Pop()
        {
            T top = m_List[m_List.Count - 1];
            m_List.RemoveAt(m_List.Count - 1);
            return top;
        }

        public override void OnRelease() { m_List.Clear(); }
        public override void OnAcquire() { }

        public override string ToString()
        {
            PooledTextBuilder text = ObjectPool<PooledTextBuilder>.Get();
            try
            {
                for (int i = 0; i < m_List.Count; ++i)
                {
                    if (i > 0)
                        text.Append(',');
                    text.Append('[');
                    object element = m_List[i];
                    text.Append(element == null ? AbsentElementText : element.ToString());
                    text.Append(']');
                }
                return text.ToString();
            }
            finally
            {
                text.Release();
            }
        }
    }

    public sealed class PooledTextBuilder : PoolableObject
    {
        readonly StringBuilder m_Text = new StringBuilder();

        internal PooledTextBuilder Append(char c)
        {
            m_Text.Append(c);
            return this;
        }

        internal PooledTextBuilder Append(string s)
        {
            m_Text.Append(s);
            return this;
        }

        public int Length { get { return m_Text.Length; } }
        public override string ToString() { return m_Text.ToString(); }
        public override void OnRelease() { m_Text.Length = 0; }
        public override void OnAcquire() { }
    }
}
