using System;
using System.Collections;
using System.Collections.Generic;

// The toolkit's growable array list. Its storage is public so that geometry
// code can read the first `count` slots directly; the list grows only when
// an Add or an Insert finds it full, and Clear keeps the storage for reuse.
// Sealed: a list of values then holds no engine object by its type alone,
// so an asset unload's liveness walk passes the UI's geometry lists by.
public sealed class GrowList<T> : IEnumerable<T>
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

    // Slot access checks the index against the storage, not the count: a slot
    // at or beyond the count gives its stale content.
    public T GetAt(int index) { return items[index]; }

    public void SetAt(int index, T value) { items[index] = value; }

    public IEnumerator<T> GetEnumerator() { return new GrowListEnumerator<T>(this); }

    IEnumerator IEnumerable.GetEnumerator() { return new GrowListEnumerator<T>(this); }

    // The new capacity is the larger of twice the old one and 32; the whole old
    // storage is copied to the front of the new one.
    public void Grow()
    {
        int capacity = items == null ? MinimumCapacity : Math.Max(items.Length * 2, MinimumCapacity);
        T[] grown = new T[capacity];
        if (items != null && count > 0)
            Array.Copy(items, grown, items.Length);
        items = grown;
    }

    // Storage of exactly `count` elements; none for an empty list.
    public void ShrinkToFit()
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
}

// Walks a GrowList in the common enumerator form: it yields the elements at
// 0 ... count - 1, reading the list's count and storage afresh at every step,
// so changes made during the walk are seen and never reported as errors.
public sealed class GrowListEnumerator<T> : ScriptEnumerator<T>
{
    readonly GrowList<T> m_List;
    int m_Index;

    public GrowListEnumerator(GrowList<T> list) { m_List = list; }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (from == 0)
        {
            if (m_List.items == null)
                return false;
            m_Index = 0;
        }
        else
            ++m_Index;
        if (m_Index < m_List.count)
            return Suspend(1, m_List.items[m_Index]);
        return false;
    }
}
