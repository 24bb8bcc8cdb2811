using System;
using System.Collections;
using System.Collections.Generic;

// The toolkit's growable array list. Its storage is public so that geometry
// code can read the first `count` slots directly; the list grows only when
// an Add or an Insert finds it full, and Clear keeps the storage for reuse.
public class GrowList<T> : IEnumerable<T>
{
    public const int MinimumCapacity = 32;

    // The storage (its length is the capacity), or null before the first add.
    public T[] items;
    // The number of slots in use.
    public int count;

    public GrowList() { }

    public T this[int index]
    {
        get { return items[index]; }
        set { items[index] = value; }
    }

    public IEnumerator<T> GetEnumerator() { return new Enumerator(this); }

    IEnumerator IEnumerable.GetEnumerator() { return new Enumerator(this); }

    // The new capacity is the larger of twice the old one and 32; the whole old
    // storage is copied to the front of the new one.
    void Grow()
    {
        int capacity = items == null ? MinimumCapacity : Math.Max(items.Length * 2, MinimumCapacity);
        T[] grown = new T[capacity];
        if (items != null && count > 0)
            Array.Copy(items, grown, items.Length);
        items = grown;
    }

    void ShrinkToFit()
    {
        if (count > 0)
        {
            if (count < items.Length)
            {
                T[] trimmed = new T[count];
                Array.Copy(items, trimmed, count);
                items = trimmed;
            }
        }
        else
            items = null;
    }

    public void Clear() { count = 0; }

    public void ClearAndFree()
    {
        count = 0;
        items = null;
    }

    public void Add(T item)
    {
        if (items == null || count == items.Length)
            Grow();
        items[count++] = item;
    }

    // An index at or beyond the count appends the item.
    public void Insert(int index, T item)
    {
        if (items == null || count == items.Length)
            Grow();
        if (index < count)
        {
            for (int i = count; i > index; --i)
                items[i] = items[i - 1];
            items[index] = item;
            ++count;
        }
        else
            items[count++] = item;
    }

    public bool Contains(T item)
    {
        if (items == null)
            return false;
        for (int i = 0; i < count; ++i)
            if (items[i].Equals(item))
                return true;
        return false;
    }

    public bool Remove(T item)
    {
        if (items == null)
            return false;
        EqualityComparer<T> comparer = EqualityComparer<T>.Default;
        for (int i = 0; i < count; ++i)
        {
            if (comparer.Equals(items[i], item))
            {
                RemoveSlot(i);
                return true;
            }
        }
        return false;
    }

    public void RemoveAt(int index)
    {
        if (items != null && index >= 0 && index < count)
            RemoveSlot(index);
    }

    void RemoveSlot(int index)
    {
        --count;
        items[index] = default(T);
        for (int i = index; i < count; ++i)
            items[i] = items[i + 1];
        items[count] = default(T);
    }

    public T PopLast()
    {
        if (items == null || count == 0)
            return default(T);
        T last = items[--count];
        items[count] = default(T);
        return last;
    }

    // The storage itself, trimmed to exactly `count` elements (null when the
    // list is empty); the list keeps using that array.
    public T[] ToTrimmedArray()
    {
        ShrinkToFit();
        return items;
    }

    // A stable bubble sort of the first `count` elements.
    public void SortBy(Comparison<T> comparison)
    {
        bool swapped = true;
        while (swapped)
        {
            swapped = false;
            for (int i = 1; i < count; ++i)
            {
                if (comparison(items[i - 1], items[i]) > 0)
                {
                    T held = items[i];
                    items[i] = items[i - 1];
                    items[i - 1] = held;
                    swapped = true;
                }
            }
        }
    }

    // Yields the elements at 0 ... count - 1, reading the count afresh at every
    // step; restarting is not supported.
    sealed class Enumerator : IEnumerator<T>
    {
        readonly GrowList<T> m_List;
        int m_Index = -1;

        public Enumerator(GrowList<T> list) { m_List = list; }

        public T Current { get { return m_List.items[m_Index]; } }

        object IEnumerator.Current { get { return Current; } }

        public bool MoveNext()
        {
            if (m_List.items == null)
                return false;
            ++m_Index;
            return m_Index < m_List.count;
        }

        public void Reset() { throw new NotSupportedException("a GrowList enumeration cannot be restarted"); }

        public void Dispose() { }
    }
}
